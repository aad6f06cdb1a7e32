// The about tab: the device and diagnostics lines, the details box of the module
// on the clicked line (also with a lower module out of use), and the update link
// that opens only plain web addresses.
#include <QtTest>

#include "FakeScopeDriver.h"
#include "Korvane_Global.h"
#include "Korvane_TabAbout.h"
#include "TestFiles.h"
#include "TestSupport.h"
#include "platform/Platform.h"
#include "toolkit/UserControl2.h"

#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <memory>
#include <sys/stat.h>

using namespace Korvane_Global;

namespace {
// Checks the about tab by comparing exact texts: those its static functions build from the module
// globals, and those the automation object records when a message box is shown or an address is
// opened. A fresh tab, fake driver and private configuration are set up before each test row and
// taken down after it. Where a test needs modules, stack() fills the globals and the device list,
// and clickLine() then picks a line of that list. The tab reads shared globals, so a test has to
// set them before it asks for a text or clicks.
const QString kNote = QStringLiteral("Note: because this device is not\n"
                                     "connected in the stack, it is\n"
                                     "not in use!  To use it, close this\n"
                                     "application, disconnect all scopes\n"
                                     "from their USB ports, than stack\n"
                                     "all scopes using the supplied stack\n"
                                     "connectors.  Re-connect all scopes\n"
                                     "to their USB ports and re-run this\n"
                                     "application.");
} // namespace

// Qt Test runs init() before and cleanup() after every row of a test, and takes the rows from the
// slot of the same name ending in _data. A value that a row leaves in a global and that neither of
// the two resets would reach the next row.
class TestAboutTab : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::PrivateConfig> config;
    std::unique_ptr<TestSupport::Automation> automation;
    // The global Driver points at this member. init() assigns a new value to it instead of
    // creating another object, so the address stays the same while old results and recorded calls
    // go.
    FakeScopeDriver fake;
    Korvane_TabAbout *about = nullptr;

    // Modules 1..4 present; `inUse` as "1011".
    void stack(const QString &inUse)
    {
        // Modules are numbered from 1, so entry 0 only fills the place and is not read.
        const char *serials[5] = {"", "KX1001", "KX1002", "KX1003", "KX1004"};
        for (int n = 1; n <= 4; ++n) {
            ChannelInUse[size_t(n)] = inUse.at(n - 1) == QLatin1Char('1');
            ScopeName[size_t(n)] = QStringLiteral("KorvaneX7");
            ScopeSerial[size_t(n)] = QString::fromLatin1(serials[n]);
            // Port and revisions are derived from the module number but differ from it: module 1
            // gets port 3 and revisions 0x11 and 0x21, module 3 gets port 5. A text that mixes up
            // modules or fields then fails the comparison.
            ScopePort[size_t(n)] = n + 2;
            ScopeHWRev[size_t(n)] = 0x10 + n;
            ScopeControllerRev[size_t(n)] = 0x20 + n;
        }
        // Only modules in use get a line, so a row number is not a module number once there is a
        // gap. The tab has to exist before this runs.
        about->KorvaneList->clear();
        for (int n = 1; n <= 4; ++n)
            if (ChannelInUse[size_t(n)])
                about->KorvaneList->addItem(Korvane_TabAbout::DeviceLine(n));
    }

    // A click through the platform, as a user's mouse gives it, or sent straight to
    // the list, as the script runner gives it (the platform then never learns that a
    // button is held).
    void clickLine(int row, bool sent = false)
    {
        // visualItemRect() gives viewport coordinates, so both ways of clicking aim at the
        // viewport and not at the list widget itself. The row has to exist, since item() returns
        // null for one that does not.
        QListWidget *list = about->KorvaneList;
        const QPoint at = list->visualItemRect(list->item(row)).center();
        if (!sent) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            return;
        }
        const QPointF global = list->viewport()->mapToGlobal(QPointF(at));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &press);
        // The last button argument is the set of buttons still held after the event. It is the
        // left button for the press and none for the release, as Qt itself reports them.
        // sendEvent() delivers at once and does not take ownership, so events on the stack will
        // do.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(list->viewport(), &release);
    }

private slots:
    void init()
    {
        config = std::make_unique<TestSupport::PrivateConfig>();
        automation = std::make_unique<TestSupport::Automation>();
        ResetState();
        fake = FakeScopeDriver();
        Driver = &fake;
        about = new Korvane_TabAbout;
        TabForms[AboutTabSlot] = about;
        about->show();
        // Item rectangles and mouse clicks depend on a window that is laid out and on screen, so
        // the tests wait for that here.
        QVERIFY(QTest::qWaitForWindowExposed(about));
    }

    void cleanup()
    {
        // The tab goes first, while the driver, the automation object and the configuration it may
        // use still exist. The globals that pointed at it or at the fake are cleared afterwards,
        // so that no stale pointer remains.
        delete about;
        about = nullptr;
        TabForms.fill(nullptr);
        Driver = nullptr;
        // The default locale belongs to the whole process. Without this a row that sets German
        // would give later rows decimal commas, also when that row failed half-way.
        QLocale::setDefault(QLocale::c());
        automation.reset();
        config.reset();
    }

    void lines_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("hwRev");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("diagnostics");
        // The diagnostics values are rounded: 1.25 becomes 1.3 and 0.0125 becomes 0.013. As 1.25
        // is exactly representable in binary, this is a true tie and shows that it goes up.
        // Revisions are in hexadecimal, so 26 gives 1A.
        QTest::newRow("point") << "en_US" << 26 << "2:KX1002 1A 2F" << "2:-3 40 117 1.3 0.013";
        QTest::newRow("comma") << "de_DE" << 26 << "2:KX1002 1A 2F" << "2:-3 40 117 1,3 0,013";
        // A negative revision is shown as its 32-bit two's complement pattern, so -2 gives
        // FFFFFFFE and no minus sign.
        QTest::newRow("negative revision") << "en_US" << -2 << "2:KX1002 FFFFFFFE 2F" << "2:-3 40 117 1.3 0.013";
    }
    void lines()
    {
        QFETCH(QString, locale);
        QFETCH(int, hwRev);
        QFETCH(QString, device);
        QFETCH(QString, diagnostics);
        QLocale::setDefault(QLocale(locale));
        ScopeSerial[2] = QStringLiteral("KX1002");
        ScopeHWRev[2] = hwRev;
        ScopeControllerRev[2] = 0x2F;
        // The diagnostics line puts band B before band A, so these two values appear as "-3 40".
        // Different values keep a swap from going unnoticed.
        RISBandA[2] = 40;
        RISBandB[2] = -3;
        TriggerDACOffset[2] = 117;
        RawChannelOffset[2] = 1.25f;
        OffsetDACScale[2] = 0.0125f;
        QCOMPARE(Korvane_TabAbout::DeviceLine(2), device);
        QCOMPARE(Korvane_TabAbout::DiagnosticsLine(2), diagnostics);
    }

    void details_data()
    {
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<int>("numScopes");
        QTest::addColumn<int>("forcedPort");
        QTest::addColumn<int>("portOpen");
        QTest::addColumn<QString>("comLine");
        QTest::addColumn<QString>("stackLine");
        QTest::newRow("one module") << "1000" << 1 << -2 << -1 << "COM: 3 (open)" << "not applicable";
        QTest::newRow("stack, in use") << "1111" << 4 << -2 << -1 << "COM: 3 (open)" << "True";
        QTest::newRow("stack, closed port") << "1111" << 4 << -2 << 0 << "COM: 3 (closed)" << "True";
        // A forced port adds its remark to the COM line, which still names the module's own port 3
        // and not the forced 5. It also decides the stack line: with one module the text would
        // otherwise be "not applicable".
        QTest::newRow("forced port") << "1000" << 1 << 5 << -1 << "COM: 3 (open)(forced via cmd line)"
                                     << "not permitted or checked !";
        QTest::newRow("out of use") << "0111" << 4 << -2 << 0 << "COM: 3 (closed)" << "False";
    }
    void details()
    {
        QFETCH(QString, inUse);
        QFETCH(int, numScopes);
        QFETCH(int, forcedPort);
        QFETCH(int, portOpen);
        QFETCH(QString, comLine);
        QFETCH(QString, stackLine);
        stack(inUse);
        NumScopes = numScopes;
        ForcedPort = forcedPort;
        // Replaces the 0x11 that stack() set, because 26 is 0x1A and so also checks that
        // hexadecimal letters are upper case.
        ScopeHWRev[1] = 26;
        fake.setResult(QStringLiteral("PortOpen"), portOpen);
        const QString text = Korvane_TabAbout::DeviceDetailsText(1, portOpen != 0);
        QString expected = QStringLiteral("Device 1\r\n----------\r\nName: KorvaneX7\r\n") + comLine +
                           QStringLiteral("\r\nSerial Number: KX1001\r\nH/W Rev: 0x1A\r\nController Rev: 0x21\r\n"
                                          "Connected In Stack: ") +
                           stackLine + QStringLiteral("\r\n");
        // The note follows only for a module out of use. The details text ends its lines with
        // \r\n, so the note's \n are converted, in a copy because replace() changes the string it
        // is called on.
        if (inUse.at(0) == QLatin1Char('0'))
            expected += QStringLiteral("\r\n") + QString(kNote).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        QCOMPARE(text, expected);
    }

    // With module 2 out of use the lines are 1, 3 and 4: the second line is module 3.
    // One click shows one box, however the click is delivered.
    void clickedLineNamesItsModule_data()
    {
        QTest::addColumn<bool>("sent");
        QTest::newRow("through the platform") << false;
        QTest::newRow("sent to the list") << true;
    }
    void clickedLineNamesItsModule()
    {
        QFETCH(bool, sent);
        stack(QStringLiteral("1011"));
        NumScopes = 4;
        fake.setResult(QStringLiteral("PortOpen"), -1);
        QCOMPARE(about->KorvaneList->count(), 3);
        clickLine(1, sent);
        QStringList boxes = automation->messageBoxes();
        QCOMPARE(boxes.size(), 1);
        // The recorded box has a KorvaneX7 line ahead of the details and plain \n line ends,
        // unlike the \r\n of DeviceDetailsText().
        QVERIFY2(boxes[0].startsWith(QStringLiteral("KorvaneX7\nDevice 3\n----------\nName: KorvaneX7\nCOM: 5 (open)\n"
                                                     "Serial Number: KX1003\n")),
                 qPrintable(boxes[0]));
        QVERIFY(boxes[0].endsWith(QStringLiteral("Connected In Stack: True\n")));
        // The port is asked for once and for module 3. Taking the row number for the module would
        // have asked for another one.
        QCOMPARE(fake.callsOf(QStringLiteral("PortOpen")), QStringList{"PortOpen(3) = -1"});
        // The same line again shows it again; a change of line by code shows the new one.
        clickLine(1, sent);
        about->KorvaneList->setCurrentRow(2);
        boxes = automation->messageBoxes();
        QCOMPARE(boxes.size(), 3);
        QVERIFY(boxes[1].startsWith(QStringLiteral("KorvaneX7\nDevice 3\n")));
        QVERIFY(boxes[2].startsWith(QStringLiteral("KorvaneX7\nDevice 4\n")));
    }

    void updateAddress_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("address");
        QTest::newRow("http") << QByteArray("http://www.example.com/update") << "http://www.example.com/update";
        QTest::newRow("https with query") << QByteArray("https://example.com/u?v=2.0.6") << "https://example.com/u?v=2.0.6";
        QTest::newRow("shortcut file, second line")
            << QByteArray("[InternetShortcut]\r\nURL=http://example.com/update\r\nIconIndex=0\r\n")
            << "http://example.com/update";
        QTest::newRow("blanks around") << QByteArray("  https://example.com/a \t\n") << "https://example.com/a";
        QTest::newRow("only the first line") << QByteArray("http://example.com/a\nhttp://example.org/b\n")
                                             << "http://example.com/a";
        QTest::newRow("http.sh") << QByteArray("http.sh") << "";
        QTest::newRow("command after the address") << QByteArray("http://example.com/a; rm -rf ~") << "";
        QTest::newRow("file address") << QByteArray("URL=file:///etc/passwd") << "";
        QTest::newRow("file address with http in it") << QByteArray("file:///home/http/x") << "";
        QTest::newRow("other scheme") << QByteArray("httpx://example.com") << "";
        QTest::newRow("no host") << QByteArray("http://") << "";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("upper case is not http") << QByteArray("HTTP://example.com") << "";
        // The literal is split before the "e" because a hexadecimal escape takes in every hex
        // digit that follows, and \x9Fe would be read as one escape.
        QTest::newRow("UTF-8 text before the address")
            << QByteArray("; Gr\xC3\xBC\xC3\x9F" "e\r\nURL=http://example.com/a\r\n") << "http://example.com/a";
        QTest::newRow("Latin-1 byte in the address") << QByteArray("http://example.com/caf\xE9") << "";
        // One byte that is not UTF-8 makes the whole content count as unreadable, even though the
        // address line itself is plain ASCII.
        QTest::newRow("Latin-1 byte on another line")
            << QByteArray("; Gr\xFC\xDF" "e\r\nURL=http://example.com/a\r\n") << "";
        // The length is given because a QByteArray built from a plain literal stops at the first
        // NUL. The 24 characters of the address line, \r\n and the NUL make 27.
        QTest::newRow("a NUL byte") << QByteArray("URL=http://example.com/a\r\n\0", 27) << "";
    }
    void updateAddress()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, address);
        QCOMPARE(Korvane_TabAbout::UpdateAddress(content), address);
    }

    // Through the link label to the desktop (recorded in automation mode); a bad
    // file, a missing file or a pipe of that name opens nothing. Of a long file the first
    // 64 KiB (65536 bytes) are read: an address that ends within them opens, one that
    // does not opens nothing, not even cut short.
    void linkFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("address");   // opened; empty: nothing
        const QByteArray good = "URL=https://example.com/update\r\n";
        const QString opened = QStringLiteral("https://example.com/update");
        QTest::newRow("good") << "file" << good << opened;
        QTest::newRow("bad address") << "file" << QByteArray("URL=http.sh\r\n") << "";
        QTest::newRow("missing file") << "missing" << QByteArray() << "";
        // Opening a pipe for reading blocks until a writer appears, and here none ever does. A tab
        // that simply opened the path would hang this row.
        QTest::newRow("pipe") << "fifo" << QByteArray() << "";
        QTest::newRow("a 2 MB line") << "file" << "URL=http://example.com/" + QByteArray(2 << 20, 'a') << "";
        QTest::newRow("address ending past 64 KiB")
            << "file" << "URL=http://example.com/" + QByteArray(65536 - 23, 'a') + "\r\n" << "";
        // The good line has 32 bytes; 65503 semicolons and the \n bring the total to exactly
        // 65536. What follows is not read and must not spoil the address found before it.
        QTest::newRow("address ending within 64 KiB, the file going on")
            << "file" << good + QByteArray(65536 - good.size() - 1, ';') + "\n" + QByteArray(100000, ';') << opened;
        // The cut at 64 KiB falls inside a two-byte character of a later line.
        QTest::newRow("a character cut by the limit")
            << "file" << good + QByteArray(65536 - good.size() - 2, ';') + "\n\xC3\xBC\n" << opened;
        // Here the bad byte is followed by a line end well inside the limit, so it cannot pass for
        // a character cut off at 64 KiB, and the good address above it is not opened.
        QTest::newRow("not UTF-8") << "file" << good + "; caf\xE9\r\n" << "";
    }
    void linkFile()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, address);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("update.url"));
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("file"))
            QVERIFY(TestSupport::WriteFileBytes(path, content));
        about->OpenLinkFile(path);
        // The recorded text is compared as a whole, so a second opening or a message box would
        // fail the row as well.
        QCOMPARE(automation->text(), address.isEmpty() ? QString() : QStringLiteral("OPEN ") + address + QLatin1Char('\n'));
        QCOMPARE(about->WebLink->HyperLink(), address);
    }
};

QTEST_MAIN(TestAboutTab)
#include "test_abouttab.moc"
