// Shift-click picking: the nearest line, circle, arc or text is highlighted
// while the button is down and measured in the status line.
#include "ospreyzoomerform.h"

#include "dxf/extents.h"
#include "dxf/geometry.h"
#include "dxf/render.h"

namespace {

constexpr int kHighlightWidth = 7;

} // namespace

void TOspreyZoomerForm::pickAt(int X, int Y)
{
    // Finds the record nearest to the world point under the pixel and keeps its index in the mvret
    // fields, where a negative value means no pick. The indices have to last until the button is
    // released, because releasePick draws the same highlight again to remove it.
    const viewer::PickResult pick = viewer::PickNearest(m_store, worldAt(QPoint(X, Y)));
    mvret1 = pick.line;
    mvret2 = pick.circle;
    mvret3 = pick.arc;
    mvret4 = pick.text;
    if (pick.empty())
        return;
    drawPickHighlight();
    // A picked line gets no text here. Its report compares it with the line picked before and is
    // written on release.
    if (pick.circle >= 0)
        Edit1->setText(viewer::CircleReport(m_store.DrawCircles[size_t(pick.circle)]));
    else if (pick.arc >= 0)
        Edit1->setText(viewer::ArcReport(m_store.DrawArcs[size_t(pick.arc)]));
    else if (pick.text >= 0)
        Edit1->setText(viewer::TextReport(m_store.DrawTexts[size_t(pick.text)]));
}

// Draws the highlight of the picked record with the NOT pen: drawn twice, it
// is gone.
void TOspreyZoomerForm::drawPickHighlight()
{
    const double U = viewUnit();
    const QPoint pixCenter = imageCenter();
    const auto relative = [&](const dxf::TAcadPoint& P) { return dxf::ViewRelative(P, g_cadpt); };
    paintOnImage([&](platform::Canvas& canvas) {
        canvas.setPenMode(platform::PenMode::Not);
        const auto circle = [&](const dxf::TAcadPoint& center, double radius, double start,
                                double end) {
            dxf::DrawArcItem(canvas, pixCenter, relative(center), U, radius, start, end, 1, 1, 0,
                             platform::clBlack, kHighlightWidth, dxf::psSolid);
        };
        // The first index that is not negative decides, so one record is highlighted per call.
        if (mvret1 >= 0) {
            const auto& line = m_store.DrawLines[size_t(mvret1)];
            dxf::DrawLineItem(canvas, pixCenter, relative(line.st), U, relative(line.ed), 1, 1, 0,
                              platform::clBlack, kHighlightWidth, dxf::psSolid);
        } else if (mvret2 >= 0) {
            const auto& c = m_store.DrawCircles[size_t(mvret2)];
            // A full circle is passed with start and end angle both 0.
            circle(c.center, c.hankei, 0, 0);
        } else if (mvret3 >= 0) {
            const auto& a = m_store.DrawArcs[size_t(mvret3)];
            // Arc angles are stored in degrees and drawn in radians: 90 becomes about 1.571.
            circle(a.center, a.hankei, a.st * dxf::kDegToRad, a.ed * dxf::kDegToRad);
        } else if (mvret4 >= 0) {
            const auto& t = m_store.DrawTexts[size_t(mvret4)];
            // A text is marked by a circle about its reference point, with code40 as the radius.
            circle(viewer::TextReferencePoint(t), t.code40, 0, 0);
        }
        // Puts the canvas back to plain painting, so later drawing does not invert.
        canvas.setPenMode(platform::PenMode::Copy);
    });
}

void TOspreyZoomerForm::releasePick()
{
    // Nothing was highlighted, and drawing now would serve no purpose.
    if (mvret1 < 0 && mvret2 < 0 && mvret3 < 0 && mvret4 < 0)
        return;
    // Second pass of the NOT pen. It removes the highlight only if the view and the indices are
    // those of the first pass.
    drawPickHighlight();
    if (mvret1 >= 0) {
        const dxf::TAcadLineBlk& line = m_store.DrawLines[size_t(mvret1)];
        // The report has to be made before OldPickLine is overwritten, or the line would be
        // compared with itself.
        Edit1->setText(viewer::LineReport(line, OldPickLine));
        OldPickLine = line;
    }
}
