// The statistics window: rows made per channel in use with the names the script
// addresses, the measurement and cursor read-outs from the shared tables, the DC
// level it publishes, showing and hiding rows, and the drag by its header.
#include "AcqRig.h"
#include "TestSupport.h"
#include "driver/SimSignal.h"
#include "panels/Korvane_StatsForm.h"
#include "panels/Korvane_TabCurs.h"
#include "panels/Korvane_TabMath.h"
#include "panels/TabCheckBox.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QtTest>
#include <memory>

using namespace Korvane_Global;

namespace {

// The math and cursor tabs the window reads: math 1 at 3 V/div, math 2 at 0.03 V/div.
struct OtherTabs {
    Korvane_TabMath *math = new Korvane_TabMath;
    Korvane_TabCurs *cursors = new Korvane_TabCurs;
    OtherTabs()
    {
        TabForms[MathTabSlot] = math;
        TabForms[CursTabSlot] = cursors;
        math->MathVoltsKnob(1)->setKnobValue(2);
        math->MathVoltsKnob(2)->setKnobValue(0);
    }
    ~OtherTabs()
    {
        TabForms[MathTabSlot] = TabForms[CursTabSlot] = nullptr;
        delete math;
        delete cursors;
    }
};

struct StatsRig : AcqRig {
    OtherTabs tabs;
    std::unique_ptr<Korvane_StatsForm> form;
    explicit StatsRig(int inUse = 0x3) : AcqRig(inUse, inUse)
    {
        NumScopes = 0;
        for (int n = 1; n <= 4; ++n)
            NumScopes += ChannelInUse[size_t(n)] ? 1 : 0;
        Running = true;
        drv.periodCurrent = 10e-6f;
        // 0.3 V/div on every channel: x1 probe, middle range.
        for (int n = 1; n <= 4; ++n) {
            auto *tab = ChannelTab(n);
            tab->ProbeType[0]->setChecked(true);
            tab->VoltsKnob->setKnobValue(1);
        }
        for (int k = 0; k < 6; ++k)
            cursor(k, false);
        form = std::make_unique<Korvane_StatsForm>();
        form->Build();
    }
    // Cursor switch k (0..2 level cursors, 3..5 time cursors) on or off.
    void cursor(int k, bool on)
    {
        auto &boxes = k < 3 ? tabs.cursors->HorizCursorEn : tabs.cursors->VertCursorEn;
        boxes[size_t(k % 3)]->setValue(on ? 1 : 0);
    }

    QString text(int n, int k) const
    {
        QLabel *l = form->findChild<QLabel *>(QStringLiteral("%1ChStats_%2").arg(n).arg(k));
        return l ? l->text() : QStringLiteral("<none>");
    }
    QString cursorText(int n, int k) const
    {
        QLabel *l = form->findChild<QLabel *>(QStringLiteral("%1CursStats_%2").arg(n).arg(k));
        return l ? l->text() : QStringLiteral("<none>");
    }
};

// Channel n's record: a simulated input on the 0.3 V/div range sampled every 10 us.
void FillRecord(int n, kx7sim::Kind kind, double freq, double ampV, double dcV, double offsetCounts = 0)
{
    kx7sim::FrontEnd fe;
    fe.range = 1;
    const kx7sim::Channel ch = kx7sim::MakeChannel({kind, freq, ampV, dcV}, fe, 1);
    for (int i = 0; i <= WaveDataLast; ++i)
        WaveData[n][i] = float(kx7sim::Counts(ch, i * 10e-6) + offsetCounts);
}

QString Dec(QString s) { return s.replace(QLatin1Char('.'), Platform::DecimalSign()); }

} // namespace

class TestStatsWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        // The fonts the program names are drawn in their stand-ins, as the program does.
        Platform::InstallFontSubstitutes();
    }

    void rowsOfTheChannelsInUse_data()
    {
        QTest::addColumn<int>("inUse");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("two modules") << 0x3 << QList<int>{1, 2, 5, 6};
        QTest::newRow("four modules") << 0xF << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("only channel 3") << 0x4 << QList<int>{3, 5, 6};
    }

    // One measurement row and one cursor row per channel in use, stacked from the top
    // in channel order, each label named after its box; the window's height follows
    // the module count.
    void rowsOfTheChannelsInUse()
    {
        QFETCH(int, inUse);
        QFETCH(QList<int>, rows);
        StatsRig rig(inUse);
        for (int n = 1; n <= 6; ++n) {
            QFrame *stats = rig.form->findChild<QFrame *>(QStringLiteral("%1ChStats").arg(n));
            QFrame *curs = rig.form->findChild<QFrame *>(QStringLiteral("%1CursStats").arg(n));
            const int row = int(rows.indexOf(n));
            if (row < 0) {
                QVERIFY(!stats && !curs);
                continue;
            }
            QVERIFY(stats && curs);
            const int top = Platform::TwipsToPixelsY(330 + 255 * row);
            QCOMPARE(stats->y(), top);
            QCOMPARE(curs->y(), top);
            QVERIFY(curs->x() > stats->x() + stats->width() - 1);
            const QString name = n <= 4 ? QString::number(n) : QStringLiteral("M%1").arg(n - 4);
            for (int k = 1; k <= 5; ++k)
                QCOMPARE(rig.text(n, k), name);   // every label carries the name until the first refresh
            for (int k = 1; k <= 6; ++k)
                QCOMPARE(rig.cursorText(n, k), QString());
        }
        QCOMPARE(rig.form->height(), Platform::TwipsToPixelsY(NumScopes * 255 + 960));
        QCOMPARE(rig.form->width(), Platform::TwipsToPixelsX(7155));
        for (int i = 0; i <= 11; ++i)
            QVERIFY(rig.form->findChild<QLabel *>(QStringLiteral("TitleText%1").arg(i)));
    }

    // The measurement row of a 1 kHz, 1 V sine and of a 0.5 V level at 0.3 V/div.
    void measurementRow()
    {
        StatsRig rig;
        FillRecord(1, kx7sim::Kind::Sine, 1000, 1.0, 0);
        FillRecord(2, kx7sim::Kind::Dc, 0, 0, 0.5);
        DCLevelUpdated = false;
        rig.form->UpdateStats();
        QCOMPARE(rig.text(1, 1), QStringLiteral("1"));
        QCOMPARE(rig.text(1, 2), Dec("0.3"));
        QCOMPARE(rig.text(1, 3), Dec("+0.00"));
        QCOMPARE(rig.text(1, 4), Dec("1.98"));      // 2 x 42 counts of 0.3 V x 10 / 127
        QCOMPARE(rig.text(1, 5), Dec("1.00KHz"));
        QCOMPARE(rig.text(2, 3), Dec("+0.50"));
        QCOMPARE(rig.text(2, 4), Dec("0.00"));
        QCOMPARE(rig.text(2, 5), QStringLiteral("low signal"));
        // The level it publishes for the offset null: the mean in counts.
        QVERIFY(DCLevelUpdated);
        QCOMPARE(ChannelDCLevel[2], 21.0f);
        QVERIFY(std::fabs(ChannelDCLevel[1]) < 0.5f);
        // The math rows use the math tab's scales.
        QCOMPARE(rig.text(5, 2), QStringLiteral("3"));
        QCOMPARE(rig.text(6, 2), Dec("0.03"));
        QCOMPARE(rig.text(5, 5), QStringLiteral("low signal"));
    }

    void measurementCases_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("bandwidth limit shows bw") << "bw" << 2 << "0.3bw";
        QTest::newRow("a math trace never shows bw") << "bw math" << 2 << "3";
        QTest::newRow("ground offset is taken off the average") << "offset" << 3 << "+0.50";
        QTest::newRow("a mean beyond 127 counts is over") << "over mean" << 3 << "over";
        QTest::newRow("a sample beyond 127 counts marks the peak-to-peak") << "over sample" << 4 << ">0.02";
        QTest::newRow("sample period zero: the frequency is !") << "no period" << 5 << "!";
    }

    void measurementCases()
    {
        QFETCH(QString, what);
        QFETCH(int, label);
        QFETCH(QString, text);
        StatsRig rig;
        int n = 1;
        FillRecord(1, kx7sim::Kind::Sine, 1000, 1.0, 0);
        if (what == QLatin1String("bw")) {
            ChannelBWLimit[1] = true;
        } else if (what == QLatin1String("bw math")) {
            n = 5;
            ChannelBWLimit[5] = true;
        } else if (what == QLatin1String("offset")) {
            ChannelOffsetPct[1] = float(6400.0 / 127.0);   // the ground sits 64 counts up
            FillRecord(1, kx7sim::Kind::Dc, 0, 0, 0.5, 64);
        } else if (what == QLatin1String("over mean")) {
            for (int i = 0; i < SampleDepth; ++i)
                WaveData[1][i] = 127.6f;
        } else if (what == QLatin1String("over sample")) {
            for (int i = 0; i < SampleDepth; ++i)
                WaveData[1][i] = 127;
            WaveData[1][10] = 128;
        } else if (what == QLatin1String("no period")) {
            rig.drv.periodCurrent = 0;
        }
        rig.form->UpdateStats();
        QCOMPARE(rig.text(n, label), Dec(text));
    }

    // An inverted channel shows its number in its colour on black.
    void invertedChannelLabel()
    {
        StatsRig rig;
        ChannelInvert[2] = true;
        rig.form->UpdateStats();
        QLabel *l = rig.form->findChild<QLabel *>(QStringLiteral("2ChStats_1"));
        QCOMPARE(l->palette().color(QPalette::Window), QColor(Qt::black));
        QCOMPARE(Platform::FromQColor(l->palette().color(QPalette::WindowText)), uint32_t(ChannelColour[2]));
        QVERIFY(l->autoFillBackground());
        ChannelInvert[2] = false;
        rig.form->UpdateStats();
        QCOMPARE(Platform::FromQColor(l->palette().color(QPalette::Window)), uint32_t(ChannelColour[2]));
        QCOMPARE(l->palette().color(QPalette::WindowText), QColor(Qt::black));
    }

    void cursorValues_data()
    {
        QTest::addColumn<int>("cursor");         // 0..2 level cursors, 3..5 time cursors
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<double>("position");    // counts or seconds
        QTest::addColumn<float>("period");       // the driver's sample period
        QTest::addColumn<QString>("text");
        QTest::newRow("level cursor 1") << 0 << true << 42.333 << 10e-6f << "+1.00";
        QTest::newRow("level cursor 3, below ground") << 2 << true << -21.1666 << 10e-6f << "-0.50";
        QTest::newRow("level cursor cleared") << 1 << false << 42.0 << 10e-6f << " ";
        QTest::newRow("time cursor on sample 1250") << 3 << true << 12.5e-3 << 10e-6f << "+2.50";
        // A period of 2^-7 s makes the half sample exact.
        QTest::newRow("time cursor half way, rounded to the even sample") << 4 << true << 1250.5 * 0.0078125
                                                                          << 0.0078125f << "+2.50";
        QTest::newRow("time cursor half way, rounded up to the even sample") << 4 << true << 1251.5 * 0.0078125
                                                                             << 0.0078125f << "+2.52";
        QTest::newRow("time cursor past the end reads sample SampleDepth") << 5 << true << 1.0 << 10e-6f << "-0.71";
        QTest::newRow("time cursor cleared") << 3 << false << 12.5e-3 << 10e-6f << " ";
        QTest::newRow("time cursor with no sample period is blank") << 3 << true << 12.5e-3 << 0.0f << " ";
        QTest::newRow("time cursor with a negative sample period is blank") << 4 << true << 12.5e-3 << -1e-6f << " ";
    }

    // Level cursors read the volts of their level, time cursors the sample under them,
    // each relative to the channel's ground; a cleared check box shows a single space.
    void cursorValues()
    {
        QFETCH(int, cursor);
        QFETCH(bool, ticked);
        QFETCH(double, position);
        QFETCH(float, period);
        QFETCH(QString, text);
        StatsRig rig;
        // Channel 1 holds a ramp: sample i reads (i - 1000) x 10 mV.
        const double step = double(ChannelTab(1)->GetVoltsPerADCStep());
        for (int i = 0; i <= WaveDataLast; ++i)
            WaveData[1][i] = float((i - 1000) * 0.01 / step);
        WaveData[1][3000] = -30;
        rig.drv.periodCurrent = period;
        if (cursor < 3)
            HorizCursorPos[size_t(cursor)] = position;
        else
            VertCursorPos[size_t(cursor - 3)] = position;
        rig.cursor(cursor, ticked);
        rig.form->UpdateStats();
        QCOMPARE(rig.cursorText(1, cursor + 1), Dec(text));
        // The others stay blank.
        for (int k = 0; k < 6; ++k)
            if (k != cursor)
                QCOMPARE(rig.cursorText(1, k + 1), QStringLiteral(" "));
    }

    // The rows follow the channel switches; a channel without rows is left alone.
    void setVisible()
    {
        StatsRig rig;
        rig.form->show();
        QFrame *stats = rig.form->findChild<QFrame *>(QStringLiteral("2ChStats"));
        QFrame *curs = rig.form->findChild<QFrame *>(QStringLiteral("2CursStats"));
        rig.form->SetVisible(2, false);
        QVERIFY(!stats->isVisible() && !curs->isVisible());
        rig.form->SetVisible(2, true);
        QVERIFY(stats->isVisible() && curs->isVisible());
        // Channel 3 is not in use: it has no rows, and nothing happens.
        rig.form->SetVisible(3, false);
        rig.form->SetVisible(3, true);
        rig.form->SetVisible(0, true);
        rig.form->SetVisible(7, true);
        QVERIFY(!rig.form->findChild<QFrame *>(QStringLiteral("3ChStats")));
        // A hidden row is refreshed all the same.
        rig.form->SetVisible(2, false);
        FillRecord(2, kx7sim::Kind::Dc, 0, 0, 0.5);
        rig.form->UpdateStats();
        QCOMPARE(rig.text(2, 3), Dec("+0.50"));
    }

    // A channel dropped from the stack after the rows were made keeps its rows, which
    // are never refreshed again.
    void droppedChannelKeepsItsRows()
    {
        StatsRig rig(0xF);
        ChannelInUse[3] = false;
        FillRecord(3, kx7sim::Kind::Dc, 0, 0, 0.5);
        rig.form->UpdateStats();
        for (int k = 1; k <= 5; ++k)
            QCOMPARE(rig.text(3, k), QStringLiteral("3"));
        QVERIFY(rig.form->findChild<QFrame *>(QStringLiteral("3ChStats"))->isVisibleTo(rig.form.get()));
        QCOMPARE(rig.text(4, 3), Dec("+0.00"));
    }

    // The program's own window: the channel tab's on/off switch shows and hides the
    // channel's rows, and the main window's 250 ms timer refreshes them.
    void wiredToTheChannelTabsAndTheTimer()
    {
        StatsRig rig;
        Korvane_StatsForm *stats = Korvane_StatsForm::Instance();
        stats->Build();
        stats->show();
        auto *tab2 = ChannelTab(2);
        QVERIFY(ChannelOn[2]);
        tab2->ChannelOnButton_Click();
        QVERIFY(!stats->findChild<QFrame *>(QStringLiteral("2ChStats"))->isVisible());
        QVERIFY(!stats->findChild<QFrame *>(QStringLiteral("2CursStats"))->isVisible());
        tab2->ChannelOnButton_Click();
        QVERIFY(stats->findChild<QFrame *>(QStringLiteral("2ChStats"))->isVisible());
        // The math tab's enables do the same for the math traces' rows.
        for (int k = 1; k <= 2; ++k) {
            const QString row = QString::number(k + 4);
            QCheckBox *enable = rig.tabs.math->MathChannelEn[size_t(k)];
            enable->setChecked(true);
            QVERIFY(stats->findChild<QFrame *>(row + QStringLiteral("ChStats"))->isVisible());
            enable->setChecked(false);
            QVERIFY(!stats->findChild<QFrame *>(row + QStringLiteral("ChStats"))->isVisible());
            QVERIFY(!stats->findChild<QFrame *>(row + QStringLiteral("CursStats"))->isVisible());
            enable->setChecked(true);
        }

        FillRecord(2, kx7sim::Kind::Dc, 0, 0, 0.5);
        DCLevelUpdated = false;
        rig.probe().AutoTriggerTimer_Timer();
        QVERIFY(DCLevelUpdated);
        QCOMPARE(stats->findChild<QLabel *>(QStringLiteral("2ChStats_3"))->text(), Dec("+0.50"));
        stats->hide();
    }

    // A press on the background or the header moves the window with the mouse; the
    // rows do not react.
    void dragByTheHeader()
    {
        StatsRig rig;
        rig.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
        const QPoint start = rig.form->pos();
        QLabel *rowLabel = rig.form->findChild<QLabel *>(QStringLiteral("1ChStats_3"));
        QTest::mousePress(rowLabel, Qt::LeftButton, {}, rowLabel->rect().center());
        TestSupport::Move(*rig.form, QPoint(300, 200), Qt::LeftButton);
        QTest::mouseRelease(rowLabel, Qt::LeftButton, {}, rowLabel->rect().center());
        QCOMPARE(rig.form->pos(), start);

        QLabel *title = rig.form->findChild<QLabel *>(QStringLiteral("TitleText2"));
        const QPoint at = title->rect().center();
        QTest::mousePress(title, Qt::RightButton, {}, at);
        const QPoint onForm = title->mapTo(rig.form.get(), at);
        QMouseEvent move(QEvent::MouseMove, QPointF(onForm + QPoint(40, 25)),
                         QPointF(rig.form->mapToGlobal(onForm + QPoint(40, 25))), Qt::NoButton, Qt::RightButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(rig.form.get(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(onForm + QPoint(40, 25)),
                            QPointF(rig.form->mapToGlobal(onForm + QPoint(40, 25))), Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(rig.form.get(), &release);
        QTRY_COMPARE_WITH_TIMEOUT(rig.form->pos(), start + QPoint(40, 25), 2000);
    }

    // The longest text each column can show fits its label whole: centred in a label
    // too narrow, a text loses its first and last letters ("l000.00KHz").
    void longestTextsFit_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("V/div, x1 probe, band-limited") << "1ChStats_2" << "0.03bw";
        QTest::newRow("V/div, x10 probe, band-limited") << "1ChStats_2" << "30bw";
        QTest::newRow("Vavg, offset to the far end") << "1ChStats_3" << "-600.00";
        QTest::newRow("Vpk-pk over range at 30 V/div") << "1ChStats_4" << ">602.36";
        QTest::newRow("Freq in KHz") << "4ChStats_5" << "1000.00KHz";
        QTest::newRow("Freq in MHz") << "4ChStats_5" << "1000.00MHz";
        QTest::newRow("Freq in Hz") << "4ChStats_5" << "1000.00Hz";
        QTest::newRow("Freq too few crossings") << "4ChStats_5" << "low signal";
        QTest::newRow("math Freq") << "6ChStats_5" << "1000.00KHz";
        QTest::newRow("level cursor") << "1CursStats_1" << "-600.00";
        QTest::newRow("time cursor") << "3CursStats_6" << "-600.00";
    }
    void longestTextsFit()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        StatsRig rig(0xF);
        rig.form->show();
        QLabel *l = rig.form->findChild<QLabel *>(label);
        QVERIFY(l);
        l->setText(text);
        const QRectF ink = QFontMetricsF(l->font()).tightBoundingRect(text);
        const int room = l->contentsRect().width();
        QVERIFY2(ink.width() <= room, qPrintable(QStringLiteral("\"%1\" needs %2 px, has %3").arg(text).arg(ink.width()).arg(room)));
        // Inside its row's box, clear of the box's border.
        QFrame *box = qobject_cast<QFrame *>(l->parentWidget());
        QVERIFY(box->contentsRect().contains(l->geometry()));
    }

    void screenshot()
    {
        StatsRig rig(0xF);
        FillRecord(1, kx7sim::Kind::Sine, 1000, 1.0, 0);
        FillRecord(2, kx7sim::Kind::Dc, 0, 0, 0.5);
        HorizCursorPos[0] = 21;
        rig.cursor(0, true);
        rig.form->UpdateStats();
        QVERIFY(rig.form->grab().save(TestSupport::RenderDir() + QStringLiteral("/statistics.png")));
    }
};

QTEST_MAIN(TestStatsWindow)
#include "test_stats_window.moc"
