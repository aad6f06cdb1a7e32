// The data tab: which files a save writes and what they hold, the math header
// from the channels the math took, cancel, file errors, the "done" feedback and
// the channel boxes that start-up shows for the channels in use.
#include <QtTest>

#include "ExportFiles.h"
#include "FakeScopeDriver.h"
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "Korvane_Tab1.h"
#include "Korvane_TabData.h"
#include "Korvane_TabMath.h"
#include "StartupHelpers.h"
#include "TestFiles.h"
#include "TestSupport.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <memory>

using namespace Korvane_Global;

namespace {

// Math trace k computes A op B, the lists chosen by the texts they show.
void Choose(Korvane_TabMath *math, int k, const QString &a, const QString &op, const QString &b)
{
    const auto &lists = k == 1 ? math->Math1Combo : math->Math2Combo;
    lists[0]->setCurrentIndex(lists[0]->findText(a));
    lists[1]->setCurrentIndex(lists[1]->findText(op));
    lists[2]->setCurrentIndex(lists[2]->findText(b));
}

QStringList Files(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
} // namespace

class TestDataTab : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::PrivateConfig> config;
    std::unique_ptr<TestSupport::Automation> automation;
    std::unique_ptr<QTemporaryDir> out;
    FakeScopeDriver fake;
    std::array<Korvane_Tab1 *, 5> tabs{};
    Korvane_TabData *data = nullptr;
    Korvane_TabMath *math = nullptr;

    void saveAs(const QString &path) { qputenv("KORVANEX7_SAVE_AS", path.toLocal8Bit()); }
    void click() { QTest::mouseClick(data->SaveDataButton, Qt::LeftButton, {}, data->SaveDataButton->rect().center()); }
    QString file(const QString &name) const { return out->filePath(name); }

private slots:
    void init()
    {
        config = std::make_unique<TestSupport::PrivateConfig>();
        automation = std::make_unique<TestSupport::Automation>();
        out = std::make_unique<QTemporaryDir>();
        qunsetenv("KORVANEX7_SAVE_AS");
        ResetState();
        fake = FakeScopeDriver();
        fake.samplePeriod = 2e-8f;
        Driver = &fake;
        SampleDepth = 3000;
        Running = true;
        SuppressUpdates = true;
        MainForm = new Korvane_Main;
        for (int n = 1; n <= 4; ++n) {
            ChannelInUse[size_t(n)] = true;
            tabs[size_t(n)] = new Korvane_Tab1(QString::number(n));
            TabForms[size_t(n)] = tabs[size_t(n)];
        }
        math = new Korvane_TabMath;
        TabForms[MathTabSlot] = math;
        NumScopes = 4;
        data = new Korvane_TabData;
        TabForms[DataTabSlot] = data;
        data->SaveDataButton->setButtonFillColor(TabColour[16]);
        data->show();
        // Recognisable records: channel c, sample i holds c x 10 + i / 100 counts.
        for (int c = 1; c <= 6; ++c)
            for (int i = 0; i <= WaveDataLast; ++i)
                WaveData[c][i] = float(c * 10) + float(i % 200) / 100.0f;
        for (int c = 1; c <= 6; ++c)
            for (int b = 0; b <= FFTDataLast; ++b)
                FFTData[c][b] = float(c) + float(b % 50);
    }

    void cleanup()
    {
        delete data;
        delete math;
        for (auto *&t : tabs) {
            delete t;
            t = nullptr;
        }
        delete MainForm;
        MainForm = nullptr;
        TabForms.fill(nullptr);
        Driver = nullptr;
        qunsetenv("KORVANEX7_SAVE_AS");
        QLocale::setDefault(QLocale::c());
        automation.reset();
        out.reset();
        config.reset();
    }

    // Four modules with channel 2's box cleared and channel 3 out of use (its box
    // still checked), spectra of channel 4 and math 1 on, both math traces on. The
    // math lists hold the channels in use, 1, 2 and 4.
    void savesTheFilesOfTheSelection()
    {
        ChannelInUse[3] = false;
        for (int n : {1, 2, 4})
            math->AddChannelItem(n);
        math->AddOperatorItems();
        math->SelectFirstChoices();
        data->SaveCh[2]->setChecked(false);
        ChannelFFT[4] = ChannelFFT[5] = true;
        math->MathChannelEn[1]->setChecked(true);
        math->MathChannelEn[2]->setChecked(true);
        ChannelBWLimit[1] = true;
        Choose(math, 1, "1", "x", "4");
        Choose(math, 2, "2", QString(QChar(0x00F7)), "1");
        math->Math2VoltsKnob->setKnobValue(3);       // 30 V/div
        MainForm->DoMaths();
        QVERIFY(ChannelOn[5] && ChannelOn[6]);
        tabs[1]->VoltsKnob->setKnobValue(0);          // 0.3 V/div with the x10 probe
        math->Math1VoltsKnob->setKnobValue(3);       // 30 V/div
        WaveData[5][5] = 100.0f;                     // a math sample of known counts
        saveAs(file(QStringLiteral("run.txt")));
        fake.clearCalls();
        click();

        QCOMPARE(Files(out->path()), (QStringList{"run.ch1data.txt", "run.ch4data.txt", "run.ch4fft.txt",
                                                  "run.ch5fft.txt", "run.math1data.txt", "run.math2data.txt"}));
        QCOMPARE(automation->messageBoxes(), QStringList());
        QCOMPARE(data->SaveDataButton->ButtonCaption(), QStringLiteral("done"));

        // Channel 1: each line the held record times the tab's volts per step, 3 V / 127:
        // samples 0, 1, 150 and 2999 hold 10, 10.01, 11.5 and 11.99 counts.
        const QStringList ch1 = TestSupport::ReadCrLfLines(file(QStringLiteral("run.ch1data.txt")));
        QCOMPARE(ch1.size(), 3000 + 7);
        const QList<QPair<int, QString>> values{{0, "0.2362"}, {1, "0.2365"}, {150, "0.2717"}, {2999, "0.2832"}};
        for (const auto &[i, text] : values)
            QCOMPARE(ch1[i], text);
        QCOMPARE(ch1.mid(3000, 5), (QStringList{"", "DATA FOR CH: 1", "VERTICAL FULL SCALE (+/-v): 3",
                                                "SAMPLE PERIOD (s): 2E-08", "BANDWIDTH LIMIT: True"}));
        QVERIFY(ch1[3005].startsWith(QStringLiteral("DATE: ")));
        QCOMPARE(ch1[3006], QStringLiteral("SOFTWARE: KorvaneX7 Ver2.0.6"));

        // The math traces: their own scales (100 counts at 30 V/div are 236.22 V), headers
        // naming the channels shown.
        const QStringList m1 = TestSupport::ReadCrLfLines(file(QStringLiteral("run.math1data.txt")));
        QCOMPARE(m1.size(), 3000 + 6);
        QCOMPARE(m1[5], QStringLiteral("236.2205"));
        QCOMPARE(m1.mid(3000, 4), (QStringList{"", "DATA FOR CH: 1 x 4", "VERTICAL FULL SCALE (+/-v): 300",
                                               "SAMPLE PERIOD (s): 2E-08"}));
        QVERIFY(m1[3004].startsWith(QStringLiteral("DATE: ")));
        const QStringList m2 = TestSupport::ReadCrLfLines(file(QStringLiteral("run.math2data.txt")));
        QCOMPARE(m2[3001], QStringLiteral("DATA FOR CH: 2 ") + QChar(0x00F7) + QStringLiteral(" 1"));
        QCOMPARE(m2[3002], QStringLiteral("VERTICAL FULL SCALE (+/-v): 300"));

        // Spectra: dB levels, the math one under its channel number 5: bins 1 and 1024
        // hold 6 and 29 (dB + 24).
        const QStringList f5 = TestSupport::ReadCrLfLines(file(QStringLiteral("run.ch5fft.txt")));
        QCOMPARE(f5.size(), 1024 + 8);
        QCOMPARE(f5[0], QStringLiteral("-18.0"));
        QCOMPARE(f5[1023], QStringLiteral("5.0"));
        QCOMPARE(f5[1024 + 2], m1[3002]);
        QCOMPARE(f5.mid(1024, 2), (QStringList{"", "FFT FOR CH: 5"}));
        QCOMPARE(f5.mid(1027, 3), (QStringList{
                                               "FREQ STEP (Hz): 24414.062648", "SPECTRAL WINDOW: Rectangular",
                                               "PLOT TYPE: dB(V) Plot"}));
        // Every file asked the driver for the period of the record on show once.
        QCOMPARE(fake.count(QStringLiteral("GetSamplePeriod(-1,")), 6);
    }

    // Linear spectra are amplitudes in volts on the channel's own volts per step: a
    // level v (120 x linear - 30) is (v + 30) / 120 of half the range, 256 steps of
    // 3 V / 127 at 0.3 V/div with the x10 probe. Bins 1, 10 and 1024 hold 3, 12 and 26.
    void linearSpectrum()
    {
        for (int n = 1; n <= 4; ++n)
            data->SaveCh[size_t(n)]->setChecked(n == 2);
        ChannelFFT[2] = true;
        tabs[2]->VoltsKnob->setKnobValue(0);
        math->FFTPlotType[1]->click();
        math->FFTWindowCombo->setCurrentIndex(4);
        saveAs(file(QStringLiteral("lin")));
        click();
        QCOMPARE(Files(out->path()), (QStringList{"lin.ch2data.txt", "lin.ch2fft.txt"}));
        const QStringList f = TestSupport::ReadCrLfLines(file(QStringLiteral("lin.ch2fft.txt")));
        QCOMPARE(f.size(), 1024 + 8);
        QCOMPARE(f[0], QStringLiteral("1.6630"));
        QCOMPARE(f[9], QStringLiteral("2.1165"));
        QCOMPARE(f[1023], QStringLiteral("2.8220"));
        QCOMPARE(f[1028], QStringLiteral("SPECTRAL WINDOW: Welch"));
        QCOMPARE(f[1029], QStringLiteral("PLOT TYPE: Linear Plot"));
    }

    // The values carry the locale's decimal sign.
    void commaLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        for (int n = 2; n <= 4; ++n)
            data->SaveCh[size_t(n)]->setChecked(false);
        tabs[1]->ProbeType[0]->click();                // x1 probe
        tabs[1]->VoltsKnob->setKnobValue(0);           // 0.03 V/div
        saveAs(file(QStringLiteral("komma.txt")));
        click();
        const QStringList ch1 = TestSupport::ReadCrLfLines(file(QStringLiteral("komma.ch1data.txt")));
        QCOMPARE(ch1[0], QStringLiteral("0,0236"));   // 10 counts of 0.3 V / 127
        QCOMPARE(ch1[3002], QStringLiteral("VERTICAL FULL SCALE (+/-v): 0,3"));
    }

    void nothingSelectedStillSaysDone()
    {
        for (int n = 1; n <= 4; ++n)
            data->SaveCh[size_t(n)]->setChecked(false);
        saveAs(file(QStringLiteral("none.txt")));
        click();
        QCOMPARE(Files(out->path()), QStringList());
        QCOMPARE(data->SaveDataButton->ButtonCaption(), QStringLiteral("done"));
    }

    void cancelWritesNothing()
    {
        click();   // automation mode without a name: the dialog is cancelled
        QCOMPARE(Files(out->path()), QStringList());
        QCOMPARE(automation->messageBoxes(), QStringList());
        QCOMPARE(data->SaveDataButton->ButtonCaption(), QStringLiteral("save"));
        QVERIFY(!data->DoneTimer->isActive());
    }

    // A folder that cannot take the files, and a file that fails after others were
    // written: one box, the files before it kept, nothing after it, no "done".
    void fileErrors_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("blocked");        // a folder in the way of this file
        QTest::addColumn<QStringList>("written");
        QTest::newRow("folder that does not exist") << "missing/run.txt" << "" << QStringList{};
        QTest::newRow("second file fails") << "run.txt" << "run.ch2data.txt" << QStringList{"run.ch1data.txt"};
    }
    void fileErrors()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, blocked);
        QFETCH(QStringList, written);
        if (!blocked.isEmpty()) {
            QVERIFY(QDir(out->path()).mkdir(blocked));
            written << blocked;
            written.sort();
        }
        saveAs(file(chosen));
        click();
        QCOMPARE(automation->messageBoxes(),
                 QStringList{"KorvaneX7\n"
                             "An error occured while trying to access the file...the operation was unsuccessful !\n"
                             "The file may be open in another application?  Please check and try again."});
        QCOMPARE(QDir(out->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                 written);
        QCOMPARE(data->SaveDataButton->ButtonCaption(), QStringLiteral("save"));
        QCOMPARE(data->SaveDataButton->ButtonFillColor(), TabColour[16]);
        QVERIFY(!data->DoneTimer->isActive());
    }

    // An answer that names no file (a folder, a folder's parent, blanks) writes nothing:
    // its files would be hidden files such as ".ch1data.txt". One box, no "done".
    void answersWithoutAFileName_data()
    {
        QTest::addColumn<QString>("chosen");   // in the test's folder; "" for blanks alone
        QTest::newRow("a folder") << "sub/";
        QTest::newRow("a folder's parent") << "sub/..";
        QTest::newRow("a name starting with a dot") << "sub/.txt";
        QTest::newRow("blanks after the folder") << "sub/   .txt";
        QTest::newRow("only blanks") << "";
    }
    void answersWithoutAFileName()
    {
        QFETCH(QString, chosen);
        QVERIFY(QDir(out->path()).mkdir(QStringLiteral("sub")));
        // Blanks alone name the working folder: the test's own for this save.
        const QString working = QDir::currentPath();
        QVERIFY(QDir::setCurrent(out->path()));
        saveAs(chosen.isEmpty() ? QStringLiteral("   ") : file(chosen));
        click();
        QVERIFY(QDir::setCurrent(working));
        QCOMPARE(automation->messageBoxes(),
                 QStringList{"KorvaneX7\n"
                             "An error occured while trying to access the file...the operation was unsuccessful !\n"
                             "The file may be open in another application?  Please check and try again."});
        QStringList everything;
        for (QDirIterator it(out->path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            everything << QDir(out->path()).relativeFilePath(it.next());
        QCOMPARE(everything, QStringList{"sub"});
        QCOMPARE(data->SaveDataButton->ButtonCaption(), QStringLiteral("save"));
        QVERIFY(!data->DoneTimer->isActive());
    }

    // Start-up's stack check shows the box of each channel in use, in the channel's
    // colour, and hides the others.
    void boxesShowTheChannelsInUse()
    {
        const int32_t colours[5] = {0, 0x00FFFF, 0xFFE21B, 0xF71BFF, 0x86FF1B};
        for (int n = 1; n <= 4; ++n) {
            ChannelColour[size_t(n)] = colours[n];
            ChannelInUse[size_t(n)] = n != 2;
        }
        MasterChannel = 1;
        fake.setResult("GetDetectLine", 1, 1);   // the master is in the stack, the others read 0
        CheckStack();
        for (int n = 1; n <= 4; ++n) {
            const QCheckBox *box = data->SaveCh[size_t(n)];
            QCOMPARE(box->isHidden(), n == 2);
            QCOMPARE(box->palette().color(QPalette::Window), Platform::ToQColor(uint32_t(colours[n])));
        }
    }

    // "done" in green with the caption in the button's colour, back after 1500 ms;
    // a second save while it shows still returns to the button's own colour.
    void doneFeedback()
    {
        for (int n = 1; n <= 4; ++n)
            data->SaveCh[size_t(n)]->setChecked(false);
        saveAs(file(QStringLiteral("x.txt")));
        QCOMPARE(data->DoneTimer->interval(), 1500);
        click();
        QCOMPARE(data->SaveDataButton->ButtonFillColor(), 0x00FF00);
        QCOMPARE(data->SaveDataButton->ButtonForeColor(), TabColour[16]);
        click();
        QCOMPARE(data->SaveDataButton->ButtonFillColor(), 0x00FF00);
        QCOMPARE(data->SaveDataButton->ButtonForeColor(), TabColour[16]);
        QTRY_COMPARE_WITH_TIMEOUT(data->SaveDataButton->ButtonCaption(), QStringLiteral("save"), 10000);
        QCOMPARE(data->SaveDataButton->ButtonFillColor(), TabColour[16]);
        QCOMPARE(data->SaveDataButton->ButtonForeColor(), 0xFFFFFF);
        QVERIFY(!data->DoneTimer->isActive());
    }
};

QTEST_MAIN(TestDataTab)
#include "test_datatab.moc"
