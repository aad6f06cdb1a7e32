#include "ScopeDriver.h"

#include "Korvane_Global.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

namespace {

const char *const kLibraryFile = "libKorvaneX7Drvr.so";

QString MachineName(unsigned machine)
{
    switch (machine) {
    case EM_386: return QStringLiteral("x86 (32-bit)");
    case EM_X86_64: return QStringLiteral("x86-64");
    case EM_ARM: return QStringLiteral("ARM (32-bit)");
    case EM_AARCH64: return QStringLiteral("AArch64 (64-bit ARM)");
    case EM_PPC: return QStringLiteral("PowerPC (32-bit)");
    case EM_PPC64: return QStringLiteral("PowerPC (64-bit)");
    case EM_S390: return QStringLiteral("IBM Z");
    case EM_MIPS: return QStringLiteral("MIPS");
    case EM_RISCV: return QStringLiteral("RISC-V");
    case EM_LOONGARCH: return QStringLiteral("LoongArch");
    default: return QStringLiteral("the machine numbered %1").arg(machine);
    }
}

// The running program's own ELF header, which a library must match; empty (e_ident
// all zero) when it cannot be read.
const ElfW(Ehdr) &ProgramHeader()
{
    static const ElfW(Ehdr) header = [] {
        ElfW(Ehdr) h {};
        QFile self(QStringLiteral("/proc/self/exe"));
        if (!self.open(QIODevice::ReadOnly) || self.read(reinterpret_cast<char *>(&h), sizeof h) != qint64(sizeof h) ||
            std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0)
            h = {};
        return h;
    }();
    return header;
}

// Whether a file holds a whole shared library that this program can load: one built for
// the running program's kind of machine (word size, byte order, processor), whose headers
// and every part the loader maps lie within the file. The loader maps a library cut
// short (an interrupted copy) as if it were whole, and the process then dies of a bus
// error on the first page that is not there; such a file is refused before it is
// loaded. A library of another machine would only give the loader's "No such file".
bool IsCompleteLibrary(const QString &path, QString &reason)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        reason = f.errorString();
        return false;
    }
    const qint64 size = f.size();
    ElfW(Ehdr) eh {};
    const qint64 got = f.read(reinterpret_cast<char *>(&eh), sizeof eh);
    if (got < EI_NIDENT || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) {
        reason = QStringLiteral("it is not a shared library");
        return false;
    }
    const ElfW(Ehdr) &program = ProgramHeader();
    const int bits = int(sizeof(void *)) * 8;
    const int libraryBits = eh.e_ident[EI_CLASS] == ELFCLASS64 ? 64 : eh.e_ident[EI_CLASS] == ELFCLASS32 ? 32 : 0;
    if (libraryBits == 0) {
        reason = QStringLiteral("it is not a shared library");
        return false;
    }
    if (libraryBits != bits) {
        reason = QStringLiteral("it is a %1-bit library and this program is %2-bit").arg(libraryBits).arg(bits);
        return false;
    }
    if (program.e_ident[EI_DATA] != 0 && eh.e_ident[EI_DATA] != program.e_ident[EI_DATA]) {
        reason = QStringLiteral("its byte order is not this machine's");
        return false;
    }
    if (got != qint64(sizeof eh) || eh.e_type != ET_DYN || eh.e_phentsize != sizeof(ElfW(Phdr))) {
        reason = QStringLiteral("it is not a shared library");
        return false;
    }
    if (program.e_machine != 0 && eh.e_machine != program.e_machine) {
        reason = QStringLiteral("it is built for %1 and this program for %2")
                     .arg(MachineName(eh.e_machine), MachineName(program.e_machine));
        return false;
    }
    const auto within = [size](uint64_t offset, uint64_t length) {
        return offset <= uint64_t(size) && length <= uint64_t(size) - offset;
    };
    if (!within(eh.e_phoff, uint64_t(eh.e_phnum) * eh.e_phentsize) ||
        (eh.e_shnum > 0 && !within(eh.e_shoff, uint64_t(eh.e_shnum) * eh.e_shentsize))) {
        reason = QStringLiteral("its headers lie past the end of the file");
        return false;
    }
    for (int i = 0; i < eh.e_phnum; ++i) {
        ElfW(Phdr) ph {};
        if (!f.seek(qint64(eh.e_phoff + uint64_t(i) * eh.e_phentsize)) ||
            f.read(reinterpret_cast<char *>(&ph), sizeof ph) != qint64(sizeof ph)) {
            reason = QStringLiteral("its headers cannot be read");
            return false;
        }
        if (ph.p_type != PT_NULL && !within(ph.p_offset, ph.p_filesz)) {
            reason = QStringLiteral("it ends before its last part");
            return false;
        }
    }
    return true;
}

[[noreturn]] void FatalBinding(const QString &what)
{
    Korvane_Global::Log.PrintLog(what);
    Platform::MsgBox(what, Platform::vbCritical, QStringLiteral("KorvaneX7"));
    // The process ends here, from inside whatever called the driver: keep what the
    // user saved so far, but run no window's teardown.
    Platform::FlushSettings();
    Korvane_Global::Log.CloseLog();
    std::fflush(nullptr);
    std::_Exit(1);
}

class LibraryScopeDriver final : public ScopeDriver {
public:
    void *resolve(const char *operation)
    {
        if (!m_handle) {
            // The program folder first, so that the driver shipped beside the program wins.
            const QString local = QDir(Platform::ProgramFolder()).filePath(QString::fromLatin1(kLibraryFile));
            // What was wrong with the library beside the program, when there is one: the
            // reason the user needs, not the library path's "No such file".
            QString localProblem;
            if (QFileInfo::exists(local)) {
                QString reason;
                if (!IsCompleteLibrary(local, reason))
                    localProblem = local + QStringLiteral(" cannot be used: ") + reason + QLatin1Char('.');
                else if (!(m_handle = dlopen(QFile::encodeName(local).constData(), RTLD_NOW | RTLD_LOCAL)))
                    localProblem = QString::fromLocal8Bit(dlerror());
            }
            // A library on the system's library path is not checked: which file the loader
            // takes there (LD_LIBRARY_PATH, the program's run path, the loader's cache of
            // /etc/ld.so.conf, hardware-specific subfolders) only the loader knows, and a
            // check of another file would vouch for nothing. The package manager installs
            // the files there whole, each under a temporary name first.
            if (!m_handle)
                m_handle = dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);
            if (!m_handle) {
                const QString why = QString::fromLocal8Bit(dlerror());
                FatalBinding(QStringLiteral("The driver library %1 could not be loaded (operation %2).")
                                 .arg(QString::fromLatin1(kLibraryFile), QString::fromLatin1(operation)) +
                             Korvane_Global::CRLF + (localProblem.isEmpty() ? why : localProblem));
            }
        }
        const QByteArray symbol = QByteArray("KorvaneX7Drvr_") + operation;
        void *fn = dlsym(m_handle, symbol.constData());
        if (!fn)
            FatalBinding(QStringLiteral("The driver library %1 has no operation %2 (export %3).")
                             .arg(QString::fromLatin1(kLibraryFile), QString::fromLatin1(operation),
                                  QString::fromLatin1(symbol)));
        return fn;
    }

#define KX7_OP(Ret, Name, Params, Args)                                                                  \
    Ret Name Params override                                                                             \
    {                                                                                                    \
        using Fn = Ret(*) Params;                                                                        \
        static Fn fn = nullptr;                                                                          \
        if (!fn)                                                                                         \
            fn = reinterpret_cast<Fn>(resolve(#Name));                                                   \
        return fn Args;                                                                                  \
    }

    KX7_OP(int32_t, OpenDrvr, (), ())
    KX7_OP(int32_t, CloseDrvr, (int32_t handle), (handle))
    KX7_OP(int32_t, DrvrIssue, (uint16_t * b), (b))
    KX7_OP(int32_t, GetSampleDepth, (), ())
    KX7_OP(int32_t, SetDemoMode, (int32_t m), (m))
    KX7_OP(int32_t, Enumerate, (int32_t * p, int32_t *c), (p, c))
    KX7_OP(int32_t, GetProductName, (int32_t ch, char *b, int32_t *l), (ch, b, l))
    KX7_OP(int32_t, GetSerialNumber, (int32_t ch, char *b, int32_t *l), (ch, b, l))
    KX7_OP(int32_t, GetHWRev, (int32_t ch, int32_t *v), (ch, v))
    KX7_OP(int32_t, GetPortNumber, (int32_t ch, int32_t *v), (ch, v))
    KX7_OP(int32_t, GetControllerRev, (int32_t ch, int32_t *v), (ch, v))
    KX7_OP(int32_t, OpenAndReset, (int32_t ch), (ch))
    KX7_OP(int32_t, Close, (int32_t ch), (ch))
    KX7_OP(int32_t, PortOpen, (int32_t ch), (ch))
    KX7_OP(int32_t, InitScope, (int32_t ch, int32_t f), (ch, f))
    KX7_OP(int32_t, SetTrigMaster, (int32_t ch, int32_t f), (ch, f))
    KX7_OP(int32_t, SetDetectLine, (int32_t ch, int32_t a, int32_t b), (ch, a, b))
    KX7_OP(int32_t, GetDetectLine, (int32_t ch), (ch))
    KX7_OP(int32_t, SetLEDMode, (int32_t ch, int32_t m), (ch, m))
    KX7_OP(int32_t, SetCalSource, (int32_t ch, int32_t on), (ch, on))
    KX7_OP(int32_t, GetRISBand, (int32_t ch, int32_t *a, int32_t *b), (ch, a, b))
    KX7_OP(int32_t, GetTriggerDACOffset, (int32_t ch, int32_t *v), (ch, v))
    KX7_OP(int32_t, GetRawChannelOffset, (int32_t ch, float *v), (ch, v))
    KX7_OP(int32_t, GetOffsetDACScale, (int32_t ch, float *v), (ch, v))
    KX7_OP(int32_t, SetUpFrontEnd, (int32_t ch, int32_t r, int32_t dc, int32_t g, int32_t z), (ch, r, dc, g, z))
    KX7_OP(int32_t, SetOffset, (int32_t ch, float v), (ch, v))
    KX7_OP(int32_t, SetTrigType, (int32_t ch, int32_t v), (ch, v))
    KX7_OP(int32_t, SetNormTrig, (int32_t ch, int32_t v), (ch, v))
    KX7_OP(int32_t, SetTrigThresh, (int32_t ch, float v), (ch, v))
    KX7_OP(int32_t, SetPreTrigDepth, (int32_t ch, float v), (ch, v))
    KX7_OP(int32_t, SetTriggerDelay, (int32_t ch, float v), (ch, v))
    KX7_OP(int32_t, SetBaseAdcClk, (int32_t ch, int32_t v), (ch, v))
    KX7_OP(int32_t, SetDecimationRatio, (int32_t ch, int32_t v), (ch, v))
    KX7_OP(int32_t, SetRISMode, (int32_t ch, int32_t v), (ch, v))
    KX7_OP(float, GetSamplePeriod, (int32_t cur, float p), (cur, p))
    KX7_OP(int32_t, AcquisitionStart, (int32_t ch), (ch))
    KX7_OP(int32_t, AcquisitionEnd, (int32_t ch), (ch))
    KX7_OP(int32_t, GetAcquistionState, (int32_t ch), (ch))
    KX7_OP(int32_t, GetTriggeredStatus, (int32_t ch), (ch))
    KX7_OP(int32_t, GetSamplesSinceTrigger, (int32_t ch), (ch))
    KX7_OP(int32_t, GetBufferBlocksMultiChan, (int32_t a, int32_t b, float *buf, int32_t m), (a, b, buf, m))
    KX7_OP(int32_t, GetBufferIncremental, (int32_t ch, float *buf, int32_t n, int32_t first), (ch, buf, n, first))
    KX7_OP(int32_t, GetBufferRIS, (int32_t ch, float *buf, int32_t n, float *pos, int32_t *tag, int32_t *skip),
           (ch, buf, n, pos, tag, skip))
    KX7_OP(int32_t, MakeSampleData, (double *buf, int32_t n, double off, int32_t idx, int32_t ph),
           (buf, n, off, idx, ph))
    KX7_OP(int32_t, FFT, (float *d, int32_t n, double mode, int32_t w, int32_t *r), (d, n, mode, w, r))
    KX7_OP(int32_t, ReScaleSampleData,
           (float *s, float *d, int32_t n, float oo, float no, float ov, float nv), (s, d, n, oo, no, ov, nv))
#undef KX7_OP

private:
    void *m_handle = nullptr;
};

} // namespace

QString DriverNameText(const char *buffer101, int32_t length)
{
    int32_t n = length;
    if (n < 0 || n > 101) {
        Korvane_Global::Log.PrintLog(QStringLiteral("Driver text length %1 clamped").arg(length));
        n = n < 0 ? 0 : 101;
    }
    // The driver writes text in the system's ANSI code page; stop at a terminating zero.
    int32_t len = 0;
    while (len < n && buffer101[len] != '\0')
        ++len;
    return QString::fromLocal8Bit(buffer101, len);
}

QString DriverIssueText(const uint16_t *buffer100)
{
    int len = 0;
    while (len < 50 && buffer100[len] != 0)
        ++len;
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer100), len).trimmed();
}

int32_t ClampSampleDepth(int32_t depth)
{
    if (depth >= 1 && depth <= 3000)
        return depth;
    const int32_t clamped = depth < 1 ? 1 : 3000;
    Korvane_Global::Log.PrintLog(QStringLiteral("SampleDepth %1 clamped to %2").arg(depth).arg(clamped));
    return clamped;
}

ScopeDriver *ProductionScopeDriver()
{
    static LibraryScopeDriver driver;
    return &driver;
}
