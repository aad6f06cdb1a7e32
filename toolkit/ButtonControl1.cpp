#include "ButtonControl1.h"

#include "PropertyBag.h"
#include "platform/Platform.h"

#include <QPainter>

ButtonControl1::ButtonControl1(QWidget *parent) : QWidget(parent)
{
    m_captionFont = Platform::MakeFont(QString::fromLatin1(ToolkitDefaultFontName), 10);
    m_timer1.setSingleShot(true);
    m_timer1.setInterval(50);
    connect(&m_timer1, &QTimer::timeout, this, &ButtonControl1::Timer1_Timer);
}
ButtonControl1::~ButtonControl1() = default;
void ButtonControl1::setButtonVisible(bool v) { m_visible = v; PaintRequest(); }
void ButtonControl1::setButtonFillColor(int c) { m_fillColor = c; PaintRequest(); }
void ButtonControl1::setButtonBackColor(int c) { m_backColor = c; PaintRequest(); }
void ButtonControl1::setButtonForeColor(int c) { m_foreColor = c; PaintRequest(); }
void ButtonControl1::setButtonDepth(int d) { m_depth = d; Layout(); }
void ButtonControl1::setButtonCaptionNudgeX(int v) { m_nudgeX = v; Layout(); }
void ButtonControl1::setButtonCaptionNudgeY(int v) { m_nudgeY = v; Layout(); }
void ButtonControl1::setButtonCaption(const QString &c) { m_caption = c; Layout(); }
void ButtonControl1::setButtonSunk(bool v) { m_sunk = v; Layout(); }
void ButtonControl1::setButtonFont(const QFont &f) { m_captionFont = f; PaintRequest(); }
void ButtonControl1::Refresh() { PaintRequest(); }
void ButtonControl1::ReadProperties(const PropertyBag &) {}
void ButtonControl1::WriteProperties(PropertyBag &) const {}
int ButtonControl1::BevelWidth() const { return 0; }
void ButtonControl1::resizeEvent(QResizeEvent *) { Layout(); }
void ButtonControl1::showEvent(QShowEvent *) { Layout(); }
void ButtonControl1::paintEvent(QPaintEvent *) {}
void ButtonControl1::mousePressEvent(QMouseEvent *) {}
void ButtonControl1::mouseMoveEvent(QMouseEvent *) {}
void ButtonControl1::mouseReleaseEvent(QMouseEvent *) {}
void ButtonControl1::Layout() { PaintRequest(); }
void ButtonControl1::PaintRequest() { update(); }
void ButtonControl1::Timer1_Timer() {}
void ButtonControl1::DrawButton(QPainter &) const {}
