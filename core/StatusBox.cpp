#include "StatusBox.h"

#include <QPainter>
#include <QTimer>

namespace {
// More looks than the box ever shows in one run: the captions with their dots
// and spaces in each status colour.
constexpr size_t MaxPictures = 48;
}

StatusBox::StatusBox(const QString &text, QWidget *parent) : QLineEdit(text, parent) {}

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

void StatusBox::paintEvent(QPaintEvent *e)
{
    // A box that can take focus or is editable shows a cursor and a selection,
    // which a kept picture would not.
    if (m_rendering || hasFocus() || !isReadOnly() || hasSelectedText()) {
        QLineEdit::paintEvent(e);
        return;
    }
    const Look look = CurrentLook();
    for (const Picture &p : m_pictures) {
        if (p.look == look) {
            QPainter painter(this);
            painter.drawImage(0, 0, p.image);
            return;
        }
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
    for (const Picture &p : m_pictures)
        if (p.look == look)
            return;
    if (m_pictures.size() >= MaxPictures)
        m_pictures.clear();
    QImage image(look.size * look.ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(look.ratio);
    image.fill(Qt::transparent);
    m_rendering = true;
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    m_rendering = false;
    m_pictures.push_back(Picture{look, image});
}
