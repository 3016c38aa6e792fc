/*
 * Small widgets that adjust stock Qt controls in their constructors and event overrides. Property
 * setters store the value and request a repaint or resize the list view. The button and the combo
 * box wrap the base class handlers with their own signals, so the order of signal and base call is
 * what their users rely on.
 */
#include "controls.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

namespace platform {

BevelPanel::BevelPanel(QWidget* parent)
    : QFrame(parent)
{
    setBevelOuter(Bevel::Raised);
}

void BevelPanel::setBevelOuter(Bevel bevel)
{
    m_bevel = bevel;
    if (bevel == Bevel::Raised) {
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Raised);
        setLineWidth(1);
    } else {
        setFrameShape(QFrame::NoFrame);
    }
    update();
}

ShapeBox::ShapeBox(QWidget* parent)
    : QWidget(parent)
{
    // Qt no longer clears the background first, so paintEvent must cover the whole widget; its
    // fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ShapeBox::setBrushColor(const QColor& color)
{
    if (color == m_brush)
        return;
    m_brush = color;
    update();
}

void ShapeBox::setPenColor(const QColor& color)
{
    if (color == m_pen)
        return;
    m_pen = color;
    update();
}

void ShapeBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_brush);
    painter.setPen(m_pen);
    // A one-pixel outline reaches one pixel past the rectangle's width and height: for a 10 by 10
    // widget, a 9 by 9 rectangle outlines pixels 0 to 9.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

SpeedButton::SpeedButton(QWidget* parent)
    : QToolButton(parent)
{
    setAutoRaise(false);
    setFocusPolicy(Qt::NoFocus);
}

void SpeedButton::mousePressEvent(QMouseEvent* event)
{
    emit mouseDown(event->button());
    QToolButton::mousePressEvent(event);
}

void SpeedButton::mouseReleaseEvent(QMouseEvent* event)
{
    QToolButton::mouseReleaseEvent(event);
    // Emitted after the base class has handled the release, so handlers directly connected to
    // clicked() run before those of mouseUp().
    emit mouseUp(event->button());
}

StatusLine::StatusLine(QWidget* parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    // Setting a text leaves the cursor at its end, which scrolls the view there; moving it to 0
    // shows the beginning again.
    connect(this, &QLineEdit::textChanged, this, [this] { setCursorPosition(0); });
}

DropDownComboBox::DropDownComboBox(QWidget* parent)
    : QComboBox(parent)
{
    // Styles such as Fusion show the list over the box, as tall as the
    // screen allows; the list drops below it with maxVisibleItems rows.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

void DropDownComboBox::setDroppedWidth(int width)
{
    m_droppedWidth = width;
    // A negative width counts as 0, which sets no minimum.
    view()->setMinimumWidth(qMax(0, width));
}

QWidget* DropDownComboBox::listWindow() const { return view()->window(); }

void DropDownComboBox::showPopup()
{
    emit dropDown();
    QComboBox::showPopup();
    emit dropped();
}

void setPlainWindowTitle(QWidget* window, const QString& text)
{
    QString escaped = text;
    // The title "a[*]b" becomes "a[*][*]b", which Qt shows as "a[*]b".
    window->setWindowTitle(escaped.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

} // namespace platform
