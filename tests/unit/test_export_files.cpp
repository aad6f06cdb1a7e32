// The data export's files: names from the chosen path, the exact bytes of a data
// file and a spectrum file under a point and a comma locale, values that read
// back as written, and a write that is whole or changes nothing.
#include "TestFiles.h"
#include "ExportFiles.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using TestSupport::ReadFileBytes;
using TestSupport::WriteFileBytes;

using namespace ExportFiles;

namespace {
// Every entry gets its own CRLF, the last one too, because the files end with a line end. An empty
// entry therefore becomes a bare CRLF, which is how the tests spell the blank line between values
// and header.
QByteArray Lines(const QStringList &lines)
{
    QByteArray out;
    for (const QString &l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}

// A fixed date and program text keep the expected bytes independent of the clock.
const FileStamp kStamp{QStringLiteral("24/05/2024 14:03:07"), QStringLiteral("KorvaneX7 Ver2.0.6")};
} // namespace

// QTest calls the private slots itself. A slot with a partner named with _data runs once for each
// row that partner adds, and QFETCH takes the row's columns by name, so column names and variable
// names must match.
class TestExportFiles : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this after each test row. The default locale is shared by the whole process, so
    // without the reset a de_DE row would leave its comma to the rows after it.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void baseName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("base");
        QTest::newRow("extension") << "/data/run1.txt" << "/data/run1";
        // The cut is at the first dot after the last slash, so "my.run.txt" gives "my" and not
        // "my.run". Dots in folder names do not count, as the two rows with "/da.ta" show.
        QTest::newRow("first dot of the name") << "/data/my.run.txt" << "/data/my";
        QTest::newRow("no extension") << "/data/run" << "/data/run";
        QTest::newRow("dot only in a folder") << "/da.ta/run" << "/da.ta/run";
        QTest::newRow("dots in folder and name") << "/da.ta/run.txt" << "/da.ta/run";
        QTest::newRow("blanks at the ends") << "  /data/run1.txt \t" << "/data/run1";
        QTest::newRow("no folder") << "run.txt" << "run";
        // Here the cut leaves only the folder with its slash. That is a base which namesFiles
        // expects to be turned down, so the two functions have to be used together.
        QTest::newRow("name starting with a dot") << "/data/.txt" << "/data/";
    }
    void baseName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, base);
        QCOMPARE(BaseName(chosen), base);
    }

    // Bases without a name of their own would give hidden files or files named by blanks.
    void namesFiles_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("names");
        QTest::newRow("a name") << "/data/run1" << true;
        QTest::newRow("no folder") << "run" << true;
        QTest::newRow("a name with blanks inside") << "/data/my run" << true;
        QTest::newRow("a folder") << "/data/" << false;
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("only blanks after the folder") << "/data/  " << false;
        QTest::newRow("the root folder") << "/" << false;
    }
    void namesFiles()
    {
        QFETCH(QString, base);
        QFETCH(bool, names);
        QCOMPARE(NamesFiles(base), names);
    }

    void fileNames_data()
    {
        QTest::addColumn<int>("ch");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("spectrum");
        QTest::newRow("ch1") << 1 << "/d/b.ch1data.txt" << "/d/b.ch1fft.txt";
        QTest::newRow("ch4") << 4 << "/d/b.ch4data.txt" << "/d/b.ch4fft.txt";
        // Channels 5 and 6 are the math traces. Their data files count from math1, while their
        // spectrum files keep the plain channel number: channel 5 gives "math1data" but "ch5fft".
        QTest::newRow("math 1") << 5 << "/d/b.math1data.txt" << "/d/b.ch5fft.txt";
        QTest::newRow("math 2") << 6 << "/d/b.math2data.txt" << "/d/b.ch6fft.txt";
    }
    void fileNames()
    {
        QFETCH(int, ch);
        QFETCH(QString, data);
        QFETCH(QString, spectrum);
        QCOMPARE(DataFileName(QStringLiteral("/d/b"), ch), data);
        QCOMPARE(SpectrumFileName(QStringLiteral("/d/b"), ch), spectrum);
    }

    // A small record in full: values (offset kept, rounded to four places), the empty
    // line and the header, each line ended by CRLF, numbers in the locale's form.
    void dataFile_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("sign");
        QTest::newRow("point") << "en_US" << ".";
        QTest::newRow("comma") << "de_DE" << ",";
    }
    void dataFile()
    {
        QFETCH(QString, locale);
        QFETCH(QString, sign);
        QLocale::setDefault(QLocale(locale));
        // With 0.3 / 127 volts per step, 127 gives 0.3000, 63.5 gives 0.1500 and 1 gives 0.0024.
        // The last sample is about -0.0000024 V, which must come out as 0.0000 without a minus
        // sign.
        const std::array<float, 6> samples{0, 127, -127, 63.5f, 1, -0.001f};
        DataFile d;
        d.Samples = samples.data();
        d.Count = 6;
        // The header's full scale is ten times this value, 0.3, and a sample of 127 steps reaches
        // exactly that voltage.
        d.VoltsPerDiv = 0.03f;
        d.VoltsPerStep = 0.03f * 10 / 127;
        d.ChannelText = QStringLiteral("2");
        d.BWLimit = true;
        // The float nearest to 2.5e-7 is not exactly that number, yet the header must show 2.5E-07
        // with no trailing digits from the conversion.
        d.SamplePeriod = 2.5e-7f;
        d.Stamp = kStamp;
        QStringList expected = {"0.0000", "0.3000", "-0.3000", "0.1500", "0.0024", "0.0000", "",
                                "DATA FOR CH: 2", "VERTICAL FULL SCALE (+/-v): 0.3",
                                "SAMPLE PERIOD (s): 2.5E-07", "BANDWIDTH LIMIT: True",
                                "DATE: 24/05/2024 14:03:07", "SOFTWARE: KorvaneX7 Ver2.0.6"};
        // Replacing every point is enough for the numbers, since the date line has only slashes
        // and colons. The software line is changed as well and has to be put back afterwards.
        for (QString &l : expected)
            l.replace(QLatin1Char('.'), sign.at(0));
        // The version's points are not decimal signs.
        expected.last() = QStringLiteral("SOFTWARE: KorvaneX7 Ver2.0.6");
        QCOMPARE(DataFileText(d), Lines(expected));
    }

    // A math trace has no bandwidth-limit line, and its operator "÷" is UTF-8.
    void mathDataFile()
    {
        const std::array<float, 1> samples{10};
        DataFile d;
        d.Samples = samples.data();
        d.Count = 1;
        d.VoltsPerDiv = 3;
        d.VoltsPerStep = 3.0f * 10 / 127;
        d.ChannelText = QStringLiteral("3 ") + QChar(0x00F7) + QStringLiteral(" 4");
        // This flag is what drops the bandwidth line. dataFile leaves it at its default and does
        // get the line.
        d.ModuleChannel = false;
        d.SamplePeriod = 2e-8f;
        d.Stamp = kStamp;
        // A hex escape in a literal takes in all hex digits that follow it. The blank after \xB7
        // ends the escape, so the 4 stays a character of its own. The value is 10 * 30 / 127 =
        // 2.3622.
        const QByteArray expected = "2.3622\r\n\r\nDATA FOR CH: 3 \xC3\xB7 4\r\nVERTICAL FULL SCALE (+/-v): 30\r\n"
                                    "SAMPLE PERIOD (s): 2E-08\r\nDATE: 24/05/2024 14:03:07\r\n"
                                    "SOFTWARE: KorvaneX7 Ver2.0.6\r\n";
        QCOMPARE(DataFileText(d), expected);
    }

    void spectrumFile_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("dB");
        QTest::addColumn<QStringList>("values");   // bins 1, 2, 3 and 1024
        // The dB values are the bin less 24: 90 gives 66.0, and 20.75 gives -3.25, which is
        // rounded away from zero to -3.3.
        QTest::newRow("dB, point") << "en_US" << true << QStringList{"-3.3", "0.0", "66.0", "76.0"};
        QTest::newRow("dB, comma") << "de_DE" << true << QStringList{"-3,3", "0,0", "66,0", "76,0"};
        // The linear values follow (v + 30) / 120: 20.75 gives 50.75 / 120 = 0.4229 and 100 gives
        // 130 / 120 = 1.0833, so values above 1 are not cut off.
        QTest::newRow("linear, point") << "en_US" << false << QStringList{"0.4229", "0.4500", "1.0000", "1.0833"};
        QTest::newRow("linear, comma") << "de_DE" << false << QStringList{"0,4229", "0,4500", "1,0000", "1,0833"};
    }
    void spectrumFile()
    {
        QFETCH(QString, locale);
        QFETCH(bool, dB);
        QFETCH(QStringList, values);
        QLocale::setDefault(QLocale(locale));
        std::array<float, 1025> bins{};
        // The fill value is the zero of the linear scale and reads -54.0 in dB, so an untouched
        // bin has a known text in both plots.
        bins.fill(-30);
        bins[0] = 55;         // never written
        bins[1] = 20.75f;
        bins[2] = 24;
        bins[3] = 90;
        bins[1024] = 100;
        SpectrumFile s;
        s.Bins = bins.data();
        s.Channel = 5;
        s.DBPlot = dB;
        s.VoltsPerStep = 1.0f / 256;     // linear: (v + 30) / 120 volts
        s.VoltsPerDiv = 0.3f;
        s.SamplePeriod = 1e-6f;
        s.WindowText = QStringLiteral("Hanning");
        s.PlotTypeText = dB ? QStringLiteral("dB(V) Plot") : QStringLiteral("Linear Plot");
        s.Stamp = kStamp;
        const QStringList lines = QString::fromUtf8(SpectrumFileText(s)).split(QStringLiteral("\r\n"));
        // 1024 bins, then a blank line and seven header lines, then the empty piece.
        QCOMPARE(lines.size(), 1024 + 8 + 1);   // the last CRLF leaves an empty piece
        QCOMPARE(lines.last(), QString());
        // Bin 0 is left out, so line index i holds bin i + 1 and index 1023 holds bin 1024. If bin
        // 0 were written, all the values would move down by one.
        QCOMPARE((QStringList{lines[0], lines[1], lines[2], lines[1023]}), values);
        const QString dp = QLocale().decimalPoint();
        QCOMPARE(lines[500], dB ? QStringLiteral("-54") + dp + QStringLiteral("0") : QStringLiteral("0") + dp + QStringLiteral("0000"));
        // The frequency step equals 1 / (2048 * sample period). The float 1e-6f is slightly below
        // one millionth, which makes the result 488.281251 and not 488.28125.
        QCOMPARE(lines.mid(1024, 8),
                 (QStringList{"", "FFT FOR CH: 5", "VERTICAL FULL SCALE (+/-v): 3",
                              "FREQ STEP (Hz): 488" + dp + "281251", "SPECTRAL WINDOW: Hanning",
                              "PLOT TYPE: " + s.PlotTypeText, "DATE: 24/05/2024 14:03:07",
                              "SOFTWARE: KorvaneX7 Ver2.0.6"}));
    }

    // Whatever the value, its line reads back as the value rounded to four places.
    void valuesReadBack()
    {
        for (const char *loc : {"en_US", "de_DE"}) {
            QLocale::setDefault(QLocale(QString::fromLatin1(loc)));
            // The fixed seed gives the same samples on each run, so a failure can be repeated.
            QRandomGenerator rng(1234);
            std::vector<float> samples(3000);
            for (float &s : samples)
                s = float(rng.bounded(254.0) - 127.0);
            // This sample is about 0.00002 V and rounds to zero, while the next one sits at the
            // negative full scale of -30 V.
            samples[0] = 0.00001f;
            samples[1] = -127;
            DataFile d;
            d.Samples = samples.data();
            d.Count = int(samples.size());
            d.VoltsPerStep = 30.0f * 10 / 127;
            d.VoltsPerDiv = 30;
            const QStringList lines = QString::fromUtf8(DataFileText(d)).split(QStringLiteral("\r\n"));
            for (int i = 0; i < d.Count; ++i) {
                bool ok = false;
                const double back = QLocale().toDouble(lines[i], &ok);
                QVERIFY2(ok, qPrintable(lines[i]));
                // The product is formed in float before it is widened. Multiplying in double would
                // give a slightly different reference value.
                const double held = double(d.VoltsPerStep * samples[size_t(i)]);
                // Rounding to four places may move a value by half of the last place, 0.00005. The
                // tiny extra term allows for double arithmetic on exact halves.
                QVERIFY2(std::abs(back - held) <= 0.00005 + 1e-12, qPrintable(QStringLiteral("%1: %2 for %3").arg(loc).arg(lines[i]).arg(held, 0, 'g', 12)));
                // Five characters from the decimal sign to the end means the sign and exactly four
                // digits, trailing zeros included.
                QCOMPARE(lines[i].size() - lines[i].indexOf(QLocale().decimalPoint()), 5);
            }
        }
    }

    // ---------------------------------------------------------------- the write

    void writeNewAndReplace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.ch1data.txt"));
        QVERIFY(WriteWholeFile(path, "first\r\n"));
        QCOMPARE(ReadFileBytes(path), QByteArray("first\r\n"));
        // A new file gets the usual permissions, not those of a private temporary file.
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask can only be read by setting a new one, so it is set to 0 and put back at once.
        // With a mask of 022 the file must have mode 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QCOMPARE(st.st_mode & 0777, 0666 & ~mask);
        // An existing file is replaced without asking.
        QVERIFY(WriteWholeFile(path, "second\r\n"));
        QCOMPARE(ReadFileBytes(path), QByteArray("second\r\n"));
        // Hidden files are listed too, so a temporary file left behind under a dot name would also
        // fail the comparison.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.ch1data.txt"});
    }

    void writeRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder that does not exist") << "missing";
        QTest::newRow("folder that is a file") << "notdir";
        QTest::newRow("name is a link to another file") << "link";
        QTest::newRow("name is a pipe") << "fifo";
        QTest::newRow("name is a folder") << "folder";
    }
    void writeRefused()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("elsewhere.txt"));
        QVERIFY(WriteFileBytes(other, "keep me"));
        QString path = dir.filePath(QStringLiteral("b.ch1data.txt"));
        if (kind == QLatin1String("missing")) {
            path = dir.filePath(QStringLiteral("missing/b.ch1data.txt"));
        } else if (kind == QLatin1String("notdir")) {
            // This uses a regular file as if it were a folder, so the path cannot be opened or
            // created.
            path = other + QStringLiteral("/b.ch1data.txt");
        } else if (kind == QLatin1String("link")) {
            // Writing through the link would change elsewhere.txt, which is why its content is
            // compared at the end.
            QVERIFY(QFile::link(other, path));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QVERIFY(QDir().mkdir(path));
        }
        QString why;
        QVERIFY(!WriteWholeFile(path, "data\r\n", &why));
        QVERIFY(!why.isEmpty());
        QCOMPARE(ReadFileBytes(other), QByteArray("keep me"));
        // The trailing dot matters: it matches the target's name with something added, as a
        // leftover temporary file would have, but not the target itself, which the link case does
        // list.
        QVERIFY(!QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').contains(QStringLiteral(".ch1data.txt.")));
    }

    // A write that fails part-way (here the process's file-size limit, as a full
    // disk would) leaves the old file as it was and no piece of the new one.
    void writeFailsPartWay()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.ch1data.txt"));
        QVERIFY(WriteFileBytes(path, "old\r\n"));
        const QByteArray big(64 * 1024, 'x');
        // By default, writing past the limit raises SIGXFSZ, which ends the process. This must
        // come before the limit is lowered, so that the write fails with an error instead.
        Platform::TreatFileSizeLimitAsWriteError();   // as the program's start-up does
        struct rlimit saved;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again. 4096 bytes lets the 64 KiB write begin but not finish.
        small.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and the limit restored before any check, because a failing QVERIFY
        // returns at once and would leave the small limit in force for the rest of the run.
        const bool written = WriteWholeFile(path, big);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(!written);
        QCOMPARE(ReadFileBytes(path), QByteArray("old\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"c.ch1data.txt"});
    }
};

QTEST_GUILESS_MAIN(TestExportFiles)
#include "test_export_files.moc"
