/*
 * Maps Qt's check states to the numbers 0 to 2 and paints the switch itself. User clicks go
 * through hitButton and nextCheckState, program changes through setValue; both end in
 * setCheckState, whose stateChanged signal is the source of Click. Setting the value already held
 * therefore raises nothing.
 */
#include "TabCheckBox.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int BoxSize = 13;
constexpr int BoxLeft = 1;
constexpr int Gap = 4;
} // namespace

TabCheckBox::TabCheckBox(const QString &caption, QWidget *parent) : QCheckBox(caption, parent)
{
    connect(this, &QCheckBox::stateChanged, this, [this] { emit Click(); });
}

int TabCheckBox::Value() const
{
    switch (checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

void TabCheckBox::setValue(int value)
{
    switch (value) {
    case 0: setCheckState(Qt::Unchecked); break;
    case 1: setCheckState(Qt::Checked); break;
    case 2: setCheckState(Qt::PartiallyChecked); break;
    default: break;
    }
}

void TabCheckBox::nextCheckState()
{
    // Once grey has been set, Qt treats the box as tristate and its own cycle would offer grey to
    // the user; this override leaves it out. Grey is not Checked, so a click on it gives 1.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Qt's own test covers only the indicator and caption, which would leave the rest of a wide box
// dead.
bool TabCheckBox::hitButton(const QPoint &pos) const { return rect().contains(pos); }

QSize TabCheckBox::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(BoxLeft + BoxSize + Gap + fm.horizontalAdvance(text()) + 2, std::max(BoxSize + 2, fm.height() + 2));
}

void TabCheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));

    const bool grey = checkState() == Qt::PartiallyChecked;
    const QRect box(BoxLeft, (height() - BoxSize) / 2, BoxSize, BoxSize);
    p.fillRect(box, grey ? QColor(0xC0, 0xC0, 0xC0) : (isDown() ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::white)));
    p.setPen(QColor(0x40, 0x40, 0x40));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is shrunk
    // to stay on the 13-pixel square.
    p.drawRect(box.adjusted(0, 0, -1, -1));
    if (checkState() != Qt::Unchecked) {
        // The tick: a short stroke down to the bottom, a long one up to the right.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(grey ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black), 2.0, Qt::SolidLine, Qt::SquareCap,
                      Qt::MiterJoin));
        QPainterPath tick;
        const double x = box.x(), y = box.y();
        tick.moveTo(x + 3, y + 6.5);
        tick.lineTo(x + 5.5, y + 9);
        tick.lineTo(x + 10, y + 3.5);
        p.drawPath(tick);
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.setFont(font());
    // QRect::right() is the last pixel inside, here 13, so the caption starts at 13 + 1 + 4 = 18,
    // the same left part that sizeHint adds up.
    const QRect textRect(box.right() + 1 + Gap, 0, width() - (box.right() + 1 + Gap), height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
