#pragma once
// One view's pass over a prepared drawing's records in drawing order (lines,
// circles, arcs, then texts, each in array order). The view's window, the
// layer filter and the draw index's candidates are worked out once; draw()
// then draws any stretch of that order on a canvas.
//
// With a copying pen every pixel that a line, circle or arc sets takes the
// record's own colour, whatever lay beneath; so stretches of those drawn on
// canvases of their own and laid over each other in order give the very
// pixels of one whole pass.
#include "dxf/drawindex.h"
#include "dxf/render.h"
#include "dxf/store.h"
#include "platform/canvas.h"

#include <QPoint>
#include <QString>

#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

namespace dxf {

class RecordPass {
public:
    // How a zoomed view comes by the draw index: made when the store's is
    // missing or stale, or used only when it is ready (otherwise every
    // record is visited; the pixels are the same).
    enum class Index { MakeIfMissing, OnlyIfReady };

    RecordPass(DxfStore& s, const QString& LayerName, const TAcadPoint& Center, TColor BackColor,
               double DrawWidth, double DrawHeight, int PenWidth, QPoint PixCenter, int WidthPx,
               int HeightPx, double DispScale, int ColorMode, bool NoCull, bool Coarse,
               Index index = Index::MakeIfMissing);

    // Places in drawing order: every record of the four arrays, drawn or not.
    std::size_t size() const { return m_bases[4]; }

    // Draws the records at places begin .. end - 1 that show in the view;
    // returns how many. Arcs whose start exceeds their end get their end
    // raised by 360 in the store. A stop raised meanwhile ends it soon.
    int draw(platform::Canvas& Canvas, std::size_t begin, std::size_t end,
             const std::atomic<bool>* stop = nullptr) const;

    // The place of the first text. Texts come last; their glyphs may blend
    // with the pixels beneath, so they are drawn on the canvas itself after
    // everything else.
    std::size_t textsBegin() const { return m_bases[3]; }

    // Places that cut the drawing order from 0 to end into parts of about
    // equal work, parts + 1 of them (parts that hold nothing to draw are
    // left out, so there may be fewer).
    std::vector<std::size_t> cuts(int parts, std::size_t end) const;

private:
    // The work a record of each kind costs, roughly, against a line's.
    static constexpr std::array<std::size_t, 4> kWeights{1, 10, 10, 6};

    std::size_t workBefore(int kind, std::size_t end) const;

    DxfStore& m_s;
    TAcadPoint m_center;
    TColor m_backColor;
    int m_penWidth;
    QPoint m_pixCenter;
    int m_colorMode;
    bool m_noCull;
    bool m_coarse;
    int m_onlyLayer = -1;
    bool m_empty = true; // a view that shows nothing
    double m_unit = 0;
    TAcadPoint m_windowMin;
    TAcadPoint m_windowMax;
    bool m_indexed = false; // only the candidates are visited
    DrawCandidates m_near;
    std::array<std::size_t, 5> m_bases{}; // the first place of each kind, and the end
};

// Draws the pass on the canvas with the threads given, as DrawDxf does. A
// stop raised meanwhile (from any thread) ends the drawing soon, leaving the
// picture unfinished: stop is for pictures that are no longer wanted.
int DrawPass(const RecordPass& pass, platform::Canvas& Canvas, DrawThreads Threads,
             const std::atomic<bool>* stop = nullptr);

} // namespace dxf
