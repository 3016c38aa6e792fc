#pragma once
// A drawing large enough that the viewer draws its pictures in the
// background, and the picture the renderer draws of a drawing on its own.
#include "drawingfixture.h"
#include "viewerfixture.h"

#include "dxf/layers.h"
#include "dxf/loaddrawing.h"
#include "dxf/render.h"
#include "platform/canvas.h"

#include <QImage>

namespace viewertest {

// A drawing large enough that the viewer draws wheel steps in the background:
// a grid of coloured lines with circles, arcs and a few texts among them.
inline QString writeLargeDrawing(const QTemporaryDir& dir)
{
    Drawing large;
    large.layer("grid", 2).layer("marks", 4);
    const int side = 320;
    for (int i = 0; i < side * side; ++i) {
        const double x = i % side;
        const double y = i / side;
        large.line("grid", x, y, x + 0.8, y + 0.3 * (i % 3), 1 + i % 7);
        if (i % 50 == 0)
            large.circle("marks", x, y, 0.4 + (i % 7) * 0.3);
        if (i % 70 == 0)
            large.arc("marks", x, y, 1.5, 10 + i % 300, 200);
        if (i % 5000 == 0)
            large.text("marks", "ABC", 2, x, y);
    }
    return large.write(dir, "large.dxf");
}

// Opens a large drawing and waits for its first picture, which comes from
// the background.
inline bool openLargeAndShow(ViewerWindow& form, const QString& path)
{
    return openAndShow(form, path) && QTest::qWaitFor([&] { return !form.pictureBeingDrawn(); });
}

// The inside of the picture (its frame left out) that the renderer draws on
// its own for the drawing at path, with the view, the colour mode and the
// layers the window shows.
inline QImage drawnAlone(const QString& path, ViewerWindow& form, bool noCull = false)
{
    dxf::DxfStore alone;
    if (!dxf::loadDrawing(alone, path, nullptr))
        return {};
    for (const dxf::TLayer& layer : form.store().Layers)
        dxf::SetLayerVisible(alone, layer.Name, dxf::LayerVisible(form.store(), layer.Name));
    const int width = form.image()->width();
    const int height = form.image()->height();
    QImage expected(width, height, QImage::Format_RGB32);
    {
        platform::Canvas canvas(expected);
        platform::ClearCanvas(canvas, width, height, platform::clBlack);
        const viewer::ViewFields& view = form.viewState().view();
        dxf::DrawDxf(alone, QString(), view.center, platform::clBlack, view.width, view.height, 1,
                     canvas, QPoint(width / 2, height / 2), width, height,
                     form.viewState().fitScale(), form.viewState().colorMode(), noCull, false);
    }
    return expected.copy(1, 1, width - 2, height - 2);
}

} // namespace viewertest
