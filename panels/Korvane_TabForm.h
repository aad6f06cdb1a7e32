// The common frame of the nine tab windows docked beside the main window.
#pragma once

#include <QWidget>

class Korvane_TabForm : public QWidget {
    Q_OBJECT
public:
    explicit Korvane_TabForm(QWidget *parent = nullptr) : QWidget(parent) {}
    // Every tab restores its settings when start-up asks.
    virtual void RestoreTabSettings() {}
};
