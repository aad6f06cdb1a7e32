// Platform services: colours, twips, font substitutes and the automation mode of
// message boxes, save dialogs and document opening.
#include "TestSupport.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace Platform;

// Checks the Platform services through what they return and, for boxes and opened documents,
// through the records they leave in the automation file. The temporary folder lasts as long as the
// test object, so init has to clear away what the previous row left there.
class TestPlatformServices : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString automationPath() const { return m_dir.filePath(QStringLiteral("automation.txt")); }
    QByteArray automationText() const
    {
        // A file that does not exist reads as empty, so a missing record shows up as a plain
        // difference in the comparison.
        QFile f(automationPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        // Records are added to the end of the file, so those of an earlier row would spoil an
        // exact comparison.
        QFile::remove(automationPath());
        qputenv("KORVANEX7_AUTOMATION", automationPath().toLocal8Bit());
        // The answered row of saveDialog sets this variable, and the cancelled row depends on its
        // being absent.
        qunsetenv("KORVANEX7_SAVE_AS");
    }

    void colours_data()
    {
        QTest::addColumn<uint>("colour");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("red is the low byte") << 0x0000FFu << QColor(255, 0, 0);
        QTest::newRow("green") << 0x00FF00u << QColor(0, 255, 0);
        QTest::newRow("blue is the third byte") << 0xFF0000u << QColor(0, 0, 255);
        // Read from the high byte down the number is blue FF, green E2, red 1B, the reverse of
        // QColor's argument order.
        QTest::newRow("trace colour 2") << 0xFFE21Bu << QColor(0x1B, 0xE2, 0xFF);
        // With the top bit set the number does not hold a colour but selects one, which is looked
        // up in the palette.
        QTest::newRow("button face") << 0x8000000Fu << QGuiApplication::palette().color(QPalette::Button);
        QTest::newRow("window text") << 0x80000008u << QGuiApplication::palette().color(QPalette::Text);
    }
    void colours()
    {
        QFETCH(uint, colour);
        QFETCH(QColor, expected);
        QCOMPARE(ToQColor(colour), expected);
        // A system colour cannot make the way back: its QColor holds only the resolved red, green
        // and blue.
        if (!(colour & 0x80000000u)) {
            QCOMPARE(FromQColor(expected), colour);
            QCOMPARE(RGB(expected.red(), expected.green(), expected.blue()), colour);
        }
    }

    void twips_data()
    {
        QTest::addColumn<double>("twips");
        QTest::addColumn<int>("pixelsAt96");
        // An inch has 1440 twips, so at 96 dots per inch a pixel is 15 of them.
        QTest::newRow("one pixel") << 15.0 << 1;
        QTest::newRow("a hundred pixels") << 1500.0 << 100;
        // 7 / 15 is 0.47 and rounds to 0, while 8 / 15 is 0.53 and rounds to 1.
        QTest::newRow("below half a pixel") << 7.0 << 0;
        QTest::newRow("above half a pixel") << 8.0 << 1;
        QTest::newRow("main window width") << 10875.0 << 725;
        QTest::newRow("negative") << -300.0 << -20;
    }
    void twips()
    {
        QFETCH(double, twips);
        QFETCH(int, pixelsAt96);
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const double dpiX = screen->logicalDotsPerInchX();
        QCOMPARE(TwipsPerPixelX(), 1440.0 / dpiX);
        QCOMPARE(TwipsToPixelsX(twips), int(std::lround(twips * dpiX / 1440.0)));
        // The way back starts from the rounded pixels, so at 96 dots per inch 8 twips return as
        // 15.
        QCOMPARE(PixelsToTwipsX(TwipsToPixelsX(twips)), TwipsToPixelsX(twips) * 1440.0 / dpiX);
        // The table's pixel counts hold only at 96 dots per inch. On other screens the formulas
        // above do the checking.
        if (qFuzzyCompare(dpiX, 96.0))
            QCOMPARE(TwipsToPixelsX(twips), pixelsAt96);
    }

    // The vendor fonts of the designs resolve to the installed substitutes.
    void fontSubstitutes_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("substitute");
        QTest::addColumn<double>("drawnAt");   // points the stand-in is drawn at for 8.25 pt
        QTest::newRow("Arial") << "Arial" << "Liberation Sans" << 8.25;
        QTest::newRow("Arial Narrow") << "Arial Narrow" << "Liberation Sans Narrow" << 8.25 * 0.85;
        QTest::newRow("Comic Sans MS") << "Comic Sans MS" << "Comic Neue" << 8.25 * 0.9;
        QTest::newRow("Small Fonts") << "Small Fonts" << "Liberation Sans Narrow" << 8.25;
        QTest::newRow("MS Sans Serif") << "MS Sans Serif" << "Liberation Sans" << 8.25;
        QTest::newRow("Microsoft Sans Serif") << "Microsoft Sans Serif" << "Liberation Sans" << 8.25;
    }
    void fontSubstitutes()
    {
        QFETCH(QString, family);
        QFETCH(QString, substitute);
        QFETCH(double, drawnAt);
        if (!QFontDatabase::families().contains(substitute))
            QSKIP("substitute font not installed");
        InstallFontSubstitutes();
        const QFont font = MakeFont(family, 8.25, true);
        // QFontInfo tells which font is really used, while font.family() below still gives the
        // name that was asked for.
        QCOMPARE(QFontInfo(font).family(), substitute);
        QCOMPARE(font.pointSizeF(), drawnAt);
        // The program's own size and name come back unchanged (persisted fonts read back).
        QCOMPARE(FontSize(font), 8.25);
        QCOMPARE(font.family(), family);
        // Large texts keep their size.
        QCOMPARE(MakeFont(family, 26.25).pointSizeF(), 26.25);
    }

    void messageBox()
    {
        QCOMPARE(MsgBox(QStringLiteral("first line\r\nsecond line"), vbExclamation, QStringLiteral("Title")), 1);
        QCOMPARE(MsgBox(QStringLiteral("no title given")), 1);
        // CR LF in the message becomes LF in the record, a box without a title gets the program's
        // name, and the second record follows the first.
        QCOMPARE(automationText(), QByteArray("MSGBOX\nTitle\nfirst line\nsecond line\n.\n"
                                              "MSGBOX\nKorvaneX7\nno title given\n.\n"));

        // The same through the tests' own capture.
        TestSupport::Automation capture;
        MsgBox(QStringLiteral("one\r\ntwo"), vbOKOnly, QStringLiteral("A"));
        MsgBox(QStringLiteral("three"));
        // The capture returns title and text joined by LF, without the MSGBOX line and the closing
        // point.
        QCOMPARE(capture.messageBoxes(), QStringList({QStringLiteral("A\none\ntwo"), QStringLiteral("KorvaneX7\nthree")}));
    }

    void saveDialog_data()
    {
        QTest::addColumn<QByteArray>("saveAs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("answered") << QByteArray("/tmp/out.txt") << "/tmp/out.txt";
        QTest::newRow("cancelled") << QByteArray() << "";
    }
    void saveDialog()
    {
        QFETCH(QByteArray, saveAs);
        QFETCH(QString, expected);
        // An empty entry leaves the variable unset, which stands for a cancelled dialog and gives
        // an empty path.
        if (!saveAs.isEmpty())
            qputenv("KORVANEX7_SAVE_AS", saveAs);
        QCOMPARE(SaveFileDialog(nullptr, QStringLiteral("Save"), QStringLiteral("Text (*.txt)"), QStringLiteral("x.txt")),
                 expected);
    }

    void openDocument_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("user's guide") << "/opt/KorvaneX7/UsersGuide/index.html";
        QTest::newRow("web address") << "https://example.com/korvanex7";
        // Blanks, a semicolon, $(x) and backquotes must all reach the record unchanged.
        QTest::newRow("shell characters stay text") << "/tmp/a b;$(x)`y`.pdf";
    }
    void openDocument()
    {
        QFETCH(QString, target);
        QVERIFY(OpenDocument(target));
        // The whole file is compared, so exactly one OPEN line may have been written.
        QCOMPARE(QString::fromUtf8(automationText()), QStringLiteral("OPEN ") + target + QLatin1Char('\n'));
    }
};

// Palette, screen and fonts need a GUI application object, which this macro creates.
QTEST_MAIN(TestPlatformServices)
#include "test_platform_services.moc"
