// The splash window shown while the program finds and starts its modules.
#pragma once

#include <QWidget>
#include <array>

class QLabel;

class Korvane_SplashForm : public QWidget {
    Q_OBJECT
public:
    explicit Korvane_SplashForm(QWidget *parent = nullptr);

    // 0 name, 1 "loading...", 2 module count, 3 channel being started,
    // 4 operating system, 5 version.
    std::array<QLabel *, 6> Label1{};
    QLabel *Picture = nullptr;   // the splash picture, stretched over the window

protected:
    void paintEvent(QPaintEvent *event) override;
};
