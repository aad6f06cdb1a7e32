// The per-user settings store: one INI file per application name in
// $XDG_CONFIG_HOME/KorvaneX7, in the text form QSettings writes, so that the files of
// earlier runs read back unchanged.
//
// Writes go to an in-memory copy at once (later reads see them) and reach the disk
// together at the next turn of the event loop, at the application's quit, or when the
// close calls FlushSettings before it ends the process: writing the file through on
// every key would cost a disk flush each.
//
// The files are the user's data, so the store
// - replaces a file only with a complete new one: the new text goes to a temporary file
//   in the same folder, is flushed to the disk, and is then renamed over the old file;
//   a save that fails on the way (a full disk, a file size limit, a read-only folder)
//   leaves the old file as it was;
// - reads and replaces regular files only: a link is followed to the regular file it
//   names, which is replaced in its own folder (the link stays); a FIFO, a device, a
//   folder or a link to one of them is never opened for reading nor replaced, so
//   nothing can block the program or be overwritten through its settings;
// - removes the temporary files that saves killed part-way left in the settings folder
//   when it first uses the folder;
// - never replaces a file it could not read, or one the user made read-only; a file that
//   is not UTF-8 text (binary bytes, a NUL) or is far larger than the program writes
//   counts as one it could not read;
// - tells the user once per file when it cannot read or save it (a message box naming
//   the file and the reason); the program then goes on with the default settings.
#include "Platform.h"

#include "platform/DebugLog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QStringTokenizer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Platform {

QString SafeFileNamePart(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('-') ||
                        c == QLatin1Char('.');
        out += ok ? c : QLatin1Char('_');
    }
    // Distinct names must not share one store ("a/b" and "a_b"), and a name must
    // not become a hidden file: whenever anything was changed, a digest of the
    // original name (the same in every run) tells them apart.
    if (out != name || out.isEmpty() || out.startsWith(QLatin1Char('.'))) {
        const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex();
        out += QLatin1Char('_') + QString::fromLatin1(digest.left(8));
    }
    return out;
}

QString SettingsFilePath(const QString &appName)
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/KorvaneX7/") + SafeFileNamePart(appName) + QStringLiteral(".ini");
}

namespace {

// ---------------------------------------------------------------- the INI text

// Keys in a section and sections in a file keep the order of the file and are found
// by name through an index, so that reading a file costs in proportion to its length
// however many keys it holds.
class IniSection;
using IniKey = std::pair<QString, QString>; // name, value
const QString &NameOf(const IniKey &key) { return key.first; }
const QString &NameOf(const IniSection &section);

template <typename Item> class NamedList {
public:
    const std::vector<Item> &items() const { return m_items; }
    bool empty() const { return m_items.empty(); }
    const Item *Find(const QString &name) const
    {
        const auto it = m_index.constFind(name);
        return it == m_index.constEnd() ? nullptr : &m_items[*it];
    }
    Item *Find(const QString &name) { return const_cast<Item *>(std::as_const(*this).Find(name)); }
    // The item of that name; `item` is added at the end when there is none.
    Item &FindOrAdd(const QString &name, Item &&item)
    {
        if (Item *found = Find(name))
            return *found;
        m_index.insert(name, m_items.size());
        return m_items.emplace_back(std::move(item));
    }
    bool Erase(const QString &name)
    {
        const auto it = m_index.constFind(name);
        if (it == m_index.constEnd())
            return false;
        const size_t at = *it;
        m_items.erase(m_items.begin() + qsizetype(at));
        m_index.erase(it);
        for (size_t i = at; i < m_items.size(); ++i)
            m_index[NameOf(m_items[i])] = i;
        return true;
    }
    void clear()
    {
        m_items.clear();
        m_index.clear();
    }

private:
    std::vector<Item> m_items;
    QHash<QString, size_t> m_index;
};

class IniSection {
public:
    explicit IniSection(const QString &name) : m_name(name) {}
    const QString &name() const { return m_name; } // empty: the keys before the first section header
    const std::vector<IniKey> &keys() const { return m_keys.items(); }
    bool empty() const { return m_keys.empty(); }
    const QString *Value(const QString &key) const
    {
        const IniKey *found = m_keys.Find(key);
        return found ? &found->second : nullptr;
    }
    // False when the key already held that value.
    bool Set(const QString &key, const QString &value)
    {
        const size_t before = m_keys.items().size();
        QString &held = m_keys.FindOrAdd(key, IniKey(key, value)).second;
        if (m_keys.items().size() != before)
            return true;
        if (held == value)
            return false;
        held = value;
        return true;
    }
    bool Erase(const QString &key) { return m_keys.Erase(key); }

private:
    QString m_name;
    NamedList<IniKey> m_keys;
};

const QString &NameOf(const IniSection &section) { return section.name(); }

// The sections of a file.
class IniDocument : public NamedList<IniSection> {
public:
    IniSection &Section(const QString &name) { return FindOrAdd(name, IniSection(name)); }
};

// Section and key names: letters, digits, '_', '-' and '.' as they are, every other
// character as %XX (or %UXXXX beyond Latin-1).
QByteArray EscapeName(const QString &name)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const QChar qc : name) {
        const char16_t c = qc.unicode();
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
            c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(c >> shift) & 15];
        }
    }
    return out;
}

int HexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QString UnescapeName(const QString &text)
{
    if (text == QLatin1String("%General"))
        return QStringLiteral("General");
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('%') && i + 5 < text.size() && text[i + 1] == QLatin1Char('U')) {
            int v = 0;
            bool ok = true;
            for (int k = 2; k <= 5 && ok; ++k) {
                const int h = HexValue(text[i + k].unicode());
                ok = h >= 0;
                v = v * 16 + h;
            }
            if (ok) {
                out += QChar(char16_t(v));
                i += 5;
                continue;
            }
        } else if (c == QLatin1Char('%') && i + 2 < text.size()) {
            const int h1 = HexValue(text[i + 1].unicode());
            const int h2 = HexValue(text[i + 2].unicode());
            if (h1 >= 0 && h2 >= 0) {
                out += QChar(char16_t(h1 * 16 + h2));
                i += 2;
                continue;
            }
        } else if (c == QLatin1Char('\\')) {
            out += QLatin1Char('/');
            continue;
        }
        out += c;
    }
    return out;
}

// A value: backslash escapes for '\\', '"' and control characters, the UTF-8 text
// otherwise; quoted when it holds a separator or starts or ends with a blank; a
// leading '@' doubled (a single one marks a typed value).
QByteArray EscapeValue(const QString &value)
{
    QByteArray out;
    bool quote = value.startsWith(QLatin1Char(' ')) || value.endsWith(QLatin1Char(' '));
    if (value.startsWith(QLatin1Char('@')))
        out += '@';
    // Most values need no escape at all and go to UTF-8 whole.
    const auto plainCharacter = [](QChar qc) {
        const char16_t c = qc.unicode();
        return c >= 0x20 && c != 0x7F && c != '\\' && c != '"';
    };
    if (std::all_of(value.begin(), value.end(), plainCharacter)) {
        out += value.toUtf8();
        const auto separator = [](char c) { return c == ';' || c == ',' || c == '=' || c == '#'; };
        if (quote || std::any_of(out.begin(), out.end(), separator))
            return '"' + out + '"';
        return out;
    }
    bool hexPending = false; // after a \x escape, a following hex digit must be escaped too
    // Characters written as they are go to UTF-8 together, so that the two halves of a
    // character beyond the first 65536 (an emoji) stay one character.
    QString plain;
    const auto escape = [&](const QByteArray &text) {
        out += plain.toUtf8();
        plain.clear();
        out += text;
    };
    for (const QChar qc : value) {
        const char16_t c = qc.unicode();
        if (c == ';' || c == ',' || c == '=' || c == '#')
            quote = true;
        if (hexPending && HexValue(c) >= 0) {
            escape("\\x" + QByteArray::number(int(c), 16));
            continue;
        }
        hexPending = false;
        switch (c) {
        case '\\': escape("\\\\"); break;
        case '"': escape("\\\""); break;
        case '\a': escape("\\a"); break;
        case '\b': escape("\\b"); break;
        case '\f': escape("\\f"); break;
        case '\n': escape("\\n"); break;
        case '\r': escape("\\r"); break;
        case '\t': escape("\\t"); break;
        case '\v': escape("\\v"); break;
        default:
            if (c < 0x20 || c == 0x7F) {
                escape("\\x" + QByteArray::number(int(c), 16));
                hexPending = true;
            } else {
                plain += qc;
            }
        }
    }
    out += plain.toUtf8();
    if (quote)
        return '"' + out + '"';
    return out;
}

// The blanks a reader of this format drops around a line and an unquoted value: ASCII
// ones only, so a value that starts or ends with a wide blank of another script keeps it.
bool IsIniBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\v') ||
           c == QLatin1Char('\f');
}

QStringView TrimIniBlanks(QStringView text)
{
    qsizetype a = 0, b = text.size();
    while (a < b && IsIniBlank(text[a]))
        ++a;
    while (b > a && IsIniBlank(text[b - 1]))
        --b;
    return text.mid(a, b - a);
}

// The text of a value as a reader of this format takes it: quoted parts and escapes
// resolved; an unquoted ',' separates the items of a list, which reads back as its
// items joined by ','; an unquoted ';' starts a comment. Null when the value marks
// itself invalid.
QString MarkedValue(QString value, bool single, bool *valid);

QString UnescapeValue(QStringView text, bool *valid)
{
    // Most values are plain text, without quotes, escapes, list separators or a comment:
    // only the blanks at their ends go, and a long one is taken whole.
    const auto special = [](QChar c) {
        return c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';');
    };
    if (std::none_of(text.begin(), text.end(), special))
        return MarkedValue(TrimIniBlanks(text).toString(), true, valid);
    QStringList items;
    QString item;
    bool quoted = false;
    bool anyQuoted = false;
    // The blanks dropped at the ends of an unquoted item are those written as they are;
    // an escaped one ("\t", "\n") is part of the value, as in the files of Qt's settings.
    qsizetype contentEnd = 0;
    const auto addContent = [&](QChar c) {
        item += c;
        contentEnd = item.size();
    };
    const auto addRaw = [&](QChar c) {
        if (quoted || !IsIniBlank(c))
            addContent(c);
        else if (contentEnd > 0 || anyQuoted)
            item += c;
    };
    qsizetype i = 0;
    auto finishItem = [&] {
        items << (anyQuoted ? item : item.left(contentEnd));
        item.clear();
        contentEnd = 0;
        anyQuoted = false;
    };
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            anyQuoted = true;
            ++i;
            continue;
        }
        if (!quoted && c == QLatin1Char(';'))
            break;
        if (!quoted && c == QLatin1Char(',')) {
            finishItem();
            ++i;
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar e = text[i + 1];
            i += 2;
            switch (e.unicode()) {
            case 'a': addContent(QLatin1Char('\a')); break;
            case 'b': addContent(QLatin1Char('\b')); break;
            case 'f': addContent(QLatin1Char('\f')); break;
            case 'n': addContent(QLatin1Char('\n')); break;
            case 'r': addContent(QLatin1Char('\r')); break;
            case 't': addContent(QLatin1Char('\t')); break;
            case 'v': addContent(QLatin1Char('\v')); break;
            case 'x': {
                int v = 0, n = 0;
                while (i < text.size() && n < 4 && HexValue(text[i].unicode()) >= 0) {
                    v = v * 16 + HexValue(text[i].unicode());
                    ++i;
                    ++n;
                }
                addContent(QChar(char16_t(v)));
                break;
            }
            case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
                int v = e.unicode() - '0', n = 1;
                while (i < text.size() && n < 3 && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('7')) {
                    v = v * 8 + (text[i].unicode() - '0');
                    ++i;
                    ++n;
                }
                addContent(QChar(char16_t(v)));
                break;
            }
            default: addContent(e); break; // \\ \" \' \? and anything else: the character itself
            }
            continue;
        }
        addRaw(c);
        ++i;
    }
    finishItem();
    return MarkedValue(items.join(QLatin1Char(',')), items.size() == 1, valid);
}

// A single value that starts with '@' may mark its type: "@@" is a plain '@',
// "@String(...)" and "@ByteArray(...)" hold their text, "@Invalid()" no value.
QString MarkedValue(QString value, bool single, bool *valid)
{
    *valid = true;
    if (single && value.startsWith(QLatin1Char('@'))) {
        if (value.startsWith(QLatin1String("@@")))
            value.remove(0, 1);
        else if (value == QLatin1String("@Invalid()"))
            *valid = false;
        else if ((value.startsWith(QLatin1String("@String(")) || value.startsWith(QLatin1String("@ByteArray("))) &&
                 value.endsWith(QLatin1Char(')')))
            value = value.mid(value.indexOf(QLatin1Char('(')) + 1).chopped(1);
    }
    return value;
}

// The text is the whole file, already known to be text.
IniDocument ParseIni(const QString &text)
{
    IniDocument doc;
    IniSection *current = nullptr;
    for (const QStringView raw : QStringTokenizer(text, u'\n')) {
        const QStringView line = TrimIniBlanks(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            QString name = line.mid(1, end < 0 ? -1 : end - 1).trimmed().toString();
            // A section of that name is written "%General" (a bare "General" holds the keys of no section).
            name = name == QLatin1String("General") ? QString() : UnescapeName(name);
            current = &doc.Section(name);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        if (!current)
            current = &doc.Section(QString());
        bool valid = true;
        const QString key = UnescapeName(line.left(eq).trimmed().toString());
        const QString value = UnescapeValue(line.mid(eq + 1), &valid);
        if (!valid)
            continue;
        current->Set(key, value);
    }
    return doc;
}

QByteArray SerialiseIni(const IniDocument &doc)
{
    QByteArray out;
    for (const IniSection &s : doc.items()) {
        if (s.empty())
            continue;
        if (!out.isEmpty())
            out += '\n';
        if (s.name().isEmpty())
            out += "[General]\n";
        else if (s.name() == QLatin1String("General"))
            out += "[%General]\n";
        else
            out += '[' + EscapeName(s.name()) + "]\n";
        for (const auto &[key, value] : s.keys()) {
            out += EscapeName(key);
            out += '=';
            out += EscapeValue(value);
            out += '\n';
        }
    }
    return out;
}

// ---------------------------------------------------------------- the files

QByteArray Native(const QString &path) { return QFile::encodeName(path); }
QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
const char *const NotRegular = "it is not a regular file";

// What a file was when last read, so that a change by another process is noticed.
struct FileIdentity {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileIdentity &) const = default;
};

FileIdentity IdentityOf(const QString &path)
{
    FileIdentity id;
    struct stat st {};
    if (::stat(Native(path).constData(), &st) == 0) {
        id.exists = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        id.size = st.st_size;
        id.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return id;
}

enum class ReadOutcome { Read, Missing, Failed };

// The program's own settings files stay within a few kilobytes (a section for each tab
// and each forced port used). A file hundreds of times larger is not one of them, and
// reading it would hold up the start-up: it is refused unread. At this size even a file
// of nothing but the shortest keys or section names is read in a fraction of a second.
constexpr qint64 MaxFileBytes = 1024 * 1024;
const char *const TooLarge = "it is larger than 1 MB, far larger than any settings file the program writes";

// Reads a regular file (through links) of at most MaxFileBytes without ever blocking:
// anything else is refused before it is opened, and the open itself cannot wait.
ReadOutcome ReadRegularFile(const QString &path, QByteArray &bytes, QString &reason)
{
    const QByteArray p = Native(path);
    struct stat st {};
    if (::stat(p.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return ReadOutcome::Missing;
        reason = ErrorText(errno);
        return ReadOutcome::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = QString::fromLatin1(NotRegular);
        return ReadOutcome::Failed;
    }
    const int fd = ::open(p.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = ErrorText(errno);
        return ReadOutcome::Failed;
    }
    // The name may have been given to something else in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = QString::fromLatin1(NotRegular);
        ::close(fd);
        return ReadOutcome::Failed;
    }
    bytes.clear();
    bytes.reserve(qsizetype(std::min<off_t>(st.st_size, MaxFileBytes)) + 1);
    char buffer[65536];
    for (;;) {
        // The size is checked as the file is read too: it may grow in the meantime.
        if (st.st_size > MaxFileBytes || bytes.size() > MaxFileBytes) {
            reason = QString::fromLatin1(TooLarge);
            ::close(fd);
            return ReadOutcome::Failed;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            reason = ErrorText(errno);
            ::close(fd);
            return ReadOutcome::Failed;
        }
    }
    ::close(fd);
    return ReadOutcome::Read;
}

bool MakeFolders(const QString &folder, QString &reason)
{
    QString done;
    for (const QString &part : folder.split(QLatin1Char('/'))) {
        done += part;
        if (!part.isEmpty() && ::mkdir(Native(done).constData(), 0777) != 0 && errno != EEXIST) {
            reason = ErrorText(errno);
            return false;
        }
        done += QLatin1Char('/');
    }
    return true;
}

// Saves a store's file through the shared writer, making the settings folder first
// when there is nothing at the path yet.
bool SaveStoreFile(const QString &path, const QByteArray &bytes, QString &reason)
{
    struct stat st {};
    if (::lstat(Native(path).constData(), &st) != 0 && errno == ENOENT &&
        !MakeFolders(QFileInfo(path).absolutePath(), reason))
        return false;
    return ReplaceRegularFile(path, bytes, reason);
}

// ---------------------------------------------------------------- the stores

struct StoreFile {
    QString path;
    IniDocument doc;
    FileIdentity identity;
    bool loaded = false;
    bool dirty = false;      // changed since the file was last written or read
    bool unreadable = false; // could not be read: kept in memory, never written
    bool readReported = false;
    bool saveReported = false;
};

struct SettingsStores {
    std::map<QString, std::unique_ptr<StoreFile>> open;
    std::set<QString> cleanedFolders;
    bool flushQueued = false;
    bool quitHooked = false;
    // At the end of the process nothing else may be used: the debug log may be gone.
    ~SettingsStores() { Flush(false); }
    // report: log and tell the user about failures.
    void Flush(bool report);
};

SettingsStores &Stores()
{
    static SettingsStores stores;
    return stores;
}

void Report(const QString &text)
{
    Korvane_Global::Log.PrintLog(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    MsgBox(text, vbExclamation);
}

// The text of a settings file; false, with the reason, for bytes that are not text the
// program could have written: it writes UTF-8 and escapes a NUL in a value, so anything
// else is some other file, and its bytes are left as they are.
bool SettingsText(const QByteArray &bytes, QString &text, QString &reason)
{
    if (bytes.contains('\0')) {
        reason = QStringLiteral("it is binary: it holds a NUL byte");
        return false;
    }
    QStringDecoder decode(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    text = decode.decode(bytes);
    if (decode.hasError()) {
        reason = QStringLiteral("it is not UTF-8 text");
        return false;
    }
    return true;
}

void Load(StoreFile &f)
{
    QByteArray bytes;
    QString text, reason;
    const FileIdentity before = IdentityOf(f.path);
    f.doc.clear();
    switch (ReadRegularFile(f.path, bytes, reason)) {
    case ReadOutcome::Read:
        if (SettingsText(bytes, text, reason)) {
            f.doc = ParseIni(text);
            break;
        }
        [[fallthrough]];
    case ReadOutcome::Failed:
        f.unreadable = true;
        if (!f.readReported) {
            f.readReported = true;
            Report(QStringLiteral("The settings could not be read from") + QStringLiteral("\r\n") + f.path +
                   QStringLiteral("\r\n(") + reason + QStringLiteral(").\r\n") +
                   QStringLiteral("The program goes on with the default settings and leaves the file as it is."));
        }
        break;
    case ReadOutcome::Missing:
        break;
    }
    f.identity = before;
    f.loaded = true;
}

StoreFile &Store(const QString &appName)
{
    const QString path = SettingsFilePath(appName);
    auto &open = Stores().open;
    auto it = open.find(path);
    if (it == open.end()) {
        // What saves killed part-way left in the settings folder goes when the folder is
        // first used, at start-up, also for files that are not written again.
        const QString folder = QFileInfo(path).absolutePath();
        if (Stores().cleanedFolders.insert(folder).second)
            RemoveStaleTemporaryFiles(folder, QStringLiteral(".ini"));
        auto f = std::make_unique<StoreFile>();
        f->path = path;
        it = open.emplace(path, std::move(f)).first;
    }
    StoreFile &f = *it->second;
    if (!f.loaded)
        Load(f);
    return f;
}

void SettingsStores::Flush(bool report)
{
    flushQueued = false;
    QStringList failures;
    for (auto &[path, f] : open) {
        if (!f->dirty || f->unreadable)
            continue;
        QString reason;
        if (SaveStoreFile(path, SerialiseIni(f->doc), reason)) {
            f->dirty = false;
            f->identity = IdentityOf(path);
            continue;
        }
        if (!report)
            continue;
        Korvane_Global::Log.PrintLog(QStringLiteral("Settings could not be written to %1: %2").arg(path, reason));
        if (!f->saveReported) {
            f->saveReported = true;
            failures << path + QStringLiteral("\r\n(") + reason + QStringLiteral(").");
        }
    }
    if (!failures.isEmpty())
        MsgBox(QStringLiteral("The settings could not be saved to") + QStringLiteral("\r\n") +
                   failures.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") +
                   (failures.size() == 1 ? QStringLiteral("The file on the disk was left as it was.")
                                         : QStringLiteral("The files on the disk were left as they were.")),
               vbExclamation);
}

void ScheduleFlush()
{
    SettingsStores &stores = Stores();
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        FlushSettings();
        return;
    }
    if (!stores.quitHooked) {
        stores.quitHooked = true;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { FlushSettings(); });
        // Write what is pending while the library is whole, not among the exit-time teardown.
        QObject::connect(app, &QObject::destroyed, [] {
            Stores().Flush(false);
            Stores().open.clear();
            Stores().quitHooked = false;
        });
    }
    if (stores.flushQueued)
        return;
    stores.flushQueued = true;
    QTimer::singleShot(0, app, [] { FlushSettings(); });
}

// Sections and keys are flat names; the separators a reader of this format would take
// for a group are replaced.
QString FlatName(const QString &name)
{
    QString s = name;
    s.replace(QLatin1Char('/'), QLatin1Char('_'));
    s.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return s;
}

// The file again when another process (a second instance, a test) changed it and no
// write of our own is pending.
void Refresh(StoreFile &f)
{
    if (f.dirty || f.unreadable)
        return;
    if (IdentityOf(f.path) != f.identity)
        Load(f);
}

} // namespace

void FlushSettings() { Stores().Flush(true); }

QString GetSetting(const QString &appName, const QString &section, const QString &key, const QString &defaultValue)
{
    StoreFile &f = Store(appName);
    Refresh(f);
    if (const IniSection *sec = f.doc.Find(FlatName(section)))
        if (const QString *value = sec->Value(FlatName(key)))
            return *value;
    return defaultValue;
}

QStringList GetSettingKeys(const QString &appName, const QString &section)
{
    StoreFile &f = Store(appName);
    Refresh(f);
    QStringList keys;
    if (const IniSection *sec = f.doc.Find(FlatName(section)))
        for (const auto &kv : sec->keys())
            keys << kv.first;
    return keys;
}

void SaveSetting(const QString &appName, const QString &section, const QString &key, const QString &value)
{
    StoreFile &f = Store(appName);
    Refresh(f);
    if (!f.doc.Section(FlatName(section)).Set(FlatName(key), value))
        return; // nothing to write
    f.dirty = true;
    ScheduleFlush();
}

void DeleteSetting(const QString &appName, const QString &section, const QString &key)
{
    StoreFile &f = Store(appName);
    Refresh(f);
    const QString s = FlatName(section);
    IniSection *sec = f.doc.Find(s);
    if (!sec || !(key.isEmpty() ? f.doc.Erase(s) : sec->Erase(FlatName(key))))
        return;
    f.dirty = true;
    ScheduleFlush();
}

} // namespace Platform
