// The status box and the labels over a plot draw kept pictures of their text
// instead of laying it out at every repaint: what they show must be what a plain
// line edit or label shows for the same text, colours and font, also when a look
// comes back after others.
#include "TestSupport.h"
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
    TestSupport::PrivateConfig config;

private slots:
    void initTestCase()
    {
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

    // The read-outs are sized to their text at every change: the size must be the
    // one a plain label asks for, or the text would be cut or moved.
    void plotLabelAsksForALabelsSize()
    {
        const QStringList texts{QString(),
                                QStringLiteral("Cursor:"),
                                QStringLiteral("Cursor@ FREQ: 12.35KHz MAG: -41.2dB, CH1: -38.7dB MATH1: <-60.3dB"),
                                QStringLiteral("HORZ: 2.5MHz/div VERT: 3dB/div, Full-scale Ranges:  CH1:\u00b15V(bw)"),
                                QStringLiteral("two\nlines"),
                                QStringLiteral("\u05e9\u05dc\u05d5\u05dd 12"),
                                QStringLiteral("<b>rich</b> text"),
                                QStringLiteral("&Save")};
        const QList<QFont> fonts{Platform::MakeFont(QStringLiteral("Arial"), 8.25),
                                 Platform::MakeFont(QStringLiteral("Arial"), 9.75, true)};
        struct Setting {
            Qt::Alignment alignment;
            int margin, indent;
            QMargins contents;
            QFrame::Shape frame;
            Qt::TextFormat format;
        };
        const QList<Setting> settings{
            {Qt::AlignLeft | Qt::AlignVCenter, 0, -1, {}, QFrame::NoFrame, Qt::AutoText},
            {Qt::AlignCenter, 3, -1, {1, 2, 3, 4}, QFrame::NoFrame, Qt::AutoText},
            {Qt::AlignRight | Qt::AlignBottom, 0, 0, {}, QFrame::NoFrame, Qt::PlainText},
            {Qt::AlignLeft, 1, 5, {}, QFrame::NoFrame, Qt::AutoText},             // indented
            {Qt::AlignLeft, 0, -1, {}, QFrame::Box, Qt::AutoText},                // indented by its frame
            {Qt::AlignLeft | Qt::AlignTop, 0, -1, {}, QFrame::NoFrame, Qt::RichText},
        };
        for (const QFont &font : fonts) {
            for (const Setting &s : settings) {
                for (const QString &text : texts) {
                    PlotLabel kept;
                    QLabel plain;
                    for (QLabel *l : {static_cast<QLabel *>(&kept), &plain}) {
                        l->setFont(font);
                        l->setAlignment(s.alignment);
                        l->setMargin(s.margin);
                        l->setIndent(s.indent);
                        l->setContentsMargins(s.contents);
                        l->setFrameShape(s.frame);
                        l->setTextFormat(s.format);
                        l->setText(text);
                    }
                    QCOMPARE(kept.sizeHint(), plain.sizeHint());
                    kept.adjustSize();
                    plain.adjustSize();
                    QCOMPARE(kept.size(), plain.size());
                }
            }
        }
    }
};

QTEST_MAIN(TestKeptPictures)
#include "test_kept_pictures.moc"
