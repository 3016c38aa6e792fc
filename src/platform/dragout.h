#pragma once
// Dragging out of the program's windows: a watcher that tells when the user
// presses the left button on a widget and moves the pointer beyond the
// platform's drag distance, and the start of a drag with its data and
// picture. The drag itself runs the platform's own drag loop (QDrag::exec),
// the one loop of that kind the program allows; tests replace the starter.
#include <QMimeData>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <functional>
#include <memory>

class QWidget;

namespace platform {

// Starts a copy drag of data from source, showing pixmap under the pointer.
using DragStarter =
    std::function<void(QWidget* source, std::unique_ptr<QMimeData> data, const QPixmap& pixmap)>;

// The starter the program uses: QDrag::exec with the copy action. A test
// sets its own and puts the old one back.
DragStarter& dragStarter();

// Starts a drag through the current starter.
void startDrag(QWidget* source, std::unique_ptr<QMimeData> data, const QPixmap& pixmap);

// Watches one widget (its parent): dragStarted() once for a left-button
// press followed by a move of at least QApplication::startDragDistance()
// with the button still down. The events go on to the widget unchanged, so
// its clicks, double-clicks and pointer moves work as before.
class DragWatcher : public QObject {
    Q_OBJECT
public:
    explicit DragWatcher(QWidget* widget);

signals:
    void dragStarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint m_pressAt;
    bool m_armed = false;  // the left button went down on the widget and no drag began yet
};

} // namespace platform
