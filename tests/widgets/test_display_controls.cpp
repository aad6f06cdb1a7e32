// The display controls of the main window and the horizontal tab: the sliders' design
// settings; the zoom knobs show the zoom as "x<n>" where it can be read, and a drag
// redraws the plot as it goes, also while acquisition is stopped.
#include "AcqRig.h"
#include "TestSupport.h"
#include "panels/Korvane_TabHorz.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/SliderControl1.h"

#include <QLabel>
#include <QtTest>

using namespace Korvane_Global;

class TestDisplayControls : public QObject {
    Q_OBJECT
private slots:
    void sliderDesign_data();
    void sliderDesign();
    void valueTextShows_data();
    void valueTextShows();
    void dragRedrawsWhileStopped_data();
    void dragRedrawsWhileStopped();
};

void TestDisplayControls::sliderDesign_data()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("fill");
    QTest::addColumn<int>("depth");
    QTest::addColumn<float>("position");
    QTest::addColumn<float>("quantum");
    QTest::newRow("horizontal pan") << "HorizPanSlider" << 0x707070 << 1 << 0.0f << 0.0001f;
    QTest::newRow("vertical pan") << "VertPanSlider" << 0x707070 << 1 << 0.5f << 0.01f;
    QTest::newRow("pretrigger") << "PretriggerSlider" << 0x0000FF << 1 << 0.5f << 0.0001f;
    QTest::newRow("update rate") << "UpdateRateSlider" << 0xC0C0C0 << 1 << 0.5f << 0.05f;
}

void TestDisplayControls::sliderDesign()
{
    QFETCH(QString, slider);
    QFETCH(int, fill);
    QFETCH(int, depth);
    QFETCH(float, position);
    QFETCH(float, quantum);
    AcqRig rig;
    auto *s = rig.main->findChild<SliderControl1 *>(slider);
    if (!s)
        s = Korvane_Global::TabForms[Korvane_Global::HorzTabSlot]->findChild<SliderControl1 *>(slider);
    QVERIFY(s);
    QCOMPARE(s->SliderFillColor(), fill);
    QCOMPARE(s->SliderDepth(), depth);
    QCOMPARE(s->SliderValue(), position);
    QCOMPARE(s->SliderValueQuantized(), quantum);
}

void TestDisplayControls::valueTextShows_data()
{
    QTest::addColumn<QString>("knob");
    QTest::addColumn<int>("value");
    QTest::newRow("horizontal x1") << "HorizZoomKnob" << 1;
    QTest::newRow("horizontal x100") << "HorizZoomKnob" << 100;
    QTest::newRow("vertical x20") << "VertZoomKnob" << 20;
}

void TestDisplayControls::valueTextShows()
{
    QFETCH(QString, knob);
    QFETCH(int, value);
    AcqRig rig;
    rig.main->show();
    auto *k = rig.main->findChild<KnobControl1 *>(knob);
    QVERIFY(k);
    k->setKnobValue(value);
    auto *label = qobject_cast<QLabel *>(k->ValueTextWidget());
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("x%1").arg(value));
    // The text lies within the control, where it is drawn.
    QVERIFY(label->isVisible());
    const QRect inside = k->rect();
    QVERIFY2(inside.contains(label->geometry().center()), qPrintable(QStringLiteral("label at %1,%2 %3x%4")
                                                                      .arg(label->geometry().x())
                                                                      .arg(label->geometry().y())
                                                                      .arg(label->width())
                                                                      .arg(label->height())));
    const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
    QVERIFY(textWidth <= inside.width());
}

void TestDisplayControls::dragRedrawsWhileStopped_data()
{
    QTest::addColumn<QString>("knob");
    QTest::newRow("horizontal") << "HorizZoomKnob";
    QTest::newRow("vertical") << "VertZoomKnob";
}

// A drag on a stopped scope: no tick redraws, so only the knob's changes do. They must come
// during the drag, not only at the release.
void TestDisplayControls::dragRedrawsWhileStopped()
{
    QFETCH(QString, knob);
    AcqRig rig;
    Running = false;
    rig.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.main));
    auto *k = rig.main->findChild<KnobControl1 *>(knob);
    QVERIFY(k);
    const QPoint centre(k->width() / 2 - 1, 14 + (k->width() - 28) / 2 - 1);
    const int radius = (k->width() - 28) / 2 - 2;
    // Press on the disk near the start of the sweep, then move around it without letting go.
    QTest::mousePress(k, Qt::LeftButton, Qt::NoModifier, centre + QPoint(-radius / 2, radius / 2));
    const QList<QPoint> path = {centre + QPoint(-radius / 2, -radius / 3), centre + QPoint(0, -radius / 2),
                                centre + QPoint(radius / 2, -radius / 3), centre + QPoint(radius / 2, radius / 3)};
    int value = k->KnobValue();
    for (const QPoint &p : path) {
        const qint64 draws = rig.probe().PlotCount;
        TestSupport::Move(*k, p, Qt::LeftButton);
        QVERIFY(k->KnobValue() != value);
        value = k->KnobValue();
        // Every step of the drag reaches the plot before the release.
        QTRY_VERIFY_WITH_TIMEOUT(rig.probe().PlotCount > draws, 2000);
    }
    QTest::mouseRelease(k, Qt::LeftButton, Qt::NoModifier, path.last());
    QCOMPARE(k->KnobValue(), value);
}

QTEST_MAIN(TestDisplayControls)
#include "test_display_controls.moc"
