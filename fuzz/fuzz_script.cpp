// libFuzzer harness: the KORVANEX7_SCRIPT reader. A script's bytes split into its
// command lines, or are refused whole for a reason that holds; every command line
// reads as a command whose plain writing reads the same again. The lines that act
// on controls then run against a small window of Qt's own controls, which must keep
// their values inside their ranges.
#include "FuzzCheck.h"

#include "platform/ScriptRunner.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Platform;
using Kind = ScriptCommand::Kind;

namespace {

// The window owns the controls as their Qt parent; these pointers only give RunOnWindow quick
// access to the ones whose state it checks afterwards.
struct Controls {
    QWidget window;
    QComboBox *combo = nullptr;
    QCheckBox *check = nullptr;
    QSlider *slider = nullptr;
    QSpinBox *spin = nullptr;
    QLineEdit *edit = nullptr;
    QListWidget *list = nullptr;
    QRadioButton *optA = nullptr, *optB = nullptr;
};
// Made once by MakeWindow and kept for the whole process, so the state one input leaves in the
// controls is where the next one starts. The range checks must therefore hold from any earlier
// state.
Controls *Ui = nullptr;

// The parent must already have a layout, because the new control is added through
// parent->layout().
template <typename T> T *Add(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    parent->layout()->addWidget(w);
    return w;
}

void MakeWindow()
{
    Ui = new Controls;
    Ui->window.setObjectName(QStringLiteral("FuzzWindow"));
    // Constructing the layout on the window installs it there, which each Add call below depends
    // on.
    auto *layout = new QVBoxLayout(&Ui->window);
    (void)layout;
    QWidget *w = &Ui->window;
    Ui->combo = Add<QComboBox>(w, "Combo");
    // Filling an empty combo box selects its first item, so the later check for an index of at
    // least 0 holds even before a command touches it.
    Ui->combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    Ui->check = Add<QCheckBox>(w, "Check");
    Ui->check->setTristate(true);
    Ui->slider = Add<QSlider>(w, "Slider");
    Ui->slider->setRange(0, 10);
    Ui->spin = Add<QSpinBox>(w, "Spin");
    Ui->spin->setRange(-5, 5);
    Ui->edit = Add<QLineEdit>(w, "Edit");
    Ui->edit->setMaxLength(8);
    Ui->edit->setValidator(new QIntValidator(-999, 999, Ui->edit));
    Ui->list = Add<QListWidget>(w, "List");
    Ui->list->addItems({QStringLiteral("x"), QStringLiteral("y")});
    Add<QLabel>(w, "Label")->setText(QStringLiteral("label"));
    Add<QPushButton>(w, "Push")->setText(QStringLiteral("push"));
    // Radio buttons with the same parent exclude each other by default; the last check in
    // RunOnWindow relies on that.
    Ui->optA = Add<QRadioButton>(w, "OptA");
    Ui->optB = Add<QRadioButton>(w, "OptB");
    Ui->window.show();
}

// A command written plainly, as a script writer would.
QString Written(const ScriptCommand &c)
{
    switch (c.kind) {
    case Kind::Wait: return QStringLiteral("wait %1").arg(c.waitMs);
    case Kind::Click:
        // Both values go into one arg() call: with chained calls, an address containing "%2" would
        // itself be filled in.
        return QStringLiteral("click %1 %2")
            .arg(c.address, c.button == Qt::RightButton ? QStringLiteral("right")
                            : c.button == Qt::MiddleButton ? QStringLiteral("middle")
                                                           : QStringLiteral("left"));
    case Kind::DblClick: return QStringLiteral("dblclick ") + c.address;
    case Kind::Value: return QStringLiteral("value %1 %2").arg(c.address, c.argument);
    case Kind::Text: return QStringLiteral("text ") + c.address;
    case Kind::Grab: return QStringLiteral("grab %1 %2").arg(c.address, c.argument);
    case Kind::List: return QStringLiteral("list");
    case Kind::Close: return QStringLiteral("close");
    case Kind::Unknown: break;
    }
    // CheckCommand doesn't get here, since it requires an error on an Unknown command and returns
    // on any error before writing it out.
    return {};
}

// The error fields count too, so a refused line must be refused in the same way when blanks are
// put around it.
bool Same(const ScriptCommand &a, const ScriptCommand &b)
{
    return a.kind == b.kind && a.name == b.name && a.address == b.address && a.button == b.button &&
           a.waitMs == b.waitMs && a.argument == b.argument && a.error == b.error &&
           a.errorAfterAddress == b.errorAfterAddress;
}

bool HasBlank(const QString &s)
{
    return std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c.isSpace(); });
}

// The checks before the early return hold for refused commands as well; those after it, including
// the round trip through Written, apply only to commands without an error.
void CheckCommand(const QString &line)
{
    const ScriptCommand c = ParseScriptCommand(line);
    Check(Same(ParseScriptCommand(QStringLiteral(" \t") + line + QStringLiteral("  ")), c));
    Check(!HasBlank(c.name) && !HasBlank(c.address));
    Check(c.argument == c.argument.trimmed());
    Check(c.kind != Kind::Unknown || !c.error.isEmpty());
    Check(!c.errorAfterAddress || c.kind == Kind::Value || c.kind == Kind::Grab);
    if (!c.error.isEmpty())
        return;
    Check(c.waitMs >= 0 && c.waitMs <= ScriptRunner::MaxWaitMs);
    if (c.kind == Kind::Value || c.kind == Kind::Grab)
        Check(!c.argument.isEmpty() && !c.address.isEmpty());
    const bool addressed = c.kind != Kind::Wait && c.kind != Kind::List && c.kind != Kind::Close;
    // A bare "click" would be written as "click  left", with the button word where the address
    // belongs, so it can't take the round trip.
    if (addressed && c.address.isEmpty()) {
        // Only a command word alone has no address (the runner then asks for one).
        Check(line.trimmed() == c.name);
        return;
    }
    Check(Same(ParseScriptCommand(Written(c)), c));
}

bool IsUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call.
    QStringDecoder decode(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    (void)QString(decode.decode(bytes));
    // decode() returns only a proxy; building the QString from it runs the conversion, so the
    // error flag is meaningful only now.
    return !decode.hasError();
}

void CheckText(const QByteArray &content, const ScriptText &script)
{
    // Element n - 1 is line n of the script. Even empty content gives one element, and a final
    // newline adds an empty last one.
    QList<QByteArray> raw = content.split('\n');
    if (!script.error.isEmpty()) {
        Check(script.lines.isEmpty());
        Check(script.errorLine >= 0 && script.errorLine <= raw.size());
        if (script.errorLine == 0) {
            Check(content.size() > ScriptRunner::MaxFileBytes || content.contains('\0') ||
                  raw.size() > ScriptRunner::MaxLines);
        } else {
            const QByteArray &named = raw[script.errorLine - 1];
            Check(named.size() > ScriptRunner::MaxLineBytes || !IsUtf8(named));
        }
        return;
    }
    Check(!content.contains('\0') && content.size() <= ScriptRunner::MaxFileBytes);
    int last = 0;
    for (const ScriptLine &l : script.lines) {
        // Numbers rise but may jump over blank and comment lines: "list\n\n# x\nclose" may give 1
        // and 4. Starting from 0 also keeps the index into raw below in range.
        Check(l.number > last && l.number <= raw.size());
        last = l.number;
        Check(!l.text.isEmpty() && l.text == l.text.trimmed() && !l.text.startsWith(QLatin1Char('#')));
        Check(!l.text.contains(QLatin1Char('\n')));
        // Contained, not equal, because the raw line may still have the blanks that were trimmed
        // from the text.
        Check(raw[l.number - 1].contains(l.text.toUtf8()));
    }
}

// Runs the control commands of a script on the window; waits, grabs and the close
// stay out (they would sleep, write files or end the run).
void RunOnWindow(const ScriptText &script)
{
    QString text;
    for (const ScriptLine &l : script.lines) {
        // Only the kind is tested, so a line of these kinds that carries an error is run too.
        const Kind k = ParseScriptCommand(l.text).kind;
        if (k == Kind::Click || k == Kind::DblClick || k == Kind::Value || k == Kind::Text || k == Kind::List)
            text += l.text + QLatin1Char('\n');
    }
    if (text.isEmpty())
        return;
    ScriptRunner runner(nullptr);
    Check(runner.LoadText(text.toUtf8()));
    runner.Start();
    QElapsedTimer clock;
    clock.start();
    // The runner advances through the event loop, so events are pumped here. The 60 second limit
    // turns a script that never ends into a failed check.
    while (!runner.Finished() && clock.elapsed() < 60000)
        QCoreApplication::processEvents();
    Check(runner.Finished());
    Check(Ui->combo->currentIndex() >= 0 && Ui->combo->currentIndex() < Ui->combo->count());
    Check(Ui->slider->value() >= 0 && Ui->slider->value() <= 10);
    Check(Ui->spin->value() >= -5 && Ui->spin->value() <= 5);
    Check(Ui->edit->text().size() <= 8);
    QString edited = Ui->edit->text();
    int pos = 0;
    // Unfinished entries such as a lone "-" validate as Intermediate and pass. validate() may
    // change its arguments, hence the copy of the text.
    Check(edited.isEmpty() || Ui->edit->validator()->validate(edited, pos) != QValidator::Invalid);
    // Row -1 means that no row is current.
    Check(Ui->list->currentRow() >= -1 && Ui->list->currentRow() < Ui->list->count());
    Check(!(Ui->optA->isChecked() && Ui->optB->isChecked()));
}

} // namespace

// Font configuration keeps its caches for the life of the process.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Must be set before the application is constructed, as Qt picks its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KORVANEX7_AUTOMATION", "/dev/null");
    KeepApplication<QApplication>("fuzz_script");
    // Widgets can be created only once the QApplication exists.
    MakeWindow();
    return 0;
}

// A refused script has no lines, which CheckText confirms, so the loop and RunOnWindow then do
// nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const ScriptText script = ParseScriptText(content);
    CheckText(content, script);
    for (const ScriptLine &l : script.lines)
        CheckCommand(l.text);
    RunOnWindow(script);
    return 0;
}
