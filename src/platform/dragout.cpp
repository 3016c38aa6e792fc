/*
 * Starts copy drags through a replaceable function and recognises the gesture that begins one.
 * DragWatcher only emits dragStarted(); its receiver is expected to call startDrag(), which hands
 * the data to the function held by dragStarter(). An empty starter drops the data and no drag
 * runs.
 */
#include "dragout.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QWidget>

namespace platform {

namespace {

void execDrag(QWidget* source, std::unique_ptr<QMimeData> data, const QPixmap& pixmap)
{
    auto* drag = new QDrag(source);
    // setMimeData() takes ownership, hence the release().
    drag->setMimeData(data.release());
    if (!pixmap.isNull()) {
        drag->setPixmap(pixmap);
        drag->setHotSpot(QPoint(pixmap.width() / 2, pixmap.height() / 2));
    }
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace

DragStarter& dragStarter()
{
    static DragStarter starter = execDrag;
    return starter;
}

void startDrag(QWidget* source, std::unique_ptr<QMimeData> data, const QPixmap& pixmap)
{
    if (dragStarter())
        dragStarter()(source, std::move(data), pixmap);
}

DragWatcher::DragWatcher(QWidget* widget)
    : QObject(widget)
{
    widget->installEventFilter(this);
}

bool DragWatcher::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_armed = mouse->button() == Qt::LeftButton;
        m_pressAt = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_armed || !(mouse->buttons() & Qt::LeftButton)) {
            // The button is no longer down, so its release went unseen here; a new press is
            // needed.
            m_armed = false;
            break;
        }
        // Manhattan length adds both axes: 6 across and 5 down count as 11.
        if ((mouse->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            // Disarmed before the signal, since a receiver may run a nested drag loop that
            // delivers more events here.
            m_armed = false;
            emit dragStarted();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        m_armed = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform
