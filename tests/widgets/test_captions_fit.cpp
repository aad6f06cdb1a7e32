// Every caption of the main window, the channel tabs and the horizontal tab fits where
// it is drawn, in the fonts that stand in for the program's named fonts: a button's
// text within its face, a glyph of the icon font within its button, a knob's value text
// within its label, a label's or option's text within the control.
#include "AcqRig.h"
#include "Korvane_SplashForm.h"
#include "panels/Korvane_Tab1.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QtTest>
#include <cmath>

using namespace Korvane_Global;

namespace {

// The window's name comes first because the same checks run over several windows, and the
// control's name alone might not tell which one is meant.
QString Where(const QWidget *w)
{
    return w->window()->objectName() + QLatin1Char('/') + w->objectName();
}

// The ink of a text drawn with its baseline at (x, baseline).
QRectF Ink(const QFont &font, const QString &text, double x, double baseline)
{
    // Qt gives the tight rectangle relative to the baseline origin, with the part above the
    // baseline negative, so moving it by (x, baseline) puts it in the widget's coordinates.
    return QFontMetricsF(font).tightBoundingRect(text).translated(x, baseline);
}

// Works out where the caption's ink falls and adds a line to misfits if it leaves its room. The
// arithmetic mirrors the button's own drawing, so a change to how the button places its caption
// has to be made here too. Empty captions and buttons hidden within their window are passed over.
void CheckButton(const ButtonControl1 *b, QStringList &misfits)
{
    const QString caption = b->ButtonCaption();
    if (caption.isEmpty() || !b->isVisibleTo(b->window()))
        return;
    const QFont font = b->ButtonFont();
    const QFontMetricsF fm(font);
    // Where the button prints its caption (not pressed).
    const double cx = b->width() / 2 - 1, cy = b->height() / 2 - 1;
    // The centre uses whole-number division: a width of 52 gives cx = 25, and so does 53. An
    // advance of 31 halves to 15.5, which nearbyint takes to the even 16 in the default rounding
    // mode, so the text starts at 9 before the nudge.
    const double x = cx - std::nearbyint(fm.horizontalAdvance(caption) / 2) + b->ButtonCaptionNudgeX();
    const double y = cy - std::nearbyint(fm.height() / 2) + b->ButtonCaptionNudgeY();
    // y is the top of the text line; adding the ascent gives the baseline that Ink expects.
    const QRectF ink = Ink(font, caption, x, y + fm.ascent());
    // A glyph of the icon font may use the whole button; other fonts get a narrower room below.
    QRectF room(0, 0, b->width(), b->height());
    if (font.family() != QLatin1String("KorvaneX7")) {
        // Text stays on the face (its long radius is half the long side less 3 pixels).
        const double L = b->width() >= b->height() ? b->width() : b->height();
        // A 60 by 20 button has r = 27 and k = 1, so with cx = 29 the room runs from 2 to 56.
        // Upright at 20 by 60, k shrinks the half-width to 9, and with cx = 9 the room runs from 0
        // to 18. The height is not narrowed in either case.
        const double r = L / 2 - 3;
        const double k = b->width() >= b->height() ? 1.0 : double(b->width()) / b->height();
        room = QRectF(cx - r * k, 0, 2 * r * k, b->height());
    }
    // The 0.01 absorbs floating-point noise, so ink that just touches the border is not reported.
    if (ink.left() < room.left() - 0.01 || ink.right() > room.right() + 0.01 || ink.top() < room.top() - 0.01 ||
        ink.bottom() > room.bottom() + 0.01)
        misfits << QStringLiteral("%1 \"%2\": ink %3..%4 x %5..%6, room %7..%8 x %9..%10")
                       .arg(Where(b), caption)
                       .arg(ink.left(), 0, 'f', 1)
                       .arg(ink.right(), 0, 'f', 1)
                       .arg(ink.top(), 0, 'f', 1)
                       .arg(ink.bottom(), 0, 'f', 1)
                       .arg(room.left(), 0, 'f', 1)
                       .arg(room.right(), 0, 'f', 1)
                       .arg(room.top(), 0, 'f', 1)
                       .arg(room.bottom(), 0, 'f', 1);
}

// Compares widths only: neither the height nor the position of the text is looked at. The width is
// that of the ink, not the advance, so blank space at either end does not count.
void CheckText(const QWidget *w, const QString &text, const QFont &font, double room, QStringList &misfits)
{
    if (text.isEmpty() || !w->isVisibleTo(w->window()))
        return;
    const double need = QFontMetricsF(font).tightBoundingRect(text).width();
    if (need > room + 0.01)
        misfits << QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(Where(w), text).arg(need, 0, 'f', 1).arg(room);
}

// Sends each kind of control to its check with the room it has for text. Misfits are collected
// instead of failing at once, so one run lists them all.
void CheckWindow(const QWidget *window, QStringList &misfits)
{
    for (const ButtonControl1 *b : window->findChildren<ButtonControl1 *>())
        CheckButton(b, misfits);
    for (const KnobControl1 *k : window->findChildren<KnobControl1 *>()) {
        auto *label = qobject_cast<QLabel *>(k->ValueTextWidget());
        // The knob, not the label, is passed as the widget, so its visibility decides and its name
        // appears in the message.
        if (label && k->KnobVisible())
            CheckText(k, label->text(), label->font(), label->width(), misfits);
    }
    for (const QLabel *l : window->findChildren<QLabel *>()) {
        // Labels directly inside a knob were handled above, picture labels have no text to
        // measure, and rich text would be measured with its markup.
        if (qobject_cast<KnobControl1 *>(l->parentWidget()) || !l->pixmap().isNull() || l->textFormat() == Qt::RichText)
            continue;
        CheckText(l, l->text(), l->font(), l->contentsRect().width(), misfits);
    }
    for (const QRadioButton *o : window->findChildren<QRadioButton *>()) {
        // The indicator and its spacing come first.
        const int indicator = o->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, o) +
                              o->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, o);
        CheckText(o, o->text(), o->font(), o->width() - indicator, misfits);
    }
    for (const QLineEdit *e : window->findChildren<QLineEdit *>())
        CheckText(e, e->text(), e->font(), e->width() - 4, misfits);
}

} // namespace

// Puts the windows into states that bring up different captions, then measures what they show.
// Nothing is painted or compared as an image; the result rests on font metrics, so the fonts must
// be set up first.
class TestCaptionsFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Platform::InstallFontSubstitutes();
        // Without the icon font Qt would quietly measure another font's glyphs, and the results
        // would mean nothing.
        QVERIFY(Platform::LoadIconFont());
    }
    void everyCaptionFits_data();
    void everyCaptionFits();
    void splashTextsFit();
};

// The strings are matched by name in everyCaptionFits, whose last branch takes whatever the others
// do not, so a misspelt state would run as "free".
void TestCaptionsFit::everyCaptionFits_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("running, x10 probe, most sensitive range") << "running";
    QTest::newRow("stopped, x1 probe, every channel off") << "stopped";
    QTest::newRow("norm trigger, least sensitive range") << "norm";
    QTest::newRow("free trigger, repetitive sampling row") << "free";
}

void TestCaptionsFit::everyCaptionFits()
{
    QFETCH(QString, state);
    // Each row builds its own rig, so windows and controls start afresh for every state.
    AcqRig rig;
    rig.main->show();
    for (int n = 1; n <= 4; ++n)
        TabForms[size_t(n)]->show();
    TabForms[HorzTabSlot]->show();
    auto *horz = TabForms[HorzTabSlot];
    QString text;
    if (state == QLatin1String("running")) {
        rig.main->RunButton_Click();
        // The signal is raised by hand to run whatever is connected to it with a chosen value. The
        // test never reads text afterwards; it only fills the second argument.
        emit rig.main->TimeBaseKnob->KnobXlateValue(7, text);
        rig.probe().SetTriggerStatus(QStringLiteral("trigger ?...."));
    } else if (state == QLatin1String("stopped")) {
        for (int n = 1; n <= 4; ++n) {
            auto *tab = ChannelTab(n);
            tab->ProbeType[0]->click();
            tab->VoltsKnob->setKnobValue(0);
            tab->ChannelOnButton_Click();
        }
        rig.probe().SetTriggerStatus(QStringLiteral("acquiring"));
        emit rig.main->TimeBaseKnob->KnobXlateValue(27, text);
    } else if (state == QLatin1String("norm")) {
        rig.main->RunButton_Click();
        for (int n = 1; n <= 4; ++n)
            ChannelTab(n)->VoltsKnob->setKnobValue(2);
        // TriggerMode is a global, so it is set before Click is raised; the handler then starts
        // from a known mode whatever the variable held before.
        TriggerMode = 0;
        emit rig.button("TrigModeButton")->Click();
        emit rig.main->TimeBaseKnob->KnobXlateValue(22, text);
    } else {
        rig.main->RunButton_Click();
        TriggerMode = 1;
        emit rig.button("TrigModeButton")->Click();
        emit rig.main->TimeBaseKnob->KnobXlateValue(0, text);
        rig.probe().SetTriggerStatus(QStringLiteral("auto?"));
    }
    QStringList misfits;
    CheckWindow(rig.main, misfits);
    for (int n = 1; n <= 4; ++n)
        CheckWindow(TabForms[size_t(n)], misfits);
    CheckWindow(horz, misfits);
    // The leading line break puts the first misfit on a line of its own, like the rest.
    QVERIFY2(misfits.isEmpty(), qPrintable(QLatin1Char('\n') + misfits.join(QLatin1Char('\n'))));
}

// The start-up window with the longest texts start-up writes on it.
void TestCaptionsFit::splashTextsFit()
{
    Korvane_SplashForm splash;
    splash.show();
    // These texts are set directly, without running start-up. If start-up gets a longer message,
    // it has to be copied here, or this test will not notice that it no longer fits.
    splash.Label1[2]->setText(QStringLiteral("Demo Mode ! (4 channels)"));
    splash.Label1[3]->setText(QStringLiteral("starting application..."));
    splash.Label1[4]->setText(QStringLiteral("Detected O.S.: Debian GNU/Linux 12 (bookworm)"));
    splash.Label1[5]->setText(QStringLiteral("Ver2.0.6"));
    QStringList misfits;
    CheckWindow(&splash, misfits);
    QVERIFY2(misfits.isEmpty(), qPrintable(QLatin1Char('\n') + misfits.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestCaptionsFit)
#include "test_captions_fit.moc"
