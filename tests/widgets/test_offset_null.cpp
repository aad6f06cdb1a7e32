// The offset-null dialog: its read-out, the null taken from the second statistics
// pass after "apply null", cancel and done, the channel tabs pointing it at their
// channel and range, and a null measured on a simulated module with a DC input:
// stored per range, subtracted by the acquisition, kept in the module's
// calibration store.
#include "AcqRig.h"
#include "StartUpWindows.h"
#include "TestSupport.h"
#include "panels/Korvane_OffsetNullForm.h"
#include "panels/Korvane_StatsForm.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <dlfcn.h>
#include <memory>

using namespace Korvane_Global;

namespace {

QString Dec(QString s) { return s.replace(QLatin1Char('.'), Platform::DecimalSign()); }

Korvane_Tab1 *Tab(int n) { return ChannelTab(n); }

// Points the dialog at a channel and range as the channel tabs do.
void Point(int ch, int range)
{
    Korvane_OffsetNullForm *d = Korvane_OffsetNullForm::Instance();
    d->CurrentChanText->setProperty("Tag", QString::number(ch));
    d->CurrentNullText->setProperty("Tag", QString::number(range));
}

// Channel n's record with a mean of `quarters` / 4 counts: samples of whole counts.
void Level(int n, int quarters)
{
    for (int i = 0; i < SampleDepth; ++i)
        WaveData[n][i] = float(quarters / 4 + ((i % 4) < (quarters % 4) ? 1 : 0));
}

struct NullRig : AcqRig {
    Korvane_OffsetNullForm *dialog = Korvane_OffsetNullForm::Instance();
    std::unique_ptr<Korvane_StatsForm> stats;
    NullRig() : AcqRig(0x3, 0x3)
    {
        stats = std::make_unique<Korvane_StatsForm>();
        stats->Build();
        dialog->WaitForUpdateTimer1->stop();
        dialog->WaitForUpdateTimer2->stop();
        DCLevelUpdated = false;
    }
    ~NullRig()
    {
        dialog->WaitForUpdateTimer1->stop();
        dialog->WaitForUpdateTimer2->stop();
        dialog->hide();
    }
};

} // namespace

class TestOffsetNull : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void readout_data()
    {
        QTest::addColumn<bool>("x10");
        QTest::addColumn<int>("range");
        QTest::addColumn<float>("null");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.3 V/div") << false << 1 << -1.25f << "0.3 Volts/Div offset = -1.250 ADC steps";
        QTest::newRow("3 V/div with the x1 probe") << false << 2 << 0.0f << "3 Volts/Div offset = 0.000 ADC steps";
        QTest::newRow("30 V/div with the x10 probe") << true << 2 << 2.0004f << "30 Volts/Div offset = 2.000 ADC steps";
    }

    // The read-out names the volts/div with the probe factor and the null in ADC steps.
    void readout()
    {
        QFETCH(bool, x10);
        QFETCH(int, range);
        QFETCH(float, null);
        QFETCH(QString, text);
        NullRig rig;
        Tab(2)->ProbeType[x10 ? 1 : 0]->setChecked(true);
        Tab(2)->VoltsKnob->setKnobValue(range);
        NullOffset[2][range] = null;
        Tab(2)->LoadOffsetNullDialog();
        QCOMPARE(rig.dialog->CurrentChanText->text(), QStringLiteral("Offset for channel 2"));
        QCOMPARE(rig.dialog->CurrentNullText->text(), Dec(text));
    }

    // "apply null" clears the null and takes the level of the second statistics pass
    // after the press: the first may still describe a record captured with the old null.
    void nullFromTheSecondPass()
    {
        NullRig rig;
        Point(1, 1);
        NullOffset[1][1] = 7;
        Level(1, 12);   // a first record: 3 counts
        rig.dialog->ApplyNullButton_Click();
        QCOMPARE(NullOffset[1][1], 0.0f);
        QVERIFY(rig.dialog->WaitForUpdateTimer1->isActive());
        QVERIFY(!DCLevelUpdated);

        rig.dialog->WaitForUpdateTimer1_Timer();          // no pass yet: still waiting
        QVERIFY(rig.dialog->WaitForUpdateTimer1->isActive());
        rig.stats->UpdateStats();                         // the first pass is skipped
        rig.dialog->WaitForUpdateTimer1_Timer();
        QVERIFY(!rig.dialog->WaitForUpdateTimer1->isActive());
        QVERIFY(rig.dialog->WaitForUpdateTimer2->isActive());
        QVERIFY(!DCLevelUpdated);
        QCOMPARE(NullOffset[1][1], 0.0f);

        Level(1, 5);    // the record captured without a null: 1.25 counts
        rig.dialog->WaitForUpdateTimer2_Timer();          // no second pass yet
        QCOMPARE(NullOffset[1][1], 0.0f);
        rig.stats->UpdateStats();
        rig.dialog->WaitForUpdateTimer2_Timer();
        QVERIFY(!rig.dialog->WaitForUpdateTimer2->isActive());
        QCOMPARE(NullOffset[1][1], 1.25f);
        QVERIFY(DCLevelUpdated);
        QVERIFY(rig.dialog->CurrentNullText->text().endsWith(Dec(QStringLiteral("= 1.250 ADC steps"))));
        // Only that channel and range changed.
        QCOMPARE(NullOffset[1][0], 0.0f);
        QCOMPARE(NullOffset[2][1], 0.0f);
    }

    // The level is the mean less the channel's ground offset.
    void levelIsTakenFromTheGround()
    {
        NullRig rig;
        Point(2, 0);
        ChannelOffsetPct[2] = float(1270.0 / 127.0);   // the ground sits 12.7 counts up
        Level(2, 4 * 14);
        rig.dialog->ApplyNullButton_Click();
        rig.stats->UpdateStats();
        rig.dialog->WaitForUpdateTimer1_Timer();
        rig.stats->UpdateStats();
        rig.dialog->WaitForUpdateTimer2_Timer();
        QVERIFY(std::fabs(NullOffset[2][0] - 1.3f) < 1e-4f);
    }

    // Pressing "done" while waiting hides the dialog; the measurement still completes
    // with the timers running on their own.
    void doneWhileWaiting()
    {
        NullRig rig;
        Point(1, 2);
        Level(1, 8);
        rig.dialog->show();
        rig.dialog->ApplyNullButton_Click();
        QTest::mouseClick(rig.dialog->DoneNullButton, Qt::LeftButton, {}, rig.dialog->DoneNullButton->rect().center());
        QVERIFY(!rig.dialog->isVisible());
        QTimer passes;
        QObject::connect(&passes, &QTimer::timeout, [&] { rig.stats->UpdateStats(); });
        passes.start(120);
        QTRY_COMPARE_WITH_TIMEOUT(NullOffset[1][2], 2.0f, 5000);
    }

    // Cancel sets the null to zero at once; a running wait goes on.
    void cancel()
    {
        NullRig rig;
        Point(1, 1);
        NullOffset[1][1] = 3.5f;
        rig.dialog->OffsetNullFormatString();
        QVERIFY(rig.dialog->CurrentNullText->text().endsWith(Dec(QStringLiteral("= 3.500 ADC steps"))));
        rig.dialog->CancelNullButton_Click();
        QCOMPARE(NullOffset[1][1], 0.0f);
        QVERIFY(rig.dialog->CurrentNullText->text().endsWith(Dec(QStringLiteral("= 0.000 ADC steps"))));

        rig.dialog->ApplyNullButton_Click();
        rig.dialog->CancelNullButton_Click();
        QVERIFY(rig.dialog->WaitForUpdateTimer1->isActive());
    }

    // The channel tabs point the dialog at the channel and range changed last; the
    // null button shows it; a press on a tab's grip hides it.
    void channelTabsPointTheDialog()
    {
        NullRig rig;
        Tab(1)->ProbeType[0]->setChecked(true);
        Tab(1)->VoltsKnob->setKnobValue(1);
        Tab(1)->OffsetNullButton_Click();
        QVERIFY(rig.dialog->isVisible());
        QCOMPARE(rig.dialog->CurrentChanText->text(), QStringLiteral("Offset for channel 1"));
        QCOMPARE(rig.dialog->CurrentChanText->property("Tag").toString(), QStringLiteral("1"));
        QCOMPARE(rig.dialog->CurrentNullText->property("Tag").toString(), QStringLiteral("1"));

        Tab(2)->VoltsKnob->setKnobValue(2);
        Tab(2)->VoltsKnob_Change();
        QCOMPARE(rig.dialog->CurrentChanText->text(), QStringLiteral("Offset for channel 2"));
        QCOMPARE(rig.dialog->CurrentNullText->property("Tag").toString(), QStringLiteral("2"));
        QVERIFY(rig.dialog->CurrentNullText->text().startsWith(QStringLiteral("30 Volts/Div")));

        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(Tab(3)->Image1, &press);
        QVERIFY(!rig.dialog->isVisible());
    }

    // On a simulated module with a 50 mV input: the null of each range is measured from
    // the module's own records, the acquisition subtracts it from then on, and the
    // channel tab keeps it in the module's calibration store.
    void nullOnASimulatedModule()
    {
        TestSupport::PrivateConfig config;
        qputenv("KORVANEX7_SIM", "modules=1;signal1=dc,0,0,0.05");
        // Loaded here, the program's binding finds the library already in the process.
        void *library = dlopen(QFile::encodeName(TestSupport::ProgramDir() + QStringLiteral("/libKorvaneX7Drvr.so")),
                               RTLD_NOW | RTLD_GLOBAL);
        QVERIFY2(library, dlerror());

        ResetState();
        Driver = ProductionScopeDriver();
        DriverHandle = Driver->OpenDrvr();
        SampleDepth = ClampSampleDepth(Driver->GetSampleDepth());
        int32_t port = -2, channel = -2;
        QCOMPARE(Driver->Enumerate(&port, &channel), 1);
        char buffer[101] = {};
        int32_t length = 0;
        Driver->GetSerialNumber(1, buffer, &length);
        ScopeSerial[1] = DriverNameText(buffer, length);
        QVERIFY(!ScopeSerial[1].isEmpty());
        QVERIFY(Driver->OpenAndReset(1) != 0);
        Driver->InitScope(1, -1);
        Driver->SetTrigMaster(1, -1);
        NumScopes = 1;
        MasterChannel = TriggerChannel = 1;
        ChannelInUse[1] = ChannelOn[1] = true;
        TriggerMode = 2;   // free running: every capture completes at once

        Korvane_Main *main = TestSupport::MakeStartUpWindows();
        SuppressUpdates = false;
        Korvane_StatsForm *stats = Korvane_StatsForm::Instance();
        stats->Build();
        Korvane_Tab1 *tab = Tab(1);
        tab->ProbeType[0]->setChecked(true);
        tab->VoltsKnob->setKnobValue(1);     // 0.3 V/div: 50 mV reads 2 counts
        tab->VoltsKnob_Change();
        QString text;
        main->TimeBaseKnob->setKnobValue(10);
        emit main->TimeBaseKnob->KnobXlateValue(10, text);   // 10 us/div: short records
        main->RunButton_Click();
        main->RunTimer->setInterval(10);
        main->AutoTriggerTimer->start();

        QTRY_COMPARE_WITH_TIMEOUT(WaveData[1][1000], 2.0f, 10000);
        Korvane_OffsetNullForm *dialog = Korvane_OffsetNullForm::Instance();
        tab->OffsetNullButton_Click();
        dialog->ApplyNullButton_Click();
        QTRY_COMPARE_WITH_TIMEOUT(NullOffset[1][1], 2.0f, 10000);
        QCOMPARE(dialog->CurrentNullText->text(), Dec(QStringLiteral("0.3 Volts/Div offset = 2.000 ADC steps")));
        // The acquisition subtracts it from every sample.
        QTRY_COMPARE_WITH_TIMEOUT(WaveData[1][1000], 0.0f, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(stats->findChild<QLabel *>(QStringLiteral("1ChStats_3"))->text(), Dec("+0.00"), 5000);

        // Another range has its own null.
        tab->VoltsKnob->setKnobValue(0);     // 0.03 V/div: 50 mV reads 21 counts
        tab->VoltsKnob_Change();
        QTRY_COMPARE_WITH_TIMEOUT(WaveData[1][1000], 21.0f, 10000);
        dialog->ApplyNullButton_Click();
        QTRY_COMPARE_WITH_TIMEOUT(NullOffset[1][0], 21.0f, 10000);
        QCOMPARE(NullOffset[1][1], 2.0f);
        QCOMPARE(NullOffset[1][2], 0.0f);
        QTRY_COMPARE_WITH_TIMEOUT(WaveData[1][1000], 0.0f, 10000);

        main->RunButton_Click();
        main->AutoTriggerTimer->stop();
        dialog->WaitForUpdateTimer1->stop();
        dialog->WaitForUpdateTimer2->stop();
        dialog->hide();

        // Kept per module and range in the module's calibration store, and read back.
        tab->Form_Unload();
        const QString store = QStringLiteral("KorvaneX7_CalData_") + ScopeSerial[1];
        QCOMPARE(Platform::GetSetting(store, QStringLiteral("OffsetNull"), QStringLiteral("Range0"), QString()),
                 QStringLiteral("21"));
        QCOMPARE(Platform::GetSetting(store, QStringLiteral("OffsetNull"), QStringLiteral("Range1"), QString()),
                 QStringLiteral("2"));
        NullOffset[1][0] = NullOffset[1][1] = 0;
        tab->RestoreTabSettings();
        QCOMPARE(NullOffset[1][0], 21.0f);
        QCOMPARE(NullOffset[1][1], 2.0f);

        Driver->Close(1);
        Driver->CloseDrvr(DriverHandle);
        TestSupport::DeleteStartUpWindows(main);
        stats->hide();
    }
};

QTEST_MAIN(TestOffsetNull)
#include "test_offset_null.moc"
