// The per-user settings store: texts round trip through a real INI file, section
// names may hold ":", serial numbers become safe and distinct file names, a
// damaged value gives the key's default, a file of very many keys is read in one
// go, and a file that is not one of the program's is left as it is.
#include "TestSupport.h"
#include "platform/Platform.h"
#include "platform/SettingsValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Platform;

class TestPlatformSettings : public QObject {
    Q_OBJECT
    TestSupport::PrivateConfig m_config;

    QString storeFolder() const { return m_config.filePath(QStringLiteral("KorvaneX7")); }

    void writeRawStore(const QString &appName, const QByteArray &ini)
    {
        QDir().mkpath(storeFolder());
        QFile f(SettingsFilePath(appName));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini);
    }

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("suffixed section") << "ScopeSettings_5:1" << "TimeBase" << "7";
        QTest::newRow("comma decimal") << "ScopeSettings_5:1" << "PreTrigger" << "0,5";
        QTest::newRow("point decimal") << "ScopeSettings" << "PreTrigger" << "0.25";
        QTest::newRow("boolean") << "Channel1Settings_5:1" << "ChannelOn" << "True";
        QTest::newRow("exponent") << "CursorSettings" << "VertCursor0" << "1.5E-05";
        QTest::newRow("negative") << "Channel2Settings" << "Offset" << "-131";
        QTest::newRow("blanks in key and value") << "MainForm Settings" << "Skin File" << "KorvaneX7_skin 2.bmp";
        QTest::newRow("separators in value") << "Data" << "Path" << "/tmp/a=b;c,d \"q\" #x";
        QTest::newRow("leading at sign") << "Data" << "Tag" << "@ByteArray(x)";
        QTest::newRow("empty value") << "Data" << "Empty" << "";
        QTest::newRow("control characters") << "Data" << "Esc" << QString::fromLatin1("a\tb\nc\x01" "f\\");
        QTest::newRow("blanks around") << "Data" << "Pad" << "  x  ";
        QTest::newRow("percent and brackets in names") << "Sec[1]%" << "Key=%20" << "v";
        QTest::newRow("non-Latin text") << "Data" << "Name" << QString::fromUtf8("Kanal \xc2\xb5V \xe6\xb8\xac");
        QTest::newRow("escaped blanks at the ends") << "Data" << "Tab" << QString::fromLatin1("\tx\r\n");
        QTest::newRow("only a tab") << "Data" << "Tab" << QString::fromLatin1("\t");
        QTest::newRow("beyond the first 65536 characters") << "Data" << "Emoji" << QString::fromUtf8("ok \xf0\x9f\x98\x80");
        QTest::newRow("wide blanks at the ends") << "Data" << "Wide" << QString::fromUtf8("\xe3\x80\x80x\xc2\xa0");
    }
    void roundTrip()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        SaveSetting(QStringLiteral("KorvaneX7"), section, key, value);
        QCOMPARE(GetSetting(QStringLiteral("KorvaneX7"), section, key, QStringLiteral("default")), value);
        // The value is on disk, in the one store of the application name, and a
        // fresh reader of that file sees it.
        FlushSettings();
        const QString path = SettingsFilePath(QStringLiteral("KorvaneX7"));
        QCOMPARE(QFileInfo(path).absolutePath(), storeFolder());
        QSettings reader(path, QSettings::IniFormat);
        QCOMPARE(reader.value(section + QLatin1Char('/') + key).toString(), value);
        // And the store itself reads its own file back the same (as another name's store).
        const QString copy = QStringLiteral("Copy") + QString::number(qHash(section + key + value));
        QFile::remove(SettingsFilePath(copy));
        QVERIFY(QFile::copy(path, SettingsFilePath(copy)));
        QCOMPARE(GetSetting(copy, section, key, QStringLiteral("default")), value);
    }

    // Files of earlier runs, written by the Qt settings class, read back the same.
    void readsFilesOfEarlierRuns_data() { roundTrip_data(); }
    void readsFilesOfEarlierRuns()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QString app = QStringLiteral("Earlier") + QString::number(qHash(section + key));
        {
            QDir().mkpath(storeFolder());
            QSettings writer(SettingsFilePath(app), QSettings::IniFormat);
            writer.setValue(section + QLatin1Char('/') + key, value);
            writer.setValue(QStringLiteral("Other/Key"), QStringLiteral("x"));
        }
        QCOMPARE(GetSetting(app, section, key, QStringLiteral("default")), value);
        // Written back by the store, the file still reads the same to that class.
        // (A text of another length, so that the reader's cache of the file sees the change.)
        SaveSetting(app, QStringLiteral("Other"), QStringLiteral("Key"), QStringLiteral("changed"));
        FlushSettings();
        QSettings reader(SettingsFilePath(app), QSettings::IniFormat);
        QCOMPARE(reader.value(section + QLatin1Char('/') + key).toString(), value);
        QCOMPARE(reader.value(QStringLiteral("Other/Key")).toString(), QStringLiteral("changed"));
    }

    // Saved settings reach the file by themselves at the next turn of the event loop.
    void savedSettingsReachTheDisk()
    {
        const QString app = QStringLiteral("WriteBehind");
        SaveSetting(app, QStringLiteral("ScopeSettings_5:1"), QStringLiteral("TimeBase"), QStringLiteral("11"));
        SaveSetting(app, QStringLiteral("ScopeSettings_5:1"), QStringLiteral("PreTrigger"), QStringLiteral("0,5"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(SettingsFilePath(app)), 5000);
        QSettings reader(SettingsFilePath(app), QSettings::IniFormat);
        QCOMPARE(reader.value(QStringLiteral("ScopeSettings_5:1/TimeBase")).toString(), QStringLiteral("11"));
        QCOMPARE(reader.value(QStringLiteral("ScopeSettings_5:1/PreTrigger")).toString(), QStringLiteral("0,5"));
    }

    // Sections with and without the suffix, and keys of the same name, stay apart.
    void sectionsAreDistinct()
    {
        const QString app = QStringLiteral("Distinct");
        SaveSetting(app, QStringLiteral("ScopeSettings"), QStringLiteral("TimeBase"), QStringLiteral("3"));
        SaveSetting(app, QStringLiteral("ScopeSettings_5:1"), QStringLiteral("TimeBase"), QStringLiteral("9"));
        SaveSetting(app, QStringLiteral("ScopeSettings_6:1"), QStringLiteral("TimeBase"), QStringLiteral("12"));
        QCOMPARE(GetSetting(app, QStringLiteral("ScopeSettings"), QStringLiteral("TimeBase"), QString()), QStringLiteral("3"));
        QCOMPARE(GetSetting(app, QStringLiteral("ScopeSettings_5:1"), QStringLiteral("TimeBase"), QString()), QStringLiteral("9"));
        QCOMPARE(GetSetting(app, QStringLiteral("ScopeSettings_6:1"), QStringLiteral("TimeBase"), QString()), QStringLiteral("12"));
        QCOMPARE(GetSetting(app, QStringLiteral("ScopeSettings_5:2"), QStringLiteral("TimeBase"), QStringLiteral("none")),
                 QStringLiteral("none"));
        DeleteSetting(app, QStringLiteral("ScopeSettings_5:1"));
        QCOMPARE(GetSetting(app, QStringLiteral("ScopeSettings_5:1"), QStringLiteral("TimeBase"), QStringLiteral("gone")),
                 QStringLiteral("gone"));
        QCOMPARE(GetSetting(app, QStringLiteral("ScopeSettings"), QStringLiteral("TimeBase"), QString()), QStringLiteral("3"));
    }

    // Calibration stores are named after module serials: any serial gives a file
    // directly in the store folder, and distinct serials never share one.
    void serialStores_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::newRow("plain") << "KX7-00123";
        QTest::newRow("climbs out") << "../x y";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("same after reduction") << "a_b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("colon and star") << "a:b*";
        QTest::newRow("empty") << "";
        QTest::newRow("dots only") << "..";
        QTest::newRow("non-Latin") << QString::fromUtf8("\xc2\xb5" "123");
    }
    void serialStores()
    {
        QFETCH(QString, serial);
        const QString app = QStringLiteral("KorvaneX7_CalData_") + serial;
        const QString path = SettingsFilePath(app);
        const QFileInfo info(path);
        QCOMPARE(info.absolutePath(), storeFolder());
        QVERIFY2(!info.fileName().startsWith(QLatin1Char('.')), qPrintable(path));
        QVERIFY2(info.fileName().endsWith(QLatin1String(".ini")), qPrintable(path));
        QCOMPARE(SettingsFilePath(app), path);   // the same file at every start

        SaveSetting(app, QStringLiteral("NullOffsets"), QStringLiteral("Range0"), serial + QStringLiteral(" value"));
        QCOMPARE(GetSetting(app, QStringLiteral("NullOffsets"), QStringLiteral("Range0"), QString()),
                 serial + QStringLiteral(" value"));
        FlushSettings();
        QVERIFY(QFile::exists(path));
    }
    void serialStoresAreDistinct()
    {
        const QStringList serials = {QStringLiteral("KX7-00123"), QStringLiteral("../x y"), QStringLiteral("a/b"),
                                     QStringLiteral("a_b"), QStringLiteral("a\\b"), QStringLiteral("a:b"),
                                     QStringLiteral(""), QStringLiteral(".."), QStringLiteral("a b")};
        QSet<QString> paths;
        for (const QString &s : serials)
            paths.insert(SettingsFilePath(QStringLiteral("KorvaneX7_CalData_") + s));
        QCOMPARE(paths.size(), serials.size());
    }

    // Typed reads: a missing or damaged value gives the key's default.
    void typedReads_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("stored");   // "<missing>" for no key
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("defaultValue");
        QTest::addColumn<double>("expected");
        QTest::newRow("long") << "en_US" << "131" << "long" << 7.0 << 131.0;
        QTest::newRow("long negative") << "en_US" << "-32768" << "long" << 7.0 << -32768.0;
        QTest::newRow("long from decimal half to even") << "en_US" << "2.5" << "long" << 7.0 << 2.0;
        QTest::newRow("long missing") << "en_US" << "<missing>" << "long" << 7.0 << 7.0;
        QTest::newRow("long word") << "en_US" << "abc" << "long" << 7.0 << 7.0;
        QTest::newRow("long empty") << "en_US" << "" << "long" << 7.0 << 7.0;
        QTest::newRow("long beyond 32 bits") << "en_US" << "99999999999" << "long" << 7.0 << 7.0;
        QTest::newRow("single point") << "en_US" << "0.5" << "single" << 0.25 << 0.5;
        QTest::newRow("single comma under point") << "en_US" << "0,5" << "single" << 0.25 << 0.5;
        QTest::newRow("single point under comma") << "de_DE" << "0.5" << "single" << 0.25 << 0.5;
        QTest::newRow("single comma under comma") << "de_DE" << "0,5" << "single" << 0.25 << 0.5;
        QTest::newRow("single exponent") << "de_DE" << "1,5E-05" << "single" << 0.25 << double(1.5e-05f);
        QTest::newRow("single word") << "en_US" << "half" << "single" << 0.25 << 0.25;
        QTest::newRow("single beyond float") << "en_US" << "1E+39" << "single" << 0.25 << 0.25;
        QTest::newRow("single not finite") << "en_US" << "nan" << "single" << 0.25 << 0.25;
        QTest::newRow("double") << "de_DE" << "4E-09" << "double" << 1.0 << 4e-09;
        QTest::newRow("double word") << "de_DE" << "x" << "double" << 1.0 << 1.0;
        QTest::newRow("bool True") << "en_US" << "True" << "bool" << 0.0 << 1.0;
        QTest::newRow("bool false any case") << "en_US" << "FALSE" << "bool" << 1.0 << 0.0;
        QTest::newRow("bool number") << "en_US" << "-1" << "bool" << 0.0 << 1.0;
        QTest::newRow("bool zero") << "en_US" << "0" << "bool" << 1.0 << 0.0;
        QTest::newRow("bool word") << "en_US" << "maybe" << "bool" << 1.0 << 1.0;
        QTest::newRow("bool missing") << "en_US" << "<missing>" << "bool" << 1.0 << 1.0;
    }
    void typedReads()
    {
        QFETCH(QString, locale);
        QFETCH(QString, stored);
        QFETCH(QString, type);
        QFETCH(double, defaultValue);
        QFETCH(double, expected);
        QLocale::setDefault(QLocale(locale));
        const QString app = QStringLiteral("Typed");
        const QString section = QStringLiteral("ScopeSettings_5:1");
        const QString key = QString::fromLatin1(QTest::currentDataTag());
        if (stored != QLatin1String("<missing>"))
            SaveSetting(app, section, key, stored);
        double got = 0;
        if (type == QLatin1String("long"))
            got = GetSettingLong(app, section, key, int32_t(defaultValue));
        else if (type == QLatin1String("single"))
            got = double(GetSettingSingle(app, section, key, float(defaultValue)));
        else if (type == QLatin1String("double"))
            got = GetSettingDouble(app, section, key, defaultValue);
        else
            got = GetSettingBool(app, section, key, defaultValue != 0) ? 1.0 : 0.0;
        QCOMPARE(got, expected);
    }

    // A store written by another process while this one runs is read again.
    void changedOnDiskIsReadAgain()
    {
        const QString app = QStringLiteral("External");
        SaveSetting(app, QStringLiteral("ScopeSettings"), QStringLiteral("TimeBase"), QStringLiteral("3"));
        FlushSettings();
        QCOMPARE(GetSetting(app, QStringLiteral("ScopeSettings"), QStringLiteral("TimeBase"), QString()), QStringLiteral("3"));
        writeRawStore(app, "[ScopeSettings]\nTimeBase=12\nSampleDots=True\n");
        QCOMPARE(GetSetting(app, QStringLiteral("ScopeSettings"), QStringLiteral("TimeBase"), QString()), QStringLiteral("12"));
    }

    // A store edited by hand: unquoted commas, stray lines and a broken section
    // header lose nothing that can still be read.
    void handEditedStore()
    {
        const QString app = QStringLiteral("HandEdited");
        writeRawStore(app, "[ScopeSettings]\n"
                           "PreTrigger=0,5\n"
                           "TimeBase=abc\n"
                           "this line has no equals sign\n"
                           "SampleDots=True\n"
                           "[ScopeSettings_5:1]\n"
                           "TimeBase=9\n"
                           "[Broken\n"
                           "Other=1\n");
        const QString s = QStringLiteral("ScopeSettings");
        QCOMPARE(GetSetting(app, s, QStringLiteral("PreTrigger"), QString()), QStringLiteral("0,5"));
        QCOMPARE(GetSettingSingle(app, s, QStringLiteral("PreTrigger"), 0.0f), 0.5f);
        QCOMPARE(GetSettingLong(app, s, QStringLiteral("TimeBase"), 7), 7);
        QCOMPARE(GetSettingBool(app, s, QStringLiteral("SampleDots"), false), true);
        QCOMPARE(GetSettingLong(app, QStringLiteral("ScopeSettings_5:1"), QStringLiteral("TimeBase"), 7), 9);
    }

    // A file of very many keys is read in one go: its keys are found by an index, not by
    // a search of all the keys read before each one, which takes many minutes for this
    // file. 200,868 keys of one to three characters, as many as fit the 1 MB a settings
    // file may have, in file order; a key given twice keeps its first place and its last value.
    void manyKeysAreReadInOneGo()
    {
        const QString app = QStringLiteral("ManyKeys");
        static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.";
        QByteArray ini = "[Junk]\nTimeBase=1\n";
        QStringList keys{QStringLiteral("TimeBase")};
        bool full = false;
        for (int length = 1, count = 65; !full; ++length, count *= 65) {
            for (int n = 0; n < count; ++n) {
                QByteArray key;
                for (int i = 0, v = n; i < length; ++i, v /= 65)
                    key.prepend(digits[v % 65]);
                if (ini.size() + key.size() + 2 > 1000000) {
                    full = true;
                    break;
                }
                ini += key + "=\n";
                keys << QString::fromLatin1(key);
            }
        }
        ini += "TimeBase=9\n[ScopeSettings]\nSampleDots=True\n";
        QCOMPARE(keys.size(), 200868);
        writeRawStore(app, ini);

        QCOMPARE(GetSettingKeys(app, QStringLiteral("Junk")), keys);
        QCOMPARE(GetSetting(app, QStringLiteral("Junk"), QStringLiteral("TimeBase"), QString()), QStringLiteral("9"));
        QCOMPARE(GetSetting(app, QStringLiteral("ScopeSettings"), QStringLiteral("SampleDots"), QString()),
                 QStringLiteral("True"));
        // Written back whole, with a changed and an added key.
        SaveSetting(app, QStringLiteral("Junk"), QStringLiteral("zz"), QStringLiteral("changed"));
        SaveSetting(app, QStringLiteral("Junk"), QStringLiteral("Added"), QStringLiteral("at the end"));
        DeleteSetting(app, QStringLiteral("Junk"), QStringLiteral("A"));
        FlushSettings();
        QFile f(SettingsFilePath(app));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        QVERIFY(written.startsWith("[Junk]\nTimeBase=9\nB=\nC=\n"));
        QVERIFY(written.contains("\nzz=changed\n"));
        QVERIFY(written.endsWith("\nAdded=at the end\n\n[ScopeSettings]\nSampleDots=True\n"));
    }

    // The temporary files that saves killed part-way left in the settings folder go when
    // the folder is first used, those of every settings file; nothing else there does.
    void staleTemporariesGoAtStartUp()
    {
        const TestSupport::PrivateConfig config;
        const QString folder = config.path() + QStringLiteral("/KorvaneX7");
        QVERIFY(QDir().mkpath(folder));
        for (const char *name : {".KorvaneX7.ini.k3x.tmp", ".KorvaneX7_CalData_KX7-1.ini.z.tmp", ".notes.txt.k3x.tmp",
                                 ".KorvaneX7.ini.k3x.tmp.old", "KorvaneX7.ini"}) {
            QFile f(folder + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write("[ScopeSettings]\nTimeBase=9\n") > 0);
        }
        QCOMPARE(GetSetting(QStringLiteral("KorvaneX7"), QStringLiteral("ScopeSettings"), QStringLiteral("TimeBase"),
                            QString()),
                 QStringLiteral("9"));
        QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.sort();
        QCOMPARE(left, (QStringList{".KorvaneX7.ini.k3x.tmp.old", ".notes.txt.k3x.tmp", "KorvaneX7.ini"}));
    }

    // A file that is not a settings file of the program (binary bytes, text that is not
    // UTF-8, a size no file of the program ever reaches), a settings file or a module's
    // calibration file alike: the user is told once, the defaults are used, and the file
    // is never written over. The program's own files are read.
    void notASettingsFile_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");   // empty: the file is read
        QByteArray random(200000, '\0');
        quint32 x = 12345;
        for (char &c : random) {
            x = x * 1103515245u + 12345u;
            c = char(x >> 24);
        }
        const QByteArray head = "[ScopeSettings]\nTimeBase=9\nNote=";
        const qsizetype limit = 1024 * 1024;
        const QString binary = QStringLiteral("it is binary: it holds a NUL byte");
        const QString notUtf8 = QStringLiteral("it is not UTF-8 text");
        QTest::newRow("random bytes") << "Random" << random << binary;
        QTest::newRow("a NUL in a value") << "Nul" << head + QByteArray("a\0b\n", 4) << binary;
        QTest::newRow("UTF-16 text") << "Utf16" << QByteArray("\xFF\xFE[\0S\0]\0\n\0", 10) << binary;
        QTest::newRow("Latin-1 text") << "Latin1" << head + "Gr\xFC\xDF" "e\n" << notUtf8;
        QTest::newRow("a character cut short at the end") << "Cut" << head + "\xC3" << notUtf8;
        QTest::newRow("an overlong form") << "Overlong" << head + "\xC0\xAF\n" << notUtf8;
        QTest::newRow("a calibration file of random bytes") << "KorvaneX7_CalData_KX7-1" << random << binary;
        QTest::newRow("one byte over 1 MB") << "Huge" << head + QByteArray(limit - head.size() + 1, 'n')
                                           << QStringLiteral("it is larger than 1 MB, far larger than any settings "
                                                             "file the program writes");
        QTest::newRow("exactly 1 MB") << "Large" << head + QByteArray(limit - head.size() - 1, 'n') + '\n' << QString();
        QTest::newRow("UTF-8 text beyond ASCII") << "Utf8" << head + "Gr\xC3\xBC\xC3\x9F" "e \xC2\xB5V\n" << QString();
        QTest::newRow("UTF-8 text with a byte order mark") << "Bom" << "\xEF\xBB\xBF" + head + "\n" << QString();
    }
    void notASettingsFile()
    {
        QFETCH(QString, app);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        writeRawStore(app, bytes);
        const QString section = app.contains(QLatin1String("CalData")) ? QStringLiteral("OffsetNull")
                                                                       : QStringLiteral("ScopeSettings");
        const QString key = app.contains(QLatin1String("CalData")) ? QStringLiteral("Range0") : QStringLiteral("TimeBase");
        TestSupport::Automation boxes;
        const QString read = GetSetting(app, section, key, QStringLiteral("default"));
        if (reason.isEmpty()) {
            QCOMPARE(read, QStringLiteral("9"));
            QCOMPARE(boxes.messageBoxes(), QStringList());
            return;
        }
        QCOMPARE(read, QStringLiteral("default"));
        const QString box = QStringLiteral("KorvaneX7\nThe settings could not be read from\n") + SettingsFilePath(app) +
                            QStringLiteral("\n(") + reason +
                            QStringLiteral(").\nThe program goes on with the default settings and leaves the file as "
                                           "it is.");
        QCOMPARE(boxes.messageBoxes(), QStringList{box});
        // Saved settings stay in memory; the file keeps its bytes, and the user is not told again.
        SaveSetting(app, section, key, QStringLiteral("12"));
        QCOMPARE(GetSetting(app, section, key, QStringLiteral("default")), QStringLiteral("12"));
        FlushSettings();
        QFile f(SettingsFilePath(app));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == bytes);
        QCOMPARE(boxes.messageBoxes(), QStringList{box});
    }
};

QTEST_GUILESS_MAIN(TestPlatformSettings)
#include "test_platform_settings.moc"
