// The link label: clicks, navigation through the platform layer, design data.
#include "PropertyBag.h"
#include "TestSupport.h"
#include "UserControl2.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Drives a UserControl2 directly, without the main window, and checks it through its signal, its
// rendered pixels and the properties it writes back. The click tests send mouse events and count
// Click emissions, while the navigation test reads back the file named by an environment variable.
// The design-data test goes from a property bag to the control, then to a grabbed image and a
// second bag. All share one temporary directory, which initTestCase must validate before files are
// placed in it.
class TestLink : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Set before any test builds a link, so settings looked up under the XDG configuration
        // path land in the temporary directory, not the user's own.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
    }

    void clicks_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("clicks");
        QTest::newRow("click on it") << int(Qt::LeftButton) << QPoint(10, 9) << 1;
        // The label is 37 pixels wide, so x = 60 lies outside it although the press at x = 10 was
        // inside.
        QTest::newRow("released off it") << int(Qt::LeftButton) << QPoint(60, 9) << 0;
    }

    void clicks()
    {
        QFETCH(int, button);
        QFETCH(QPoint, release);
        QFETCH(int, clicks);
        UserControl2 link;
        link.resize(37, 18);
        QSignalSpy spy(&link, &UserControl2::Click);
        QTest::mousePress(&link, Qt::MouseButton(button), {}, QPoint(10, 9));
        // The event is sent straight to the link, so it receives the release even when the point
        // is outside its rectangle.
        QTest::mouseRelease(&link, Qt::MouseButton(button), {}, release);
        QCOMPARE(spy.count(), clicks);
    }

    // A double click opens the address once.
    void doubleClickIsOneClick()
    {
        UserControl2 link;
        link.resize(37, 18);
        QSignalSpy spy(&link, &UserControl2::Click);
        TestSupport::DoubleClick(link, QPoint(10, 9));
        QCOMPARE(spy.count(), 1);
    }

    // In automation mode the address is recorded instead of opening a browser.
    void navigationIsRecorded()
    {
        const QString record = m_dir.filePath(QStringLiteral("automation.txt"));
        qputenv("KORVANEX7_AUTOMATION", record.toLocal8Bit());
        UserControl2 link;
        QVERIFY(link.NavigateTo(QStringLiteral("https://example.com/updates?v=2.0.6"), QString(), QString()));
        qunsetenv("KORVANEX7_AUTOMATION");
        QCOMPARE(link.HyperLink(), QStringLiteral("https://example.com/updates?v=2.0.6"));
        QFile f(record);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Comparing the whole file also proves that exactly one entry was written.
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("OPEN https://example.com/updates?v=2.0.6\n"));
    }

    void designData()
    {
        // Without stored properties: no picture on the button-face colour.
        UserControl2 plain;
        plain.resize(37, 18);
        plain.ReadProperties(PropertyBag{});
        QVERIFY(plain.Picture().isNull());
        QCOMPARE(plain.grab().toImage().pixelColor(5, 5), Platform::ToQColor(0x8000000F));
        PropertyBag none;
        plain.WriteProperties(none);
        QVERIFY(none.IsEmpty());

        // The about tab's instance: its picture, "AutoRedraw" True, back colour 0x0098B6BC.
        QImage pic(37, 18, QImage::Format_RGB32);
        pic.fill(QColor(Qt::blue));
        const QString picPath = m_dir.filePath(QStringLiteral("web.png"));
        QVERIFY(pic.save(picPath));
        const PropertyBag stored{{"autoredraw", "True"}, {"picture", picPath}, {"backcolor", "&H0098B6BC"}, {"MousePointer", "99"}};
        UserControl2 web;
        // Larger than the 37 x 18 picture, leaving 3 columns and 2 rows uncovered: pixel (5, 5)
        // must show the picture and (39, 19) the back colour.
        web.resize(40, 20);
        web.ReadProperties(stored);
        QVERIFY(web.AutoRedraw());
        QCOMPARE(web.BackColor(), 0x0098B6BC);
        QCOMPARE(web.Picture().size(), QSize(37, 18));
        const QImage shown = web.grab().toImage();
        QCOMPARE(shown.pixelColor(5, 5), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(39, 19), Platform::ToQColor(0x0098B6BC));
        // QImage::save does not create directories, so the folder has to exist first.
        QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/renders"));
        QVERIFY(shown.save(QCoreApplication::applicationDirPath() + QStringLiteral("/renders/link.png")));
        PropertyBag back;
        web.WriteProperties(back);
        // The list comparison is order-sensitive, and the names come back in the control's own
        // spelling, not the lower case stored above.
        QCOMPARE(back.Keys(), (QStringList{"AutoRedraw", "MousePointer", "Picture", "BackColor"}));
        QCOMPARE(back.ReadProperty(QStringLiteral("Picture"), QString()), picPath);
    }
};

QTEST_MAIN(TestLink)
#include "test_link.moc"
