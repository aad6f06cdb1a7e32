// The status box and the labels over a plot draw kept pictures of their text
// instead of laying it out at every repaint: what they show must be what a plain
// line edit or label shows for the same text, colours and font, also when a look
// comes back after others.
#include "Korvane_Global.h"
#include "PlotCanvas.h"
#include "StatusBox.h"
#include "platform/Platform.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void SetUpBox(QLineEdit &box)
{
    box.setReadOnly(true);
    box.setFrame(false);
    box.setFocusPolicy(Qt::NoFocus);
    box.setAlignment(Qt::AlignCenter);
    box.setFont(Platform::MakeFont(QStringLiteral("Small Fonts"), 6.75));
    box.setGeometry(10, 10, 51, 16);
}

void SetColours(QWidget &w, QRgb text, QRgb base)
{
    QPalette p = w.palette();
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Base, base);
    w.setPalette(p);
}

// Lets queued work (the box keeps its pictures from a queued call) run.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestKeptPictures : public QObject {
    Q_OBJECT
    QTemporaryDir config;

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        Korvane_Global::ResetState();
    }

    void statusBoxLooksLikeALineEdit()
    {
        QWidget window;
        window.resize(120, 40);
        StatusBox box(QStringLiteral("trigger !"), &window);
        QLineEdit plain(QStringLiteral("trigger !"), &window);
        SetUpBox(box);
        SetUpBox(plain);
        plain.move(10, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList captions{QStringLiteral("trigger !"), QStringLiteral("trigger ?"), QStringLiteral("trigger ?."),
                                   QStringLiteral("trigger ?.."), QStringLiteral("trigger ?   "), QString()};
        const QList<QRgb> colours{qRgb(255, 0, 0), qRgb(128, 128, 128)};
        // Twice round: the second round draws the pictures kept in the first.
        for (int round = 0; round < 2; ++round) {
            for (QRgb colour : colours) {
                for (const QString &caption : captions) {
                    for (QLineEdit *b : {static_cast<QLineEdit *>(&box), &plain}) {
                        b->setText(caption);
                        SetColours(*b, colour, qRgb(128, 128, 128));
                    }
                    Settle();
                    QCOMPARE(box.grab().toImage(), plain.grab().toImage());
                }
            }
        }
        // The script reads the box's text as a line edit's.
        QCOMPARE(box.text(), captions.last());
    }

    void plotLabelLooksLikeALabel()
    {
        QWidget window;
        window.resize(80, 40);
        PlotLabel kept(&window);
        QLabel plain(&window);
        plain.move(40, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // a marker's caption and colour change apart: inversion, another trace's colour
        const QList<QPair<QString, QRgb>> looks{{QStringLiteral("A"), qRgb(255, 0, 255)},
                                                {QStringLiteral("A"), qRgb(0, 255, 255)},
                                                {QStringLiteral("a"), qRgb(0, 255, 255)},
                                                {QStringLiteral("R"), qRgb(255, 0, 255)},
                                                {QStringLiteral("A"), qRgb(255, 0, 255)}};
        for (const auto &[caption, colour] : looks) {
            for (QLabel *l : {static_cast<QLabel *>(&kept), &plain}) {
                l->setFont(Platform::MakeFont(QStringLiteral("KorvaneX7"), 18));
                l->setText(caption);
                QPalette p = l->palette();
                p.setColor(QPalette::WindowText, colour);
                l->setPalette(p);
                l->adjustSize();
            }
            Settle();
            QCOMPARE(kept.grab().toImage(), plain.grab().toImage());
        }
    }
};

QTEST_MAIN(TestKeptPictures)
#include "test_kept_pictures.moc"
