/*
 * Drives the program's own widgets from a text script: it clicks, sets values, reads texts, grabs
 * pictures and waits, and writes its answers and errors to the automation file. The script is
 * loaded and checked as a whole first. Then a single-shot timer calls Step, which parses and
 * executes one line and arms the timer again with the delay that line asked for, so the event loop
 * runs between lines. A waitfor leaves a pending condition, which Step polls before it takes the
 * next line. Widgets are looked up by object name when a command runs, so windows may come and go
 * meanwhile. A command that fails is reported with its line number and the script goes on, whereas
 * a script that fails to load does not start.
 */
#include "ScriptRunner.h"

#include "Platform.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QPointer>
#include <QRadioButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QStringDecoder>
#include <QValidator>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Stands in for a missing object name in listings and addresses. Such an address is for reading:
// lookups compare with the real name, which is empty.
const QString Unnamed = QStringLiteral("(unnamed)");
const QString NotRun = QStringLiteral("; the script is not run");

// Sees properties declared by the widget's class, not dynamic ones added with setProperty. The
// program's own controls are recognised this way by what they offer, without including their
// headers.
bool HasProperty(const QObject *o, const char *name) { return o->metaObject()->indexOfProperty(name) >= 0; }

QString NameOf(const QWidget *w) { return w->objectName().isEmpty() ? Unnamed : w->objectName(); }

// A window without the property gives an empty tag, because an invalid QVariant converts to an
// empty string.
QString TagOf(const QWidget *w) { return w->property("Tag").toString(); }

// The first word of `rest`; `rest` keeps what follows, without its leading blanks.
QString TakeWord(QString &rest)
{
    // "click  Main/Ok right" gives "click" and leaves "Main/Ok right". With nothing left, both the
    // word and the rest are empty, which the callers test for.
    rest = rest.trimmed();
    qsizetype end = 0;
    while (end < rest.size() && !rest.at(end).isSpace())
        ++end;
    const QString word = rest.left(end);
    rest = rest.mid(end).trimmed();
    return word;
}

// Texts go into the line-based automation file on one line.
QString OneLine(QString text)
{
    // The pair goes first: replaced one by one, its two characters would turn a single line end
    // into two marks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
    return text;
}

// The children of these are Qt's own parts (a combo's popup, a spin box's line edit,
// a scroll area's bars), not controls of the program.
bool HoldsOnlyQtParts(const QWidget *w)
{
    // This limits the listing, not the addresses: ResolveScriptAddress still finds a named widget
    // inside a scroll area.
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractScrollArea *>(w);
}

bool IsQtPart(const QWidget *w) { return w->objectName().startsWith(QLatin1String("qt_")); }

QList<QWidget *> ChildControls(const QWidget *w)
{
    QList<QWidget *> out;
    if (HoldsOnlyQtParts(w))
        return out;
    // Direct children only; ListInto descends by calling itself. A dialog whose parent is a
    // control is a window of its own and is listed through ScriptWindows instead.
    for (QObject *o : w->children()) {
        auto *c = qobject_cast<QWidget *>(o);
        if (c && !c->isWindow() && !IsQtPart(c))
            out << c;
    }
    return out;
}

// More than one means that the name alone does not address the window.
int WindowsNamed(const QString &name)
{
    int n = 0;
    for (QWidget *w : ScriptWindows())
        n += w->objectName() == name;
    return n;
}

// Two windows named Panel with the tags 1 and 2 become "Panel#1" and "Panel#2"; a single one stays
// "Panel", whatever its tag. Without a tag a shared name stays bare, and FindWindow then reports
// it as ambiguous.
QString WindowAddress(QWidget *window)
{
    const QString name = NameOf(window);
    const QString tag = TagOf(window);
    if (!tag.isEmpty() && !window->objectName().isEmpty() && WindowsNamed(window->objectName()) > 1)
        return name + QLatin1Char('#') + tag;
    return name;
}

// Succeeds only on exactly one match, so a command never acts on an arbitrary one of several
// windows. "Panel" accepts every tag, "Panel#2" the tag 2, and "Panel#" just windows with an empty
// tag. The error is written only when null is returned.
QWidget *FindWindow(const QString &address, QString *error)
{
    const qsizetype hash = address.indexOf(QLatin1Char('#'));
    const QString name = hash < 0 ? address : address.left(hash);
    const QString tag = hash < 0 ? QString() : address.mid(hash + 1);
    QList<QWidget *> found;
    for (QWidget *w : ScriptWindows())
        if (!name.isEmpty() && w->objectName() == name && (hash < 0 || TagOf(w) == tag))
            found << w;
    if (found.size() == 1)
        return found.first();
    *error = found.isEmpty() ? QStringLiteral("unknown window %1").arg(address)
                             : QStringLiteral("several windows are named %1: add #<tag>").arg(address);
    return nullptr;
}

// ---------------------------------------------------------------- mouse

// What a user's press gives a widget that takes focus by clicking: the focus,
// before the press arrives (Qt does this only for presses from the window system).
void GiveClickFocus(QWidget *w, QPoint local)
{
    // Climbs from the clicked widget to the first enabled one that takes click focus, at most up
    // to its window. The policy is tested as a bit mask because StrongFocus and WheelFocus include
    // ClickFocus.
    for (; w; w = w->parentWidget()) {
        if (w->isEnabled() && w->rect().contains(local) && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow())
            return;
        // Turns the point into the parent's coordinates: (5, 5) in a child that lies at (20, 10)
        // is (25, 15) in its parent.
        local += w->pos();
    }
}

bool SendMouse(const QPointer<QWidget> &target, QEvent::Type type, QPoint local, QPoint inWindow, QPoint global,
               Qt::MouseButton button, Qt::MouseButtons held)
{
    // The event is handled before sendEvent returns, and a handler may delete the widget (a button
    // that closes its dialog). The guarded pointer is then null, and the false result tells Click
    // to send nothing more.
    if (!target)
        return false;
    QMouseEvent e(type, QPointF(local), QPointF(inWindow), QPointF(global), button, held, Qt::NoModifier);
    QApplication::sendEvent(target.data(), &e);
    return !target.isNull();
}

// Press and release at the centre of `control`, delivered to the widget a user's
// click there would reach: the control, or its part at the centre (a knob's zero
// button); through a control that lets clicks pass, whatever lies below it. As in
// Qt's own delivery, a press the widget ignores goes on to its parents, and the
// release goes where the press went.
void Click(QWidget *control, Qt::MouseButton button, bool twice)
{
    // The caller has checked that the control is shown and enabled. The point is kept in window
    // coordinates and mapped from there into each widget tried.
    QWidget *window = control->window();
    const QPoint centre(control->width() / 2, control->height() / 2);
    const QPoint inWindow = control->mapTo(window, centre);
    // For a control that lets clicks pass, the search starts at the window: childAt skips widgets
    // with this attribute and so finds what lies below.
    QWidget *base = control->testAttribute(Qt::WA_TransparentForMouseEvents) ? window : control;
    const QPoint inBase = base->mapFrom(window, inWindow);
    QWidget *hit = base->childAt(inBase);
    // No child at the point means that the base itself is hit.
    const QPointer<QWidget> target = hit ? hit : base;
    const QPoint local = target->mapFrom(window, inWindow);
    const QPoint global = window->mapToGlobal(inWindow);

    GiveClickFocus(target.data(), local);
    // A double click is the sequence press, release, double click, release, as Qt delivers it.
    // Each step needs the target to have survived the one before.
    if (!SendMouse(target, QEvent::MouseButtonPress, local, inWindow, global, button, button) ||
        !SendMouse(target, QEvent::MouseButtonRelease, local, inWindow, global, button, Qt::NoButton) || !twice)
        return;
    if (SendMouse(target, QEvent::MouseButtonDblClick, local, inWindow, global, button, button))
        SendMouse(target, QEvent::MouseButtonRelease, local, inWindow, global, button, Qt::NoButton);
}

// ---------------------------------------------------------------- values and texts

QString NumberText(double v) { return QString::number(v, 'g', 7); }

// Goes through a 32-bit variable because that is what TextToLong fills; `out` keeps its value when
// the text is refused.
bool WholeNumber(const QString &text, int &out)
{
    int32_t v = 0;
    if (!TextToLong(text, v))
        return false;
    out = v;
    return true;
}

// Sets a control's value through its own setter, so that it raises the events a
// user's change raises. Returns the reason when the control refuses the value.
QString SetValue(QWidget *w, const QString &value)
{
    const auto notNumber = [&] { return QStringLiteral("%1 is not a whole number").arg(value); };
    // Limits print with seven significant digits, so a float near 0.1 reads 0.1 rather than
    // 0.1000000015.
    const auto outside = [&](auto lo, auto hi) {
        return QStringLiteral("%1 is outside %2..%3").arg(value, NumberText(double(lo)), NumberText(double(hi)));
    };
    int n = 0;
    // The order of the tests matters. The program's own controls are told by their properties
    // before any Qt class is tried, and QCheckBox comes before its base QAbstractButton, which
    // would otherwise treat it as a two-state button. The knob's limits are sorted because they
    // may be given in reverse: KnobMin 10 and KnobMax -10 allow -10..10.
    if (HasProperty(w, "KnobValue")) {
        // The knob ignores a value outside its range: say so instead of doing nothing.
        const int lo = std::min(w->property("KnobMin").toInt(), w->property("KnobMax").toInt());
        const int hi = std::max(w->property("KnobMin").toInt(), w->property("KnobMax").toInt());
        if (!WholeNumber(value, n))
            return notNumber();
        if (n < lo || n > hi)
            return outside(lo, hi);
        w->setProperty("KnobValue", n);
        return {};
    }
    if (HasProperty(w, "SliderValue")) {
        double d = 0;
        if (!TextToDouble(value, d))
            return QStringLiteral("%1 is not a number").arg(value);
        // The range is checked on the double, before the value is narrowed to the property's
        // float.
        if (d < 0 || d > 1)
            return outside(0, 1);
        w->setProperty("SliderValue", float(d));
        return {};
    }
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        if (!WholeNumber(value, n))
            return notNumber();
        // An empty list has no range to print (it would read 0..-1), so it gets a message of its
        // own.
        if (n < 0 || n >= combo->count())
            return combo->count() ? outside(0, combo->count() - 1) : QStringLiteral("the list is empty");
        // A user's pick: the index changes (with its notifications), then the pick is reported.
        combo->setCurrentIndex(n);
        // setCurrentIndex does not emit these two, and reports nothing when the index is already
        // n; a user's pick is reported even then.
        emit combo->activated(n);
        emit combo->textActivated(combo->itemText(n));
        return {};
    }
    if (auto *list = qobject_cast<QListWidget *>(w)) {
        if (!WholeNumber(value, n))
            return notNumber();
        if (n < 0 || n >= list->count())
            return list->count() ? outside(0, list->count() - 1) : QStringLiteral("the list is empty");
        list->setCurrentRow(n);
        return {};
    }
    if (auto *check = qobject_cast<QCheckBox *>(w)) {
        // 0 unchecked, 1 checked, 2 grey (three-state boxes only); reached by clicks.
        if (!WholeNumber(value, n))
            return notNumber();
        if (n < 0 || n > (check->isTristate() ? 2 : 1))
            return outside(0, check->isTristate() ? 2 : 1);
        // The script's digits are not Qt's enum values, where partly checked is 1 and checked is
        // 2, so they are mapped by name.
        const Qt::CheckState want = n == 0 ? Qt::Unchecked : n == 1 ? Qt::Checked : Qt::PartiallyChecked;
        // A three-state box steps from unchecked to grey to checked and round again, so going from
        // checked to grey takes two clicks. The bound keeps the loop finite when a handler puts
        // the state back after each click.
        for (int i = 0; i < 3 && check->checkState() != want; ++i)
            check->click();
        return check->checkState() == want ? QString() : QStringLiteral("the check box did not take %1").arg(value);
    }
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        if (!button->isCheckable())
            return QStringLiteral("a push button takes no value: click it");
        if (!WholeNumber(value, n))
            return notNumber();
        if (n != 0 && n != 1)
            return outside(0, 1);
        // A click toggles, so it is sent only when the state differs; asking for the present state
        // raises no events.
        if (button->isChecked() != (n == 1)) {
            // An option is cleared only by choosing another of its group.
            if (n == 0 && button->autoExclusive())
                return QStringLiteral("an option is cleared by choosing another");
            button->click();
        }
        // The state is read again because a handler, or an exclusive group, may have undone the
        // click.
        return button->isChecked() == (n == 1) ? QString() : QStringLiteral("the button did not take %1").arg(value);
    }
    if (auto *slider = qobject_cast<QAbstractSlider *>(w)) {
        if (!WholeNumber(value, n))
            return notNumber();
        // setValue would quietly clamp to the nearest limit; checking first turns that into an
        // error the script's reader sees. The spin box below is checked for the same reason.
        if (n < slider->minimum() || n > slider->maximum())
            return outside(slider->minimum(), slider->maximum());
        slider->setValue(n);
        return {};
    }
    if (auto *spin = qobject_cast<QSpinBox *>(w)) {
        if (!WholeNumber(value, n))
            return notNumber();
        if (n < spin->minimum() || n > spin->maximum())
            return outside(spin->minimum(), spin->maximum());
        spin->setValue(n);
        return {};
    }
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        // Typed and confirmed: the text is set as typing sets it, then the edit ends.
        if (edit->isReadOnly())
            return QStringLiteral("the text box is read-only");
        // setText would cut a longer text to this length without a word.
        if (value.size() > edit->maxLength())
            return QStringLiteral("longer than %1 characters").arg(edit->maxLength());
        // validate takes its text by reference and may change it, so it works on a copy. Only
        // Invalid is refused: a text the validator calls Intermediate still goes in.
        QString text = value;
        int pos = 0;
        if (edit->validator() && edit->validator()->validate(text, pos) == QValidator::Invalid)
            return QStringLiteral("the text box refuses %1").arg(value);
        edit->setText(value);
        // setText emits textChanged but neither of these, which come from typing and from leaving
        // the box, so slots connected to them would miss the change.
        emit edit->textEdited(value);
        emit edit->editingFinished();
        return {};
    }
    return QStringLiteral("%1 takes no value").arg(QString::fromLatin1(w->metaObject()->className()));
}

// The text a user reads on a control; false when it shows none.
bool TextOf(QWidget *w, QString &text)
{
    // The first match wins, with the program's own properties ahead of the Qt classes, as in
    // SetValue. Check boxes and checkable buttons give the same digits that SetValue takes, while
    // a combo or list gives its item's text although SetValue takes an index. The window title
    // comes last, for a window that is none of the kinds above. `text` is left alone when the
    // result is false.
    if (HasProperty(w, "KnobXlatedValue"))
        text = w->property("KnobXlatedValue").toString();
    else if (HasProperty(w, "ButtonCaption"))
        text = w->property("ButtonCaption").toString();
    else if (HasProperty(w, "SliderValue"))
        text = NumberText(double(w->property("SliderValue").toFloat()));
    else if (HasProperty(w, "Caption"))
        text = w->property("Caption").toString();
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        text = combo->currentText();
    else if (auto *list = qobject_cast<QListWidget *>(w))
        text = list->currentItem() ? list->currentItem()->text() : QString();
    else if (auto *check = qobject_cast<QCheckBox *>(w))
        text = QString::number(check->checkState() == Qt::Checked ? 1 : check->checkState() == Qt::PartiallyChecked ? 2 : 0);
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        text = button->isCheckable() ? QString::number(button->isChecked() ? 1 : 0) : button->text();
    else if (auto *label = qobject_cast<QLabel *>(w))
        text = label->text();
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        text = edit->text();
    else if (auto *box = qobject_cast<QGroupBox *>(w))
        text = box->title();
    else if (auto *slider = qobject_cast<QAbstractSlider *>(w))
        text = QString::number(slider->value());
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        text = spin->text();
    else if (w->isWindow())
        text = w->windowTitle();
    else
        return false;
    return true;
}

// Several windows as they lie on the screen: each within its outline (its mask,
// where it has one), each later one over those before it, transparent where none
// of them is. The docked tabs and the main window make one picture this way.
QImage Compose(const QList<QWidget *> &windows)
{
    // geometry() is in screen coordinates for windows but relative to the parent for child
    // widgets, so this works for windows only; Execute refuses anything else before calling.
    QRect all;
    for (const QWidget *w : windows)
        all |= w->geometry();
    QImage picture(all.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the gaps between the windows are never painted.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    for (QWidget *w : windows) {
        // With windows at (100, 50) sized 200x100 and at (300, 50) sized 50x100, the picture is
        // 250x100 and the second window is drawn at (200, 0).
        const QPoint at = w->geometry().topLeft() - all.topLeft();
        // An empty mask means that the window has none, not that nothing of it shows.
        const QRegion outline = w->mask().isEmpty() ? QRegion(w->rect()) : w->mask();
        painter.setClipRegion(outline.translated(at));
        painter.drawPixmap(at, w->grab());
    }
    return picture;
}

// Returns the reason for a failure, or an empty text once the file is in place. A directory,
// device or FIFO at the path is turned down before anything is painted.
QString Grab(const QList<QWidget *> &widgets, const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("%1 is not a regular file").arg(path);
    // A single widget skips Compose, so a child control can be grabbed too, and its mask is not
    // applied.
    const QImage picture = widgets.size() == 1 ? widgets.first()->grab().toImage() : Compose(widgets);
    if (picture.isNull())
        return QStringLiteral("nothing to grab");
    // The picture goes to a temporary file that commit renames into place. When encoding fails,
    // commit is not reached and an older file at the path stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    if (!picture.save(&file, "PNG") || !file.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return {};
}

// Writes name, address and class on one line, a parent before its children, so the output follows
// the widget tree depth first.
void ListInto(QWidget *w, QString &out)
{
    out += NameOf(w) + QLatin1Char(' ') + ScriptAddress(w) + QLatin1Char(' ') +
           QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('\n');
    for (QWidget *c : ChildControls(w))
        ListInto(c, out);
}

// The caller passes errno straight after the failing call, before another call can overwrite it.
QString Reading(const QString &path, int err)
{
    return QStringLiteral("cannot read script file %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err)));
}

} // namespace

// ---------------------------------------------------------------- reading a script

ScriptText ParseScriptText(const QByteArray &content)
{
    // All or nothing: one bad line refuses the whole script, so a script never runs halfway into
    // text that could not be read. What is checked here is the text; unknown commands come to
    // light when their line runs.
    ScriptText script;
    const auto refuse = [&script](int line, const QString &reason) {
        script.lines.clear();
        script.error = reason;
        script.errorLine = line;
        return script;
    };
    // Checked here as well as in LoadFile, since LoadText can be handed bytes that come from no
    // file.
    if (content.size() > ScriptRunner::MaxFileBytes)
        return refuse(0, QStringLiteral("the script is larger than %1 bytes").arg(ScriptRunner::MaxFileBytes));
    if (content.contains('\0'))
        return refuse(0, QStringLiteral("the script is binary (it holds a NUL byte)"));
    // An empty script splits into one empty piece, which is removed next, leaving no lines and no
    // error.
    QList<QByteArray> raw = content.split('\n');
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();   // the end of the last line, not a line
    if (raw.size() > ScriptRunner::MaxLines)
        return refuse(0, QStringLiteral("the script has more than %1 lines").arg(ScriptRunner::MaxLines));
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QByteArray bytes = raw[i];
        // Counted from 1 over blank and comment lines too, so that errors name the line an editor
        // shows.
        const int number = int(i + 1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        // A byte order mark can stand only at the start of the text; left in, it would become part
        // of the first command's name.
        if (i == 0 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        // Measured after the line end and the mark are cut off but before trimming, so blanks
        // count.
        if (bytes.size() > ScriptRunner::MaxLineBytes)
            return refuse(number, QStringLiteral("the line is longer than %1 bytes").arg(ScriptRunner::MaxLineBytes));
        // Stateless makes a character cut off at the end of the line an error instead of holding
        // it back for a next call. Decoding happens when the QString is built, so hasError is
        // asked after that.
        QStringDecoder decode(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        const QString text = QString(decode.decode(bytes)).trimmed();
        if (decode.hasError())
            return refuse(number, QStringLiteral("the line is not UTF-8 text"));
        // Only a line that starts with # is a comment. Further on, the character belongs to the
        // text, as in the window address "Panel#2".
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        script.lines.append({number, text});
    }
    return script;
}

ScriptCommand ParseScriptCommand(const QString &line)
{
    using Kind = ScriptCommand::Kind;
    // Works on the text alone and looks up no widget. A fault is returned in the command's error,
    // and Execute reports it.
    ScriptCommand c;
    QString rest = line;
    c.name = TakeWord(rest);
    // `afterAddress` marks a fault that is reported only once the address has been resolved, so a
    // wrong address is named before a missing argument.
    const auto fail = [&](const QString &reason, bool afterAddress = false) {
        c.error = reason;
        c.errorAfterAddress = afterAddress;
        return c;
    };
    // The last word of a command that takes no more.
    const auto noMore = [&] { return rest.isEmpty() ? c : fail(QStringLiteral("unexpected %1").arg(rest)); };

    if (c.name == QLatin1String("wait")) {
        c.kind = Kind::Wait;
        int ms = -1;
        // The whole rest is taken, not its first word, so anything after the number reaches the
        // check too.
        if (!WholeNumber(rest, ms) || ms < 0 || ms > ScriptRunner::MaxWaitMs)
            return fail(QStringLiteral("wait needs milliseconds 0..%1, not \"%2\"").arg(ScriptRunner::MaxWaitMs).arg(rest));
        c.waitMs = ms;
        return c;
    }
    // "waitfor 2000 text Main/State Ready to go" gives the bound 2000, the address Main/State and
    // the text "Ready to go", with its inner blanks kept.
    if (c.name == QLatin1String("waitfor")) {
        c.kind = Kind::WaitFor;
        const QString bound = TakeWord(rest);
        int ms = -1;
        if (!WholeNumber(bound, ms) || ms < 0 || ms > ScriptRunner::MaxWaitMs)
            return fail(QStringLiteral("waitfor needs milliseconds 0..%1 first, not \"%2\"")
                            .arg(ScriptRunner::MaxWaitMs)
                            .arg(bound));
        c.waitMs = ms;
        const QString what = TakeWord(rest);
        if (what == QLatin1String("frames")) {
            int n = 0;
            // A count of 0 is refused because a count above 0 is what tells a wait for frames from
            // a wait for text later on.
            if (!WholeNumber(rest, n) || n < 1 || n > ScriptRunner::MaxFrames)
                return fail(QStringLiteral("waitfor frames needs a count 1..%1, not \"%2\"")
                                .arg(ScriptRunner::MaxFrames)
                                .arg(rest));
            c.frames = n;
            return c;
        }
        if (what == QLatin1String("text")) {
            c.address = TakeWord(rest);
            c.argument = rest;
            if (c.address.isEmpty())
                return fail(QStringLiteral("waitfor text needs an address and a text"));
            if (rest.isEmpty())
                return fail(QStringLiteral("waitfor text needs the text %1 is to show").arg(c.address));
            return c;
        }
        return fail(QStringLiteral("waitfor waits for frames or text, not \"%1\"").arg(what));
    }
    if (c.name == QLatin1String("click") || c.name == QLatin1String("dblclick")) {
        c.kind = c.name == QLatin1String("dblclick") ? Kind::DblClick : Kind::Click;
        c.address = TakeWord(rest);
        // Only a single click takes a button; after dblclick a further word is left over and
        // refused as unexpected. "left" is accepted and changes nothing.
        if (c.kind == Kind::Click && !rest.isEmpty()) {
            const QString which = TakeWord(rest);
            if (which == QLatin1String("right"))
                c.button = Qt::RightButton;
            else if (which == QLatin1String("middle"))
                c.button = Qt::MiddleButton;
            else if (which != QLatin1String("left"))
                return fail(QStringLiteral("unknown mouse button %1").arg(which));
        }
        return noMore();
    }
    if (c.name == QLatin1String("value") || c.name == QLatin1String("grab")) {
        const bool value = c.name == QLatin1String("value");
        c.kind = value ? Kind::Value : Kind::Grab;
        c.address = TakeWord(rest);
        // Everything after the address is one argument, so values and file names may hold blanks.
        c.argument = rest;
        if (rest.isEmpty())
            return fail(value ? QStringLiteral("value needs a value for %1").arg(c.address)
                              : QStringLiteral("grab needs a file name"),
                        true);
        return c;
    }
    if (c.name == QLatin1String("text")) {
        c.kind = Kind::Text;
        c.address = TakeWord(rest);
        return noMore();
    }
    if (c.name == QLatin1String("list")) {
        c.kind = Kind::List;
        return noMore();
    }
    if (c.name == QLatin1String("close")) {
        c.kind = Kind::Close;
        return noMore();
    }
    return fail(QStringLiteral("unknown command %1").arg(c.name));
}

// ---------------------------------------------------------------- addresses

QList<QWidget *> ScriptWindows()
{
    // Hidden windows are included, so they can be listed and addressed; the commands that need a
    // shown window check for it themselves.
    QList<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop)
            continue;
        out << w;
    }
    // Qt gives top-level widgets in no promised order; sorting by name and then tag keeps listings
    // comparable between runs.
    std::stable_sort(out.begin(), out.end(), [](const QWidget *a, const QWidget *b) {
        if (a->objectName() != b->objectName())
            return a->objectName() < b->objectName();
        return TagOf(a) < TagOf(b);
    });
    return out;
}

QString ScriptAddress(QWidget *widget)
{
    if (!widget)
        return {};
    QWidget *window = widget->window();
    if (!ScriptWindows().contains(window))
        return {};
    if (widget == window)
        return WindowAddress(window);
    // The shortest address that finds this control and no other: its name in the
    // window, else in the outermost named control around it where the name is unique
    // (the parts of a knob: "Korvane_Main/TriggerKnob/ZeroButton").
    QList<QWidget *> bases{window};
    // Filled by prepending while climbing, so it runs from the outermost named control to the
    // innermost, and `bases` starts with the window.
    QList<QWidget *> inner;
    for (QWidget *p = widget->parentWidget(); p && p != window; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            inner.prepend(p);
    bases += inner;
    const QString name = widget->objectName();
    // With two knobs that each hold a ZeroButton, the window finds two of that name and is passed
    // over; the knob finds one and becomes the base. The recursion ends because each base lies
    // nearer the window than the widget itself.
    if (!name.isEmpty())
        for (QWidget *base : bases)
            if (base->findChildren<QWidget *>(name).size() == 1)
                return ScriptAddress(base) + QLatin1Char('/') + name;
    // Nothing singles this control out, so the address only tells a reader where it lies;
    // resolving it may find nothing or another control of the same name.
    return ScriptAddress(bases.last()) + QLatin1Char('/') + NameOf(widget);
}

QWidget *ResolveScriptAddress(const QString &address, QString *error)
{
    // Each part is searched among all descendants of the one before, so levels between may be left
    // out: "Main/Ok" finds Ok however deep it lies.
    const QStringList parts = address.split(QLatin1Char('/'));
    QWidget *w = FindWindow(parts.first(), error);
    for (qsizetype i = 1; w && i < parts.size(); ++i) {
        // An empty part, as in "Main//Ok", is kept from the search, where it could match a control
        // that has no name.
        QWidget *c = parts[i].isEmpty() ? nullptr : w->findChild<QWidget *>(parts[i]);
        if (parts[i].isEmpty())
            *error = QStringLiteral("empty control name in %1").arg(address);
        else if (!c)
            *error = QStringLiteral("unknown control %1 in %2").arg(parts[i], ScriptAddress(w));
        // A null ends the loop, so the error set for the first part that failed is the one
        // returned.
        w = c;
    }
    return w;
}

// ---------------------------------------------------------------- the runner

ScriptRunner::ScriptRunner(std::function<void()> close, std::function<quint64()> framesDrawn, QObject *parent)
    : QObject(parent), m_close(std::move(close)), m_framesDrawn(std::move(framesDrawn))
{
    // Single shot, because Step chooses the delay anew each time and ends the script by not arming
    // the timer.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ScriptRunner::Step);
}

void ScriptRunner::Error(int line, const QString &reason)
{
    AutomationWrite(QStringLiteral("SCRIPT ERROR %1 %2\n").arg(line).arg(OneLine(reason)));
}

bool ScriptRunner::LoadFile(const QString &path)
{
    // Dropped first, so that a failed load leaves no earlier script to run.
    m_lines.clear();
    // Opened without waiting (a FIFO must not stall the program) and checked to be a
    // regular file before a byte is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Error(0, Reading(path, errno) + NotRun);
        return false;
    }
    struct stat st = {};
    // Faults are collected here rather than returned at once, so that each path after the open
    // passes the one close.
    QString problem;
    if (::fstat(fd, &st) != 0)
        problem = Reading(path, errno);
    else if (!S_ISREG(st.st_mode))
        problem = QStringLiteral("script file %1 is not a regular file").arg(path);
    else if (st.st_size > MaxFileBytes)
        problem = QStringLiteral("script file %1 is larger than %2 bytes").arg(path).arg(MaxFileBytes);
    QByteArray data;
    // The size from fstat is not relied on alone, as the file may grow while it is read. The loop
    // stops once the limit is passed, at most one buffer beyond it, and ParseScriptText refuses
    // the excess.
    while (problem.isEmpty() && data.size() <= MaxFileBytes) {
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; it is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            problem = Reading(path, errno);
        if (n <= 0)
            break;
        data.append(buffer, qsizetype(n));
    }
    ::close(fd);
    if (!problem.isEmpty()) {
        Error(0, problem + NotRun);
        return false;
    }
    return LoadText(data);
}

bool ScriptRunner::LoadText(const QByteArray &content)
{
    ScriptText script = ParseScriptText(content);
    m_next = 0;
    if (!script.error.isEmpty()) {
        Error(script.errorLine, script.error + NotRun);
        m_lines.clear();
        return false;
    }
    m_lines = std::move(script.lines);
    return true;
}

void ScriptRunner::Start()
{
    if (m_started)
        return;
    m_started = true;
    // Even the first line waits for the event loop, so a script can be started before the program
    // enters it.
    m_timer.start(0);
}

void ScriptRunner::Step()
{
    // A click that opens a modal dialog runs an event loop inside Execute. The timer is armed only
    // after Execute returns, so the script rests until the dialog closes, and this guard stops a
    // Step that comes in some other way.
    if (m_running)
        return;
    if (m_condition.pending) {
        QString why;
        // The condition is tested before the clock, so "waitfor 0" still gets one test and a
        // condition met at the last moment counts. After giving up, the script carries on with the
        // next line.
        if (ConditionMet(&why)) {
            m_condition.pending = false;
        } else if (m_condition.clock.elapsed() >= m_condition.command.waitMs) {
            m_condition.pending = false;
            Error(m_condition.line,
                  QStringLiteral("waitfor gave up after %1 ms: %2").arg(m_condition.command.waitMs).arg(why));
        } else {
            m_timer.start(PollMs);
            return;
        }
    }
    if (m_next >= m_lines.size()) {
        // Done is emitted once, even if Step is called again after the end.
        if (!m_finished) {
            m_finished = true;
            emit Done();
        }
        return;
    }
    m_running = true;
    // The index moves on before the line runs, so a line that fails is not repeated.
    const Line line = m_lines[m_next++];
    const int wait = Execute(line);
    m_running = false;
    // A delay of 0 still goes through the event loop, which gives repaints and posted events a
    // turn before the next line.
    m_timer.start(wait);
}

bool ScriptRunner::ConditionMet(QString *why) const
{
    const ScriptCommand &c = m_condition.command;
    if (c.frames > 0) {
        const quint64 now = m_framesDrawn();
        if (now >= m_condition.frameTarget)
            return true;
        // With 5 frames asked for at count 100 the target is 105; at count 103 this gives 103 + 5
        // - 105 = 3 drawn. Adding first keeps the unsigned sum from dipping below zero.
        const quint64 drawn = now + quint64(c.frames) - m_condition.frameTarget;
        *why = QStringLiteral("%1 of %2 frames drawn").arg(drawn).arg(c.frames);
        return false;
    }
    // The control may be made while the script waits (a window opened by the last
    // command): it is looked up each time.
    QString error;
    QWidget *w = ResolveScriptAddress(c.address, &error);
    if (!w) {
        *why = error;
        return false;
    }
    QString text;
    if (!TextOf(w, text)) {
        *why = QStringLiteral("%1 shows no text").arg(c.address);
        return false;
    }
    // Brings the shown text into the form a script can hold: a script line is trimmed and has no
    // line ends, so a label of two lines, A and B, is matched by "A\nB" typed with a backslash.
    text = OneLine(text).trimmed();
    if (text == c.argument)
        return true;
    *why = QStringLiteral("%1 shows \"%2\", not \"%3\"").arg(c.address, text, c.argument);
    return false;
}

int ScriptRunner::Execute(const Line &line)
{
    using Kind = ScriptCommand::Kind;
    // Parsed only now, one line at a time. The result of Execute is the delay in milliseconds
    // before the next line; failures are written out and give 0.
    const ScriptCommand command = ParseScriptCommand(line.text);
    const auto fail = [&](const QString &reason) {
        Error(line.number, reason);
        return 0;
    };
    if (!command.error.isEmpty() && !command.errorAfterAddress)
        return fail(command.error);
    switch (command.kind) {
    case Kind::Wait:
        return command.waitMs;
    case Kind::WaitFor:
        // Calling an empty std::function throws, so this check also covers the calls in
        // ConditionMet.
        if (command.frames > 0 && !m_framesDrawn)
            return fail(QStringLiteral("this program counts no frames"));
        m_condition.command = command;
        m_condition.line = line.number;
        // Counted from now, so frames drawn before the command do not help to meet it.
        m_condition.frameTarget = command.frames > 0 ? m_framesDrawn() + quint64(command.frames) : 0;
        m_condition.clock.start();
        m_condition.pending = true;
        // The waiting itself is done by Step, which finds the condition pending on its next turn.
        return 0;
    case Kind::List: {
        QString out;
        for (QWidget *w : ScriptWindows())
            ListInto(w, out);
        AutomationWrite(out);
        return 0;
    }
    case Kind::Close:
        if (m_close)
            m_close();
        // Lines after a close still run for as long as the event loop does.
        return 0;
    default:
        break;
    }

    // The commands on a window or control.
    if (command.address.isEmpty())
        return fail(QStringLiteral("%1 needs an address").arg(command.name));
    // "grab Main+Tab1 both.png" puts several windows into one picture. Their order is the stacking
    // order: Compose paints later ones over earlier ones.
    if (command.kind == Kind::Grab && command.address.contains(QLatin1Char('+'))) {
        if (!command.error.isEmpty())
            return fail(command.error);
        QList<QWidget *> windows;
        for (const QString &part : command.address.split(QLatin1Char('+'))) {
            QString error;
            QWidget *w = part.contains(QLatin1Char('/')) ? nullptr : FindWindow(part, &error);
            if (part.contains(QLatin1Char('/')))
                return fail(QStringLiteral("%1 is not a window: only windows are grabbed together").arg(part));
            if (!w)
                return fail(error);
            // Compose places windows by where they lie on the screen, so each must be shown. A
            // grab of one widget has no such condition.
            if (!w->isVisible())
                return fail(QStringLiteral("%1 is not shown").arg(part));
            windows << w;
        }
        const QString problem = Grab(windows, command.argument);
        if (!problem.isEmpty())
            fail(problem);
        return 0;
    }
    QString error;
    QWidget *w = ResolveScriptAddress(command.address, &error);
    if (!w)
        return fail(error);
    // A missing value or file name is reported here, after the address has proved right.
    if (!command.error.isEmpty())
        return fail(command.error);
    const QString &address = command.address;
    switch (command.kind) {
    case Kind::Click:
    case Kind::DblClick:
        // A user reaches only what is shown and enabled.
        if (!w->isVisible())
            return fail(QStringLiteral("%1 is not shown").arg(address));
        if (!w->isEnabled())
            return fail(QStringLiteral("%1 is disabled").arg(address));
        Click(w, command.button, command.kind == Kind::DblClick);
        return 0;
    case Kind::Value: {
        // Being shown is not required, unlike for a click, so a control on a hidden page can be
        // set as well.
        if (!w->isEnabled())
            return fail(QStringLiteral("%1 is disabled").arg(address));
        const QString refused = SetValue(w, command.argument);
        if (!refused.isEmpty())
            fail(QStringLiteral("%1 refuses the value: %2").arg(address, refused));
        return 0;
    }
    case Kind::Text: {
        QString text;
        // Reading needs the control neither shown nor enabled. The answer repeats the address as
        // the script wrote it, so that it can be matched to its command.
        if (!TextOf(w, text))
            return fail(QStringLiteral("%1 shows no text").arg(address));
        AutomationWrite(QStringLiteral("TEXT ") + address + QLatin1Char(' ') + OneLine(text) + QLatin1Char('\n'));
        return 0;
    }
    case Kind::Grab: {
        const QString problem = Grab({w}, command.argument);
        if (!problem.isEmpty())
            fail(problem);
        return 0;
    }
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- start

void StartScript(std::function<void()> closeProgram, std::function<quint64()> framesDrawn)
{
    // Both automation and the environment variable are needed; without either, no runner is made.
    if (!AutomationOn())
        return;
    const QString path = qEnvironmentVariable("KORVANEX7_SCRIPT");
    if (path.isEmpty())
        return;
    // The application object owns the runner and must exist by now. When loading fails, the error
    // has been written already and the runner stays idle.
    auto *runner = new ScriptRunner(std::move(closeProgram), std::move(framesDrawn), QCoreApplication::instance());
    if (runner->LoadFile(path))
        runner->Start();
}

} // namespace Platform
