/*
 * Builds a borderless start-up window of fixed size, with a stretched picture and six centred
 * lines of text over it. The start-up code rewrites the lines through Label1 as its steps finish,
 * and must let events run after each change for the new text to be painted.
 */
#include "Korvane_SplashForm.h"

#include "platform/Platform.h"
#include "toolkit/Pictures.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

Korvane_SplashForm::Korvane_SplashForm(QWidget *parent)
    // Not kept on top: the start-up's message boxes appear while it is shown, centred
    // like it, and must not end up behind it.
    : QWidget(parent, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Korvane_SplashForm"));
    setWindowTitle(Platform::ProgramName());
    const int w = Platform::TwipsToPixelsX(4905);
    const int h = Platform::TwipsToPixelsY(2610);
    setFixedSize(w, h);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Platform::ToQColor(0x0080FF));
    setPalette(pal);
    setAutoFillBackground(true);

    // Made before the labels: later siblings stack higher, so the texts lie over the picture.
    Picture = new QLabel(this);
    Picture->setObjectName(QStringLiteral("Image1"));
    Picture->setGeometry(0, 0, w, h);
    Picture->setScaledContents(true);
    Picture->setPixmap(QPixmap(Pictures::Splash));

    struct Design {
        const char *caption;
        double points;
        bool bold;
        int topTwips;
        int heightTwips;
    };
    // The rows must not overlap: the first ends at 180 + 600 = 780, where the second begins, and
    // the last ends at 2580 of the window's 2610 twips.
    static const Design design[6] = {
        {"KorvaneX7", 26.25, true, 180, 600},     {"loading...", 26.25, false, 780, 600},
        {"please wait", 12, false, 1410, 330},    {"...", 12, false, 1740, 330},
        {"Detected O.S.:", 9.75, false, 2100, 240}, {"Ver", 9.75, false, 2340, 240},
    };
    for (int i = 0; i < 6; ++i) {
        auto *l = new QLabel(QString::fromLatin1(design[i].caption), this);
        l->setObjectName(QStringLiteral("Label1_%1").arg(i));
        l->setFont(Platform::MakeFont(QStringLiteral("Comic Sans MS"), design[i].points, design[i].bold));
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(Platform::TwipsToPixelsX(120), Platform::TwipsToPixelsY(design[i].topTwips),
                       w - 2 * Platform::TwipsToPixelsX(120), Platform::TwipsToPixelsY(design[i].heightTwips));
        Label1[size_t(i)] = l;
    }

    // Without a screen the window keeps its default position.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - QPoint(w / 2, h / 2));
}

void Korvane_SplashForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // The frame rectangle, inset by 60 twips.
    QPainter p(this);
    p.setPen(Qt::black);
    const int ix = Platform::TwipsToPixelsX(60);
    const int iy = Platform::TwipsToPixelsY(60);
    // An outline covers one pixel more than its rectangle's width and height, so the extra 1 keeps
    // the right and bottom margins equal to ix and iy.
    p.drawRect(rect().adjusted(ix, iy, -ix - 1, -iy - 1));
}
