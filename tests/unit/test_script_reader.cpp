// The script reader on its own: a file's text into numbered command lines, and one
// line into its command, with the reason a line cannot run and whether that reason
// waits until the address was found.
#include "platform/ScriptRunner.h"

#include <QTest>

using namespace Platform;
using Kind = ScriptCommand::Kind;

// Lets a Kind be stored in a QVariant, which is how the table rows carry their values to the test.
Q_DECLARE_METATYPE(Kind)

class TestScriptReader : public QObject {
    Q_OBJECT
private slots:
    void lines()
    {
        const ScriptText script = ParseScriptText("\xEF\xBB\xBF  list \r\n\n# note\n\t wait 5\n  #x\nclose");
        QCOMPARE(script.error, QString());
        QCOMPARE(script.lines.size(), 3);
        QCOMPARE(script.lines[0].number, 1);
        QCOMPARE(script.lines[0].text, QStringLiteral("list"));
        QCOMPARE(script.lines[1].number, 4);
        QCOMPARE(script.lines[1].text, QStringLiteral("wait 5"));
        QCOMPARE(script.lines[2].number, 6);

        // C3 opens a two-byte UTF-8 sequence, but 28 cannot continue it. One bad line refuses the
        // whole text: even the good first line is not handed out, so no script runs half-way.
        const ScriptText refused = ParseScriptText("list\n\xC3\x28\nclose\n");
        QCOMPARE(refused.errorLine, 2);
        QCOMPARE(refused.error, QStringLiteral("the line is not UTF-8 text"));
        QVERIFY(refused.lines.isEmpty());
    }

    void command_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("afterAddress");
        // The left button is the value for commands that name none, including those that have no
        // use for a button. It is an int because the column is one.
        const int left = Qt::LeftButton;
        QTest::newRow("wait") << "wait  250" << Kind::Wait << "" << left << 250 << "" << "" << false;
        // One past the upper bound. The kind is still recognised, while waitMs stays 0 rather than
        // holding the refused number.
        QTest::newRow("wait too long") << "wait 600001" << Kind::Wait << "" << left << 0 << ""
                                       << "wait needs milliseconds 0..600000, not \"600001\"" << false;
        QTest::newRow("right click") << "click W/C right" << Kind::Click << "W/C" << int(Qt::RightButton) << 0 << ""
                                     << "" << false;
        QTest::newRow("click, no button") << "click W/C" << Kind::Click << "W/C" << left << 0 << "" << "" << false;
        // What was read before the error is kept: kind and address are set, and the button stays
        // at left.
        QTest::newRow("unknown button") << "click W/C twice" << Kind::Click << "W/C" << left << 0 << ""
                                        << "unknown mouse button twice" << false;
        QTest::newRow("double click takes no button") << "dblclick W/C left" << Kind::DblClick << "W/C" << left << 0
                                                      << "" << "unexpected left" << false;
        // The blanks between address and value and those at the end are dropped; the one inside
        // the value stays.
        QTest::newRow("value with blanks") << "value W/E  a b " << Kind::Value << "W/E" << left << 0 << "a b" << ""
                                           << false;
        // With afterAddress true the reason waits until the address was found, so a wrong address
        // can be reported ahead of the missing value.
        QTest::newRow("value missing") << "value W/E" << Kind::Value << "W/E" << left << 0 << ""
                                       << "value needs a value for W/E" << true;
        QTest::newRow("grab missing file") << "grab W" << Kind::Grab << "W" << left << 0 << ""
                                           << "grab needs a file name" << true;
        // A surplus word, unlike a missing argument, is reported without waiting for the address.
        QTest::newRow("text, more") << "text W/L now" << Kind::Text << "W/L" << left << 0 << "" << "unexpected now"
                                    << false;
        QTest::newRow("close, more") << "close now" << Kind::Close << "" << left << 0 << "" << "unexpected now"
                                     << false;
        QTest::newRow("case matters") << "Click W/C" << Kind::Unknown << "" << left << 0 << ""
                                      << "unknown command Click" << false;
    }
    void command()
    {
        QFETCH(QString, line);
        const ScriptCommand c = ParseScriptCommand(line);
        // QTEST compares with the column of that name in the current row. The types must agree,
        // hence the cast of the button to int.
        QTEST(c.kind, "kind");
        QTEST(c.address, "address");
        QTEST(int(c.button), "button");
        QTEST(c.waitMs, "waitMs");
        QTEST(c.argument, "argument");
        QTEST(c.error, "error");
        QTEST(c.errorAfterAddress, "afterAddress");
    }

    // A wait for a condition: its bound first, then frames and a count, or text, an
    // address and the rest of the line as the text.
    void waitFor_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("error");
        QTest::newRow("frames") << "waitfor 30000 frames 5" << 30000 << 5 << "" << "" << "";
        // A bound of 0 is allowed. Of the blanks, only those around the text are dropped; the two
        // before 3V are part of what is compared.
        QTest::newRow("text with blanks") << "waitfor 0 text W/L  Full-scale:  3V " << 0 << 0 << "W/L"
                                          << "Full-scale:  3V" << "";
        // Both upper bounds are themselves allowed; rows below try 600001 and 1000001, one past
        // each.
        QTest::newRow("longest bound") << "waitfor 600000 frames 1000000" << 600000 << 1000000 << "" << "" << "";
        QTest::newRow("bound too long") << "waitfor 600001 frames 1" << 0 << 0 << "" << ""
                                        << "waitfor needs milliseconds 0..600000 first, not \"600001\"";
        // The bound has to come first, so the word frames is taken as a bad number and nothing
        // after it is read.
        QTest::newRow("no bound") << "waitfor frames 1" << 0 << 0 << "" << ""
                                  << "waitfor needs milliseconds 0..600000 first, not \"frames\"";
        // The bound was read before the count failed, so waitMs keeps 100 while frames stays 0.
        QTest::newRow("no frames") << "waitfor 100 frames 0" << 100 << 0 << "" << ""
                                   << "waitfor frames needs a count 1..1000000, not \"0\"";
        QTest::newRow("frames not a number") << "waitfor 100 frames many" << 100 << 0 << "" << ""
                                             << "waitfor frames needs a count 1..1000000, not \"many\"";
        QTest::newRow("too many frames") << "waitfor 100 frames 1000001" << 100 << 0 << "" << ""
                                         << "waitfor frames needs a count 1..1000000, not \"1000001\"";
        // The address is kept and named in the message.
        QTest::newRow("text without text") << "waitfor 100 text W/L" << 100 << 0 << "W/L" << ""
                                           << "waitfor text needs the text W/L is to show";
        QTest::newRow("text without address") << "waitfor 100 text" << 100 << 0 << "" << ""
                                              << "waitfor text needs an address and a text";
        QTest::newRow("unknown condition") << "waitfor 100 idle" << 100 << 0 << "" << ""
                                           << "waitfor waits for frames or text, not \"idle\"";
    }
    void waitFor()
    {
        QFETCH(QString, line);
        const ScriptCommand c = ParseScriptCommand(line);
        // A line that starts with waitfor keeps this kind even when the rest is refused.
        QCOMPARE(c.kind, Kind::WaitFor);
        QTEST(c.waitMs, "waitMs");
        QTEST(c.frames, "frames");
        QTEST(c.address, "address");
        QTEST(c.argument, "argument");
        QTEST(c.error, "error");
        // No waitfor error waits for the address, not even a missing text, which differs from a
        // missing value for the value command.
        QVERIFY(!c.errorAfterAddress);
    }
};

// Parsing needs only Qt's core, so no display is required.
QTEST_GUILESS_MAIN(TestScriptReader)
#include "test_script_reader.moc"
