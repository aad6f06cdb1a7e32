// The splash window shown while the program finds and starts its modules.
#include "Korvane_SplashForm.h"
#include "TestSupport.h"
#include "platform/Platform.h"

#include <QLabel>
#include <QtTest>

// Builds the splash form without showing it and checks its window flags, its size and the starting
// text and font of its labels. Each _data slot supplies the rows for the test of the same name,
// and every row gets a form of its own.
class TestSplash : public QObject {
    Q_OBJECT
private slots:
    void windowKind_data();
    void windowKind();
    void labels_data();
    void labels();
};

void TestSplash::windowKind_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("set");
    QTest::newRow("borderless") << int(Qt::FramelessWindowHint) << true;
    // Start-up shows its message boxes while the splash is up; they must come in front.
    QTest::newRow("not kept above other windows") << int(Qt::WindowStaysOnTopHint) << false;
}

void TestSplash::windowKind()
{
    QFETCH(int, flag);
    QFETCH(bool, set);
    // Declared before the form, so it is destroyed after it.
    TestSupport::PrivateConfig config;
    Korvane_SplashForm splash;
    // This mask test suits single-bit flags; a combined flag would pass on any shared bit.
    QCOMPARE(bool(splash.windowFlags() & Qt::WindowFlags(flag)), set);
    // At 15 twips per pixel this is 327 x 174.
    QCOMPARE(splash.size(), QSize(Platform::TwipsToPixelsX(4905), Platform::TwipsToPixelsY(2610)));
}

void TestSplash::labels_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::newRow("0 name") << 0 << "KorvaneX7" << 26.25 << true;
    QTest::newRow("1 loading") << 1 << "loading..." << 26.25 << false;
    QTest::newRow("2 module count") << 2 << "please wait" << 12.0 << false;
    QTest::newRow("3 channel") << 3 << "..." << 12.0 << false;
    QTest::newRow("4 operating system") << 4 << "Detected O.S.:" << 9.75 << false;
    QTest::newRow("5 version") << 5 << "Ver" << 9.75 << false;
}

void TestSplash::labels()
{
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(double, points);
    QFETCH(bool, bold);
    TestSupport::PrivateConfig config;
    Korvane_SplashForm splash;
    QLabel *l = splash.Label1[size_t(index)];
    // A failed QVERIFY returns from the slot, so a null label is not dereferenced below.
    QVERIFY(l);
    QCOMPARE(l->text(), caption);
    // QFont::family gives the requested name, so the font need not be installed.
    QCOMPARE(l->font().family(), QStringLiteral("Comic Sans MS"));
    QCOMPARE(l->font().pointSizeF(), points);
    QCOMPARE(l->font().bold(), bold);
}

QTEST_MAIN(TestSplash)
#include "test_splash.moc"
