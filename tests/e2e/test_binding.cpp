// The driver binding of the real program: a missing library or a missing export
// ends the program with status 1 after a message box naming both.
#include "ProgramCopy.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

class TestBinding : public QObject {
    Q_OBJECT
private slots:
    void missingDriver_data()
    {
        QTest::addColumn<QString>("beside");           // what lies beside the program: "", "stub", "truncated"
        QTest::addColumn<QString>("libraryPath");      // LD_LIBRARY_PATH of the program
        QTest::addColumn<QString>("expectedText");
        const QString stubFolder = QFileInfo(QStringLiteral(KORVANE_STUB_DRIVER)).absolutePath();
        QTest::newRow("no library anywhere") << "" << "" << "could not be loaded (operation OpenDrvr)";
        QTest::newRow("library without the export") << "stub" << "" << "has no operation OpenDrvr";
        // A library beside the program wins over one on the library path.
        QTest::newRow("program folder first") << "stub" << TestSupport::ProgramDir() << "has no operation OpenDrvr";
        // Without one beside the program, the library path is searched.
        QTest::newRow("library path searched") << "" << stubFolder << "has no operation OpenDrvr";
        // A library cut short (an interrupted copy) would crash the loader: it is not loaded.
        QTest::newRow("truncated library") << "truncated" << "" << "cannot be used: its headers lie past the end of the file.";
        QTest::newRow("library cut to its headers")
            << "headers" << "" << "cannot be used: its headers lie past the end of the file.";
        QTest::newRow("empty file") << "empty" << "" << "cannot be used: it is not a shared library.";
        // A library of another kind of machine: the real reason, not the loader's "No such
        // file" from its search of the library path. (The whole driver, its header changed.)
        QTest::newRow("library of another processor")
            << "machine" << "" << "cannot be used: it is built for LoongArch and this program for ";
        QTest::newRow("library of the other word size") << "class" << "" << "cannot be used: it is a "
                                                                              "32-bit library and this program is 64-bit.";
        QTest::newRow("library of the other byte order")
            << "byte-order" << "" << "cannot be used: its byte order is not this machine's.";
    }
    void missingDriver()
    {
        QFETCH(QString, beside);
        QFETCH(QString, libraryPath);
        QFETCH(QString, expectedText);
        const bool stubInProgramFolder = beside == QLatin1String("stub");

        // A program folder of its own: the executable, and maybe the stub as the driver.
        const TestSupport::ProgramCopy dir(TestSupport::ProgramCopy::Parts::ExecutableOnly);
        QVERIFY2(dir.isValid(), qPrintable(dir.error()));
        const QString program = dir.program();
        if (stubInProgramFolder) {
            QVERIFY(QFile::copy(QStringLiteral(KORVANE_STUB_DRIVER), dir.filePath(QStringLiteral("libKorvaneX7Drvr.so"))));
        } else if (!beside.isEmpty()) {
            // The real driver, cut short or with another machine's marks in its ELF header
            // (word size at byte 4, byte order at byte 5, processor at bytes 18 and 19).
            QFile real(TestSupport::ProgramDir() + QStringLiteral("/libKorvaneX7Drvr.so"));
            QVERIFY(real.open(QIODevice::ReadOnly));
            QByteArray library = real.readAll();
            if (beside == QLatin1String("truncated"))
                library.truncate(library.size() / 2);
            else if (beside == QLatin1String("headers"))
                library.truncate(4096);
            else if (beside == QLatin1String("empty"))
                library.clear();
            else if (beside == QLatin1String("class"))
                library[4] = 1;                                  // ELFCLASS32
            else if (beside == QLatin1String("byte-order"))
                library[5] = library[5] == 1 ? 2 : 1;            // the other of LSB and MSB
            else if (beside == QLatin1String("machine"))
                library.replace(18, 2, QByteArray("\x02\x01", 2)); // EM_LOONGARCH, 258, least significant byte first
            QFile changed(dir.filePath(QStringLiteral("libKorvaneX7Drvr.so")));
            QVERIFY(changed.open(QIODevice::WriteOnly));
            QCOMPARE(changed.write(library), library.size());
        } else if (!libraryPath.isEmpty()) {
            // The stub must be found under the driver's name on the library path.
            QDir(dir.path()).mkdir(QStringLiteral("lib"));
            QVERIFY(QFile::copy(QStringLiteral(KORVANE_STUB_DRIVER), dir.filePath(QStringLiteral("lib/libKorvaneX7Drvr.so"))));
            libraryPath = dir.filePath(QStringLiteral("lib"));
        }

        const QString automation = dir.filePath(QStringLiteral("automation.txt"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KORVANEX7_AUTOMATION"), automation);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraryPath);
        env.remove(QStringLiteral("KORVANEX7_SIM"));
        env.remove(QStringLiteral("KORVANEX7_SIM_TRACE"));

        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        // In debug mode, so that the log shows how the failure is recorded.
        p.start(program, {QStringLiteral("DEBUG")});
        QVERIFY(p.waitForStarted(30000));
        QVERIFY2(p.waitForFinished(60000), "the program did not end");
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, "the program crashed");
        QCOMPARE(p.exitCode(), 1);

        QFile f(automation);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY2(text.startsWith(QStringLiteral("MSGBOX\nKorvaneX7\n")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("\n.\n")), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("MSGBOX\n")), 1);
        QVERIFY2(text.contains(QStringLiteral("libKorvaneX7Drvr.so")), qPrintable(text));
        QVERIFY2(text.contains(expectedText), qPrintable(text));

        // The log holds the failure as one entry on one line, time-stamped like the
        // others, between the run's two banners.
        QFile logFile(dir.filePath(QStringLiteral("KorvaneX7log.txt")));
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromLocal8Bit(logFile.readAll()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.takeLast(), QString());
        QVERIFY2(lines.size() >= 3, qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY(lines.takeFirst().contains(QStringLiteral("START")));
        QVERIFY(lines.takeLast().contains(QStringLiteral("STOP")));
        int failures = 0;
        for (const QString &line : lines) {
            QVERIFY2(!line.contains(QLatin1Char('\n')) && line.contains(QStringLiteral("   (@ ")) &&
                         line.endsWith(QLatin1Char(')')),
                     qPrintable(line));
            if (line.contains(expectedText)) {
                ++failures;
                QVERIFY2(line.contains(QStringLiteral("libKorvaneX7Drvr.so")), qPrintable(line));
            }
        }
        QCOMPARE(failures, 1);
    }
};

QTEST_GUILESS_MAIN(TestBinding)
#include "test_binding.moc"
