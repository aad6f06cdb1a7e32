// Start-up pieces that stand on their own: the skin list and the numbers of the
// command-line option.
#include "StartupHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Korvane_Global;

// Both tests are driven by tables: each _data slot fills the rows and the slot of the same name
// runs once for each.
class TestStartupHelpers : public QObject {
    Q_OBJECT
private slots:
    void skinNames_data();
    void skinNames();
    void optionNumber_data();
    void optionNumber();
};

void TestStartupHelpers::skinNames_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("names");
    // The files are given as red, blue and expected as blue, red, so the order of the result is
    // checked too.
    QTest::newRow("two skins by name") << QStringList{"KorvaneX7_skin_red.bmp", "KorvaneX7_skin_blue.bmp"}
                                       << QStringList{"blue", "red"};
    // Each ".bmp" goes, not just the last: x.bmp.bmp becomes x.
    QTest::newRow("every .bmp removed") << QStringList{"KorvaneX7_skin_x.bmp.bmp"} << QStringList{"x"};
    // The search accepts the extension in capitals, but only the small form is cut off the name.
    QTest::newRow("capital extension kept") << QStringList{"KorvaneX7_skin_y.BMP"} << QStringList{"y.BMP"};
    QTest::newRow("other files ignored") << QStringList{"skin_z.bmp", "KorvaneX7_skin_a.png", "notes.txt"}
                                         << QStringList{};
    QTest::newRow("none") << QStringList{} << QStringList{};
}

void TestStartupHelpers::skinNames()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, names);
    QTemporaryDir dir;
    for (const QString &f : files) {
        // Empty files are enough, as only their names are looked at.
        QFile file(dir.filePath(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList listed;
    // The folder is passed with its closing slash.
    QCOMPARE(ListSkinNames(dir.path() + QStringLiteral("/"), &listed), names);
    QCOMPARE(listed.size(), names.size());
}

void TestStartupHelpers::optionNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "5" << true << 5;
    QTest::newRow("blanks around") << " 12 " << true << 12;
    QTest::newRow("a fraction is not a port or channel") << "2.5" << false << 0;
    QTest::newRow("another fraction") << "5.4" << false << 0;
    // The value decides, not the notation: 3.0 is whole and passes, while 2.5 is refused instead
    // of rounded.
    QTest::newRow("whole number written with decimals") << "3.0" << true << 3;
    QTest::newRow("negative") << "-3" << true << -3;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("letters") << "x" << false << 0;
    // The largest 32-bit value is 2147483647, so this must be refused, not wrapped or clamped.
    QTest::newRow("too large for 32 bits") << "99999999999" << false << 0;
}

void TestStartupHelpers::optionNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    int32_t out = 0;
    QCOMPARE(OptionNumber(text, out), ok);
    // After a refusal the output is not compared; the 0 in those rows only fills the column.
    if (ok)
        QCOMPARE(out, value);
}

QTEST_GUILESS_MAIN(TestStartupHelpers)
#include "test_startup_helpers.moc"
