// Shift-click picking: the nearest line, circle, arc or text is highlighted
// while the button is down and measured in the status line.
#include "viewerwindow.h"

#include "dxf/extents.h"
#include "dxf/geometry.h"
#include "dxf/render.h"

namespace {

constexpr int kHighlightWidth = 7;

} // namespace

// Relies on the caller having settled the picture and released the last pick, as onImagePressed
// does. If nothing is found, m_pick stays empty, and the later releasePick then draws nothing.
void ViewerWindow::pickAt(QPoint at)
{
    m_pick = viewer::PickNearest(m_store, m_view.worldAt(at));
    if (m_pick.empty())
        return;
    drawPickHighlight();
    // A picked line has no branch here: its text is set by releasePick. Index 0 is a valid record,
    // hence the tests against >= 0.
    if (m_pick.circle >= 0)
        m_statusLine->setText(viewer::CircleReport(m_store.DrawCircles[size_t(m_pick.circle)]));
    else if (m_pick.arc >= 0)
        m_statusLine->setText(viewer::ArcReport(m_store.DrawArcs[size_t(m_pick.arc)]));
    else if (m_pick.text >= 0)
        m_statusLine->setText(viewer::TextReport(m_store.DrawTexts[size_t(m_pick.text)]));
}

// Draws the highlight of the picked record with the NOT pen: drawn twice, it
// is gone.
void ViewerWindow::drawPickHighlight()
{
    const double U = m_view.unit();
    const QPoint pixCenter = m_view.imageCenter();
    const dxf::TAcadPoint center = m_view.view().center;
    // Records are passed relative to the view's centre, so a point at that centre lands on
    // pixCenter.
    const auto relative = [&](const dxf::TAcadPoint& P) { return dxf::ViewRelative(P, center); };
    paintOnImage([&](platform::Canvas& canvas) {
        canvas.setPenMode(platform::PenMode::Not);
        const auto circle = [&](const dxf::TAcadPoint& c, double radius, double start, double end) {
            dxf::DrawArcItem(canvas, pixCenter, relative(c), U, radius, start, end, 1, 1, 0,
                             platform::clBlack, kHighlightWidth, dxf::psSolid);
        };
        if (m_pick.line >= 0) {
            const auto& line = m_store.DrawLines[size_t(m_pick.line)];
            dxf::DrawLineItem(canvas, pixCenter, relative(line.st), U, relative(line.ed), 1, 1, 0,
                              platform::clBlack, kHighlightWidth, dxf::psSolid);
        } else if (m_pick.circle >= 0) {
            const auto& c = m_store.DrawCircles[size_t(m_pick.circle)];
            // Equal start and end angles stand for the full circle.
            circle(c.center, c.hankei, 0, 0);
        } else if (m_pick.arc >= 0) {
            const auto& a = m_store.DrawArcs[size_t(m_pick.arc)];
            // Arc records hold degrees and the drawing takes radians: 90 becomes about 1.571.
            circle(a.center, a.hankei, a.st * dxf::kDegToRad, a.ed * dxf::kDegToRad);
        } else if (m_pick.text >= 0) {
            const auto& t = m_store.DrawTexts[size_t(m_pick.text)];
            // A text is marked by a circle about its reference point, with code40 as the radius.
            circle(viewer::TextReferencePoint(t), t.code40, 0, 0);
        }
        canvas.setPenMode(platform::PenMode::Copy);
    });
}

void ViewerWindow::releasePick()
{
    if (m_pick.empty())
        return;
    // Erases the highlight by inverting the same pixels again, so m_pick, the view and the store
    // must still be as they were when pickAt drew it.
    drawPickHighlight();
    if (m_pick.line >= 0) {
        const dxf::TAcadLineBlk& line = m_store.DrawLines[size_t(m_pick.line)];
        // The report takes the line picked before as well, so m_lastPickedLine is replaced only
        // afterwards.
        m_statusLine->setText(viewer::LineReport(line, m_lastPickedLine));
        m_lastPickedLine = line;
    }
    // Cleared last, since the erasing and the report both read it; a second call then returns at
    // once.
    m_pick = viewer::PickResult{};
}
