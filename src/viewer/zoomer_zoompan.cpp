// Zoom and pan: the wheel about the cursor, the crosshair, the rubber-band
// gestures and the middle-button pan with its coarse preview.
#include "ospreyzoomerform.h"

#include "dxf/extents.h"

namespace {

constexpr platform::TColor clGreen = 0x008000;
constexpr int kBandPenWidth = 3;

} // namespace

bool TOspreyZoomerForm::FormMouseWheelDown(const QPoint& globalPos)
{
    return wheelStep(globalPos, viewer::kWheelOutFactor);
}

bool TOspreyZoomerForm::FormMouseWheelUp(const QPoint& globalPos)
{
    return wheelStep(globalPos, viewer::kWheelInFactor);
}

// Returns false only for a cursor outside the image. A step that is refused, or taken without a
// redraw, still counts as handled.
bool TOspreyZoomerForm::wheelStep(const QPoint& globalPos, double factor)
{
    mvflag = false;
    const QPoint at = Image1->mapFromGlobal(globalPos);
    if (at.x() < 0 || at.y() < 0 || at.x() >= Image1->width() || at.y() >= Image1->height())
        return false;
    // Taken in the view before the step; ZoomAbout needs the point that is under the cursor now.
    const dxf::TAcadPoint C = worldAt(at);
    const viewer::ViewFields next = viewer::ZoomAbout(view(), C, factor);
    // A step past the finest or coarsest view that still maps is not taken.
    if (!viewer::ViewUsable(next))
        return true;
    saveView();
    setView(next);
    // A step that arrives while an earlier one is still drawing updates the view but does not
    // start a redraw inside that redraw.
    if (g_WheelNow)
        return true;
    g_WheelNow = true;
    RedrawView();
    g_WheelNow = false;
    return true;
}

void TOspreyZoomerForm::drawCrosshair(platform::Canvas& canvas, int x, int y)
{
    // The lines lie one pixel above and to the left of the given point: (50, 30) draws row 29 and
    // column 49. Erasing goes through this same function, so the offset always matches.
    canvas.MoveTo(0, y - 1);
    canvas.LineTo(Image1->width(), y - 1);
    canvas.MoveTo(x - 1, 0);
    canvas.LineTo(x - 1, Image1->height());
}

void TOspreyZoomerForm::setCrosshairPen(platform::Canvas& canvas)
{
    // XOR with the same colour twice gives back the old pixel, so a crosshair is removed by
    // drawing it again at the same place.
    canvas.setPenMode(platform::PenMode::Xor);
    canvas.setPenColor(clGreen);
    canvas.setPenStyle(platform::PenStyle::Solid);
    canvas.setPenWidth(1);
}

void TOspreyZoomerForm::eraseCrosshair()
{
    // mvflag says that a crosshair is on the picture at (mvx, mvy). Without this test a call with
    // none there would draw one.
    if (!mvflag)
        return;
    mvflag = false;
    paintOnImage([&](platform::Canvas& canvas) {
        setCrosshairPen(canvas);
        drawCrosshair(canvas, mvx, mvy);
    });
}

void TOspreyZoomerForm::drawBand(platform::Canvas& canvas, QPoint corner)
{
    canvas.setPenStyle(platform::PenStyle::DashDotDot);
    // With a black pen NotXor inverts the pixel, and a second pass inverts it back, so the same
    // band drawn twice vanishes. The clear brush leaves the inside untouched.
    canvas.setPenMode(platform::PenMode::NotXor);
    canvas.setPenWidth(kBandPenWidth);
    canvas.setPenColor(platform::clBlack);
    canvas.setBrushStyle(platform::BrushStyle::Clear);
    canvas.Rectangle(g_DownPt.x(), g_DownPt.y(), corner.x(), corner.y());
}

void TOspreyZoomerForm::Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                        int X, int Y)
{
    if (!hasCaption())
        return;
    mvret1 = mvret2 = mvret3 = mvret4 = -1;
    // Remembered from the press, so the release ends a pick even if Shift has been let go in
    // between.
    m_pickPressed = shift.testFlag(Qt::ShiftModifier);
    if (m_pickPressed) {
        pickAt(X, Y);
        return;
    }
    g_DownPt = g_OldPt = QPoint(X, Y);
    if (button == Qt::MiddleButton) {
        g_PanFlag = true;
    } else if (button == Qt::LeftButton || button == Qt::RightButton) {
        g_ZoomFlag = true;
        // Draws a first band without extent, because the first move erases the band at g_OldPt
        // before drawing its own.
        paintOnImage([&](platform::Canvas& canvas) { drawBand(canvas, QPoint(X, Y)); });
    }
}

void TOspreyZoomerForm::Image1MouseMove(Qt::KeyboardModifiers shift, int X, int Y)
{
    if (!hasCaption()) {
        Edit1->clear();
        return;
    }
    const bool tracking = !shift.testFlag(Qt::ShiftModifier) && g_cadw != 0;
    // Both coordinates must differ from g_OldPt: from (100, 50), a move to (120, 50) does not
    // count, while one to (120, 51) does.
    const bool moved = X != g_OldPt.x() && Y != g_OldPt.y();
    if (tracking && g_PanFlag && moved && !g_PanNow) {
        // The coarse preview replaces the picture; the crosshair goes on it.
        g_PanNow = true;
        // g_OldPt stays at the press point during a pan and g_cadpt is not changed, so each
        // preview shows the whole drag so far and no rounding adds up.
        const dxf::TAcadPoint center =
            viewer::PannedCenter(g_cadpt, worldAt(g_OldPt), worldAt(QPoint(X, Y)));
        RedrawView(center, false, true);
        // The preview is a new picture without a crosshair, so the step below must not try to
        // erase one.
        mvflag = false;
        g_PanNow = false;
    }
    paintOnImage([&](platform::Canvas& canvas) {
        setCrosshairPen(canvas);
        // The old crosshair goes first, at its remembered place; the new place is stored only
        // after both are drawn.
        if (mvflag)
            drawCrosshair(canvas, mvx, mvy);
        drawCrosshair(canvas, X, Y);
    });
    mvx = X;
    mvy = Y;
    mvflag = true;
    if (!tracking)
        return;
    const double unit = viewUnit();
    const dxf::TAcadPoint at = worldAt(QPoint(X, Y));
    Edit1->setText(viewer::PointerStatusText(Image1->width() * unit, Image1->height() * unit,
                                             double(at.X), double(at.Y)));
    if (g_ZoomFlag && moved) {
        paintOnImage([&](platform::Canvas& canvas) {
            // The first call erases the band at the last corner and the second draws the new one.
            // g_OldPt may move on only afterwards, or the wrong band would be erased.
            drawBand(canvas, g_OldPt);
            drawBand(canvas, QPoint(X, Y));
        });
        g_OldPt = QPoint(X, Y);
    }
}

void TOspreyZoomerForm::Image1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int X,
                                      int Y)
{
    Q_UNUSED(shift);
    if (!hasCaption())
        return;
    // The release ends what the press began: a pick, or a zoom or pan.
    if (m_pickPressed) {
        m_pickPressed = false;
        releasePick();
        return;
    }
    // The flags are cleared without erasing anything, since the redraw below replaces the picture
    // together with its crosshair and band.
    mvflag = false;
    g_ZoomFlag = false;
    g_PanFlag = false;
    // Both points have to be worked out before setView, as worldAt maps through the current view.
    const dxf::TAcadPoint D = worldAt(g_DownPt);
    const dxf::TAcadPoint U = worldAt(QPoint(X, Y));
    const viewer::ReleaseGesture gesture =
        viewer::ClassifyRelease(button, X - g_DownPt.x(), Y - g_DownPt.y());
    const viewer::ViewFields previous{g_CadPtOld, g_CadWOld, g_CadHOld};
    const viewer::ViewFields next = viewer::ViewAfterRelease(gesture, view(), D, U, m_store.ExtMin,
                                                             m_store.ExtMax, previous);
    // The same steps as in ViewState::release: test, save if the gesture asks for it, then set. An
    // unusable view leaves both the current and the previous one alone.
    if (viewer::ViewUsable(next)) {
        if (viewer::GestureSavesView(gesture))
            saveView();
        setView(next);
    }
    // Done even when the view did not change, because the rubber band still has to go. Culling is
    // turned off only for the extents view, as after loading.
    RedrawView(gesture == viewer::ReleaseGesture::Extents, false);
    // Read after setView, so the text gives the size of the new view.
    const double unit = viewUnit();
    Edit1->setText(viewer::SizeStatusText(Image1->width() * unit, Image1->height() * unit));
}
