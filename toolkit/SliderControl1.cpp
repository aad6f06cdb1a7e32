#include "SliderControl1.h"

#include "PropertyBag.h"

SliderControl1::SliderControl1(QWidget *parent) : QWidget(parent) {}
SliderControl1::~SliderControl1() = default;
void SliderControl1::setSliderValue(float v) { if (v >= 0 && v <= 1) m_position = v; emit Change(); }
void SliderControl1::setSliderValueQuantized(float q) { if (q != 0) m_quantum = q; }
void SliderControl1::setSliderDepth(int d) { m_depth = d; }
void SliderControl1::setSliderFillColor(int c) { m_fillColor = c; }
void SliderControl1::setSliderVisible(bool v) { m_visible = v; }
void SliderControl1::Refresh() { update(); }
void SliderControl1::ReadProperties(const PropertyBag &) {}
void SliderControl1::WriteProperties(PropertyBag &) const {}
QRectF SliderControl1::ThumbRect() const { return {}; }
float SliderControl1::PositionFromPointer(double) const { return 0; }
void SliderControl1::resizeEvent(QResizeEvent *) {}
void SliderControl1::showEvent(QShowEvent *) {}
void SliderControl1::paintEvent(QPaintEvent *) {}
void SliderControl1::mousePressEvent(QMouseEvent *) {}
void SliderControl1::mouseMoveEvent(QMouseEvent *) {}
void SliderControl1::mouseReleaseEvent(QMouseEvent *) {}
void SliderControl1::Layout() {}
void SliderControl1::PaintRequest() {}
void SliderControl1::Timer1_Timer() {}
void SliderControl1::Timeout_Timer() {}
void SliderControl1::MouseMove(Qt::MouseButtons, double, double) {}
