// The main window's zoom knobs: the zoom shows as "x<n>" where it can be read, and a
// drag redraws the plot as it goes, also while acquisition is stopped.
#include "AcqRig.h"
#include "TestSupport.h"
#include "toolkit/KnobControl1.h"

#include <QLabel>
#include <QtTest>

using namespace Korvane_Global;

class TestZoomKnobs : public QObject {
    Q_OBJECT
private slots:
    void valueTextShows_data();
    void valueTextShows();
    void dragRedrawsWhileStopped_data();
    void dragRedrawsWhileStopped();
};

void TestZoomKnobs::valueTextShows_data()
{
    QTest::addColumn<QString>("knob");
    QTest::addColumn<int>("value");
    QTest::newRow("horizontal x1") << "HorizZoomKnob" << 1;
    QTest::newRow("horizontal x100") << "HorizZoomKnob" << 100;
    QTest::newRow("vertical x20") << "VertZoomKnob" << 20;
}

void TestZoomKnobs::valueTextShows()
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

void TestZoomKnobs::dragRedrawsWhileStopped_data()
{
    QTest::addColumn<QString>("knob");
    QTest::newRow("horizontal") << "HorizZoomKnob";
    QTest::newRow("vertical") << "VertZoomKnob";
}

// A drag on a stopped scope: no tick redraws, so only the knob's changes do. They must come
// during the drag, not only at the release.
void TestZoomKnobs::dragRedrawsWhileStopped()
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
        const qint64 draws = rig.main->PlotCount;
        TestSupport::Move(*k, p, Qt::LeftButton);
        QVERIFY(k->KnobValue() != value);
        value = k->KnobValue();
        // Every step of the drag reaches the plot before the release.
        QTRY_VERIFY_WITH_TIMEOUT(rig.main->PlotCount > draws, 2000);
    }
    QTest::mouseRelease(k, Qt::LeftButton, Qt::NoModifier, path.last());
    QCOMPARE(k->KnobValue(), value);
}

QTEST_MAIN(TestZoomKnobs)
#include "test_zoom_knobs.moc"
