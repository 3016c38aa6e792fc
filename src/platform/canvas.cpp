#include "canvas.h"

#include "platform/arcshapes.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

using namespace arcs;

namespace {

// Faces that Windows drawings and programs name, all drawn in the installed
// Japanese face.
const char* const kWindowsFaces[] = {
    "MS Gothic", "MS PGothic", "MS UI Gothic", "MS Mincho", "MS PMincho", "Meiryo", "Meiryo UI",
    "Yu Gothic", "Yu Gothic UI", "Yu Mincho", "Tahoma", "MS Sans Serif", "MS Shell Dlg",
    "MS Shell Dlg 2", "Segoe UI", "Arial", "Courier New", "Times New Roman", "System", "Default",
    "\xef\xbc\xad\xef\xbc\xb3 \xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf", // ＭＳ ゴシック
    "\xef\xbc\xad\xef\xbc\xb3 \xef\xbc\xb0\xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf", // ＭＳ Ｐゴシック
    "\xef\xbc\xad\xef\xbc\xb3 \xe6\x98\x8e\xe6\x9c\x9d", // ＭＳ 明朝
    "\xe3\x83\xa1\xe3\x82\xa4\xe3\x83\xaa\xe3\x82\xaa", // メイリオ
};

// Wide-pen arcs of a larger radius in pixels are drawn as lines by the canvas
// itself (the painter leaves out curves with coordinates that far out).
constexpr qreal kLargestPaintedRadius = 16384;

// Dash patterns of one-pixel styled pens, in pixels on and off, and each
// pixel of one period as on or off.
struct DashPattern {
    int parts[6];
    int count;
    int period;
    bool on[24];
};

constexpr DashPattern makePattern(std::initializer_list<int> parts)
{
    DashPattern pattern{};
    for (const int part : parts) {
        for (int k = 0; k < part; ++k)
            pattern.on[pattern.period + k] = pattern.count % 2 == 0;
        pattern.parts[pattern.count++] = part;
        pattern.period += part;
    }
    return pattern;
}

const DashPattern* dashPattern(PenStyle style)
{
    static constexpr DashPattern dash = makePattern({18, 6});
    static constexpr DashPattern dot = makePattern({3, 3});
    static constexpr DashPattern dashDot = makePattern({9, 6, 3, 6});
    static constexpr DashPattern dashDotDot = makePattern({9, 3, 3, 3, 3, 3});
    switch (style) {
    case PenStyle::Dash: return &dash;
    case PenStyle::Dot: return &dot;
    case PenStyle::DashDot: return &dashDot;
    case PenStyle::DashDotDot: return &dashDotDot;
    case PenStyle::Solid: break;
    }
    return nullptr;
}

QPainter::CompositionMode compositionFor(PenMode mode)
{
    switch (mode) {
    case PenMode::Xor: return QPainter::RasterOp_SourceXorDestination;
    case PenMode::NotXor: return QPainter::RasterOp_NotSourceXorDestination;
    case PenMode::Not: return QPainter::RasterOp_NotDestination;
    case PenMode::Copy: break;
    }
    return QPainter::CompositionMode_SourceOver;
}

// The image pixel of a colour (TColor is 0x00BBGGRR).
QRgb opaqueRgb(TColor color)
{
    return 0xFF000000u | (QRgb(color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// Calls run with the function that paints a pixel in the pen mode given.
template <typename Run> void withPaint(PenMode mode, QRgb color, Run&& run)
{
    switch (mode) {
    case PenMode::Copy: run([color](QRgb& p) { p = color; }); break;
    case PenMode::Xor: run([color](QRgb& p) { p = 0xFF000000u | ((p ^ color) & 0xFFFFFF); }); break;
    case PenMode::NotXor:
        run([color](QRgb& p) { p = 0xFF000000u | (~(p ^ color) & 0xFFFFFF); });
        break;
    case PenMode::Not: run([](QRgb& p) { p = 0xFF000000u | (~p & 0xFFFFFF); }); break;
    }
}

// Canvas::plotLine for a line whose ends both lie in the image: the same pixels,
// without the checks and the clipping that lines crossing the image's sides
// need.
template <bool Patterned, typename Paint>
void plotInside(uchar* bits, qsizetype byteStride, QPoint a, QPoint b, Paint paint,
                const DashPattern* pattern, qint64& patternPos)
{
    const int dx = b.x() - a.x();
    const int dy = b.y() - a.y();
    const int adx = dx < 0 ? -dx : dx;
    const int ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const int steps = xMajor ? adx : ady;
    // The place in the pattern's period of the first step.
    int at = 0;
    if constexpr (Patterned)
        at = patternPos < pattern->period ? int(patternPos) : int(patternPos % pattern->period);
    patternPos += steps;
    const qsizetype stride = byteStride / qsizetype(sizeof(QRgb));
    const qsizetype xMove = dx < 0 ? -1 : 1;
    const qsizetype yMove = dy < 0 ? -stride : stride;
    const qsizetype majorMove = xMajor ? xMove : yMove;
    const qsizetype minorMove = xMajor ? yMove : xMove;
    const int twiceDelta = 2 * (xMajor ? ady : adx);
    const int twiceSteps = 2 * steps;
    QRgb* p = reinterpret_cast<QRgb*>(bits + a.y() * byteStride) + a.x();
    // As plotLine's steps from the line's first one: the remainder starts at
    // steps, the minor offset at 0.
    int remainder = steps;
    for (int i = 0; i < steps; ++i) {
        if constexpr (Patterned) {
            if (pattern->on[at])
                paint(*p);
            if (++at == pattern->period)
                at = 0;
        } else {
            paint(*p);
        }
        p += majorMove;
        remainder += twiceDelta;
        if (remainder >= twiceSteps) {
            remainder -= twiceSteps;
            p += minorMove;
        }
    }
}

bool assign(auto& field, const auto& value, int& counter)
{
    if (field == value)
        return false;
    field = value;
    ++counter;
    return true;
}

} // namespace

QString defaultFontFace()
{
    static const QString face = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name : {"IPAGothic", "IPAexGothic", "Noto Sans CJK JP", "Noto Sans JP",
                                 "VL Gothic", "TakaoGothic", "IPAPGothic"}) {
            if (installed.contains(QString::fromLatin1(name)))
                return QString::fromLatin1(name);
        }
        for (const QString& family : installed) {
            if (QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese))
                return family;
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return face;
}

QString resolveFontFace(const QString& name)
{
    static QHash<QString, QString> resolved;
    static QMutex guard; // thumbnails are also drawn on worker threads
    if (name.isEmpty())
        return defaultFontFace();
    const QMutexLocker lock(&guard);
    if (const auto it = resolved.constFind(name); it != resolved.constEnd())
        return *it;
    QString face = QFontDatabase::families().contains(name) ? name : defaultFontFace();
    for (const char* windowsFace : kWindowsFaces) {
        if (name.compare(QString::fromUtf8(windowsFace), Qt::CaseInsensitive) == 0)
            face = defaultFontFace();
    }
    if (resolved.size() < 256)
        resolved.insert(name, face);
    return face;
}

QColor toQColor(TColor color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor fromQRgb(QRgb rgb)
{
    return TColor(qRed(rgb)) | (TColor(qGreen(rgb)) << 8) | (TColor(qBlue(rgb)) << 16);
}

// The Qt font standing for the canvas's logical font: a pixel size whose
// ascent + descent comes near the cell height, and a scale that makes the
// cell exact and stretches the characters to the average width.
struct Canvas::FontEngine {
    LogicalFont logical;
    QFont font;
    QFontMetricsF metrics{QFont()};
    qreal ascent = 0;
    qreal scaleX = 1;
    qreal scaleY = 1;
    qreal angle = 0; // degrees, counter-clockwise

    FontEngine(const LogicalFont& logicalFont, QPaintDevice* device) : logical(logicalFont)
    {
        font.setFamily(resolveFontFace(logical.Name));
        font.setStyleStrategy(QFontStrategy());
        const int cell = std::max(1, std::abs(logical.Height));
        font.setPixelSize(std::max(1, int(std::lround(cell / cellRatio(font.family())))));
        metrics = QFontMetricsF(font, device);
        ascent = metrics.ascent();
        const qreal natural = metrics.ascent() + metrics.descent();
        scaleY = natural > 0 ? cell / natural : 1;
        const qreal average = metrics.averageCharWidth();
        scaleX = (logical.Width > 0 && average > 0) ? logical.Width / average : scaleY;
        angle = logical.Escapement / 10.0;
    }

    static QFont::StyleStrategy QFontStrategy()
    {
        return QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias);
    }

    // (ascent + descent) / pixel size of a face, measured once per face.
    static qreal cellRatio(const QString& family)
    {
        static QHash<QString, qreal> ratios;
        static QMutex guard; // thumbnails are also drawn on worker threads
        const QMutexLocker lock(&guard);
        auto it = ratios.constFind(family);
        if (it != ratios.constEnd())
            return *it;
        QFont probe(family);
        probe.setPixelSize(200);
        const QFontMetricsF metrics(probe);
        const qreal ratio = std::max<qreal>(0.5, (metrics.ascent() + metrics.descent()) / 200);
        ratios.insert(family, ratio);
        return ratio;
    }
};

Canvas::Canvas(QImage& image) : m_image(image)
{
    if (m_image.format() != QImage::Format_RGB32)
        m_image = m_image.convertToFormat(QImage::Format_RGB32);
    m_painter.begin(&m_image);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, false);
    m_font.Name = defaultFontFace();
    // While the painter is active a copy of the image is a deep one, so the
    // pixels stay where they are now.
    m_bits = m_image.bits();
    m_stride = m_image.bytesPerLine();
    m_width = m_image.width();
    m_height = m_image.height();
}

Canvas::~Canvas()
{
    if (m_painter.isActive())
        m_painter.end();
}

void Canvas::setPenMode(PenMode mode) { assign(m_penMode, mode, m_assignments); }
void Canvas::setBrushColor(TColor color) { assign(m_brushColor, color & 0xFFFFFF, m_assignments); }
void Canvas::setBrushStyle(BrushStyle style) { assign(m_brushStyle, style, m_assignments); }
void Canvas::setFontColor(TColor color) { assign(m_fontColor, color & 0xFFFFFF, m_assignments); }

void Canvas::setFont(const LogicalFont& font)
{
    if (assign(m_font, font, m_assignments))
        m_fontEngine = nullptr;
}

// The Qt font of the current logical font. The last few are kept, since a
// drawing sets the same few fonts over and over.
Canvas::FontEngine& Canvas::fontEngine()
{
    if (m_fontEngine)
        return *m_fontEngine;
    for (auto it = m_fontEngines.begin(); it != m_fontEngines.end(); ++it) {
        if ((*it)->logical == m_font) {
            std::rotate(m_fontEngines.begin(), it, it + 1);
            m_fontEngine = m_fontEngines.front().get();
            return *m_fontEngine;
        }
    }
    if (m_fontEngines.size() >= kKeptFonts)
        m_fontEngines.pop_back();
    m_fontEngines.insert(m_fontEngines.begin(), std::make_unique<FontEngine>(m_font, &m_image));
    m_fontEngine = m_fontEngines.front().get();
    return *m_fontEngine;
}

void Canvas::applyMode()
{
    const QPainter::CompositionMode mode = compositionFor(m_penMode);
    if (mode != m_activeMode) {
        m_painter.setCompositionMode(mode);
        m_activeMode = mode;
    }
}

// Wide pens draw solid with round ends, as wide Windows pens do; one-pixel
// pens are cosmetic, styled, and leave out the last pixel of a line.
void Canvas::applyPen()
{
    applyMode();
    if (!m_penDirty)
        return;
    QPen pen(toQColor(m_penColor));
    if (m_penWidth > 1) {
        pen.setWidth(m_penWidth);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    } else {
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        if (const DashPattern* pattern = dashPattern(m_penStyle)) {
            QList<qreal> dashes;
            for (int k = 0; k < pattern->count; ++k)
                dashes.append(pattern->parts[k]);
            pen.setDashPattern(dashes);
        }
    }
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_penDirty = false;
}

void Canvas::MoveTo(int x, int y)
{
    m_penPos = QPoint(x, y);
    m_patternPos = 0;
}

void Canvas::LineTo(int x, int y)
{
    const QPoint to(x, y);
    drawLine(m_penPos, to);
    m_penPos = to;
}

void Canvas::Line(int x1, int y1, int x2, int y2)
{
    m_patternPos = 0;
    const QPoint to(x2, y2);
    drawLine(QPoint(x1, y1), to);
    m_penPos = to;
}

void Canvas::drawLine(QPoint from, QPoint to)
{
    if (from == to)
        return;
    if (m_penWidth > 1) {
        applyPen();
        m_painter.drawLine(from, to);
        return;
    }
    plotLine(from, to);
}

// A one-pixel line from a up to b (b left out), stepped along its major axis:
// every step sets one pixel, the minor coordinate rounded from the exact
// line (halves away from zero). Only the steps that fall inside the image are
// visited, so lines of any length cost at most the image's size. A styled
// pen's pattern runs on from the previous line until the next MoveTo.
//
// The minor offset of step i is round(i * minorDelta / steps); it is kept as
// a quotient and remainder of (2 i |minorDelta| + steps) / (2 steps) and
// carried from step to step, so only the first visited step divides.
void Canvas::plotLine(QPoint a, QPoint b)
{
    const QRgb color = opaqueRgb(m_penColor);
    const DashPattern* pattern = dashPattern(m_penStyle);
    // Both ends inside the image: so is every pixel between them.
    if (unsigned(a.x()) < unsigned(m_width) && unsigned(b.x()) < unsigned(m_width)
        && unsigned(a.y()) < unsigned(m_height) && unsigned(b.y()) < unsigned(m_height)) {
        withPaint(m_penMode, color, [&](auto paint) {
            if (pattern)
                plotInside<true>(m_bits, m_stride, a, b, paint, pattern, m_patternPos);
            else
                plotInside<false>(m_bits, m_stride, a, b, paint, pattern, m_patternPos);
        });
        return;
    }
    const qint64 dx = qint64(b.x()) - a.x();
    const qint64 dy = qint64(b.y()) - a.y();
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const qint64 steps = xMajor ? std::llabs(dx) : std::llabs(dy);
    const qint64 major0 = xMajor ? a.x() : a.y();
    const qint64 minor0 = xMajor ? a.y() : a.x();
    const qint64 minorDelta = xMajor ? dy : dx;
    const qint64 direction = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const qint64 majorLimit = xMajor ? m_width : m_height;
    const qint64 minorLimit = xMajor ? m_height : m_width;
    qint64 first = 0;
    qint64 last = steps - 1;
    if (direction > 0) {
        first = std::max<qint64>(first, -major0);
        last = std::min<qint64>(last, majorLimit - 1 - major0);
    } else {
        first = std::max<qint64>(first, major0 - (majorLimit - 1));
        last = std::min<qint64>(last, major0);
    }
    const qint64 phase = m_patternPos;
    m_patternPos += steps;
    if (first > last)
        return;

    // The place in the pattern's period of the first step.
    const bool* const on = pattern ? pattern->on : nullptr;
    const int period = pattern ? pattern->period : 1;
    int at = pattern ? int((phase + first) % period) : 0;

    const qint64 minorStep = minorDelta < 0 ? -1 : 1;
    const qint64 twiceDelta = 2 * std::llabs(minorDelta);
    const qint64 twiceSteps = 2 * steps;
    qint64 quotient = 0;
    qint64 remainder = 0;
    if (first == 0) {
        // From the line's own first step: steps / (2 steps).
        remainder = steps;
    } else if (first < (qint64(1) << 30) && std::llabs(minorDelta) < (qint64(1) << 31)) {
        // The usual case: the numerator fits in 64 bits.
        const qint64 start = 2 * first * std::llabs(minorDelta) + steps;
        quotient = start / twiceSteps;
        remainder = start % twiceSteps;
    } else {
        const __int128 start = __int128(2) * first * std::llabs(minorDelta) + steps;
        quotient = qint64(start / twiceSteps);
        remainder = qint64(start % twiceSteps);
    }

    uchar* const bits = m_bits;
    const qsizetype stride = m_stride;
    const qint64 majorStride = xMajor ? 4 : stride;
    const qint64 minorStride = xMajor ? stride : 4;

    const auto run = [&](auto paint) {
        qint64 minor = minor0 + minorStep * quotient;
        qint64 major = major0 + direction * first;
        // Byte offset of the pixel; a pointer is made only inside the image.
        qint64 offset = major * majorStride + minor * minorStride;
        const qint64 majorMove = direction * majorStride;
        const qint64 minorMove = minorStep * minorStride;
        for (qint64 i = first; i <= last; ++i) {
            if ((!pattern || on[at]) && minor >= 0 && minor < minorLimit)
                paint(*reinterpret_cast<QRgb*>(bits + offset));
            if (pattern && ++at == period)
                at = 0;
            offset += majorMove;
            remainder += twiceDelta;
            if (remainder >= twiceSteps) {
                remainder -= twiceSteps;
                minor += minorStep;
                offset += minorMove;
            }
        }
    };
    withPaint(m_penMode, color, run);
}

void Canvas::Rectangle(int left, int top, int right, int bottom)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    if (right - left < 1 || bottom - top < 1)
        return;
    applyPen();
    if (m_brushStyle == BrushStyle::Solid) {
        // In copy mode the fill covers the border too, so that a styled pen's
        // gaps show the brush; in the other modes the border pixels are left
        // to the outline alone.
        if (m_penMode == PenMode::Copy)
            m_painter.fillRect(QRect(left, top, right - left, bottom - top), toQColor(m_brushColor));
        else if (right - left > 2 && bottom - top > 2)
            m_painter.fillRect(QRect(left + 1, top + 1, right - left - 2, bottom - top - 2),
                               toQColor(m_brushColor));
    }
    // The outline as a closed run of lines, each without its last pixel, so
    // that every border pixel is painted once (XOR modes stay reversible).
    const QPoint corners[] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1},
                              {left, bottom - 1}};
    if (right - left == 1 || bottom - top == 1) {
        drawLine(corners[0], corners[2] + (right - left == 1 ? QPoint(0, 1) : QPoint(1, 0)));
        return;
    }
    for (int i = 0; i < 4; ++i)
        drawLine(corners[i], corners[(i + 1) % 4]);
}

void Canvas::Arc(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    // Pixel centres: the ellipse runs through the middle of the pixels left
    // and right - 1, top and bottom - 1.
    const qreal width = std::max<qreal>(0, qreal(right) - left - 1);
    const qreal height = std::max<qreal>(0, qreal(bottom) - top - 1);
    // The painter's pen is set only where the painter draws: lines set their
    // pixels themselves.
    if (width < 1 && height < 1) {
        applyPen();
        m_painter.drawPoint(QPointF(left, top));
        return;
    }
    if (m_penWidth <= 1 && drawArcShape(left, top, right, bottom, x3, y3, x4, y4))
        return;
    const QRectF box(left + 0.5, top + 0.5, width, height);
    const qreal cx = box.center().x();
    const qreal cy = box.center().y();
    const qreal rx = width / 2;
    const qreal ry = height / 2;
    const ArcSpan arc = arcSpan(cx, cy, rx, ry, x3, y3, x4, y4);
    if (m_penWidth <= 1 || std::max(rx, ry) > kLargestPaintedRadius) {
        arcAsLines(cx, cy, rx, ry, arc.start, arc.span);
        return;
    }
    applyPen();
    QPainterPath path;
    path.arcMoveTo(box, arc.start);
    path.arcTo(box, arc.start, arc.span);
    m_painter.drawPath(path);
}

// A small one-pixel arc drawn from its kept shape (made and kept first when
// it is missing); false when it is not drawn so and is to be worked out in
// full.
bool Canvas::drawArcShape(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    const std::uint64_t key =
        shapes::keyOf(left, top, qint64(right) - left, qint64(bottom) - top, qint64(x3) - left,
                      qint64(y3) - top, qint64(x4) - left, qint64(y4) - top);
    if (key == 0)
        return false;
    std::size_t empty = 0;
    const std::uint8_t* shape = shapes::find(key, empty);
    shapes::Shape made;
    if (!shape) {
        const std::size_t size = shapes::make(right - left, bottom - top, x3 - left, y3 - top,
                                              x4 - left, y4 - top, made);
        shapes::keep(empty, key, made, size);
        shape = made;
    }
    const int count = shape[0];
    if (count == 0)
        return false;
    int xs[shapes::kMostPoints]; // set before read
    int ys[shapes::kMostPoints];
    const std::uint8_t* at = shape + 2;
    for (int i = 0; i < count; ++i, at += 2) {
        xs[i] = left + at[0];
        ys[i] = top + at[1];
    }
    if (const int worked = shape[1]; worked > 0) {
        // Coordinates too near a pixel boundary: worked out as arcAsLines
        // does for this box.
        const qreal width = std::max<qreal>(0, qreal(right) - left - 1);
        const qreal height = std::max<qreal>(0, qreal(bottom) - top - 1);
        const QPointF centre = QRectF(left + 0.5, top + 0.5, width, height).center();
        for (int k = 0; k < worked; ++k, at += 1 + sizeof(qreal)) {
            qreal cosOrSin = 0;
            std::memcpy(&cosOrSin, at + 1, sizeof cosOrSin);
            const int i = at[0] / 2;
            if (at[0] % 2 == 0)
                xs[i] = toPixel(ellipseX(centre.x(), width / 2, cosOrSin));
            else
                ys[i] = toPixel(ellipseY(centre.y(), height / 2, cosOrSin));
        }
    }
    // The lines of arcAsLines through the points.
    const QPoint first(xs[0], ys[0]);
    QPoint from = first;
    bool moved = false;
    m_patternPos = 0;
    for (int i = 1; i < count; ++i) {
        const QPoint to(xs[i], ys[i]);
        moved = moved || to != from;
        drawLine(from, to);
        from = to;
    }
    if (!moved)
        drawLine(first, first + QPoint(1, 0)); // the whole arc within one pixel
    return true;
}

// An arc as a run of lines whose middles stray at most a quarter pixel from
// the curve (one-pixel pens, and arcs too large for the painter); lines
// outside the image cost little.
void Canvas::arcAsLines(qreal cx, qreal cy, qreal rx, qreal ry, qreal startDeg, qreal spanDeg)
{
    const ArcSteps steps(rx, ry, startDeg, spanDeg);
    const qreal start = steps.start;
    const qreal span = steps.span;
    const int segments = steps.segments;
    // The point at parameter t; its cosine and sine are kept.
    qreal cosT = 0;
    qreal sinT = 0;
    const auto pointAt = [&](qreal t) {
        cosT = std::cos(t);
        sinT = std::sin(t);
        return QPoint(toPixel(ellipseX(cx, rx, cosT)), toPixel(ellipseY(cy, ry, sinT)));
    };
    // Between exact points, each step turns the last cosine and sine by the
    // step's angle (see kExactEvery). Where that leaves a coordinate's pixel
    // in doubt, the point is taken exactly; every point is the pixel the
    // exact cosine and sine give.
    const qreal turn = span / segments;
    const qreal cosTurn = std::cos(turn);
    const qreal sinTurn = std::sin(turn);
    const qreal slackX = rx * kTurnError + (std::abs(cx) + rx) * kRounding;
    const qreal slackY = ry * kTurnError + (std::abs(cy) + ry) * kRounding;
    const auto sure = [&](qreal v, qreal slack) {
        return std::isfinite(v) && toPixel(v - slack) == toPixel(v + slack);
    };
    const QPoint first = pointAt(start);
    QPoint from = first;
    bool moved = false;
    m_patternPos = 0;
    for (int i = 1; i <= segments; ++i) {
        QPoint to;
        const qreal c = cosT * cosTurn - sinT * sinTurn;
        const qreal s = sinT * cosTurn + cosT * sinTurn;
        const qreal x = ellipseX(cx, rx, c);
        const qreal y = ellipseY(cy, ry, s);
        if (i % kExactEvery != 0 && sure(x, slackX) && sure(y, slackY)) {
            to = QPoint(toPixel(x), toPixel(y));
            cosT = c;
            sinT = s;
        } else {
            to = pointAt(steps.at(i));
        }
        moved = moved || to != from;
        drawLine(from, to);
        from = to;
    }
    if (!moved)
        drawLine(first, first + QPoint(1, 0)); // the whole arc within one pixel
}

void Canvas::setArcShapesKept(bool kept) { arcs::shapes::setKept(kept); }

std::size_t Canvas::keptArcShapes() { return arcs::shapes::keptCount(); }

void Canvas::drawLayer(const QImage& layer) { drawLayerRows({&layer, 1}, 0, m_height); }

void Canvas::drawLayerRows(std::span<const QImage> layers, int top, int bottom)
{
    const int width = m_width;
    top = std::max(top, 0);
    bottom = std::min(bottom, m_height);
    // A drawn pixel of a layer is opaque, an untouched one all zero: the
    // drawn ones are copied, a row of every layer at a time.
    for (int y = top; y < bottom; ++y) {
        QRgb* const to = reinterpret_cast<QRgb*>(m_bits + y * m_stride);
        for (const QImage& layer : layers) {
            if (layer.size() != m_image.size() || layer.format() != QImage::Format_RGB32)
                continue;
            const QRgb* const from = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
            int x = 0;
#if defined(__SSE2__)
            // Four pixels at a time: those whose alpha byte is zero keep the
            // canvas's pixel.
            for (; x + 4 <= width; x += 4) {
                const __m128i drawn = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
                const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + x));
                const __m128i untouched =
                    _mm_cmpeq_epi32(_mm_srli_epi32(drawn, 24), _mm_setzero_si128());
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x),
                                 _mm_or_si128(_mm_and_si128(untouched, under),
                                              _mm_andnot_si128(untouched, drawn)));
            }
#endif
            for (; x < width; ++x) {
                if ((from[x] >> 24) != 0)
                    to[x] = from[x];
            }
        }
    }
}

void Canvas::SetPixel(int x, int y, TColor color)
{
    if (unsigned(x) >= unsigned(m_width) || unsigned(y) >= unsigned(m_height))
        return;
    reinterpret_cast<QRgb*>(m_bits + y * m_stride)[x] = opaqueRgb(color);
}

TColor Canvas::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height())
        return clBlack;
    return fromQRgb(m_image.pixel(x, y));
}

void Canvas::TextOut(int x, int y, const QString& text)
{
    if (text.isEmpty())
        return;
    FontEngine& engine = fontEngine();
    m_painter.save();
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.translate(x, y);
    m_painter.rotate(-engine.angle);
    m_painter.scale(engine.scaleX, engine.scaleY);
    m_painter.setFont(engine.font);
    if (m_brushStyle == BrushStyle::Solid) {
        const QFontMetricsF& metrics = engine.metrics;
        m_painter.fillRect(QRectF(0, 0, metrics.horizontalAdvance(text),
                                  metrics.ascent() + metrics.descent()),
                           toQColor(m_brushColor));
    }
    m_painter.setPen(toQColor(m_fontColor));
    m_painter.drawText(QPointF(0, engine.ascent), text);
    m_painter.restore();
    // restore() brings the painter's own pen and mode back; ours still hold.
}

int Canvas::TextWidth(const QString& text)
{
    if (text.isEmpty())
        return 0;
    FontEngine& engine = fontEngine();
    return int(std::lround(engine.metrics.horizontalAdvance(text) * engine.scaleX));
}

RecordingCanvas::RecordingCanvas(const Canvas& like, CanvasCalls* first, Full full,
                                 std::size_t batch)
    : QImage(1, 1, QImage::Format_RGB32), Canvas(static_cast<QImage&>(*this)), m_calls(first),
      m_full(std::move(full)), m_batch(std::max<std::size_t>(1, batch))
{
    copyProperties(like, *this);
}

void RecordingCanvas::flush()
{
    if (!m_calls->calls.empty())
        m_calls = m_full(m_calls);
    m_haveRecorded = false; // a new batch starts with its properties
}

void RecordingCanvas::record(CanvasCall::Kind kind, std::initializer_list<std::int32_t> values)
{
    CanvasCall call{kind, {}};
    std::copy(values.begin(), values.end(), call.v);
    m_calls->calls.push_back(call);
}

// The properties drawing calls use, recorded when they changed since the
// last ones recorded in this batch (fonts go with their TextOut); a full
// batch is handed over first. The pen position needs no care: the batches
// are drawn one after another on one canvas.
void RecordingCanvas::recordProperties()
{
    if (m_calls->calls.size() >= m_batch)
        flush();
    const std::int32_t now[8] = {std::int32_t(penColor()), penWidth(), std::int32_t(penStyle()),
                                 std::int32_t(penMode()), std::int32_t(brushColor()),
                                 std::int32_t(brushStyle()), std::int32_t(fontColor()), 0};
    if (m_haveRecorded && std::equal(now, now + 8, m_recorded))
        return;
    std::copy(now, now + 8, m_recorded);
    m_haveRecorded = true;
    CanvasCall call{CanvasCall::Properties, {}};
    std::copy(now, now + 8, call.v);
    m_calls->calls.push_back(call);
}

void RecordingCanvas::MoveTo(int x, int y)
{
    if (m_calls->calls.size() >= m_batch)
        flush();
    record(CanvasCall::MoveTo, {x, y});
}

void RecordingCanvas::LineTo(int x, int y)
{
    recordProperties();
    record(CanvasCall::LineTo, {x, y});
}

void RecordingCanvas::Line(int x1, int y1, int x2, int y2)
{
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

void RecordingCanvas::Rectangle(int left, int top, int right, int bottom)
{
    recordProperties();
    record(CanvasCall::Rectangle, {left, top, right, bottom});
}

void RecordingCanvas::Arc(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    recordProperties();
    record(CanvasCall::Arc, {left, top, right, bottom, x3, y3, x4, y4});
}

void RecordingCanvas::SetPixel(int x, int y, TColor color)
{
    if (m_calls->calls.size() >= m_batch)
        flush(); // pen mode does not apply: no properties
    record(CanvasCall::SetPixel, {x, y, std::int32_t(color)});
}

void RecordingCanvas::TextOut(int x, int y, const QString& text)
{
    recordProperties();
    const auto index = std::int32_t(m_calls->texts.size());
    m_calls->texts.push_back(text);
    m_calls->fonts.push_back(font());
    record(CanvasCall::TextOut, {x, y, index});
}

void copyProperties(const Canvas& from, Canvas& to)
{
    to.setPenColor(from.penColor());
    to.setPenWidth(from.penWidth());
    to.setPenStyle(from.penStyle());
    to.setPenMode(from.penMode());
    to.setBrushColor(from.brushColor());
    to.setBrushStyle(from.brushStyle());
    to.setFontColor(from.fontColor());
    to.setFont(from.font());
}

void replay(const CanvasCalls& calls, Canvas& canvas)
{
    for (const CanvasCall& call : calls.calls) {
        const std::int32_t* v = call.v;
        switch (call.kind) {
        case CanvasCall::Properties:
            canvas.setPenColor(TColor(v[0]));
            canvas.setPenWidth(v[1]);
            canvas.setPenStyle(PenStyle(v[2]));
            canvas.setPenMode(PenMode(v[3]));
            canvas.setBrushColor(TColor(v[4]));
            canvas.setBrushStyle(BrushStyle(v[5]));
            canvas.setFontColor(TColor(v[6]));
            break;
        case CanvasCall::MoveTo: canvas.MoveTo(v[0], v[1]); break;
        case CanvasCall::LineTo: canvas.LineTo(v[0], v[1]); break;
        case CanvasCall::Rectangle: canvas.Rectangle(v[0], v[1], v[2], v[3]); break;
        case CanvasCall::Arc: canvas.Arc(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); break;
        case CanvasCall::SetPixel: canvas.SetPixel(v[0], v[1], TColor(v[2])); break;
        case CanvasCall::TextOut:
            canvas.setFont(calls.fonts[size_t(v[2])]);
            canvas.TextOut(v[0], v[1], calls.texts[size_t(v[2])]);
            break;
        }
    }
}

void ClearCanvas(Canvas& canvas, int width, int height, TColor color)
{
    canvas.setBrushStyle(BrushStyle::Solid);
    canvas.setBrushColor(color);
    canvas.setPenColor(color);
    canvas.setPenMode(PenMode::Copy);
    canvas.Rectangle(0, 0, width, height);
    canvas.setPenColor(clWhite);
}

QImage blankLayer(QSize size)
{
    QImage layer(size, QImage::Format_RGB32);
    // Not fill(), which makes the alpha byte of this format opaque.
    if (!layer.isNull())
        std::memset(layer.bits(), 0, std::size_t(layer.sizeInBytes()));
    return layer;
}

} // namespace platform
