// The knob's value model, its event groups, its drag and its persistence.
#include "TestSupport.h"
#include "ButtonControl1.h"
#include "KnobControl1.h"
#include "PropertyBag.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <functional>

using TestSupport::RenderDir;

namespace {

// Records the knob's events as "X<value>", "C" and "D", separated by blanks.
struct Recorder
{
    // Shared by the three lambdas and take(). dragEvents also reads it directly, to look for an
    // event without clearing the list.
    QStringList events;
    explicit Recorder(KnobControl1 &k)
    {
        // The lambdas hold the Recorder's address while the connections belong to the knob, so a
        // Recorder must stay where it was constructed for as long as the knob can emit. The
        // QString argument is the text a handler may replace; it is left alone here so that
        // recording does not alter what the knob displays.
        QObject::connect(&k, &KnobControl1::KnobXlateValue, &k,
                         [this](int v, QString &) { events << QStringLiteral("X%1").arg(v); });
        QObject::connect(&k, &KnobControl1::Change, &k, [this] { events << QStringLiteral("C"); });
        QObject::connect(&k, &KnobControl1::done, &k, [this] { events << QStringLiteral("D"); });
    }
    // Empties the list as it reads, so a call returns just the events since the previous take().
    // Several tests call it merely to drop what their setup raised. With no events the result is
    // an empty string.
    QString take()
    {
        const QString s = events.join(QLatin1Char(' '));
        events.clear();
        return s;
    }
};

// A point at knob angle phi (0 left, 90 up, clockwise) and distance d from the centre.
QPoint AtAngle(const KnobControl1 &k, double phi, double d = 40)
{
    // Both terms are subtracted because angle 0 points left and Qt's y axis grows downwards: phi 0
    // gives (cx - 40, cy), 90 gives (cx, cy - 40) and 180 gives (cx + 40, cy). Rounding to whole
    // pixels can shift the real angle by roughly a degree at distance 40, so the expected
    // positions must tolerate that.
    const double a = phi * M_PI / 180.0;
    return QPoint(int(std::lround(k.DiskCentreX() - d * std::cos(a))), int(std::lround(k.DiskCentreY() - d * std::sin(a))));
}

// Shows the knob and waits for its deferred drawing (ticks and bevel).
QImage Rendered(KnobControl1 &k)
{
    // A null image is returned if the window is not exposed or if drawing is still scheduled after
    // 5 seconds, so callers must check the result. The waits run the event loop, which lets the
    // deferred drawing happen before the grab.
    k.show();
    if (!QTest::qWaitForWindowExposed(&k))
        return {};
    k.Refresh();
    if (!QTest::qWaitFor([&] { return !k.DrawingScheduled(); }, 5000))
        return {};
    return k.grab().toImage();
}

} // namespace

// Qt Test runs the private slots one after another. A slot ending in _data fills a table, and the
// slot of the same name without the suffix runs once per row. Knobs are built inside the test
// slots, so no knob state passes from one row to the next.
class TestKnob : public QObject
{
    Q_OBJECT
    TestSupport::PrivateConfig m_config;

private slots:
    // Qt Test calls this slot once before the test functions, so the substitutes are in place
    // before the first knob is built and measures text.
    void initTestCase()
    {
        Platform::InstallFontSubstitutes();
    }

    // A group is X, C, D. Comparing the rows tells where groups come from: a changed value raises
    // one, and laying out a visible knob raises another. So a new value gives two groups when
    // visible and one when hidden, while rewriting the same value gives one or none.
    void eventGroups_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");
        // The knob starts at 5 on a 0..100 scale.
        QTest::newRow("new value, visible") << true << "value 7" << "X7 C D X7 C D";
        QTest::newRow("same value, visible") << true << "value 5" << "X5 C D";
        // A direct write outside the range is dropped, not clamped: the value stays 5, and the
        // visible knob still raises its layout group with the old value.
        QTest::newRow("above range, visible") << true << "value 200" << "X5 C D";
        QTest::newRow("below range, visible") << true << "value -1" << "X5 C D";
        // The bounds belong to the range, so 100 is accepted as a new value and raises both
        // groups.
        QTest::newRow("range bound, visible") << true << "value 100" << "X100 C D X100 C D";
        QTest::newRow("new value, hidden") << false << "value 7" << "X7 C D";
        QTest::newRow("same value, hidden") << false << "value 5" << "";
        QTest::newRow("out of range, hidden") << false << "value 200" << "";
        QTest::newRow("colour write, visible") << true << "fill" << "X5 C D";
        QTest::newRow("colour write, hidden") << false << "fill" << "";
        QTest::newRow("limit write lays nothing out") << true << "limit" << "";
        QTest::newRow("visibility write lays nothing out") << true << "visible" << "";
        QTest::newRow("refresh value asks for the text only") << true << "refreshvalue" << "X5";
        QTest::newRow("refresh raises nothing") << true << "refresh" << "";
        // Here the value does get clamped: lowering the maximum from 100 to 3 leaves 5 outside the
        // range, so it becomes 3 and counts as a changed value.
        QTest::newRow("narrowing the range moves the value") << true << "max 3" << "X3 C D X3 C D";
    }

    void eventGroups()
    {
        QFETCH(bool, visible);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        KnobControl1 k;
        k.resize(120, 140);
        k.setKnobValue(5);
        k.setKnobVisible(visible);
        // Attached after the setup writes, so their events are not part of the comparison.
        // "visible" means the knob's own KnobVisible setting; this test never calls show().
        Recorder r(k);
        // The first word selects the setter and the second, where there is one, is its argument. A
        // word that matches no branch leaves the knob untouched, so a new action needs its own
        // branch here; a row expecting no events would otherwise pass without testing anything.
        const QStringList a = action.split(QLatin1Char(' '));
        if (a[0] == QLatin1String("value"))
            k.setKnobValue(a[1].toInt());
        else if (a[0] == QLatin1String("fill"))
            k.setKnobFillColor(0x00FF00);
        else if (a[0] == QLatin1String("limit"))
            k.setKnobLowerLimit(3);
        else if (a[0] == QLatin1String("visible"))
            k.setKnobVisible(!visible);
        else if (a[0] == QLatin1String("refreshvalue"))
            k.RefreshValue();
        else if (a[0] == QLatin1String("refresh"))
            k.Refresh();
        else if (a[0] == QLatin1String("max"))
            k.setKnobMax(a[1].toInt());
        QCOMPARE(r.take(), expected);
    }

    // Hosts write knobs from inside their own handlers (a handler that clamps a
    // value, the timebase handler that applies the timebase while asked for text).
    void nestedWrites_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("finalValue");
        QTest::addColumn<QString>("finalText");
        // Change handler writes 40: no nested Change, but the nested done groups come.
        QTest::newRow("write from Change") << "change" << "X50 C X40 D X40 D D X40 C D" << 40 << "40.0";
        // Translation handler writes 40: no nested translation, the nested Change comes.
        QTest::newRow("write from KnobXlateValue") << "xlate" << "X50 C D C D C D X40 C D" << 40 << "40.0";
        // A handler that writes the value it was given changes nothing more.
        QTest::newRow("rewrite same value from Change") << "same" << "X50 C X50 D D X50 C D" << 50 << "50.0";
    }

    void nestedWrites()
    {
        QFETCH(QString, handler);
        QFETCH(QString, expected);
        QFETCH(int, finalValue);
        QFETCH(QString, finalText);
        KnobControl1 k;
        k.resize(120, 140);
        // The recorder has to be connected before the handlers below. Qt calls slots in connection
        // order, so "C" or "X50" is logged before the handler's own write adds its nested events;
        // the other way round the expected order would not match.
        Recorder r(k);
        // Lets the handler write once. The outer layout group raises the same signals again, and
        // without the flag the "same" handler would write a second time and add further events.
        bool armed = true;
        if (handler == QLatin1String("change"))
            connect(&k, &KnobControl1::Change, &k, [&] { if (armed && k.KnobValue() == 50) { armed = false; k.setKnobValue(40); } });
        else if (handler == QLatin1String("xlate"))
            connect(&k, &KnobControl1::KnobXlateValue, &k, [&](int v, QString &) { if (armed && v == 50) { armed = false; k.setKnobValue(40); } });
        else
            connect(&k, &KnobControl1::Change, &k, [&] { if (armed) { armed = false; k.setKnobValue(k.KnobValue()); } });
        k.setKnobValue(50);
        QCOMPARE(r.take(), expected);
        QCOMPARE(k.KnobValue(), finalValue);
        // While the knob is not editable its value text is a QLabel. The final text must follow
        // the nested write, not the outer 50 that began the sequence.
        QCOMPARE(qobject_cast<QLabel *>(k.ValueTextWidget())->text(), finalText);
    }

    // Rows cover two cases. A host text that reads as a number is formatted by the pattern,
    // whereas a text with a unit, such as "4ns/div", is displayed as it is whatever the pattern
    // says.
    void valueText_data()
    {
        QTest::addColumn<QString>("hostText");   // empty: keep the knob's own text
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("shown");
        QTest::newRow("default pattern") << "" << 7 << "0.0" << "7.0";
        QTest::newRow("probe factor") << "" << 1 << "x0" << "x1";
        // An unescaped percent sign multiplies by 100, so 0.5 becomes 50.0%. In the next row the
        // pattern holds a backslash before the sign, which makes it plain text, and -50 stays -50.
        QTest::newRow("fraction as percent") << "0.5" << 3 << "0.0%" << "50.0%";
        QTest::newRow("escaped percent") << "" << -50 << "0\\% trig" << "-50% trig";
        // Display rounding takes 2.5 to 3, a half away from zero. Typed and loaded values follow
        // another rule, half to even; see textBoxRejects_data and loadedValues_data.
        QTest::newRow("whole number") << "2.5" << 3 << "0" << "3";
        QTest::newRow("text with unit stays") << "4ns/div" << 3 << "0" << "4ns/div";
        QTest::newRow("volts text stays") << "0.5V/div" << 3 << "V/div" << "0.5V/div";
        QTest::newRow("no pattern, no text") << "" << 3 << "" << "";
    }

    void valueText()
    {
        QFETCH(QString, hostText);
        QFETCH(int, value);
        QFETCH(QString, pattern);
        QFETCH(QString, shown);
        KnobControl1 k;
        k.resize(120, 140);
        // The "escaped percent" row writes -50, which the default minimum of 0 would cause to be
        // dropped.
        k.setKnobMin(-100);
        k.setKnobValueFormat(pattern);
        // The handler replaces the text through the reference argument. It must be connected
        // before the value is written, since that write is what asks for the text.
        if (!hostText.isEmpty())
            connect(&k, &KnobControl1::KnobXlateValue, &k, [&](int, QString &t) { t = hostText; });
        k.setKnobValue(value);
        QCOMPARE(qobject_cast<QLabel *>(k.ValueTextWidget())->text(), shown);
        // KnobXlatedValue is the text before the pattern is applied: "0.5" where the display reads
        // "50.0%", and "3" in the last row where nothing is displayed.
        QCOMPARE(k.KnobXlatedValue(), hostText.isEmpty() ? QString::number(value) : hostText);
        // Switching to editable replaces the label with a QLineEdit, so the widget has to be
        // fetched again. The shown text must carry over, and the box is enabled only when there is
        // a pattern.
        k.setKnobValueEditable(true);
        auto *box = qobject_cast<QLineEdit *>(k.ValueTextWidget());
        QVERIFY(box);
        QCOMPARE(box->text(), shown);
        QCOMPARE(box->isEnabled(), !pattern.isEmpty());
    }

    // The expected sweep is stop minus start, shifted by whole turns until it is above 0 and at
    // most 360. For -45 and -135 the difference is -90, giving 270; for -45 and 585 it is 630,
    // again giving 270.
    void sweepOf_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("stop");
        QTest::addColumn<double>("sweep");
        QTest::newRow("default") << -45 << -135 << 270.0;
        QTest::newRow("zoom and timebase") << -45 << 225 << 270.0;
        QTest::newRow("volts/div") << 0 << 180 << 180.0;
        QTest::newRow("offset and trigger") << -90 << 90 << 180.0;
        QTest::newRow("delay") << -90 << 180 << 270.0;
        QTest::newRow("equal angles turn once") << 30 << 30 << 360.0;
        // 40 - 760 is -720, an exact multiple of a turn. Like equal angles, it must give a full
        // 360 and not 0, or the whole range would collapse onto one angle.
        QTest::newRow("two turns apart is no zero sweep") << 760 << 40 << 360.0;
        QTest::newRow("angles beyond one turn") << -45 << 585 << 270.0;
    }

    void sweepOf()
    {
        QFETCH(int, start);
        QFETCH(int, stop);
        QFETCH(double, sweep);
        QCOMPARE(KnobControl1::SweepOf(start, stop), sweep);
    }

    // The expected angle is the start plus the position's share of the sweep. A quarter of the
    // delay knob's range gives -90 + 0.25 * 270 = -22.5, and offset 0 lies halfway through
    // -127..127, so -90 + 0.5 * 180 = 0.
    void valueToAngle_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("stop");
        QTest::addColumn<bool>("anticlock");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("angle");
        QTest::newRow("default, middle points up") << 0 << 100 << -45 << -135 << false << 50 << 50 << 90.0;
        QTest::newRow("default, max at lower right") << 0 << 100 << -45 << -135 << false << 100 << 100 << 225.0;
        QTest::newRow("volts/div, middle up") << 0 << 2 << 0 << 180 << false << 1 << 1 << 90.0;
        // Anticlockwise knobs mirror the position, not the value: on 0..2, value 2 sits at
        // position 0 and value 0 at position 2. The pointer angle follows the position.
        QTest::newRow("anticlockwise 0..2 holding 2 at the start") << 0 << 2 << 0 << 180 << true << 2 << 0 << 0.0;
        QTest::newRow("anticlockwise 0..2 holding 0 at the stop") << 0 << 2 << 0 << 180 << true << 0 << 2 << 180.0;
        QTest::newRow("offset, zero points left") << -127 << 127 << -90 << 90 << false << 0 << 0 << 0.0;
        QTest::newRow("offset, top of range points up") << -127 << 127 << -90 << 90 << false << 127 << 127 << 90.0;
        QTest::newRow("delay, quarter") << 0 << 100 << -90 << 180 << false << 25 << 25 << -22.5;
    }

    void valueToAngle()
    {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, start);
        QFETCH(int, stop);
        QFETCH(bool, anticlock);
        QFETCH(int, value);
        QFETCH(int, position);
        QFETCH(double, angle);
        KnobControl1 k;
        k.resize(130, 150);
        k.setKnobStartAngle(start);
        k.setKnobStopAngle(stop);
        k.setKnobMax(max);
        k.setKnobMin(min);
        k.setKnobAnticlock(anticlock);
        // Written last because the range has to be in place first: on the default 0..100 scale a
        // write of 127 would be dropped as out of range.
        k.setKnobValue(value);
        QCOMPARE(k.KnobValue(), value);
        QCOMPARE(k.Position(), position);
        // QCOMPARE allows doubles a small relative error only, so the rows that expect 0.0 need a
        // result of exactly zero.
        QCOMPARE(k.PointerAngle(), angle);
    }

    // The pressed angle is turned back into a value: 0 degrees on a -45..225 knob is 45 / 270 of
    // the range, 16.7, stored as 17; 180 degrees is 225 / 270, stored as 83. The press raises one
    // X C D group and the release adds the last D, so a press that changes nothing leaves a lone
    // D.
    void pressToValue_data()
    {
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("stop");
        QTest::addColumn<bool>("anticlock");
        QTest::addColumn<int>("initial");
        QTest::addColumn<double>("phi");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("events");
        QTest::newRow("straight above is half way") << 100 << -45 << 225 << false << 5 << 90.0 << 50 << "X50 C D D";
        QTest::newRow("left") << 100 << -45 << 225 << false << 5 << 0.0 << 17 << "X17 C D D";
        QTest::newRow("right") << 100 << -45 << 225 << false << 5 << 180.0 << 83 << "X83 C D D";
        // 270 is the same direction as -90, which lies outside -45..225 either way, so a fresh
        // press there leaves the value at 5.
        QTest::newRow("in the gap: ignored") << 100 << -45 << 225 << false << 5 << 270.0 << 5 << "D";
        QTest::newRow("where it already is: no change") << 100 << -45 << 225 << false << 50 << 90.0 << 50 << "D";
        QTest::newRow("volts/div top") << 2 << 0 << 180 << false << 0 << 90.0 << 1 << "X1 C D D";
        QTest::newRow("anticlockwise at the start is the maximum") << 2 << 0 << 180 << true << 1 << 0.0 << 2 << "X2 C D D";
        QTest::newRow("anticlockwise at the stop is the minimum") << 2 << 0 << 180 << true << 1 << 180.0 << 0 << "X0 C D D";
        // Straight below the centre is the start angle -90 turned once: beyond the sweep.
        QTest::newRow("offset knob, straight below: ignored") << 100 << -90 << 90 << false << 5 << 270.0 << 5 << "D";
        QTest::newRow("delay knob, straight below: ignored") << 100 << -90 << 180 << false << 5 << 270.0 << 5 << "D";
        // 271 is -89 once a full turn is removed, so it falls just inside the sweep: 1 / 180 of
        // 100 is 0.56, which rounds to 1.
        QTest::newRow("offset knob, just past straight below") << 100 << -90 << 90 << false << 5 << 271.0 << 1 << "X1 C D D";
    }

    void pressToValue()
    {
        QFETCH(int, max);
        QFETCH(int, start);
        QFETCH(int, stop);
        QFETCH(bool, anticlock);
        QFETCH(int, initial);
        QFETCH(double, phi);
        QFETCH(int, value);
        QFETCH(QString, events);
        KnobControl1 k;
        k.resize(130, 150);
        k.setKnobStartAngle(start);
        k.setKnobStopAngle(stop);
        k.setKnobMax(max);
        k.setKnobAnticlock(anticlock);
        k.setKnobValue(initial);
        Recorder r(k);
        // AtAngle reads the disk's centre from the knob, so the point may be worked out only after
        // the size and the other settings are final.
        const QPoint p = AtAngle(k, phi);
        QTest::mousePress(&k, Qt::LeftButton, {}, p);
        QTest::mouseRelease(&k, Qt::LeftButton, {}, p);
        QCOMPARE(k.KnobValue(), value);
        QCOMPARE(r.take(), events);
    }

    // The release raises done whichever button it was; only the left button turns the knob.
    void otherButtonsTurnNothing()
    {
        KnobControl1 k;
        k.resize(130, 150);
        k.setKnobValue(5);
        Recorder r(k);
        const QPoint p = AtAngle(k, 90);
        QTest::mousePress(&k, Qt::RightButton, {}, p);
        QTest::mouseRelease(&k, Qt::RightButton, {}, p);
        QCOMPARE(k.KnobValue(), 5);
        QCOMPARE(r.take(), QStringLiteral("D"));

        // A second press exactly where the last accepted sample was moves nothing.
        QTest::mousePress(&k, Qt::LeftButton, {}, p);
        QTest::mouseRelease(&k, Qt::LeftButton, {}, p);
        QCOMPARE(k.KnobValue(), 50);
        // Moves the value away from the pressed point by code. If the next press at the same point
        // were taken as a movement, the value would jump back to 50; it has to stay at 10. The
        // take() below also drops the events of the previous press.
        k.setKnobValue(10);
        r.take();
        QTest::mousePress(&k, Qt::LeftButton, {}, p);
        QTest::mouseRelease(&k, Qt::LeftButton, {}, p);
        QCOMPARE(k.KnobValue(), 10);
        QCOMPARE(r.take(), QStringLiteral("D"));
    }

    // Drag paths as knob angles; each step's expected position. Start -45, stop 225.
    void dragPinning_data()
    {
        QTest::addColumn<QList<double>>("path");
        QTest::addColumn<QList<int>>("positions");
        QTest::newRow("clockwise into the gap holds the stop end")
            << QList<double>{90, 180, 270, 225, 180} << QList<int>{50, 83, 100, 100, 83};
        // 45 degrees is 90 / 270 of the range, hence 33. 299.74 equals -60.26, about 15 degrees
        // before the start at -45; it corresponds to an offset of exactly 20 by 35 pixels at
        // distance 40, so rounding hardly shifts it.
        QTest::newRow("anticlockwise past the start holds the start end")
            << QList<double>{90, 45, 299.74, 270} << QList<int>{50, 33, 0, 0};
    }

    void dragPinning()
    {
        QFETCH(QList<double>, path);
        QFETCH(QList<int>, positions);
        KnobControl1 k;
        k.resize(130, 150);
        k.setKnobStartAngle(-45);
        k.setKnobStopAngle(225);
        QTest::mousePress(&k, Qt::LeftButton, {}, AtAngle(k, path[0]));
        QCOMPARE(k.Position(), positions[0]);
        for (int i = 1; i < path.size(); ++i) {
            // A move event names no button as its cause but carries the left button as held down,
            // which is how a drag looks to the widget. sendEvent delivers it before returning, so
            // the position can be checked straight away.
            QMouseEvent move(QEvent::MouseMove, AtAngle(k, path[i]), k.mapToGlobal(AtAngle(k, path[i])), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&k, &move);
            QCOMPARE(k.Position(), positions[i]);
        }
        QTest::mouseRelease(&k, Qt::LeftButton, {}, AtAngle(k, path.last()));
        QVERIFY(!k.Dragging());
        // The pins end with the drag: a new press goes where it points.
        QTest::mousePress(&k, Qt::LeftButton, {}, AtAngle(k, 45));
        QCOMPARE(k.Position(), 33);
        QTest::mouseRelease(&k, Qt::LeftButton, {}, AtAngle(k, 45));
    }

    // Both rows expect the same strings. The first five mouse events are sent without running the
    // event loop, so a 20 ms throttle cannot fire between them, and the release delivers the
    // pending position 17 as one full group.
    void dragEvents_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("whileMoving");
        QTest::addColumn<QString>("atRelease");
        // The press and the first move raise their groups at once; later moves only turn the pointer.
        QTest::newRow("no throttle: Change waits for the release") << 0 << "X50 C D X83 C D" << "X17 C D";
        QTest::newRow("throttled") << 20 << "X50 C D X83 C D" << "X17 C D";
    }

    void dragEvents()
    {
        QFETCH(int, timeout);
        QFETCH(QString, whileMoving);
        QFETCH(QString, atRelease);
        KnobControl1 k;
        k.resize(130, 150);
        k.setKnobStartAngle(-45);
        k.setKnobStopAngle(225);
        k.setKnobTimeout(timeout);
        Recorder r(k);
        auto move = [&](double phi) {
            QMouseEvent e(QEvent::MouseMove, AtAngle(k, phi), k.mapToGlobal(AtAngle(k, phi)), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
            QApplication::sendEvent(&k, &e);
        };
        QTest::mousePress(&k, Qt::LeftButton, {}, AtAngle(k, 90));
        move(180);
        move(135);
        move(45);
        move(0);
        // Positions for 135, 45 and 0 never appear here: these moves turned the pointer without
        // raising an event, as the next check confirms.
        QCOMPARE(r.take(), whileMoving);
        QCOMPARE(k.Position(), 17);   // the pointer followed every move
        if (timeout > 0) {
            // Keep moving without pause: the throttle is not restarted by each move,
            // so a Change comes while the movement goes on, without done.
            QElapsedTimer t;
            t.start();
            int i = 0;
            // The list is read directly because take() would clear it. Alternating between 0 and
            // 10 degrees, positions 17 and 20, makes successive moves real changes, and
            // processEvents gives the throttle's timer a chance to fire. The 5 second cap ends the
            // loop if no Change comes.
            while (!r.events.contains(QStringLiteral("C")) && t.elapsed() < 5000) {
                move((i++ % 2) ? 10 : 0);
                QCoreApplication::processEvents();
            }
            QVERIFY(r.events.contains(QStringLiteral("C")));
            QVERIFY(!r.events.contains(QStringLiteral("D")));
            // The loop can end at 10 degrees. Going back to 0 restores position 17, which the
            // expected release group "X17 C D" relies on, and take() discards the throttled
            // events.
            move(0);
            r.take();
        }
        QTest::mouseRelease(&k, Qt::LeftButton, {}, AtAngle(k, 0));
        QCOMPARE(r.take(), atRelease);
    }

    void valueStoreAnticlockwise()
    {
        // An anticlockwise 0..2 knob: typing 0 and the zero button both give 0 at the stop end.
        KnobControl1 k;
        k.resize(130, 150);
        k.setKnobStartAngle(0);
        k.setKnobStopAngle(180);
        k.setKnobMax(2);
        k.setKnobAnticlock(true);
        // The value text must be editable before the widget is fetched below, since otherwise it
        // is a QLabel and the cast gives null.
        k.setKnobValueEditable(true);
        k.setKnobValue(2);
        QCOMPARE(k.Position(), 0);
        auto *box = qobject_cast<QLineEdit *>(k.ValueTextWidget());
        box->setText(QStringLiteral("0"));
        // Setting the text alone stores nothing; Return commits it. The typed 0 is a value, so on
        // this mirrored knob it lands at position 2, 180 degrees, and not at the start.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(k.KnobValue(), 0);
        QCOMPARE(k.Position(), 2);
        QCOMPARE(k.PointerAngle(), 180.0);

        // Puts the knob back at the other end, so that the zero button has a change to make and
        // the check cannot pass on the value left by the text box.
        k.setKnobValue(2);
        k.setKnobZeroButtonValue(0);
        ButtonControl1 *zero = k.ZeroButtonControl();
        QTest::mousePress(zero, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseRelease(zero, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(k.KnobValue(), 0);
        QCOMPARE(k.Position(), 2);
    }

    // A rejected or cancelled entry leaves the value at 5 and also puts "5.0" back in the box.
    // Typed 101 is dropped, not clamped to 100. The key is kept as an int because a row's entry
    // must match its column's type.
    void textBoxRejects_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("number") << "42" << int(Qt::Key_Return) << 42 << "42.0";
        QTest::newRow("rounds half to even") << "42.5" << int(Qt::Key_Return) << 42 << "42.0";
        QTest::newRow("not a number") << "abc" << int(Qt::Key_Return) << 5 << "5.0";
        QTest::newRow("out of range") << "101" << int(Qt::Key_Return) << 5 << "5.0";
        QTest::newRow("escape cancels") << "42" << int(Qt::Key_Escape) << 5 << "5.0";
    }

    void textBoxRejects()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, value);
        QFETCH(QString, shown);
        KnobControl1 k;
        k.resize(130, 150);
        k.setKnobValueEditable(true);
        k.setKnobValue(5);
        auto *box = qobject_cast<QLineEdit *>(k.ValueTextWidget());
        box->setText(typed);
        QTest::keyClick(box, Qt::Key(key));
        QCOMPARE(k.KnobValue(), value);
        QCOMPARE(box->text(), shown);
    }

    // Limits act on the value and not on the mirrored position, so 3 becomes 10 and 97 becomes 90
    // in both directions. Unlike the range, which drops a direct write outside it, a limit pulls
    // the write to its edge.
    void limits_data()
    {
        QTest::addColumn<bool>("anticlock");
        QTest::addColumn<int>("write");
        QTest::addColumn<int>("value");
        QTest::newRow("clockwise below") << false << 3 << 10;
        QTest::newRow("clockwise above") << false << 97 << 90;
        QTest::newRow("clockwise inside") << false << 50 << 50;
        QTest::newRow("anticlockwise below") << true << 3 << 10;
        QTest::newRow("anticlockwise above") << true << 97 << 90;
    }

    void limits()
    {
        QFETCH(bool, anticlock);
        QFETCH(int, write);
        QFETCH(int, value);
        KnobControl1 k;
        k.resize(130, 150);
        k.ReadProperties(PropertyBag{{"KnobApplyLimit", "True"}, {"KnobLowerLimit", "10"}, {"KnobUpperLimit", "90"},
                                     {"KnobAnticlock", anticlock ? "True" : "False"}, {"KnobValue", "50"}});
        k.setKnobValue(write);
        QCOMPARE(k.KnobValue(), value);
        // A drag to the far end is held at the limit as well.
        QTest::mousePress(&k, Qt::LeftButton, {}, AtAngle(k, -40));
        QTest::mouseRelease(&k, Qt::LeftButton, {}, AtAngle(k, -40));
        QVERIFY(k.KnobValue() >= 10 && k.KnobValue() <= 90);
    }

    // Values that the zero button or the limits would put outside the store's range
    // are held at its ends.
    void outOfRangeStores_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("value");
        QTest::newRow("zero button above max") << "zero 500" << 100;
        QTest::newRow("zero button below min") << "zero -500" << 0;
        QTest::newRow("lower limit above max") << "lower 150" << 100;
        QTest::newRow("upper limit below min") << "upper -20" << 0;
    }

    void outOfRangeStores()
    {
        QFETCH(QString, source);
        QFETCH(int, value);
        KnobControl1 k;
        k.resize(130, 150);
        const QStringList s = source.split(QLatin1Char(' '));
        if (s[0] == QLatin1String("zero")) {
            // Starts in the middle, so that the zero button has to move the value for either end
            // to be reached.
            k.setKnobValue(50);
            k.setKnobZeroButtonValue(s[1].toInt());
            QTest::mouseClick(k.ZeroButtonControl(), Qt::LeftButton, {}, QPoint(3, 3));
        } else {
            // The limits take part in a write only once this is on. They are set before the value,
            // because it is the write of 50 that applies them.
            k.setKnobApplyLimit(true);
            if (s[0] == QLatin1String("lower"))
                k.setKnobLowerLimit(s[1].toInt());
            else
                k.setKnobUpperLimit(s[1].toInt());
            k.setKnobValue(50);
        }
        QCOMPARE(k.KnobValue(), value);
        QVERIFY(k.Position() >= 0 && k.Position() <= 100);
    }

    // The properties are given values here so that a loss on the way through writing, storing and
    // loading can be noticed. A property left at its default would compare equal even if it were
    // never loaded, so a new property needs a write in this list.
    void persistenceRoundTrip()
    {
        KnobControl1 a;
        a.setKnobMin(-127);
        a.setKnobMax(127);
        a.setKnobStartAngle(-90);
        a.setKnobStopAngle(90);
        a.setKnobTimeout(20);
        a.setKnobBand1Start(2);
        a.setKnobBand1Stop(3);
        a.setKnobBand1Color(0x00FF00);
        a.setKnobTextColor(0xFFFFFF);
        a.setKnobAnticlock(true);
        a.setKnobZeroButton(false);
        a.setKnobZeroButtonValue(0);
        a.setKnobLowerLimit(-100);
        a.setKnobUpperLimit(100);
        a.setKnobApplyLimit(true);
        a.setKnobFillColor(0x707070);
        a.setKnobBorderColor(int(0x8000000F));
        a.setKnobMarkerColor(0x0000FF);
        a.setKnobValueFormat(QStringLiteral("0\\% trig"));
        a.setKnobMarkers(QStringLiteral("11"));
        a.setKnobValueEditable(true);
        a.setKnobValueQuantized(true);
        a.setKnobValueAlign(3);
        a.setKnobFont(Platform::MakeFont(QStringLiteral("Arial Narrow"), 8.25, true, false, true));
        // Written after the range and limits, so that -40 is inside both when it arrives.
        a.setKnobValue(-40);
        PropertyBag bag;
        a.WriteProperties(bag);
        QVERIFY(!bag.Contains(QStringLiteral("Knobment")));
        // The knob is anticlockwise, and mirrored within -127..127 its position would be 40. The
        // stored "-40" therefore has to be the value.
        QCOMPARE(bag.ReadProperty(QStringLiteral("KnobValue"), QString()), QStringLiteral("-40"));

        // Through the settings store and back, keys in another case.
        bag.SaveToSettings(QStringLiteral("KorvaneX7Test"), QStringLiteral("Knob"));
        const PropertyBag loaded = PropertyBag::LoadFromSettings(QStringLiteral("KorvaneX7Test"), QStringLiteral("Knob"));
        // Loading from a bag with lower-case keys checks that ReadProperties finds its names
        // whatever their case.
        PropertyBag lower;
        for (const QString &key : loaded.Keys())
            lower.WriteProperty(key.toLower(), loaded.ReadProperty(key, QString()), QStringLiteral("\x01"));

        KnobControl1 b;
        b.ReadProperties(lower);
        const QMetaObject *mo = a.metaObject();
        // Starting at propertyOffset() limits the comparison to the properties KnobControl1
        // declares itself and leaves out those inherited from its base classes. Newly declared
        // properties join the loop without a change here.
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            QCOMPARE_EQ(p.read(&b), p.read(&a));
        }
        PropertyBag again;
        b.WriteProperties(again);
        // Compared with the first bag, not the lower-case one: a second write must produce the
        // same names in their original case, with none lost or added.
        QCOMPARE(again.Keys(), bag.Keys());

        // A limit at 0 on a knob whose minimum is -127 is stored and reads back as 0.
        KnobControl1 c;
        c.setKnobMin(-127);
        c.setKnobLowerLimit(0);
        PropertyBag cb;
        c.WriteProperties(cb);
        QCOMPARE(cb.ReadProperty(QStringLiteral("KnobLowerLimit"), QString()), QStringLiteral("0"));
        KnobControl1 d;
        d.ReadProperties(cb);
        QCOMPARE(d.KnobLowerLimit(), 0);
    }

    // Stored fractions round half to even, so 7.5 gives 8 and 6.5 gives 6. The rows also spell the
    // keys in different cases.
    void loadedValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("zeroValue");
        QTest::newRow("7.5 rounds up to even") << "knobvalue" << "7.5" << 8 << 0;
        QTest::newRow("6.5 rounds down to even") << "KNOBVALUE" << "6.5" << 6 << 0;
        // Without a stored zero value the zero button takes the minimum, here -10. The knob's
        // value stays 0, since that is still inside -10..100.
        QTest::newRow("no zero value: zero goes to min") << "KnobMin" << "-10" << 0 << -10;

    }

    void loadedValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, value);
        QFETCH(int, zeroValue);
        KnobControl1 k;
        k.ReadProperties(PropertyBag{{key, stored}});
        QCOMPARE(k.KnobValue(), value);
        QCOMPARE(k.KnobZeroButtonValue(), zeroValue);
    }

    // The same colour is accepted in several notations: 7368816 is 0x707070, and -2147483633 is
    // the signed reading of 0x8000000F. The casts to int are needed because that literal is
    // unsigned and a row's entry must have the column's exact type.
    void loadedColours_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("colour");
        QTest::newRow("decimal") << "7368816" << 0x707070;
        QTest::newRow("hexadecimal") << "&H707070" << 0x707070;
        QTest::newRow("hexadecimal with type mark") << "&H8000000F&" << int(0x8000000F);
        QTest::newRow("system colour as a negative number") << "-2147483633" << int(0x8000000F);
        // The default fill colour is 0x8000000F, so unreadable text gives the same result as the
        // rows above it that store that colour.
        QTest::newRow("not a number keeps the default") << "grey" << int(0x8000000F);
    }

    void loadedColours()
    {
        QFETCH(QString, stored);
        QFETCH(int, colour);
        KnobControl1 k;
        k.ReadProperties(PropertyBag{{"knobfillcolor", stored}});
        QCOMPARE(k.KnobFillColor(), colour);
    }

    // Ticks divide the sweep evenly with one at either end: n markers over 180 degrees stand 180 /
    // (n - 1) apart, so 5 markers give steps of 45. Band limits count ticks from 1, so band 4..5
    // of five colours those at 135 and 180, and -1 leaves the band out.
    void ticks_data()
    {
        QTest::addColumn<QString>("markers");
        QTest::addColumn<int>("bandStart");
        QTest::addColumn<int>("bandStop");
        QTest::addColumn<QList<double>>("angles");      // where ticks are
        QTest::addColumn<QList<int>>("colours");        // their colours (0x00BBGGRR)
        QTest::addColumn<QList<double>>("noTickAt");
        // Volts/div sweep: start 0, stop 180.
        QTest::newRow("three ticks left, top, right") << "3" << -1 << -1 << QList<double>{0, 90, 180}
                                                      << QList<int>{0x0000FF, 0x0000FF, 0x0000FF} << QList<double>{45, 135};
        QTest::newRow("band on the middle tick") << "3" << 2 << 2 << QList<double>{0, 90, 180}
                                                 << QList<int>{0x0000FF, 0x00FF00, 0x0000FF} << QList<double>{};
        QTest::newRow("five ticks") << "5" << 4 << 5 << QList<double>{0, 45, 90, 135, 180}
                                    << QList<int>{0x0000FF, 0x0000FF, 0x0000FF, 0x00FF00, 0x00FF00} << QList<double>{};
        QTest::newRow("one marker draws none") << "1" << -1 << -1 << QList<double>{} << QList<int>{} << QList<double>{0, 90};
        QTest::newRow("a marker count that is no number draws none")
            << "many" << -1 << -1 << QList<double>{} << QList<int>{} << QList<double>{0, 90, 180};
    }

    void ticks()
    {
        QFETCH(QString, markers);
        QFETCH(int, bandStart);
        QFETCH(int, bandStop);
        QFETCH(QList<double>, angles);
        QFETCH(QList<int>, colours);
        QFETCH(QList<double>, noTickAt);
        KnobControl1 k;
        k.resize(130, 150);
        k.setKnobStartAngle(0);
        k.setKnobStopAngle(180);
        // Grey for fill and border, so that a red or green pixel near the rim can come only from a
        // tick or its band.
        k.setKnobFillColor(0x404040);
        k.setKnobBorderColor(0x202020);
        k.setKnobMarkerColor(0x0000FF);
        k.setKnobBand1Color(0x00FF00);
        k.setKnobBand1Start(bandStart);
        k.setKnobBand1Stop(bandStop);
        k.setKnobMarkers(markers);
        const QImage img = Rendered(k);
        QVERIFY(!img.isNull());
        const double R = k.DiskRadius();
        // The colours found within one pixel of the tick's outer end.
        auto at = [&](double phi) {
            const double a = phi * M_PI / 180.0;
            const int x = int(std::lround(k.DiskCentreX() - (R + 1) * std::cos(a)));
            const int y = int(std::lround(k.DiskCentreY() - (R + 1) * std::sin(a)));
            QSet<QRgb> found;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    found.insert(img.pixel(x + dx, y + dy) & 0xFFFFFF);
            return found;
        };
        const QRgb red = 0xFF0000, green = 0x00FF00;
        for (int i = 0; i < angles.size(); ++i) {
            const QSet<QRgb> c = at(angles[i]);
            // The table holds colours with red in the lowest byte, while the image has it in the
            // highest: 0x0000FF in a row becomes 0xFF0000 here.
            const QRgb want = Platform::ToQColor(uint32_t(colours[i])).rgb() & 0xFFFFFF;
            QVERIFY2(c.contains(want), qPrintable(QStringLiteral("no tick coloured %1 at %2").arg(want, 6, 16).arg(angles[i])));
            // The other colour must be absent as well, so a band tick drawn over a normal one of a
            // different colour is caught.
            QVERIFY(!c.contains(want == red ? green : red));
        }
        for (double phi : noTickAt) {
            const QSet<QRgb> c = at(phi);
            QVERIFY(!c.contains(red) && !c.contains(green));
        }
    }

    // Sizes below the margins, zero ranges and hidden knobs draw and lay out without
    // negative sizes or divisions by zero.
    void degenerateGeometry_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::newRow("smaller than its margins") << QSize(10, 10) << 0 << 100;
        QTest::newRow("no size") << QSize(0, 0) << 0 << 100;
        QTest::newRow("empty range") << QSize(100, 120) << 5 << 5;
        QTest::newRow("reversed range") << QSize(100, 120) << 100 << 0;
    }

    void degenerateGeometry()
    {
        QFETCH(QSize, size);
        QFETCH(int, min);
        QFETCH(int, max);
        KnobControl1 k;
        k.resize(size);
        k.setKnobMax(max);
        k.setKnobMin(min);
        k.setKnobValue(min);
        QVERIFY(k.DiskRadius() >= 0);
        // A division by an empty range, such as 5..5, would produce an infinity or NaN here. The
        // angle is checked again after the click, which takes the path from mouse position back to
        // value.
        QVERIFY(std::isfinite(k.PointerAngle()));
        QVERIFY(std::isfinite(k.Fraction()));
        QVERIFY(k.ScrollerRect().width() >= 0 && k.ScrollerRect().height() >= 0);
        QTest::mouseClick(&k, Qt::LeftButton, {}, QPoint(size.width() / 2, 1));
        QVERIFY(std::isfinite(k.PointerAngle()));
        // Paints the knob at this size. There is no image check; the point is that painting
        // completes.
        k.grab();
    }

    // The fine-adjustment bar shows whole or not at all: a knob too short for its disk,
    // value text and bar at the full width's disk (the main window's trigger knob,
    // 85 x 89 pixels) gets a smaller disk; one sized to end above the bar (the zoom
    // knobs, their value on the disk) keeps its disk and hides the bar; one with room
    // enough keeps the disk the width gives it.
    void barShowsWholeOrNotAtAll_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("align");
        QTest::addColumn<QString>("bar");   // "whole" with the width's disk, "smaller disk", "hidden"
        QTest::newRow("room enough") << QSize(130, 150) << 0 << "whole";
        QTest::newRow("trigger knob") << QSize(85, 89) << 0 << "smaller disk";
        QTest::newRow("timebase knob") << QSize(85, 96) << 0 << "smaller disk";
        QTest::newRow("zoom knob") << QSize(59, 45) << 1 << "hidden";
        QTest::newRow("text above, short") << QSize(85, 80) << 2 << "smaller disk";
    }
    void barShowsWholeOrNotAtAll()
    {
        QFETCH(QSize, size);
        QFETCH(int, align);
        QFETCH(QString, bar);
        KnobControl1 k;
        k.resize(size);
        k.setKnobValueFormat(QStringLiteral("0\\% trig"));   // lays out
        k.setKnobValueAlign(align);
        const QRect r = k.ScrollerRect();
        // The disk radius when width alone decides: 130 pixels give 51, 85 give 28.5 and 59 give
        // 15.5.
        const double widthDisk = (size.width() - 28) / 2.0;
        if (bar == QLatin1String("hidden")) {
            QCOMPARE(k.DiskRadius(), widthDisk);
            // Hidden here means placed entirely below the control's lower edge. The rectangle
            // itself still exists, so the checks for a whole bar are skipped by returning.
            QVERIFY2(r.top() >= size.height(), qPrintable(QStringLiteral("bar top %1").arg(r.top())));
            return;
        }
        // Whole: inside the control, a fifth of the disk high (at most 200 twips).
        QVERIFY2(QRect(QPoint(0, 0), size).contains(r), qPrintable(QStringLiteral("bar %1,%2 %3x%4")
                                                                    .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
        const double D = 2 * k.DiskRadius();
        // At 15 twips per pixel, for example, the cap is 13.3 pixels. A disk 102 wide would ask
        // for 20.4 and so gets a bar 13 high.
        QCOMPARE(r.height(), int(std::lround(std::min(0.2 * D, 200.0 / Platform::TwipsPerPixelY()))));
        QCOMPARE(r.width(), int(std::lround(D)));
        if (bar == QLatin1String("whole")) {
            QCOMPARE(k.DiskRadius(), widthDisk);
        } else {
            QVERIFY(k.DiskRadius() < widthDisk);
            // As large as the height allows: the bar reaches the control's lower edge.
            QVERIFY2(r.bottom() >= size.height() - 2, qPrintable(QStringLiteral("bar ends at %1").arg(r.bottom())));
        }
    }

    void hiddenKnob()
    {
        KnobControl1 k;
        k.resize(130, 150);
        k.setKnobVisible(false);
        k.setKnobFillColor(0x00FF00);   // lays out
        // isVisibleTo asks whether the button would appear if the knob itself were shown, so the
        // check works although this test never shows the knob.
        QVERIFY(!k.ZeroButtonControl()->isVisibleTo(&k));
        QImage img(k.size(), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        // Passing DrawChildren alone leaves out the widget's background, which would otherwise
        // fill the transparent image. Opaque pixels at the centre could then come only from the
        // knob's own painting.
        k.render(&img, {}, {}, QWidget::DrawChildren);
        QCOMPARE(img.pixelColor(int(k.DiskCentreX()), int(k.DiskCentreY())).alpha(), 0);
    }

    // Showing lays the knob out (one group); a window coming back from a minimise does not.
    void showing()
    {
        QWidget window;
        window.resize(200, 200);
        // The window owns the knob as its child and deletes it, so there is no delete here.
        auto *k = new KnobControl1(&window);
        k->setGeometry(10, 10, 130, 150);
        k->setKnobValue(5);
        Recorder r(*k);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Only the beginning is fixed, because the window system may cause further groups while
        // the window first appears.
        QVERIFY(r.take().startsWith(QStringLiteral("X5 C D")));
        window.showMinimized();
        QCoreApplication::processEvents();
        window.showNormal();
        QCoreApplication::processEvents();
        QCOMPARE(r.take(), QString());
        // Hiding and showing from code does lay the knob out again, and raises exactly one group,
        // in contrast to the restore above.
        k->hide();
        k->show();
        QCOMPARE(r.take(), QStringLiteral("X5 C D"));
    }

    void scrollerAndKeys()
    {
        KnobControl1 k;
        k.resize(130, 150);
        k.setKnobValue(50);
        Recorder r(k);
        const QRect s = k.ScrollerRect();
        // An empty bar would let the clicks below land somewhere else on the knob.
        QVERIFY(s.width() > 0 && s.height() > 0);
        QTest::mouseClick(&k, Qt::LeftButton, {}, QPoint(s.left() + 1, s.center().y()));   // left arrow
        QCOMPARE(k.KnobValue(), 49);
        QTest::mouseClick(&k, Qt::LeftButton, {}, QPoint(s.right() - 1, s.center().y()));  // right arrow
        QCOMPARE(k.KnobValue(), 50);
        // A click on an arrow gives one group, without the extra D that releases the disk in
        // pressToValue.
        QCOMPARE(r.take(), QStringLiteral("X49 C D X50 C D"));
        // Page Up steps by 10 where the arrow key steps by 1.
        QTest::keyClick(&k, Qt::Key_PageUp);
        QCOMPARE(k.KnobValue(), 60);
        QTest::keyClick(&k, Qt::Key_Left);
        QCOMPARE(k.KnobValue(), 59);
    }

    // Saves one picture per style for viewing. The pictures are not compared with anything; the
    // test fails only when an image cannot be made or written. A new style needs just another
    // entry in the list, whose name becomes the file name.
    void render()
    {
        struct Style
        {
            const char *name;
            std::function<void(KnobControl1 &)> setup;
        };
        const QList<Style> styles = {
            {"knob_default", [](KnobControl1 &) {}},
            {"knob_timebase",
             [](KnobControl1 &k) {
                 k.setKnobStartAngle(-45);
                 k.setKnobStopAngle(225);
                 k.setKnobFillColor(0x505050);
                 k.setKnobBorderColor(0x303030);
                 k.setKnobMarkerColor(0xFFFFFF);
                 k.setKnobTextColor(0xFFFFFF);
                 // With the range 0..27 set below, 28 markers give one tick per value, 270 / 27 =
                 // 10 degrees apart. Band 1..6 therefore covers values 0 to 5.
                 k.setKnobMarkers(QStringLiteral("28"));
                 k.setKnobBand1Start(1);
                 k.setKnobBand1Stop(6);
                 k.setKnobBand1Color(0x0000FF);
                 k.setKnobMax(27);
                 k.setKnobValueFormat(QStringLiteral("0"));
                 // Connected before the value is written, so that this write already fetches the
                 // host's text. It has a unit, so the "0" pattern leaves it unchanged.
                 QObject::connect(&k, &KnobControl1::KnobXlateValue, &k, [](int, QString &t) { t = QStringLiteral("4ns/div"); });
                 k.setKnobValue(9);
             }},
            {"knob_offset_anticlock",
             [](KnobControl1 &k) {
                 k.setKnobMin(-127);
                 k.setKnobMax(127);
                 k.setKnobStartAngle(-90);
                 k.setKnobStopAngle(90);
                 k.setKnobAnticlock(true);
                 k.setKnobFillColor(0x00A0A0);
                 k.setKnobMarkers(QStringLiteral("3"));
                 k.setKnobValueAlign(2);
                 // Mirrored, 60 sits at position -60, which is 67 / 254 of the sweep, so the
                 // pointer stands near -42.5 degrees.
                 k.setKnobValue(60);
             }},
        };
        for (const Style &s : styles) {
            KnobControl1 k;
            k.resize(110, 130);
            s.setup(k);
            const QImage img = Rendered(k);
            // Rendered may return a null image; save() returns false for it, so that case fails
            // here too.
            QVERIFY(img.save(RenderDir() + QLatin1Char('/') + QLatin1String(s.name) + QStringLiteral(".png")));
        }
    }
};

// Supplies main() with a QApplication, which widgets need before they are constructed. The class
// with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below, after the
// full class definition.
QTEST_MAIN(TestKnob)
#include "test_knob.moc"
