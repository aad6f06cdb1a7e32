// The real program's cursors, driven by script: the cursor tab's switches put the
// cursors on the plot and take them off, and the switches and positions are kept
// between runs (whole numbers and exponents included; a damaged switch value
// comes back as off), with the handles placed at the restored positions.
#include "ScriptedProgram.h"
#include "TestSupport.h"

#include "platform/Platform.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

// The share of a line of pixels that is white (the cursors' colour).
double WhiteShare(const QImage &img, bool column, int at)
{
    const int n = column ? img.height() : img.width();
    int white = 0;
    for (int i = 0; i < n; ++i)
        white += (img.pixel(column ? at : i, column ? i : at) & 0xFFFFFF) == 0xFFFFFF;
    return n ? double(white) / n : 0.0;
}

// Whether the picture has a white line across it: a column (a time cursor) or, among
// the given rows, a row (a level cursor). A cursor line is white from end to end
// but for what the ground markers cover.
bool HasWhiteColumn(const QImage &img)
{
    for (int x = 0; x < img.width(); ++x)
        if (WhiteShare(img, true, x) > 0.9)
            return true;
    return false;
}
bool HasWhiteRow(const QImage &img, int from, int to)
{
    for (int y = from; y <= to && y < img.height(); ++y)
        if (WhiteShare(img, false, y) > 0.9)
            return true;
    return false;
}

// The centre of a cursor handle along its bar (x for the time bar, y for the level
// bar), in pixel coordinates: the mean position of the pixels of its fill colour
// (0xRRGGBB); NaN when the handle is not drawn.
double HandleCentre(const QImage &img, QRgb fill, bool alongX)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == fill) {
                sum += (alongX ? x : y) + 0.5;
                ++n;
            }
    return n ? sum / n : std::nan("");
}

TestSupport::ScriptOptions Options(const QString &config)
{
    TestSupport::ScriptOptions o;
    o.sim = QStringLiteral("modules=2");
    o.configDir = config;
    return o;
}

} // namespace

class TestCursorsE2E : public QObject {
    Q_OBJECT
private slots:
    void switchesAndPositionsSurviveARestart()
    {
        QTemporaryDir config, pictures;
        QVERIFY(config.isValid() && pictures.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        const QString app = QStringLiteral("KorvaneX7"), sec = QStringLiteral("CursTabSettings");
        // key, stored text, text written back at the close (after the script has switched
        // time cursor 1 and level cursor 2 on)
        const QList<std::tuple<QString, QString, QString>> keys = {
            {"VertCursorEn0", "0", "1"},
            {"VertCursorEn1", "7", "0"},       // outside 0..2: off
            {"VertCursorEn2", "0", "0"},
            {"VertCursor0", "1.5E-05", Platform::DoubleToText(double(1.5e-5f))}, // index 750, in view
            {"VertCursor1", "4,5E-05", Platform::DoubleToText(double(4.5e-5f))},
            {"VertCursor2", "0.25", "0.25"},
            {"HorizCursorEn0", "0", "0"},
            {"HorizCursorEn1", "on", "1"},     // not a number: off
            {"HorizCursorEn2", "0", "0"},
            {"HorizCursor0", "50", "50"},
            {"HorizCursor1", "63", "63"},      // a quarter of the view from its top, away from the trigger line
            {"HorizCursor2", "-30.5", "-30.5"},
        };
        for (const auto &[key, stored, back] : keys)
            Platform::SaveSetting(app, sec, key, stored);
        // 1 us/div: 3000 samples of 20 ns, the first half of the record in view.
        Platform::SaveSetting(app, QStringLiteral("ScopeSettings"), QStringLiteral("TimeBase"), QStringLiteral("7"));
        Platform::FlushSettings();

        const QString on = pictures.filePath(QStringLiteral("on.png"));
        const QString off = pictures.filePath(QStringLiteral("off.png"));
        TestSupport::ScriptRun r = TestSupport::RunScript(
            QStringLiteral("text Korvane_TabCurs/VertCursorEn0\n"
                           "text Korvane_TabCurs/HorizCursorEn1\n"
                           "waitfor 30000 frames 2\n"
                           "grab Korvane_Main/MainPlotCanvas %1\n"
                           "value Korvane_TabCurs/VertCursorEn0 1\n"
                           "value Korvane_TabCurs/HorizCursorEn1 1\n"
                           "waitfor 30000 frames 2\n"
                           "grab Korvane_Main/MainPlotCanvas %2\n"
                           "close\n")
                .arg(off, on),
            Options(config.path()));
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.scriptErrors(), QStringList());
        QCOMPARE(r.text("Korvane_TabCurs/VertCursorEn0"), QStringLiteral("0"));
        QCOMPARE(r.text("Korvane_TabCurs/HorizCursorEn1"), QStringLiteral("0"));
        const int levelRows[2] = {50, 64};   // +63 counts on a 227-pixel plot of +-126
        QImage img(off);
        QVERIFY(!img.isNull());
        QVERIFY(!HasWhiteColumn(img));
        QVERIFY(!HasWhiteRow(img, levelRows[0], levelRows[1]));
        img.load(on);
        QVERIFY(HasWhiteColumn(img));
        QVERIFY(HasWhiteRow(img, levelRows[0], levelRows[1]));

        for (const auto &[key, stored, back] : keys)
            QCOMPARE(Platform::GetSetting(app, sec, key, QStringLiteral("absent")), back);

        // The next run finds them as they were left, and keeps them; the handles stand
        // at the restored positions on their bars.
        const QString timeBar = pictures.filePath(QStringLiteral("timebar.png"));
        const QString levelBar = pictures.filePath(QStringLiteral("levelbar.png"));
        r = TestSupport::RunScript(QStringLiteral("text Korvane_TabCurs/VertCursorEn0\n"
                                                  "text Korvane_TabCurs/HorizCursorEn1\n"
                                                  "waitfor 30000 frames 2\n"
                                                  "grab Korvane_Main/MainPlotCanvas %1\n"
                                                  "grab Korvane_Main/VertCursorBar %2\n"
                                                  "grab Korvane_Main/HorizCursorBar %3\n"
                                                  "close\n")
                                       .arg(on, timeBar, levelBar),
                                   Options(config.path()));
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.scriptErrors(), QStringList());
        QCOMPARE(r.text("Korvane_TabCurs/VertCursorEn0"), QStringLiteral("1"));
        QCOMPARE(r.text("Korvane_TabCurs/HorizCursorEn1"), QStringLiteral("1"));
        img.load(on);
        QVERIFY(HasWhiteColumn(img));
        QVERIFY(HasWhiteRow(img, levelRows[0], levelRows[1]));
        // Time cursor 1 at 15 us of a 60 us record and level cursor 2 at +63 of +-126
        // counts: both a quarter along their bars' usable length (3 pixels short).
        img.load(timeBar);
        QVERIFY(!img.isNull());
        QVERIFY2(std::fabs(HandleCentre(img, 0x804000, true) - (img.width() - 3) * 0.25) <= 1.5,
                 qPrintable(QString::number(HandleCentre(img, 0x804000, true))));
        img.load(levelBar);
        QVERIFY(!img.isNull());
        QVERIFY2(std::fabs(HandleCentre(img, 0xFF0000, false) - (img.height() - 3) * 0.25) <= 1.5,
                 qPrintable(QString::number(HandleCentre(img, 0xFF0000, false))));
        for (const auto &[key, stored, back] : keys)
            QCOMPARE(Platform::GetSetting(app, sec, key, QStringLiteral("absent")), back);
    }
};

QTEST_GUILESS_MAIN(TestCursorsE2E)
#include "test_cursors_e2e.moc"
