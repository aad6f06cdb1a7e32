// What the program takes from the driver is bounded: name texts within their
// buffer, the issue text within its 50 units, SampleDepth within 1..3000. And the
// recording fake that the other unit tests drive the program with.
#include "FakeScopeDriver.h"
#include "Korvane_Global.h"
#include "ScopeDriver.h"

#include "driver/KorvaneX7Drvr.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <type_traits>

// The production binding casts each looked-up export to the interface method's
// own signature: a float where the library takes a double (or one argument too
// many) would compile and then pass garbage at run time, so every method must
// have exactly the export's parameter and result types.
namespace {
// Declared without a body on purpose: only a pointer to a non-const ScopeDriver method matches the
// specialisation below, so any other operand stops the build instead of being compared wrongly.
template <typename> struct FreeSignature;
// Drops the class from a method pointer's type and keeps the result and the parameters: float
// (ScopeDriver::*)(int, float) becomes float (*)(int, float), a type that can be compared with the
// address of a C function.
template <typename R, typename... A> struct FreeSignature<R (ScopeDriver::*)(A...)> {
    using type = R (*)(A...);
};
} // namespace
// Op names the interface method and, behind the prefix, the export. decltype does not evaluate its
// operand, so the check calls nothing in the driver and costs nothing at run time. std::is_same_v
// allows no conversion: float against double fails even though a call would compile.
#define KX7_SAME_SIGNATURE(Op)                                                                              \
    static_assert(std::is_same_v<FreeSignature<decltype(&ScopeDriver::Op)>::type, decltype(&KorvaneX7Drvr_##Op)>, \
                  #Op " differs from the driver's export")
// The list is kept by hand: a method added to the interface is checked only once it has a line
// here.
KX7_SAME_SIGNATURE(OpenDrvr);
KX7_SAME_SIGNATURE(CloseDrvr);
KX7_SAME_SIGNATURE(DrvrIssue);
KX7_SAME_SIGNATURE(GetSampleDepth);
KX7_SAME_SIGNATURE(SetDemoMode);
KX7_SAME_SIGNATURE(Enumerate);
KX7_SAME_SIGNATURE(GetProductName);
KX7_SAME_SIGNATURE(GetSerialNumber);
KX7_SAME_SIGNATURE(GetHWRev);
KX7_SAME_SIGNATURE(GetPortNumber);
KX7_SAME_SIGNATURE(GetControllerRev);
KX7_SAME_SIGNATURE(OpenAndReset);
KX7_SAME_SIGNATURE(Close);
KX7_SAME_SIGNATURE(PortOpen);
KX7_SAME_SIGNATURE(InitScope);
KX7_SAME_SIGNATURE(SetTrigMaster);
KX7_SAME_SIGNATURE(SetDetectLine);
KX7_SAME_SIGNATURE(GetDetectLine);
KX7_SAME_SIGNATURE(SetLEDMode);
KX7_SAME_SIGNATURE(SetCalSource);
KX7_SAME_SIGNATURE(GetRISBand);
KX7_SAME_SIGNATURE(GetTriggerDACOffset);
KX7_SAME_SIGNATURE(GetRawChannelOffset);
KX7_SAME_SIGNATURE(GetOffsetDACScale);
KX7_SAME_SIGNATURE(SetUpFrontEnd);
KX7_SAME_SIGNATURE(SetOffset);
KX7_SAME_SIGNATURE(SetTrigType);
KX7_SAME_SIGNATURE(SetNormTrig);
KX7_SAME_SIGNATURE(SetTrigThresh);
KX7_SAME_SIGNATURE(SetPreTrigDepth);
KX7_SAME_SIGNATURE(SetTriggerDelay);
KX7_SAME_SIGNATURE(SetBaseAdcClk);
KX7_SAME_SIGNATURE(SetDecimationRatio);
KX7_SAME_SIGNATURE(SetRISMode);
KX7_SAME_SIGNATURE(GetSamplePeriod);
KX7_SAME_SIGNATURE(AcquisitionStart);
KX7_SAME_SIGNATURE(AcquisitionEnd);
KX7_SAME_SIGNATURE(GetAcquistionState);
KX7_SAME_SIGNATURE(GetTriggeredStatus);
KX7_SAME_SIGNATURE(GetSamplesSinceTrigger);
KX7_SAME_SIGNATURE(GetBufferBlocksMultiChan);
KX7_SAME_SIGNATURE(GetBufferIncremental);
KX7_SAME_SIGNATURE(GetBufferRIS);
KX7_SAME_SIGNATURE(MakeSampleData);
KX7_SAME_SIGNATURE(FFT);
KX7_SAME_SIGNATURE(ReScaleSampleData);
#undef KX7_SAME_SIGNATURE

class TestBindingBounds : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Closes the log before reading it, so that what was written is in the file. It stays closed
    // until init() opens a new one for the next row. A file that cannot be opened reads as empty,
    // and contains() then answers false.
    QByteArray logText()
    {
        Korvane_Global::Log.CloseLog();
        QFile f(m_dir.filePath(QStringLiteral("KorvaneX7log.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        // Qt Test calls init() before each data row, so a "clamped" line left by an earlier row
        // must go, or it would count for this one.
        QFile::remove(m_dir.filePath(QStringLiteral("KorvaneX7log.txt")));
        // The folder has to be set before OpenLog(), because logText() looks for the file in this
        // temporary directory.
        DebugLog::setFolderForTests(m_dir.path());
        Korvane_Global::Log.OpenLog(QStringLiteral("KorvaneX7log.txt"), true);
    }

    void nameText_data()
    {
        QTest::addColumn<QByteArray>("content");   // the 101-byte buffer, zero padded
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("logged");
        // Fills the whole buffer without a terminating zero, so nothing but the limit on the
        // length can end the text.
        const QByteArray full(101, 'A');
        QTest::newRow("as reported") << QByteArray("KorvaneX7") << 9 << "KorvaneX7" << false;
        QTest::newRow("shorter than the text") << QByteArray("KorvaneX7") << 4 << "Korv" << false;
        // A length past the terminator but inside the 101 bytes is accepted as it is: the text
        // ends at the zero and nothing is logged.
        QTest::newRow("stops at the terminator") << QByteArray("AB") << 50 << "AB" << false;
        QTest::newRow("zero") << QByteArray("AB") << 0 << "" << false;
        QTest::newRow("whole buffer") << full << 101 << QString(101, QLatin1Char('A')) << false;
        // A length of 5000 is cut to 101, and the cut must leave a line in the log.
        QTest::newRow("beyond the buffer") << full << 5000 << QString(101, QLatin1Char('A')) << true;
        QTest::newRow("negative") << QByteArray("AB") << -1 << "" << true;
        // INT32_MIN has no positive counterpart in 32 bits, so bounding the length by negating it
        // would fail on this row.
        QTest::newRow("most negative") << full << int(INT32_MIN) << "" << true;
    }
    void nameText()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, length);
        QFETCH(QString, expected);
        QFETCH(bool, logged);
        // The buffer sits between guard bytes that must never be read into the text.
        QByteArray memory(101 + 64, 'Z');
        // The memory is 32 guard bytes, the 101 bytes of the buffer and 32 guard bytes again, 165
        // in all. Zeroing the middle gives short contents their terminator.
        std::memset(memory.data() + 32, 0, 101);
        // Capped at 101 so that the contents cannot overwrite the guard bytes behind the buffer.
        std::memcpy(memory.data() + 32, content.constData(), size_t(std::min<qsizetype>(content.size(), 101)));
        QCOMPARE(DriverNameText(memory.constData() + 32, length), expected);
        QCOMPARE(logText().contains("clamped"), logged);
    }

    void issueText_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");
        // The blanks that fill the field up to 50 units are not part of the text and must be
        // trimmed from its end.
        QTest::newRow("blank padded") << QStringLiteral("Issue 3").leftJustified(50, QLatin1Char(' ')) << "Issue 3";
        QTest::newRow("terminated") << QStringLiteral("Issue 4") << "Issue 4";
        // With no zero among the 50 units, a read that went further would bring the guard letters
        // into the text.
        QTest::newRow("full, no terminator") << QString(50, QLatin1Char('x')) << QString(50, QLatin1Char('x'));
    }
    void issueText()
    {
        QFETCH(QString, content);
        QFETCH(QString, expected);
        std::array<uint16_t, 60> memory;
        memory.fill(uint16_t('Z'));          // guard units after the 50
        // Units 0 to 49 become zero and 50 to 59 keep the guard letter, so "Issue 4" is ended by
        // the zero at unit 7.
        std::fill_n(memory.begin(), 50, uint16_t(0));
        for (int i = 0; i < content.size() && i < 50; ++i)
            memory[size_t(i)] = content.at(i).unicode();
        QCOMPARE(DriverIssueText(memory.data()), expected);
    }

    void sampleDepth_data()
    {
        QTest::addColumn<int>("reported");
        QTest::addColumn<int>("used");
        QTest::newRow("the modules' depth") << 3000 << 3000;
        QTest::newRow("smallest") << 1 << 1;
        // Zero and negative depths are raised to 1, so the depth the program works with is at
        // least one sample.
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -5 << 1;
        QTest::newRow("just above") << 3001 << 3000;
        QTest::newRow("huge") << int(INT32_MAX) << 3000;
    }
    void sampleDepth()
    {
        QFETCH(int, reported);
        QFETCH(int, used);
        QCOMPARE(ClampSampleDepth(reported), used);
        // Needs no column of its own: the log line is due exactly when the value was changed, so
        // 3000 must stay silent and 3001 must not.
        QCOMPARE(logText().contains("clamped"), reported != used);
    }

    // The fake writes the driver's trace lines and answers as scripted.
    void fakeDriver()
    {
        FakeScopeDriver fake;
        ScopeDriver &d = fake;
        // Without an argument value the result serves as the general answer; the next line
        // overrides it where the first argument is 2. Hence 2 answers 0 and 3 answers 1 below.
        fake.setResult(QStringLiteral("GetDetectLine"), 1);
        fake.setResult(QStringLiteral("GetDetectLine"), 2, 0);
        // Queued results are used up one per call, so the third call finds the queue empty and
        // gets 0.
        fake.queueResults(QStringLiteral("GetAcquistionState"), {3, 3});
        fake.productName[2] = QStringLiteral("KorvaneX7");
        fake.blocks[2] = {1.5f, -2.0f};

        d.SetOffset(1, -100);
        QCOMPARE(d.GetDetectLine(2), 0);
        QCOMPARE(d.GetDetectLine(3), 1);
        QCOMPARE(d.GetAcquistionState(1), 3);
        QCOMPARE(d.GetAcquistionState(1), 3);
        QCOMPARE(d.GetAcquistionState(1), 0);
        // No result is scripted for this method; the expected answer is the period passed in.
        QCOMPARE(d.GetSamplePeriod(0, 0.5f), 0.5f);
        char name[101];
        int32_t length = 0;
        d.GetProductName(2, name, &length);
        QCOMPARE(DriverNameText(name, length), QStringLiteral("KorvaneX7"));
        // The 9.0 fill makes untouched places recognisable after the call.
        std::vector<float> blocks(4 * 3072, 9.0f);
        d.GetBufferBlocksMultiChan(1, 4, blocks.data(), 6);
        // What was scripted under 2 belongs in the second stretch of 3072 floats, at (2 - 1) x
        // 3072 = 3072. The first stretch must still hold the fill.
        QCOMPARE(blocks[3072], 1.5f);
        QCOMPARE(blocks[3073], -2.0f);
        QCOMPARE(blocks[0], 9.0f);

        // The record keeps the order of the calls. Pointers appear as *, since their values differ
        // from run to run, and a result follows the equals sign.
        const QStringList expected = {
            "SetOffset(1,-100)",          "GetDetectLine(2) = 0",       "GetDetectLine(3) = 1",
            "GetAcquistionState(1) = 3",  "GetAcquistionState(1) = 3",  "GetAcquistionState(1) = 0",
            "GetSamplePeriod(0,0.5) = 0.5", "GetProductName(2,*,*)",    "GetBufferBlocksMultiChan(1,4,*,6)",
        };
        QCOMPARE(fake.calls, expected);
        QCOMPARE(fake.count(QStringLiteral("GetAcquistionState(")), 3);
        // Positions count from 0, so the third call recorded is at 2.
        QCOMPARE(fake.indexOf(QStringLiteral("GetDetectLine(3)")), 2);
        QCOMPARE(fake.callsOf(QStringLiteral("GetDetectLine")).size(), 2);
        fake.clearCalls();
        QVERIFY(!fake.called(QStringLiteral("SetOffset")));
    }
};

QTEST_GUILESS_MAIN(TestBindingBounds)
#include "test_binding.moc"
