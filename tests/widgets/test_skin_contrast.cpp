// Every text on the main window stays legible on every skin: the contrast of each
// text's colour against what lies behind it, measured on the drawn window. A text's
// ink is where the window's picture changes when the text is taken away; what lies
// behind it is the picture without the text at those pixels (the label's own
// background, or the skin showing through a transparent one). The contrast is the
// WCAG ratio of relative luminances; words and numbers need 4.5:1, the "?" of the
// guide button, a symbol, 3:1 as icons do.
//
// Left out on purpose: the trigger status box, whose text is grey on grey, that is
// blank, while a norm capture waits, in the same colours on every skin; and the
// pictures of the icon font on the frame, trigger-type, normalise and sample-dots
// buttons, drawn in the buttons' own colours over their bevels.
#include "AcqRig.h"
#include "TestSupport.h"
#include "WindowEffects.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/cDIBSection.h"
#include "toolkit/cDIBSectionRegion.h"

#include <QDir>
#include <QLabel>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace Korvane_Global;

namespace {

double Channel(int v)
{
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(QRgb c) { return 0.2126 * Channel(qRed(c)) + 0.7152 * Channel(qGreen(c)) + 0.0722 * Channel(qBlue(c)); }

double Contrast(QRgb a, QRgb b)
{
    double la = Luminance(a), lb = Luminance(b);
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

QString Hex(QRgb c) { return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')); }

// One text of the window: the widget that shows it, its colour, a way to take the
// text away and give it back, and the least contrast it needs.
struct Text {
    QString name;
    QWidget *widget;
    QRgb colour;
    std::function<void(bool shown)> show;
    double least;
};

Text LabelText(const QString &name, QLabel *label, double least = 4.5)
{
    const QString caption = label->text();
    return {name, label, label->palette().color(QPalette::WindowText).rgb(),
            [label, caption](bool shown) { label->setText(shown ? caption : QString()); }, least};
}

Text KnobText(KnobControl1 *knob)
{
    auto *label = qobject_cast<QLabel *>(knob->ValueTextWidget());
    Text t = LabelText(knob->objectName() + QStringLiteral(" value \"") + label->text() + QLatin1Char('"'), label);
    t.colour = Platform::ToQColor(uint32_t(knob->KnobTextColor())).rgb();
    return t;
}

Text ButtonText(ButtonControl1 *button, double least = 4.5)
{
    const QString caption = button->ButtonCaption();
    return {button->objectName() + QStringLiteral(" caption \"") + caption + QLatin1Char('"'), button,
            Platform::ToQColor(uint32_t(button->ButtonForeColor())).rgb(),
            [button, caption](bool shown) { button->setButtonCaption(shown ? caption : QString()); }, least};
}

// A text's contrast: the ratio that nine tenths of its ink reach against the pixels
// behind them (the rest being the anti-aliased rim of the strokes and the odd stroke
// that crosses a bevel), and the worst pixel.
struct Measure {
    int inked = 0;
    double ratio = 0;
    double worst = 0;
    QPoint at;
    QRgb behind = 0;
};

Measure MeasureText(QWidget *window, const Text &t)
{
    const QRect area(t.widget->mapTo(window, QPoint(0, 0)), t.widget->size());
    const QImage with = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    t.show(false);
    const QImage without = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    t.show(true);
    Measure m;
    m.worst = 1e9;
    std::vector<double> ratios;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) == without.pixel(x, y))
                continue;
            const double r = Contrast(t.colour, without.pixel(x, y));
            ratios.push_back(r);
            if (r < m.worst) {
                m.worst = r;
                m.at = area.topLeft() + QPoint(x, y);
                m.behind = without.pixel(x, y);
            }
        }
    m.inked = int(ratios.size());
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        m.ratio = ratios[ratios.size() / 10];
    }
    return m;
}

} // namespace

class TestSkinContrast : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Platform::InstallFontSubstitutes();
        QVERIFY(Platform::LoadIconFont());
    }
    void everyTextLegible_data();
    void everyTextLegible();
};

void TestSkinContrast::everyTextLegible_data()
{
    QTest::addColumn<int>("index");   // -1: the picture built into the window
    QTest::addRow("built-in skin") << -1;
    const QDir skins(TestSupport::ProgramDir() + QStringLiteral("/skins"));
    const QStringList files = skins.entryList({QStringLiteral("KorvaneX7_skin_*.bmp")}, QDir::Files, QDir::Name);
    QVERIFY(files.size() >= 4);
    for (int i = 0; i < files.size(); ++i)
        QTest::addRow("%s", qPrintable(files[i])) << i;
}

void TestSkinContrast::everyTextLegible()
{
    QFETCH(int, index);
    AcqRig rig(0x1, 0x1);
    Korvane_Main *main = rig.main;
    main->ListSkins(TestSupport::ProgramDir() + QStringLiteral("/skins/"));
    SetWindowEffects(main->Image1, 0xC0FFFF, MainRegion);
    rig.probe().SkinIndex = index;
    main->SetControlColorsToMatchSkin();
    main->DemoLabel->show();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));

    QStringList faults;
    auto check = [&](const Text &t) {
        const Measure m = MeasureText(main, t);
        if (m.inked == 0)
            faults << t.name + QStringLiteral(": no text drawn");
        else if (m.ratio < t.least)
            faults << QStringLiteral("%1: %2:1 over nine tenths of its ink, needs %3:1; worst %4:1 at (%5, %6), %7 on %8")
                          .arg(t.name)
                          .arg(m.ratio, 0, 'f', 2)
                          .arg(t.least)
                          .arg(m.worst, 0, 'f', 2)
                          .arg(m.at.x())
                          .arg(m.at.y())
                          .arg(Hex(t.colour), Hex(m.behind));
    };

    // Two states of the window: running on a single-shot timebase in auto mode, and
    // stopped in repetitive sampling (the acquisition line red, the trigger in norm).
    for (int state = 0; state < 2; ++state) {
        main->TimeBaseKnob->setKnobValue(state == 0 ? 7 : 0);
        main->RunButton_Click();
        rig.hold();
        for (const char *name : {"TimeBaseKnob", "TriggerKnob", "HorizZoomKnob", "VertZoomKnob"})
            check(KnobText(rig.knob(name)));
        QLabel *acqMode = FindControl<QLabel>(main, "AcqModeLabel");
        check(LabelText(QStringLiteral("AcqModeLabel \"") + acqMode->text() + QLatin1Char('"'), acqMode));
        check(LabelText(QStringLiteral("DemoLabel"), main->DemoLabel));
        for (const char *name : {"RunButton", "OnceButton", "TrigModeButton"})
            check(ButtonText(rig.button(name)));
        check(ButtonText(rig.button("UsersGuideButton"), 3.0));
    }
    delete MainRegion;
    MainRegion = nullptr;
    delete SkinDIB;
    SkinDIB = nullptr;
    QVERIFY2(faults.isEmpty(), qPrintable(QLatin1Char('\n') + faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestSkinContrast)
#include "test_skin_contrast.moc"
