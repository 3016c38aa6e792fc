#pragma once
// The viewer window as the tests drive it: an image of a fixed, even size,
// drawings opened the way the main window opens them, and the wheel, which
// Qt Test cannot turn by itself.
#include "viewer/ospreyzoomerform.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace viewertest {

inline constexpr int kImageWidth = 400;
inline constexpr int kImageHeight = 300;

inline std::unique_ptr<TOspreyZoomerForm> makeViewer()
{
    auto form = std::make_unique<TOspreyZoomerForm>();
    form->Image1->setFixedSize(kImageWidth, kImageHeight);
    return form;
}

// Opens the drawing and waits until the window is on screen.
inline bool openAndShow(TOspreyZoomerForm& form, const QString& path)
{
    form.openDrawing(path);
    return QTest::qWaitForWindowExposed(&form);
}

// One wheel notch over the image pixel at; true when the window took it.
inline bool turnWheel(TOspreyZoomerForm& form, QPoint at, bool down)
{
    const QPoint global = form.Image1->mapToGlobal(at);
    QWheelEvent event(QPointF(at), QPointF(global), QPoint(), QPoint(0, down ? -120 : 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.Image1, &event);
    return event.isAccepted();
}

// The pointer moved over the image with no button held (sent as such:
// QTest moves the cursor instead, which repeats nothing at the same place).
inline void hover(TOspreyZoomerForm& form, QPoint at,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(form.Image1->mapToGlobal(at)),
                      Qt::NoButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(form.Image1, &event);
}

// A drag on the image with one button: press, a move, release.
inline void drag(TOspreyZoomerForm& form, Qt::MouseButton button, QPoint from, QPoint to,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mousePress(form.Image1, button, modifiers, from);
    QTest::mouseMove(form.Image1, to);
    QTest::mouseRelease(form.Image1, button, modifiers, to);
}

// The world point under an image pixel in the window's current view.
inline dxf::TAcadPoint worldAt(const TOspreyZoomerForm& form, QPoint pixel)
{
    return viewer::ViewerPixelToWorld(form.view(), pixel.x(), pixel.y(), form.Image1->width(),
                                      form.Image1->height(), form.g_DispScale);
}

// The pixel of a world point in the window's current view.
inline QPoint pixelOf(const TOspreyZoomerForm& form, double x, double y)
{
    const double unit = form.viewUnit();
    const auto c = form.g_cadpt;
    return QPoint(form.Image1->width() / 2 + int(std::lround((x - double(c.X)) / unit)),
                  form.Image1->height() / 2 + int(std::lround(-(y - double(c.Y)) / unit)));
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
