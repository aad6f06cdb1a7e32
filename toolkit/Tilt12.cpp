#include "Tilt12.h"

#include "PropertyBag.h"
#include "platform/Platform.h"

#include <QPainter>

Tilt12::Tilt12(QWidget *parent) : QWidget(parent)
{
    // Transparent: the tab's picture shows around the text; clicks go to the tab.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(false);
    setFont(Platform::MakeFont(QStringLiteral("Arial"), 8));
}

Tilt12::Tilt12(const QString &caption, QWidget *parent) : Tilt12(parent)
{
    m_caption = caption;
}

void Tilt12::setCaption(const QString &c)
{
    m_caption = c;
    update();
}

void Tilt12::setForeColor(int c)
{
    m_foreColor = c;
    update();
}

void Tilt12::ReadProperties(const PropertyBag &bag)
{
    m_caption = bag.ReadProperty(QStringLiteral("Caption"), QString());
    m_foreColor = bag.ReadInt(QStringLiteral("ForeColor"), 0);
    setFont(bag.ReadFont(QStringLiteral("Font"), QStringLiteral("Arial"), 8));
    update();
}

void Tilt12::WriteProperties(PropertyBag &bag) const
{
    bag.WriteProperty(QStringLiteral("Caption"), m_caption, QString());
    bag.WriteInt(QStringLiteral("ForeColor"), m_foreColor, 0);
    bag.WriteFont(QStringLiteral("Font"), font(), QStringLiteral("Arial"), 8);
}

void Tilt12::paintEvent(QPaintEvent *)
{
    if (m_caption.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(Platform::ToQColor(uint32_t(m_foreColor)));
    // Turned a quarter anticlockwise: the box's height becomes the text's width.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(-90);
    const QRectF box(-height() / 2.0, -width() / 2.0, height(), width());
    p.drawText(box, Qt::AlignCenter | Qt::TextDontClip, m_caption);
}
