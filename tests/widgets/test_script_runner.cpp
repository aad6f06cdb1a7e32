// The script runner in-process, over a small window of its own: which script files
// it refuses, what a click delivers and to which widget, how values reach Qt's own
// controls, and several windows grabbed into one picture (the program's own windows
// are driven in tests/e2e).
#include "TestSupport.h"

#include "platform/ScriptRunner.h"
#include "toolkit/ButtonControl1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sys/stat.h>

using Platform::ScriptRunner;

namespace {

// Records the mouse events it receives as "press left 50,30" etc.
class Pad : public QWidget {
public:
    // The object name is what the scripts go by: a pad named "Pad" inside the window "Fixture" is
    // addressed as Fixture/Pad.
    Pad(const QString &name, QWidget *parent) : QWidget(parent) { setObjectName(name); }
    // Kept in order of arrival and not cleared between commands, so a test compares the whole
    // history since the fixture was made.
    QStringList events;

protected:
    // The handlers do not call the base class, which would ignore the event. It stays accepted and
    // is not passed on to the parent, so a click on a pad inside a pad is recorded once, by the
    // inner one.
    void mousePressEvent(QMouseEvent *e) override { record(QStringLiteral("press"), e); }
    void mouseReleaseEvent(QMouseEvent *e) override { record(QStringLiteral("release"), e); }
    void mouseDoubleClickEvent(QMouseEvent *e) override { record(QStringLiteral("double"), e); }

private:
    void record(const QString &what, QMouseEvent *e)
    {
        const char *button = e->button() == Qt::LeftButton ? "left" : e->button() == Qt::RightButton ? "right" : "middle";
        // The position is in the widget's own coordinates, and a whole number prints without
        // decimals: 10.0 becomes "10", as the expected lists have it.
        events << QStringLiteral("%1 %2 %3,%4").arg(what, QLatin1String(button)).arg(e->position().x()).arg(e->position().y());
    }
};

// A window with one control of each kind the scripts address. The window owns the controls, so the
// plain pointers last as long as the fixture. Members are initialised in the order they are
// declared: `window` has to stay first and `pad` before `part`, because the later ones take them
// as parents.
struct Fixture {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Pad *pad = new Pad(QStringLiteral("Pad"), window.get());
    Pad *part = new Pad(QStringLiteral("Part"), pad);      // at the pad's centre
    Pad *under = new Pad(QStringLiteral("Under"), window.get());
    QLabel *pass = new QLabel(QStringLiteral("pass"), window.get());
    ButtonControl1 *button = new ButtonControl1(window.get());
    QCheckBox *check = new QCheckBox(window.get());
    QComboBox *combo = new QComboBox(window.get());
    QRadioButton *option0 = new QRadioButton(window.get());
    QRadioButton *option1 = new QRadioButton(window.get());
    QListWidget *list = new QListWidget(window.get());
    QLineEdit *edit = new QLineEdit(window.get());
    QPushButton *off = new QPushButton(QStringLiteral("Off"), window.get());
    QLabel *hidden = new QLabel(QStringLiteral("hidden"), window.get());

    Fixture()
    {
        // The name is how scripts address the window; the title is what `text Fixture` answers
        // with.
        window->setObjectName(QStringLiteral("Fixture"));
        window->setWindowTitle(QStringLiteral("Fixture window"));
        window->resize(400, 320);
        pad->setGeometry(0, 0, 100, 60);
        // The pad is 100 by 60, so its centre is 50,30. That falls into this part and is 10,10 in
        // the part's own coordinates (50 - 40, 30 - 20).
        part->setGeometry(40, 20, 20, 20);
        under->setGeometry(200, 0, 80, 40);
        pass->setObjectName(QStringLiteral("Pass"));
        // Lies wholly over `under`. The label was created after it, so it is stacked above, and a
        // click at the label's centre meets the label first.
        pass->setGeometry(210, 10, 40, 20);
        pass->setAttribute(Qt::WA_TransparentForMouseEvents);
        button->setObjectName(QStringLiteral("Button"));
        button->setGeometry(0, 100, 40, 30);
        button->setButtonCaption(QStringLiteral("go"));
        check->setObjectName(QStringLiteral("Check"));
        // With three states the check box takes the values 0 to 2, and each click moves it one
        // state on, round in a ring.
        check->setTristate(true);
        combo->setObjectName(QStringLiteral("Combo"));
        combo->addItems({QStringLiteral("Hanning"), QStringLiteral("Hamming"), QStringLiteral("Blackman")});
        option0->setObjectName(QStringLiteral("Option0"));
        option1->setObjectName(QStringLiteral("Option1"));
        // Radio buttons with the same parent exclude each other, so choosing Option1 later must
        // clear this one. It starts chosen so that the change can be seen.
        option0->setChecked(true);
        list->setObjectName(QStringLiteral("List"));
        list->addItems({QStringLiteral("a"), QStringLiteral("b")});
        edit->setObjectName(QStringLiteral("Edit"));
        // Accepts 42 but not 420. The validator is a child of the edit, which deletes it.
        edit->setValidator(new QIntValidator(0, 99, edit));
        off->setObjectName(QStringLiteral("Off"));
        off->setEnabled(false);
        // The value controls below the pads, clear of them.
        int y = 150;
        // Seven rows of 20 pixels from y = 150 end at 290, inside the window's height of 320. The
        // list type is spelled out because the pointers are of different classes and no common
        // type would be deduced.
        for (QWidget *w : std::initializer_list<QWidget *>{check, combo, option0, option1, list, edit, off}) {
            w->setGeometry(0, y, 120, 20);
            y += 20;
        }
        hidden->setObjectName(QStringLiteral("Hidden"));
        // Hidden explicitly before the window shows: showing a parent brings up its children
        // except those hidden this way.
        hidden->hide();
        window->show();
    }
};

// Runs a script to its end; returns what it wrote to the automation file.
QStringList Run(const QByteArray &script, TestSupport::Automation &automation, int *closes = nullptr)
{
    // Drops what an earlier script wrote, so the returned lines belong to this run alone.
    automation.clear();
    // This callback is what the script's `close` command ends up calling. Here it closes nothing
    // and just counts, if the caller asked for the count.
    ScriptRunner runner([closes] {
        if (closes)
            ++*closes;
    });
    // A refused script is not started. The reason is in the automation file by the time LoadText
    // returns, so there is nothing to wait for.
    if (runner.LoadText(script))
        runner.Start();
    else
        return automation.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The runner works from the event loop, which this wait keeps turning. Running out of time
    // comes back as a line of output, so the caller's comparison fails and shows why.
    if (!QTest::qWaitFor([&] { return runner.Finished(); }, 20000))
        return {QStringLiteral("the script did not finish")};
    // Skipping empty parts drops the piece after the last newline. A script that wrote nothing
    // therefore gives an empty list, not a list with one empty string.
    return automation.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once for each
// row. The tests share no members: each makes its own automation file and, where the script
// addresses controls, its own window, so their order does not matter.
class TestScriptRunner : public QObject {
    Q_OBJECT
private slots:
    void refusedFiles_data();
    void refusedFiles();
    void contentLimits_data();
    void contentLimits();
    void clicksReachWhatAUserWouldHit();
    void valuesGoThroughTheControls();
    void windowsGrabbedTogether();
    void waitLetsTheLoopRun();
    void waitForFrames();
    void waitForText_data();
    void waitForText();
    void waitForGivesUp_data();
    void waitForGivesUp();
};

void TestScriptRunner::refusedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // The %1 is filled in by the test, since the folder is a new one for each row. No branch of
    // the test makes anything for "missing", so the path does not exist.
    QTest::newRow("missing") << "missing" << "cannot read script file %1: No such file or directory";
    QTest::newRow("a folder") << "folder" << "script file %1 is not a regular file";
    // Opening a FIFO for reading normally blocks until somebody writes to it, so the kind of file
    // has to be found out without such an open, or the program would hang here.
    QTest::newRow("a FIFO nobody writes") << "fifo" << "script file %1 is not a regular file";
    QTest::newRow("over 1 MiB") << "huge" << "script file %1 is larger than 1048576 bytes";
}

void TestScriptRunner::refusedFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestSupport::Automation automation;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("script"));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("script")));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // The file object ends with this block, which writes out its buffer and closes it. The runner
    // must see the full size afterwards.
    if (kind == QLatin1String("huge")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray line = QByteArray(99, '#') + '\n';
        // Lines of 100 bytes: 1048576 / 100 is 10485, and counting from 0 through 10485 writes
        // 10486 lines, or 1048600 bytes, 24 over the limit. That is also more than 10000 lines,
        // yet the expected message is about the size, so the size has to be judged first.
        for (int i = 0; i <= ScriptRunner::MaxFileBytes / line.size(); ++i)
            f.write(line);
    }
    int closes = 0;
    ScriptRunner runner([&closes] { ++closes; });
    QVERIFY(!runner.LoadFile(path));
    QCOMPARE(automation.text(), QStringLiteral("SCRIPT ERROR 0 ") + reason.arg(path) +
                                    QStringLiteral("; the script is not run\n"));
}

// Pairs of contents just at a limit and just over it, then encodings. An empty expectation means
// the script runs without a word. Errors name the line, counted from 1, or 0 when they concern the
// whole script.
void TestScriptRunner::contentLimits_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");
    const QString notRun = QStringLiteral("; the script is not run");
    QByteArray lines;
    // Starts at 1, so this makes 9999 lines, one short of the limit.
    for (int i = 1; i < ScriptRunner::MaxLines; ++i)
        lines += "# line\n";
    QTest::newRow("10000 lines") << lines + "close\n" << QStringList{};
    QTest::newRow("10001 lines") << lines + "\nclose" << QStringList{"SCRIPT ERROR 0 the script has more than 10000 lines" + notRun};
    // The '#' and 4095 more make exactly 4096 bytes; the line end is not part of the length.
    QTest::newRow("a line of 4096 bytes") << "# x\r\n#" + QByteArray(4095, 'x') + "\nclose" << QStringList{};
    QTest::newRow("a line of 4097 bytes")
        << "# x\n\n#" + QByteArray(4096, 'x') + "\nclose" << QStringList{"SCRIPT ERROR 3 the line is longer than 4096 bytes" + notRun};
    // The length of 20 is given because the array would otherwise end at the NUL byte, and the row
    // would hold a harmless script.
    QTest::newRow("a NUL byte") << QByteArray("text Fixture\nclose\0\n", 20)
                                << QStringList{"SCRIPT ERROR 0 the script is binary (it holds a NUL byte)" + notRun};
    // A lone E9 byte is not valid UTF-8. The first line is sound but must not run either, so no
    // TEXT line is expected.
    QTest::newRow("not UTF-8") << QByteArray("text Fixture\n# caf\xe9\nclose")
                               << QStringList{"SCRIPT ERROR 2 the line is not UTF-8 text" + notRun};
    // The mark must be skipped, or the first command would not be recognised, and the CR must not
    // become part of the address.
    QTest::newRow("byte order mark, CR LF, UTF-8")
        << QByteArray("\xEF\xBB\xBFtext Fixture\r\n# caf\xc3\xa9\r\nclose\r\n") << QStringList{"TEXT Fixture Fixture window"};
}

void TestScriptRunner::contentLimits()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    Fixture f;
    TestSupport::Automation automation;
    // Each row's content holds one `close`, so the count tells whether the script ran: 1 if it
    // did, 0 if it was refused.
    int closes = 0;
    QCOMPARE(Run(content, automation, &closes), expected);
    // A refused script runs none of its lines.
    QCOMPARE(closes, expected.isEmpty() || expected[0].startsWith(QLatin1String("TEXT")) ? 1 : 0);
}

void TestScriptRunner::clicksReachWhatAUserWouldHit()
{
    Fixture f;
    TestSupport::Automation automation;
    QSignalSpy clicks(f.button, &ButtonControl1::Click);
    const QStringList out = Run("click Fixture/Pad\n"
                                "click Fixture/Pad right\n"
                                "dblclick Fixture/Under\n"
                                "click Fixture/Pass middle\n"
                                "click Fixture/Button\n"
                                "click Fixture/Off\n"
                                "click Fixture/Hidden\n",
                                automation);
    QCOMPARE(out, (QStringList{"SCRIPT ERROR 6 Fixture/Off is disabled", "SCRIPT ERROR 7 Fixture/Hidden is not shown"}));
    // The part at the pad's centre takes the pad's clicks, at its own centre.
    QCOMPARE(f.part->events, (QStringList{"press left 10,10", "release left 10,10", "press right 10,10",
                                          "release right 10,10"}));
    // The clicks were aimed at the pad, but as with a real mouse the topmost widget at that point
    // gets them.
    QVERIFY(f.pad->events.isEmpty());
    // A double click as Qt delivers it; a label that lets clicks pass hands them on to
    // what lies below it (the label's centre, 230,20, is 30,20 on that widget).
    QCOMPARE(f.under->events, (QStringList{"press left 40,20", "release left 40,20", "double left 40,20",
                                           "release left 40,20", "press middle 30,20", "release middle 30,20"}));
    QCOMPARE(clicks.size(), 1);
}

// Windows joined by "+" make one picture of them as they lie on the screen: each
// within its outline, each over those named before it, transparent where none is.
void TestScriptRunner::windowsGrabbedTogether()
{
    Fixture f;
    // Frameless, so the geometry given is all the window covers on the screen and the expected
    // points can be worked out from it. The caller owns the window, which goes away with the
    // returned pointer.
    auto plain = [](const char *name, QColor colour, QRect geometry) {
        auto w = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        w->setObjectName(QString::fromLatin1(name));
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, colour);
        w->setPalette(pal);
        w->setAutoFillBackground(true);
        w->setGeometry(geometry);
        w->show();
        return w;
    };
    // Red covers x 50 to 149 and y 40 to 119, blue x 120 to 179 and y 90 to 149, so they overlap
    // in x 120 to 149 and y 90 to 119.
    const auto red = plain("Red", Qt::red, QRect(50, 40, 100, 80));
    // Blue is shaped: only its left half is its outline.
    const auto blue = plain("Blue", Qt::blue, QRect(120, 90, 60, 60));
    blue->setMask(QRegion(0, 0, 30, 60));
    // Exists but is not visible, which has to give a different error from a name that no window
    // has.
    const auto hidden = plain("Gone", Qt::green, QRect(0, 0, 10, 10));
    hidden->hide();
    QVERIFY(QTest::qWaitForWindowExposed(red.get()) && QTest::qWaitForWindowExposed(blue.get()));

    QTemporaryDir dir;
    // One name holds a space on purpose: the path is everything to the end of the command line.
    const QString redOver = dir.filePath(QStringLiteral("red over.png")), blueOver = dir.filePath(QStringLiteral("blue.png"));
    TestSupport::Automation automation;
    const QStringList out = Run(QStringLiteral("grab Blue+Red %1\ngrab Red+Blue %2\ngrab Red+Fixture/Pad %3\n"
                                               "grab Red+Gone %3\ngrab Red+Nowhere %3\n")
                                    .arg(redOver, blueOver, dir.filePath(QStringLiteral("x.png")))
                                    .toUtf8(),
                                automation);
    QCOMPARE(out, (QStringList{"SCRIPT ERROR 3 Fixture/Pad is not a window: only windows are grabbed together",
                               "SCRIPT ERROR 4 Gone is not shown", "SCRIPT ERROR 5 unknown window Nowhere"}));
    // The three failed grabs all name this file; a grab with one bad part must not leave a picture
    // of the good one.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("x.png"))));

    // Both pictures cover (50, 40) to (179, 149); points in screen pixels.
    struct Point {
        QPoint at;
        QRgb redOver, blueOver;
    };
    const QRgb r = qRgb(255, 0, 0), b = qRgb(0, 0, 255), none = 0;
    const Point points[] = {
        {{60, 50}, r, r},       // red alone
        {{130, 100}, r, b},     // both: the one named last lies over the other
        {{140, 140}, b, b},     // blue alone, within its outline
        {{170, 100}, none, none}, // blue's right half is outside its outline, and red ends at 149
        {{60, 140}, none, none},  // below red, left of blue
    };
    for (const auto &[file, isRedOver] : {std::pair{redOver, true}, std::pair{blueOver, false}}) {
        QImage picture;
        QVERIFY(picture.load(file, "PNG"));
        // 180 - 50 by 150 - 40. Blue's masked half still counts towards the size and is merely
        // transparent.
        QCOMPARE(picture.size(), QSize(130, 110));
        for (const Point &p : points) {
            const QRgb want = isRedOver ? p.redOver : p.blueOver;
            // The picture's corner is the screen point 50,40, so the screen point 130,100 is the
            // pixel 80,60.
            const QRgb got = picture.pixel(p.at - QPoint(50, 40));
            // A transparent place is judged by its alpha alone, since its colour does not show.
            QVERIFY2(want == none ? qAlpha(got) == 0 : got == want,
                     qPrintable(QStringLiteral("%1 at %2,%3: %4").arg(file).arg(p.at.x()).arg(p.at.y()).arg(got, 8, 16)));
        }
    }
}

void TestScriptRunner::valuesGoThroughTheControls()
{
    Fixture f;
    TestSupport::Automation automation;
    // The spies have to be connected before the script runs. Qt sends `clicked` and `activated`
    // for a user's action and not when a program sets the state or the index, so the counts tell
    // which way a value went in.
    QSignalSpy checkClicks(f.check, &QCheckBox::clicked);
    QSignalSpy picks(f.combo, &QComboBox::activated);
    QSignalSpy optionClicks(f.option1, &QRadioButton::clicked);
    QSignalSpy edits(f.edit, &QLineEdit::editingFinished);
    // After each accepted value a `text` reads the control back, except for the second choice of
    // Option1. The values out of range come after good ones, and the errors below carry their line
    // numbers: 5, 8, 17 and 18.
    const QStringList out = Run("value Fixture/Check 2\ntext Fixture/Check\n"
                                "value Fixture/Check 0\ntext Fixture/Check\n"
                                "value Fixture/Check 3\n"
                                "value Fixture/Combo 2\ntext Fixture/Combo\n"
                                "value Fixture/Combo 3\n"
                                "value Fixture/Option1 1\ntext Fixture/Option0\ntext Fixture/Option1\n"
                                "value Fixture/Option1 1\n"
                                "value Fixture/List 1\ntext Fixture/List\n"
                                "value Fixture/Edit 42\ntext Fixture/Edit\n"
                                "value Fixture/Edit 420\n"
                                "value Fixture/Off 1\n"
                                "text Fixture/Button\n",
                                automation);
    // Indexes count from 0, so 2 picks the third entry of the combo box, Blackman, and 1 the
    // second of the list, b.
    QCOMPARE(out, (QStringList{"TEXT Fixture/Check 2", "TEXT Fixture/Check 0",
                               "SCRIPT ERROR 5 Fixture/Check refuses the value: 3 is outside 0..2",
                               "TEXT Fixture/Combo Blackman",
                               "SCRIPT ERROR 8 Fixture/Combo refuses the value: 3 is outside 0..2",
                               "TEXT Fixture/Option0 0", "TEXT Fixture/Option1 1", "TEXT Fixture/List b",
                               "TEXT Fixture/Edit 42", "SCRIPT ERROR 17 Fixture/Edit refuses the value: the text box refuses 420",
                               "SCRIPT ERROR 18 Fixture/Off is disabled", "TEXT Fixture/Button go"}));
    // Reached by clicks, as a user reaches them: unchecked -> grey, then grey -> checked -> unchecked.
    QCOMPARE(checkClicks.size(), 3);
    // One pick for two commands: the refused index 3 must not reach the combo box.
    QCOMPARE(picks.size(), 1);
    QCOMPARE(picks.first().first().toInt(), 2);
    // An option already chosen is not clicked again.
    QCOMPARE(optionClicks.size(), 1);
    // 42 ends an edit; the refused 420 must not.
    QCOMPARE(edits.size(), 1);
}

void TestScriptRunner::waitLetsTheLoopRun()
{
    // A wait is a timer: timers of the program run meanwhile, and so does the next
    // command only after the wait.
    TestSupport::Automation automation;
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start(5);
    int closes = 0;
    // Stopping the timer inside `close` freezes the count at that moment, so ticks after the wait
    // cannot make the test pass.
    ScriptRunner runner([&] {
        ++closes;
        timer.stop();
    });
    QVERIFY(runner.LoadText("wait 200\nclose\n"));
    runner.Start();
    QVERIFY(QTest::qWaitFor([&] { return runner.Finished(); }, 20000));
    QCOMPARE(closes, 1);
    // A tick every 5 ms would give about 40 in 200 ms. Two are enough to show that the loop was
    // running, and a slow machine still passes.
    QVERIFY2(fired >= 2, qPrintable(QString::number(fired)));
}

void TestScriptRunner::waitForFrames()
{
    // The next command runs once the program has drawn the frames, counted from the
    // waitfor on, and not before.
    TestSupport::Automation automation;
    // Starts far above the 7 frames asked for: a runner that compared the bare counter with 7
    // would go on at once.
    quint64 frames = 1000;
    QTimer drawing;
    QObject::connect(&drawing, &QTimer::timeout, [&] { ++frames; });
    QList<quint64> seenAtClose;
    // The second function is how the runner reads the program's frame counter. `close` notes the
    // count at the moment the command after the wait runs.
    ScriptRunner runner([&] { seenAtClose << frames; }, [&] { return frames; });
    QVERIFY(runner.LoadText("waitfor 60000 frames 7\nclose\n"));
    runner.Start();
    drawing.start(1);
    QVERIFY(QTest::qWaitFor([&] { return runner.Finished(); }, 60000));
    drawing.stop();
    // No output means that the wait ended by the frames and not by its time limit, which would
    // have written an error.
    QCOMPARE(automation.text(), QString());
    QCOMPARE(seenAtClose.size(), 1);
    // 1000 + 7. More is allowed, since further frames may be counted before the runner looks
    // again.
    QVERIFY2(seenAtClose.first() >= 1007, qPrintable(QString::number(seenAtClose.first())));
}

void TestScriptRunner::waitForText_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<bool>("makeLater");   // the control is made while the script waits
    QTest::newRow("a label's text changes") << "Fixture/Pass" << "ready" << false;
    QTest::newRow("a control made later") << "Fixture/Later" << "ready" << true;
    // The script holds a backslash and an n, because a real line break would end the command. The
    // label gets blanks at both ends, which must not stop the match.
    QTest::newRow("two lines, blanks at the ends") << "Fixture/Pass" << "first\\nready" << false;
}

void TestScriptRunner::waitForText()
{
    QFETCH(QString, address);
    QFETCH(QString, wanted);
    QFETCH(bool, makeLater);
    TestSupport::Automation automation;
    Fixture f;
    // Null until the program makes the control; `close` also uses it to tell which label to read.
    QLabel *later = nullptr;
    // The program's side: some turns of the loop later the text is shown.
    int turns = 0;
    QTimer program;
    QObject::connect(&program, &QTimer::timeout, [&] {
        // Nothing happens until the twentieth tick, so the wait begins with its condition unmet:
        // the label still says "pass", or the control does not exist yet.
        if (++turns < 20)
            return;
        const QString text = wanted.contains(QLatin1String("\\n")) ? QStringLiteral("  first\nready ")
                                                                    : QStringLiteral("ready");
        if (makeLater) {
            // A child added to a window already on show stays invisible until show() is called,
            // and none follows. The wait must therefore go by the control's name and text, not by
            // its visibility.
            later = new QLabel(text, f.window.get());
            later->setObjectName(QStringLiteral("Later"));
        } else {
            f.pass->setText(text);
        }
        // Once is enough; another tick would make a second control of the same name.
        program.stop();
    });
    QStringList shownAtClose;
    ScriptRunner runner([&] {
        shownAtClose << (later ? later->text() : f.pass->text());
    });
    QVERIFY(runner.LoadText(QStringLiteral("waitfor 60000 text %1 %2\nclose\n").arg(address, wanted).toUtf8()));
    runner.Start();
    program.start(1);
    QVERIFY(QTest::qWaitFor([&] { return runner.Finished(); }, 60000));
    QCOMPARE(automation.text(), QString());
    QCOMPARE(shownAtClose.size(), 1);
    // `close` runs after the wait, so the text it finds must already be the new one.
    QVERIFY2(shownAtClose.first().contains(QLatin1String("ready")), qPrintable(shownAtClose.first()));
}

void TestScriptRunner::waitForGivesUp_data()
{
    // Each script has a `close` after the wait, which must still run once the wait has failed.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("counter");   // the runner has a frame counter
    QTest::addColumn<QString>("error");
    QTest::newRow("no frames drawn") << QByteArray("waitfor 30 frames 2\nclose\n") << true
                                     << "SCRIPT ERROR 1 waitfor gave up after 30 ms: 0 of 2 frames drawn";
    // Without a counter the wait could not succeed, so the error says that instead of reporting a
    // time-out.
    QTest::newRow("no frame counter") << QByteArray("waitfor 30 frames 2\nclose\n") << false
                                      << "SCRIPT ERROR 1 this program counts no frames";
    // Even with a bound of 0 ms the control is looked at, as the message says what it shows.
    QTest::newRow("another text") << QByteArray("waitfor 0 text Fixture/Pass fail\nclose\n") << true
                                  << "SCRIPT ERROR 1 waitfor gave up after 0 ms: Fixture/Pass shows \"pass\", not \"fail\"";
    QTest::newRow("no such control") << QByteArray("\nwaitfor 30 text Fixture/Nothing x\nclose\n") << true
                                     << "SCRIPT ERROR 2 waitfor gave up after 30 ms: unknown control Nothing in Fixture";
    QTest::newRow("a control without text") << QByteArray("waitfor 30 text Fixture/Pad x\nclose\n") << true
                                            << "SCRIPT ERROR 1 waitfor gave up after 30 ms: Fixture/Pad shows no text";
}

void TestScriptRunner::waitForGivesUp()
{
    // A condition that does not come within the bound is a script error; the script goes on.
    QFETCH(QByteArray, script);
    QFETCH(bool, counter);
    QFETCH(QString, error);
    TestSupport::Automation automation;
    Fixture f;
    int closes = 0;
    // The counter stands still at 5, so 0 frames are drawn from the wait on, and the message must
    // say 0 and not 5. An empty function stands for a program that has no counter.
    ScriptRunner runner([&] { ++closes; }, counter ? std::function<quint64()>([] { return quint64(5); })
                                                   : std::function<quint64()>());
    QVERIFY(runner.LoadText(script));
    runner.Start();
    QVERIFY(QTest::qWaitFor([&] { return runner.Finished(); }, 60000));
    // The whole output is this one line, so looking at the condition again and again must not
    // write anything.
    QCOMPARE(automation.text(), error + QLatin1Char('\n'));
    QCOMPARE(closes, 1);
}

QTEST_MAIN(TestScriptRunner)
#include "test_script_runner.moc"
