/*
 * Keeps one image and paints it scaled to the widget's current size, passing mouse events on as
 * signals before the base class handles them.
 */
#include "imagebox.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

ImageBox::ImageBox(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent() must cover the whole area, as both its
    // branches do.
    setAttribute(Qt::WA_OpaquePaintEvent);
    fill(Qt::black);
}

void ImageBox::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void ImageBox::fill(const QColor& color)
{
    // At least 1 by 1, since a QImage with a zero side is null.
    QImage picture(qMax(1, width()), qMax(1, height()), QImage::Format_RGB32);
    picture.fill(color);
    setPicture(picture);
}

void ImageBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_picture.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(rect(), m_picture);
}

void ImageBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit mouseMoved(this, event->modifiers(), at.x(), at.y());
    QWidget::mouseMoveEvent(event);
}

void ImageBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit doubleClicked(this);
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace platform
