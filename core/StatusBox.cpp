#include "StatusBox.h"

#include "platform/ScreenSurface.h"

#include <QPainter>
#include <QTimer>
#include <QWindow>

namespace {
// More looks than the box ever shows in one run: the captions with their dots
// and spaces in each status colour.
constexpr size_t MaxPictures = 48;
}

StatusBox::StatusBox(const QString &text, QWidget *parent) : QLineEdit(text, parent) {}

StatusBox::~StatusBox() = default;

StatusBox::Look StatusBox::CurrentLook() const
{
    Look l;
    l.text = text();
    l.textColour = palette().color(QPalette::Text);
    l.baseColour = palette().color(QPalette::Base);
    l.font = font();
    l.size = size();
    l.ratio = devicePixelRatioF();
    l.enabled = isEnabled();
    return l;
}

const StatusBox::Picture *StatusBox::Kept(const Look &look) const
{
    for (const Picture &p : m_pictures)
        if (p.look == look)
            return &p;
    return nullptr;
}

// A box that can take focus or is editable shows a cursor and a selection, which
// a kept picture would not.
bool StatusBox::PlainLook() const { return !hasFocus() && isReadOnly() && !hasSelectedText(); }

void StatusBox::paintEvent(QPaintEvent *e)
{
    if (m_rendering || !PlainLook()) {
        QLineEdit::paintEvent(e);
        return;
    }
    if (const Picture *p = Kept(CurrentLook())) {
        QPainter painter(this);
        painter.drawImage(0, 0, p->image);
        return;
    }
    QLineEdit::paintEvent(e);
    if (!m_keepPending) {
        m_keepPending = true;
        QTimer::singleShot(0, this, [this] { KeepPicture(); });
    }
}

void StatusBox::KeepPicture()
{
    m_keepPending = false;
    const Look look = CurrentLook();
    if (Kept(look))
        return;
    if (m_pictures.size() >= MaxPictures)
        m_pictures.clear();
    QImage image(look.size * look.ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(look.ratio);
    image.fill(Qt::transparent);
    m_rendering = true;
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    m_rendering = false;
    bool opaque = look.ratio == 1;
    for (int y = 0; opaque && y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        opaque = std::all_of(row, row + image.width(), [](QRgb p) { return qAlpha(p) == 255; });
    }
    m_pictures.push_back(Picture{look, image, opaque});
}

void StatusBox::SetText(const QString &text)
{
    if (!m_surfaceTried && isVisible()) {
        m_surfaceTried = true;
        m_surface = Platform::ScreenSurface::MakeInPlace(this, [this] { ShowKept(); });
        if (m_surface && window()->windowHandle())
            window()->windowHandle()->installEventFilter(this);
    }
    Look next = CurrentLook();
    next.text = text;
    const Picture *p = m_surface && isVisible() && PlainLook() ? Kept(next) : nullptr;
    if (!p || !p->opaque) {
        setText(text);
        return;
    }
    // The toolkit's repaint for the new text is left out: the kept picture is shown
    // instead.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    m_surface->Schedule();
}

void StatusBox::ShowKept()
{
    if (!isVisible() || !PlainLook())
        return;
    if (const Picture *p = Kept(CurrentLook()); p && p->opaque)
        m_surface->ShowImage(p->image, QPoint());
    else
        update();
}

// The toolkit answers an expose of a window whose widgets it thinks unchanged by
// sending what its backing store holds, which for this box may be an older text:
// the box is marked for repainting first.
bool StatusBox::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Expose && watched == window()->windowHandle())
        update();
    return QLineEdit::eventFilter(watched, e);
}
