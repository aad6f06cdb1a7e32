// The fonts the program names, drawn in Debian's stand-ins, and its own icon font.
#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>

namespace Platform {

// The program names Windows fonts; each is drawn in a Debian font whose widths come
// closest to it: Liberation for the Arial family (the same widths), Liberation Sans for
// MS Sans Serif (close to Arial's widths; DejaVu Sans is some 15 % wider and cut
// "0.03V/div" off on the channel tabs), Liberation Sans Narrow for the small, narrow
// Small Fonts, Comic Neue for Comic Sans MS.
namespace {
struct FontStandIn {
    const char *name;
    const char *family;
    double scale; // size factor for captions up to 9 pt, where the stand-in must be drawn smaller to fit
};
// Arial Narrow and Comic Sans MS caption the tabs' small round buttons (24 x 16 pixels,
// an 18-pixel face): at their full size "cmp", "FFT", "null" and "trig" reach past the
// face onto the bevel, so at caption sizes their stand-ins are drawn a little smaller.
const FontStandIn kStandIns[] = {
    {"Arial", "Liberation Sans", 1.0},
    {"Aerial", "Liberation Sans", 1.0},
    {"Arial Black", "Liberation Sans", 1.0},
    {"Arial Narrow", "Liberation Sans Narrow", 0.85},
    {"Comic Sans MS", "Comic Neue", 0.9},
    {"Small Fonts", "Liberation Sans Narrow", 1.0},
    {"MS Sans Serif", "Liberation Sans", 1.0},
    {"Microsoft Sans Serif", "Liberation Sans", 1.0},
};
constexpr double kCaptionPoints = 9.0;
} // namespace

void InstallFontSubstitutes()
{
    for (const FontStandIn &s : kStandIns)
        QFont::insertSubstitution(QString::fromLatin1(s.name), QString::fromLatin1(s.family));
}

bool LoadIconFont()
{
    static int id = -2;
    if (id != -2)
        return id >= 0;
    id = -1;
    const QStringList candidates = {QStringLiteral(":/fonts/KorvaneX7.ttf"),
                                    QDir(ProgramFolder()).filePath(QStringLiteral("KorvaneX7.ttf"))};
    for (const QString &c : candidates) {
        if (QFile::exists(c)) {
            id = QFontDatabase::addApplicationFont(c);
            if (id >= 0)
                break;
        }
    }
    return id >= 0;
}

static double StandInScale(const QString &name)
{
    for (const FontStandIn &s : kStandIns)
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return s.scale;
    return 1.0;
}

double FontSize(const QFont &font)
{
    const double scale = StandInScale(font.family());
    const double size = font.pointSizeF() / scale;
    return size <= kCaptionPoints + 1e-6 ? size : font.pointSizeF();
}

QFont MakeFont(const QString &name, double pointSize, bool bold, bool italic, bool underline)
{
    QFont f(name);
    if (pointSize > 0)
        f.setPointSizeF(pointSize <= kCaptionPoints ? pointSize * StandInScale(name) : pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    // The system draws these fonts glyph by glyph at their advances, with no pair
    // kerning and no ligatures; laid out the same way, Latin text also skips the
    // shaper, which read-outs that change with every frame would otherwise run.
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

} // namespace Platform
