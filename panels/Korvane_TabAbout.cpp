#include "Korvane_TabAbout.h"

#include "Korvane_Global.h"
#include "ScopeDriver.h"
#include "platform/Platform.h"
#include "toolkit/Pictures.h"
#include "toolkit/UserControl2.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QStringDecoder>
#include <QUrl>

using namespace Korvane_Global;

namespace {
// A link file names one address on one line: no more than this is read of it.
constexpr qint64 LinkFileLimit = 64 * 1024;

void SetColours(QWidget *w, int32_t fore, int32_t back, bool fill)
{
    QPalette pal = w->palette();
    if (fore >= 0)
        pal.setColor(QPalette::WindowText, Platform::ToQColor(uint32_t(fore)));
    if (back >= 0) {
        pal.setColor(QPalette::Window, Platform::ToQColor(uint32_t(back)));
        pal.setColor(QPalette::Base, Platform::ToQColor(uint32_t(back)));
    }
    w->setPalette(pal);
    w->setAutoFillBackground(fill);
}
} // namespace

Korvane_TabAbout::Korvane_TabAbout(QWidget *parent) : Korvane_TabForm(parent)
{
    BuildTabFrame(AboutTabSlot, PictureForSlot(AboutTabSlot));
    CreateControls();
    connect(WebLink, &UserControl2::Click, this, &Korvane_TabAbout::WebLink_Click);
    // A mouse click shows the line it lands on, also when that line is already
    // selected; a change of line by the keyboard or by code shows the new line.
    // The change that a mouse press makes waits for the click at its release. The
    // list itself tells whether a press is under way: the application's record of
    // held buttons misses presses that are sent to the list directly.
    KorvaneList->viewport()->installEventFilter(this);
    connect(KorvaneList, &QListWidget::itemClicked, this, [this] { KorvaneList_Click(); });
    connect(KorvaneList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && !ListPressed)
            KorvaneList_Click();
    });
}

void Korvane_TabAbout::CreateControls()
{
    TabName->setFont(Platform::MakeFont(QStringLiteral("Arial"), 6.75));
    SetColours(TabName, 0x000000, -1, false);

    // Arial Black names a weight as well as a face: a substitute face keeps the weight.
    QFont heading = Platform::MakeFont(QStringLiteral("Arial Black"), 9.75);
    heading.setWeight(QFont::Black);
    const QFont plain = Platform::MakeFont(QStringLiteral("MS Sans Serif"), 8.25);

    About[0] = new QLabel(QStringLiteral("Korvane"), this);
    About[0]->setObjectName(QStringLiteral("About0"));
    About[0]->setFont(heading);
    About[0]->setAlignment(Qt::AlignCenter);
    About[0]->setGeometry(TwipsRect(60, 60, 1395, 270));
    SetColours(About[0], -1, PanelColour, true);

    VersionText = new QLabel(QStringLiteral("Ver x.x.x"), this);
    VersionText->setObjectName(QStringLiteral("VersionText"));
    VersionText->setFont(heading);
    VersionText->setAlignment(Qt::AlignCenter);
    VersionText->setGeometry(TwipsRect(60, 330, 1395, 270));
    SetColours(VersionText, -1, PanelColour, true);

    Label1 = new QLabel(QStringLiteral("KorvanesX7s"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(plain);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(TwipsRect(60, 630, 1395, 210));

    KorvaneList = new QListWidget(this);
    KorvaneList->setObjectName(QStringLiteral("KorvaneList"));
    KorvaneList->setToolTip(QStringLiteral("This shows the connected KorvaneX7's"));
    KorvaneList->setFont(Platform::MakeFont(QStringLiteral("Arial Narrow"), 8.25));
    KorvaneList->setGeometry(TwipsRect(60, 855, 1395, 930));
    // Focus comes only with a click: a list entered by the Tab key would pick its
    // first line by itself and open a details box nobody asked for.
    KorvaneList->setFocusPolicy(Qt::ClickFocus);
    SetColours(KorvaneList, -1, 0xFFFFFF, true);

    Label2 = new QLabel(QStringLiteral("Diags"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(plain);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setGeometry(TwipsRect(120, 1830, 720, 210));

    UpdateRateLabel = new QLabel(QStringLiteral("0"), this);
    UpdateRateLabel->setObjectName(QStringLiteral("UpdateRateLabel"));
    UpdateRateLabel->setFont(plain);
    UpdateRateLabel->setAlignment(Qt::AlignCenter);
    UpdateRateLabel->setGeometry(TwipsRect(1050, 1830, 315, 210));

    DebugList = new QListWidget(this);
    DebugList->setObjectName(QStringLiteral("DebugList"));
    DebugList->setToolTip(QStringLiteral("This list is for diagnostics only"));
    {
        // The lines are long for the list's width: a condensed face keeps them readable
        // without a scroll bar taking a third of the list's height.
        QFont f = Platform::MakeFont(QStringLiteral("Small Fonts"), 6);
        f.setStretch(QFont::Condensed);
        DebugList->setFont(f);
    }
    DebugList->setGeometry(TwipsRect(60, 2055, 1395, 630));
    DebugList->setFocusPolicy(Qt::ClickFocus);
    SetColours(DebugList, -1, 0xFFFFFF, true);

    WebLink = new UserControl2(this);
    WebLink->setObjectName(QStringLiteral("WebLink"));
    WebLink->setToolTip(QStringLiteral("Visit website to check for software updates"));
    WebLink->setGeometry(TwipsRect(458, 2865, 615, 285));
    WebLink->setAutoRedraw(true);
    WebLink->setPicture(QPixmap(Pictures::WebLink));
    WebLink->setBackColor(PanelColour);
}

// ---------------------------------------------------------------- lists

QString Korvane_TabAbout::DeviceLine(int n)
{
    return QString::number(n) + QLatin1Char(':') + ScopeSerial[size_t(n)] + QLatin1Char(' ') +
           Platform::Hex(uint32_t(ScopeHWRev[size_t(n)])) + QLatin1Char(' ') +
           Platform::Hex(uint32_t(ScopeControllerRev[size_t(n)]));
}

QString Korvane_TabAbout::DiagnosticsLine(int n)
{
    const size_t i = size_t(n);
    return QString::number(n) + QLatin1Char(':') + QString::number(RISBandB[i]) + QLatin1Char(' ') +
           QString::number(RISBandA[i]) + QLatin1Char(' ') + QString::number(TriggerDACOffset[i]) + QLatin1Char(' ') +
           Platform::Format(double(RawChannelOffset[i]), QStringLiteral("0.0")) + QLatin1Char(' ') +
           Platform::Format(double(OffsetDACScale[i]), QStringLiteral("0.000"));
}

// ---------------------------------------------------------------- device details

QString Korvane_TabAbout::DeviceDetailsText(int n, bool portOpen)
{
    const size_t i = size_t(n);
    const bool forced = ForcedPort > 0;
    QString stack;
    if (forced)
        stack = QStringLiteral("not permitted or checked !");
    else if (NumScopes <= 1)
        stack = QStringLiteral("not applicable");
    else
        stack = Platform::BoolText(ChannelInUse[i]);
    QString note;
    if (!ChannelInUse[i]) {
        const QStringList lines = {
            QStringLiteral("Note: because this device is not"),   QStringLiteral("connected in the stack, it is"),
            QStringLiteral("not in use!  To use it, close this"),  QStringLiteral("application, disconnect all scopes"),
            QStringLiteral("from their USB ports, than stack"),    QStringLiteral("all scopes using the supplied stack"),
            QStringLiteral("connectors.  Re-connect all scopes"),  QStringLiteral("to their USB ports and re-run this"),
            QStringLiteral("application.")};
        note = CRLF + lines.join(CRLF);
    }
    const QStringList lines = {
        QStringLiteral("Device ") + QString::number(n),
        QStringLiteral("----------"),
        QStringLiteral("Name: ") + ScopeName[i],
        QStringLiteral("COM: ") + QString::number(ScopePort[i]) + QStringLiteral(" (") +
            (portOpen ? QStringLiteral("open") : QStringLiteral("closed")) + QLatin1Char(')') +
            (forced ? QStringLiteral("(forced via cmd line)") : QString()),
        QStringLiteral("Serial Number: ") + ScopeSerial[i],
        QStringLiteral("H/W Rev: 0x") + Platform::Hex(uint32_t(ScopeHWRev[i])),
        QStringLiteral("Controller Rev: 0x") + Platform::Hex(uint32_t(ScopeControllerRev[i])),
        QStringLiteral("Connected In Stack: ") + stack};
    return lines.join(CRLF) + CRLF + note;
}

bool Korvane_TabAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (KorvaneList && watched == KorvaneList->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            ListPressed = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            ListPressed = static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
    }
    return Korvane_TabForm::eventFilter(watched, event);
}

void Korvane_TabAbout::KorvaneList_Click()
{
    const QListWidgetItem *item = KorvaneList->currentItem();
    if (!item)
        return;
    // The module is the number the line starts with: the lines list only the
    // modules in use, so a line's position says nothing once a lower module is
    // out of use.
    const QString text = item->text();
    bool ok = false;
    const int n = text.left(text.indexOf(QLatin1Char(':'))).toInt(&ok);
    if (!ok || n < 1 || n > 4)
        return;
    const bool portOpen = Driver && Driver->PortOpen(n) != 0;
    Platform::MsgBox(DeviceDetailsText(n, portOpen));
}

// ---------------------------------------------------------------- update link

QString Korvane_TabAbout::UpdateLinkFile() { return Platform::ProgramFolder() + QStringLiteral("/update.url"); }

QString Korvane_TabAbout::UpdateAddress(const QByteArray &content, bool wholeFile)
{
    // Of a longer file only the lines read whole count: an address that does not end
    // within them would be opened cut short.
    const QByteArray lines = wholeFile ? content : content.left(content.lastIndexOf('\n') + 1);
    // A file that is not text is not a link file: bytes that are not UTF-8 would be
    // opened as replacement characters.
    if (lines.contains('\0'))
        return QString();
    QStringDecoder decode(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decode.decode(lines);
    if (decode.hasError())
        return QString();
    const qsizetype start = text.indexOf(QStringLiteral("http"));
    if (start < 0)
        return QString();
    qsizetype end = start;
    while (end < text.size() && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
        ++end;
    const QString address = text.mid(start, end - start).trimmed();
    // Only a plain web address goes to the browser: no other scheme, no local
    // file, no text that merely starts with "http".
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QString();
    if (address.contains(QLatin1Char(' ')) || address.contains(QLatin1Char('\t')))
        return QString();
    return address;
}

void Korvane_TabAbout::WebLink_Click() { OpenLinkFile(UpdateLinkFile()); }

void Korvane_TabAbout::OpenLinkFile(const QString &path)
{
    // Errors end the operation without a word; the file is closed whatever happens.
    // Only a regular file is read: opening a pipe of that name would wait for ever.
    if (!QFileInfo(path).isFile())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray content = file.read(LinkFileLimit + 1);
    file.close();
    const bool whole = content.size() <= LinkFileLimit;
    content.truncate(LinkFileLimit);
    const QString address = UpdateAddress(content, whole);
    if (address.isEmpty())
        return;
    WebLink->NavigateTo(address, QString(), QString());
}
