// The main scope window.
#pragma once

#include <QWidget>

class Korvane_Main : public QWidget {
    Q_OBJECT
public:
    explicit Korvane_Main(QWidget *parent = nullptr);
    void Form_Initialize();
};
