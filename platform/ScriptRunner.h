// Scripted automation: KORVANEX7_SCRIPT drives the running program by the names of
// its windows and controls, so that end-to-end tests use every window without
// screen coordinates. It runs only together with KORVANEX7_AUTOMATION, and only
// once start-up has finished.
//
// The script is a text file, one command a line, run in order on the event loop:
// a command runs, then the loop turns (timers, repaints, the acquisition tick)
// before the next one. Nothing here blocks the loop; `wait` is a timer, and
// `waitfor` checks its condition on a short timer of its own. Blank
// lines and lines whose first non-blank character is '#' are skipped. A line
// that cannot be carried out appends "SCRIPT ERROR <line> <reason>" to the
// automation file and the script goes on with the next line. A command runs to
// its end before the next one starts, so a handler that waited in a modal window
// of its own would hold the script; the program's message boxes and save dialogs
// answer at once in automation mode.
//
//   wait MS                       let the program run for MS milliseconds (0..600000)
//   waitfor MS frames N           let it run until N more frames have been drawn
//   waitfor MS text ADDRESS TEXT  let it run until the control shows TEXT; both
//                                 wait at most MS milliseconds (0..600000), and a
//                                 condition not met by then is a script error
//   click ADDRESS [left|right|middle]
//   dblclick ADDRESS              press and release (press, release, double click,
//                                 release) at the control's centre, sent to the
//                                 widget a user's click there would reach
//   value ADDRESS V               set a value through the control's own setter
//   text ADDRESS                  append "TEXT ADDRESS <text>"
//   grab ADDRESS FILE             save a PNG of the window or control as drawn;
//                                 WINDOW+WINDOW+... grabs those windows together as
//                                 they lie on the screen, each over those before it
//   list                          append "NAME ADDRESS CLASS" for every window and control
//   close                         close the program the way its close button does
//
// ADDRESS is WINDOW or WINDOW/CONTROL. WINDOW is a window's object name; windows
// that share a name (the channel tabs) are told apart by their Tag property:
// "Korvane_Tab1#2". CONTROL is an object name found anywhere inside the window;
// a further "/NAME" looks inside that control ("Korvane_Main/TimeBaseKnob/ZeroButton").
//
// The runner knows no window or control class of the program: it reaches the
// skinned controls through their properties (KnobValue, KnobXlatedValue,
// SliderValue, ButtonCaption, Caption) and Qt's own widgets through their classes.
// docs/automation.md describes the commands for the people who write scripts.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

namespace Platform {

// A line of a script that holds a command: its number in the file (from 1) and its
// text without the blanks at its ends.
struct ScriptLine {
    int number = 0;
    QString text;
};

// What a script file's text holds: the command lines, or why the whole script is
// refused (the line it names is 0 for the file as a whole).
struct ScriptText {
    QList<ScriptLine> lines;
    QString error;
    int errorLine = 0;
};
// Splits a script's bytes into its command lines within the limits of ScriptRunner.
ScriptText ParseScriptText(const QByteArray &content);

// One command as its line gives it.
struct ScriptCommand {
    enum class Kind { Wait, WaitFor, Click, DblClick, Value, Text, Grab, List, Close, Unknown };
    Kind kind = Kind::Unknown;
    QString name;                            // the command word as written
    QString address;                         // click, dblclick, value, text, grab, waitfor text
    Qt::MouseButton button = Qt::LeftButton; // click
    int waitMs = 0;                          // wait; waitfor: the bound
    int frames = 0;                          // waitfor frames: how many more frames
    QString argument;                        // value: the value; grab: the file; waitfor text: the text
    // Why the line cannot run; empty when it can. A missing value or file name is
    // told only once the address was found (errorAfterAddress), as a user who
    // named an unknown control learns that first.
    QString error;
    bool errorAfterAddress = false;
};
ScriptCommand ParseScriptCommand(const QString &line);

class ScriptRunner : public QObject {
    Q_OBJECT
public:
    // Limits of a script file; a file beyond any of them is refused whole.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;
    static constexpr int MaxLines = 10000;
    static constexpr int MaxLineBytes = 4096;
    // The longest single wait, and the longest bound of a waitfor.
    static constexpr int MaxWaitMs = 600000;
    // The most frames one waitfor can wait for.
    static constexpr int MaxFrames = 1000000;
    // How often a waitfor looks at its condition.
    static constexpr int PollMs = 5;

    // `close` is what the close command runs; in the program it ends the process.
    // `framesDrawn` counts the frames the program has drawn since it started, for
    // `waitfor MS frames N`; without it that command is a script error.
    explicit ScriptRunner(std::function<void()> close, std::function<quint64()> framesDrawn = {},
                          QObject *parent = nullptr);

    // Reads a script. A file that is missing, not a regular file, unreadable, binary
    // (a NUL byte or text that is not UTF-8) or beyond a limit writes one SCRIPT ERROR
    // line and leaves the script empty. Returns whether the script loaded.
    bool LoadFile(const QString &path);
    bool LoadText(const QByteArray &content);

    // Runs the loaded commands from the next turn of the event loop on.
    void Start();
    bool Finished() const { return m_finished; }

signals:
    // The last command has run (a close that ends the process never gets here).
    void Done();

private:
    using Line = ScriptLine;
    void Step();
    // Runs one command; returns the milliseconds to wait before the next one.
    int Execute(const Line &line);
    void Error(int line, const QString &reason);
    // A waitfor under way: whether its condition holds now; *why says what is
    // missing when it does not.
    bool ConditionMet(QString *why) const;

    // The waitfor under way, if any (pending).
    struct Condition {
        ScriptCommand command;
        int line = 0;
        quint64 frameTarget = 0;
        QElapsedTimer clock;
        bool pending = false;
    };

    std::function<void()> m_close;
    std::function<quint64()> m_framesDrawn;
    Condition m_condition;
    QList<Line> m_lines;
    qsizetype m_next = 0;
    bool m_started = false;
    bool m_running = false;
    bool m_finished = false;
    QTimer m_timer;
};

// Starts the script named by KORVANEX7_SCRIPT when automation mode is on; call once,
// when start-up has finished. closeProgram is the close button's handler;
// framesDrawn counts the frames the program has drawn since it started (the
// program registers it here, as this layer knows nothing of its windows).
void StartScript(std::function<void()> closeProgram, std::function<quint64()> framesDrawn = {});

// The windows a script can address, in the order `list` shows them.
QList<QWidget *> ScriptWindows();
// The address of a window or control as `list` shows it (empty for a widget of no window).
QString ScriptAddress(QWidget *widget);
// The window or control at an address, or null with the reason in *error.
QWidget *ResolveScriptAddress(const QString &address, QString *error);

} // namespace Platform
