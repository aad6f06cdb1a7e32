#include "KnobControl1.h"

#include "ButtonControl1.h"
#include "PropertyBag.h"

KnobControl1::KnobControl1(QWidget *parent) : QWidget(parent) {}
KnobControl1::~KnobControl1() = default;
int KnobControl1::KnobValue() const { return m_anticlock ? Mirror(m_position) : m_position; }
void KnobControl1::setKnobValue(int v) { if (v >= m_min && v <= m_max) m_position = int16_t(m_anticlock ? Mirror(v) : v); }
void KnobControl1::setKnobMin(int v) { m_min = v; }
void KnobControl1::setKnobMax(int v) { m_max = v; }
void KnobControl1::setKnobStartAngle(int v) { m_startAngle = v; }
void KnobControl1::setKnobStopAngle(int v) { m_stopAngle = v; }
int KnobControl1::KnobTimeout() const { return m_timeout.interval(); }
void KnobControl1::setKnobTimeout(int ms) { m_timeout.setInterval(ms); }
void KnobControl1::setKnobFillColor(int c) { m_fillColor = c; }
void KnobControl1::setKnobBorderColor(int c) { m_borderColor = c; }
void KnobControl1::setKnobMarkerColor(int c) { m_markerColor = c; }
void KnobControl1::setKnobTextColor(int c) { m_textColor = c; }
void KnobControl1::setKnobBand1Start(int v) { m_band1Start = v; }
void KnobControl1::setKnobBand1Stop(int v) { m_band1Stop = v; }
void KnobControl1::setKnobBand1Color(int c) { m_band1Color = c; }
void KnobControl1::setKnobAnticlock(bool v) { m_anticlock = v; }
void KnobControl1::setKnobZeroButton(bool v) { m_zeroButton = v; }
void KnobControl1::setKnobLowerLimit(int v) { m_lowerLimit = v; }
void KnobControl1::setKnobUpperLimit(int v) { m_upperLimit = v; }
void KnobControl1::setKnobValueFormat(const QString &f) { m_valueFormat = f; }
void KnobControl1::setKnobFont(const QFont &f) { m_captionFont = f; }
void KnobControl1::setKnobMarkers(const QString &v) { m_markers = v; }
void KnobControl1::setKnobValueEditable(bool v) { m_valueEditable = v; }
void KnobControl1::setKnobValueQuantized(bool v) { m_valueQuantized = v; }
void KnobControl1::setKnobValueAlign(int v) { m_valueAlign = v; }
void KnobControl1::setKnobVisible(bool v) { m_visible = v; }
void KnobControl1::Refresh() {}
void KnobControl1::RefreshValue() {}
void KnobControl1::ReadProperties(const PropertyBag &) {}
void KnobControl1::WriteProperties(PropertyBag &) const {}
double KnobControl1::Sweep() const { return SweepOf(m_startAngle, m_stopAngle); }
float KnobControl1::PointToFraction(double, double, bool) { return 0; }
QWidget *KnobControl1::ValueTextWidget() const { return m_label; }
double KnobControl1::SweepOf(int, int) { return 270; }
QString KnobControl1::FormatValueText(const QString &text, const QString &) { return text; }
void KnobControl1::resizeEvent(QResizeEvent *) {}
void KnobControl1::showEvent(QShowEvent *) {}
void KnobControl1::paintEvent(QPaintEvent *) {}
void KnobControl1::mousePressEvent(QMouseEvent *) {}
void KnobControl1::mouseMoveEvent(QMouseEvent *) {}
void KnobControl1::mouseReleaseEvent(QMouseEvent *) {}
bool KnobControl1::eventFilter(QObject *w, QEvent *e) { return QWidget::eventFilter(w, e); }
void KnobControl1::Layout() {}
void KnobControl1::KnobScroller_Change() {}
void KnobControl1::UpdateValueText() {}
void KnobControl1::MovePointer(float) {}
void KnobControl1::StorePosition(int) {}
void KnobControl1::SetScrollRange(int, int) {}
void KnobControl1::ComputeScrollBounds() {}
void KnobControl1::PaintRequest() {}
void KnobControl1::Timer1_Timer() {}
void KnobControl1::Timeout_Timer() {}
void KnobControl1::ZeroButton_Click() {}
void KnobControl1::ValidateText(bool) {}
void KnobControl1::MouseSample(Qt::MouseButtons, double, double, bool) {}
void KnobControl1::ScrollerPress(const QPoint &) {}
int KnobControl1::MarkerCount() const { return 2; }
