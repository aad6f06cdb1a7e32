// libFuzzer harness: the program's command line and its "/MIS<port>:<channel>"
// option, under one of several locales (the first input byte). An empty line
// forces nothing; an accepted option forces a port 1..256 and a channel 1..4 and
// names the settings after them; a rejected one forces nothing, keeps the settings
// name and says so once (never in debug mode). Reading a line twice, or the
// accepted option alone, gives the same result.
#include "FuzzCheck.h"

#include "Korvane_Global.h"
#include "StartupHelpers.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Korvane_Global;

namespace {

const char *const Locales[] = {"C", "en_US", "de_DE", "fr_FR", "de_CH", "sv_SE", "ar_EG", "fa_IR", "hi_IN"};
const QString KeptSuffix = QStringLiteral("_kept");
QString MessageFile;

struct Outcome {
    int32_t port, channel, master;
    QString suffix;
    QByteArray messages;
    bool operator==(const Outcome &) const = default;
};

Outcome Parse(const QString &line, bool debug)
{
    QFile(MessageFile).resize(0);
    CommandLineText = line;
    DebugMode = debug;
    SettingsSuffix = KeptSuffix;
    ParseCommandLine();
    QFile f(MessageFile);
    const QByteArray messages = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    return {ForcedPort, ForcedChannel, MasterChannel, SettingsSuffix, messages};
}

} // namespace

// Font configuration keeps its caches for the life of the process.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static QTemporaryDir dir;
    MessageFile = dir.filePath(QStringLiteral("automation.txt"));
    qputenv("KORVANEX7_AUTOMATION", QFile::encodeName(MessageFile));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    KeepApplication<QApplication>("fuzz_command_line");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QLocale::setDefault(QLocale(QString::fromLatin1(Locales[data[0] % std::size(Locales)])));
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // As the program decides it: the word DEBUG alone is debug mode.
    const bool debug = line == QLatin1String("DEBUG");
    const Outcome out = Parse(line, debug);

    const bool error = out.messages.contains("Command line error !");
    // One box at most (a line that itself holds the box marker aside).
    Check(out.messages.isEmpty() || (error && out.messages.startsWith("MSGBOX\n") &&
                                     (out.messages.count("MSGBOX\n") == 1 || line.contains(QLatin1String("MSGBOX")))));
    if (line.isEmpty()) {
        Check((out == Outcome{-2, -2, 1, KeptSuffix, {}}));
        return 0;
    }
    const bool accepted = out.port >= 1 && out.channel >= 1;
    if (accepted) {
        Check(out.port <= 256 && out.channel <= 4 && out.master == out.channel);
        Check(out.suffix == QStringLiteral("_%1:%2").arg(out.port).arg(out.channel));
        Check(!error && line.contains(QLatin1String("/MIS")));
        // The option alone, written plainly, is read the same.
        const Outcome plain = Parse(QStringLiteral("/MIS%1:%2").arg(out.port).arg(out.channel), false);
        Check(plain.port == out.port && plain.channel == out.channel && plain.suffix == out.suffix);
    } else if (debug) {
        Check(out.messages.isEmpty() && out.suffix == KeptSuffix && out.master == 1);
    } else {
        // Rejected: nothing forced, nothing renamed, one message naming the line.
        Check(out.port == -1 && out.channel == -1 && out.master == 1 && out.suffix == KeptSuffix);
        Check(error);
    }
    Check(Parse(line, debug) == out);
    return 0;
}
