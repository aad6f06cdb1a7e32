#include "UserControl2.h"

#include "PropertyBag.h"
#include "platform/Platform.h"

#include <QMouseEvent>
#include <QPainter>

UserControl2::UserControl2(QWidget *parent) : QWidget(parent)
{
    ApplyCursor();
}

UserControl2::~UserControl2() = default;

bool UserControl2::NavigateTo(const QString &target, const QString &, const QString &)
{
    m_hyperLink = target;
    return Platform::OpenDocument(target);
}

void UserControl2::setMousePointer(int v)
{
    m_mousePointer = v;
    ApplyCursor();
}

void UserControl2::setPicture(const QPixmap &p)
{
    m_picture = p;
    m_picturePath.clear();
    update();
}

void UserControl2::setMouseIcon(const QPixmap &p)
{
    m_mouseIcon = p;
    m_mouseIconPath.clear();
    ApplyCursor();
}

void UserControl2::setBackColor(int c)
{
    m_backColor = c;
    update();
}

void UserControl2::ApplyCursor()
{
    // 99 is the custom cursor (MouseIcon); the few standard kinds map to Qt's shapes.
    switch (m_mousePointer) {
    case 99:
        if (!m_mouseIcon.isNull()) {
            setCursor(QCursor(m_mouseIcon));
            return;
        }
        break;
    case 1: setCursor(Qt::ArrowCursor); return;
    case 2: setCursor(Qt::CrossCursor); return;
    case 3: setCursor(Qt::IBeamCursor); return;
    case 11: setCursor(Qt::WaitCursor); return;
    default: break;
    }
    unsetCursor();
}

void UserControl2::ReadProperties(const PropertyBag &bag)
{
    m_autoRedraw = bag.ReadBool(QStringLiteral("AutoRedraw"), false);
    // Pictures come as file or resource paths in the design data.
    m_mouseIconPath = bag.ReadProperty(QStringLiteral("MouseIcon"), QString());
    m_mouseIcon = m_mouseIconPath.isEmpty() ? QPixmap() : QPixmap(m_mouseIconPath);
    m_mousePointer = bag.ReadInt(QStringLiteral("MousePointer"), 0);
    m_picturePath = bag.ReadProperty(QStringLiteral("Picture"), QString());
    m_picture = m_picturePath.isEmpty() ? QPixmap() : QPixmap(m_picturePath);
    m_backColor = bag.ReadInt(QStringLiteral("BackColor"), int(0x8000000F));
    ApplyCursor();
    update();
}

void UserControl2::WriteProperties(PropertyBag &bag) const
{
    bag.WriteBool(QStringLiteral("AutoRedraw"), m_autoRedraw, false);
    // A picture set as an object at run time has no text form: only pictures that
    // came from design data are written back.
    bag.WriteProperty(QStringLiteral("MouseIcon"), m_mouseIconPath, QString());
    bag.WriteInt(QStringLiteral("MousePointer"), m_mousePointer, 0);
    bag.WriteProperty(QStringLiteral("Picture"), m_picturePath, QString());
    bag.WriteInt(QStringLiteral("BackColor"), m_backColor, int(0x8000000F));
}

void UserControl2::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Platform::ToQColor(uint32_t(m_backColor)));
    if (!m_picture.isNull())
        p.drawPixmap(0, 0, m_picture);
}

void UserControl2::mousePressEvent(QMouseEvent *e)
{
    m_pressed = true;
    e->accept();
}

void UserControl2::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The second press of a double click is no new press: one click, not two.
    e->accept();
}

void UserControl2::mouseReleaseEvent(QMouseEvent *e)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    e->accept();
    if (wasPressed && rect().contains(e->position().toPoint()))
        emit Click();
}
