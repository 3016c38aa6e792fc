#pragma once
// The viewer window as the tests drive it: an image of a fixed, even size,
// drawings opened the way the main window opens them, and the wheel, which
// Qt Test cannot turn by itself.
#include "viewer/viewerwindow.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace viewertest {

inline constexpr int kImageWidth = 400;
inline constexpr int kImageHeight = 300;

inline std::unique_ptr<ViewerWindow> makeViewer()
{
    auto form = std::make_unique<ViewerWindow>();
    form->image()->setFixedSize(kImageWidth, kImageHeight);
    return form;
}

// The outcomes of the reads of a window's session, in the order their
// threads ended (LoadOutcome::Stopped for a read stopped or made void).
class ReadWatch {
public:
    explicit ReadWatch(ViewerWindow& form)
    {
        QObject::connect(&form.session(), &viewer::DrawingSession::finished, &m_context,
                         [this](dxf::LoadOutcome outcome) { outcomes.push_back(outcome); });
    }
    int handedOver() const
    {
        return int(std::count_if(outcomes.begin(), outcomes.end(), [](dxf::LoadOutcome outcome) {
            return outcome != dxf::LoadOutcome::Stopped;
        }));
    }
    int stopped() const { return int(outcomes.size()) - handedOver(); }

    std::vector<dxf::LoadOutcome> outcomes;

private:
    QObject m_context;
};

// Opens the drawing and waits until the session has handed it over (and
// the window has shown it); atHandover runs right after the window took it,
// before any other event.
inline bool openAndWait(ViewerWindow& form, const QString& path,
                        const std::function<void()>& atHandover = {})
{
    QObject context;
    if (atHandover)
        QObject::connect(&form.session(), &viewer::DrawingSession::finished, &context,
                         [&](dxf::LoadOutcome outcome) {
                             if (outcome != dxf::LoadOutcome::Stopped)
                                 atHandover();
                         });
    ReadWatch watch(form);
    form.openDrawing(path);
    return QTest::qWaitFor([&] { return watch.handedOver() > 0; }, 120000);
}

// Opens the drawing and waits until it is shown and the window is on screen.
inline bool openAndShow(ViewerWindow& form, const QString& path)
{
    return openAndWait(form, path) && QTest::qWaitForWindowExposed(&form);
}

// A wheel turn of angleDelta (120 a notch, positive away from the user) over
// the image pixel at; true when the window took it.
inline bool turnWheelBy(ViewerWindow& form, QPoint at, int angleDelta)
{
    const QPoint global = form.image()->mapToGlobal(at);
    QWheelEvent event(QPointF(at), QPointF(global), QPoint(), QPoint(0, angleDelta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.image(), &event);
    return event.isAccepted();
}

// One wheel notch over the image pixel at; true when the window took it.
inline bool turnWheel(ViewerWindow& form, QPoint at, bool down)
{
    return turnWheelBy(form, at, down ? -120 : 120);
}

// The pointer moved over the image with no button held (sent as such:
// QTest moves the cursor instead, which repeats nothing at the same place).
inline void hover(ViewerWindow& form, QPoint at,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(form.image()->mapToGlobal(at)),
                      Qt::NoButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(form.image(), &event);
}

// A drag on the image with one button: press, a move, release.
inline void drag(ViewerWindow& form, Qt::MouseButton button, QPoint from, QPoint to,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mousePress(form.image(), button, modifiers, from);
    QTest::mouseMove(form.image(), to);
    QTest::mouseRelease(form.image(), button, modifiers, to);
}

// The world point under an image pixel in the window's current view.
inline dxf::TAcadPoint worldAt(const ViewerWindow& form, QPoint pixel)
{
    return viewer::ViewerPixelToWorld(form.viewState().view(), pixel.x(), pixel.y(), form.image()->width(),
                                      form.image()->height(), form.viewState().fitScale());
}

// The pixel of a world point in the window's current view.
inline QPoint pixelOf(const ViewerWindow& form, double x, double y)
{
    const double unit = form.viewState().unit();
    const auto c = form.viewState().view().center;
    return QPoint(form.image()->width() / 2 + int(std::lround((x - double(c.X)) / unit)),
                  form.image()->height() / 2 + int(std::lround(-(y - double(c.Y)) / unit)));
}

// Pixels of the picture that are neither black nor on its one-pixel border.
inline int litPixels(const QImage& picture)
{
    int count = 0;
    for (int y = 1; y < picture.height() - 1; ++y)
        for (int x = 1; x < picture.width() - 1; ++x)
            count += (picture.pixel(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
    return count;
}

} // namespace viewertest
