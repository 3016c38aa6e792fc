#pragma once
// The drawing canvas: pens, brushes, fonts and pen modes over a QPainter on a
// 32-bit QImage, with the operations and pixel rules of a Windows GDI canvas
// (lines without their last pixel, arcs by bounding box and radials drawn
// counter-clockwise, XOR-like pen modes, fonts given by cell height, average
// character width and escapement). Antialiasing is off everywhere, so every
// pixel is either untouched or one of the colours asked for.
//
// Properties are assigned only when they differ from the current value;
// assignmentCount() tells how many assignments really happened.
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace platform {

// A screen colour 0x00BBGGRR.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

// Pen styles by their Windows numbers.
enum class PenStyle : int { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4 };

// Pen modes: copy, source XOR destination, NOT(source XOR destination),
// NOT destination.
enum class PenMode : int { Copy, Xor, NotXor, Not };

enum class BrushStyle : int { Solid, Clear };

// A logical font as Windows creates one: Height is the cell height in pixels
// (ascent + descent), Width the average character width (0: the face's own
// proportions), Escapement the angle of the text line in tenths of a degree,
// counter-clockwise.
struct LogicalFont {
    QString Name;
    int Height = 13;
    int Width = 0;
    int Escapement = 0;

    bool operator==(const LogicalFont&) const = default;
};

// The Japanese-capable face that texts are drawn in, chosen once from the
// installed fonts.
QString defaultFontFace();

// The installed family a face name stands for: Windows face names (MS Gothic,
// Meiryo, Tahoma, ...) and unknown names map to defaultFontFace().
QString resolveFontFace(const QString& name);

QColor toQColor(TColor color);
TColor fromQRgb(QRgb rgb);

class Canvas {
public:
    // Paints on image, which must outlive the canvas; an image of another
    // format is converted to Format_RGB32 first.
    explicit Canvas(QImage& image);
    virtual ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    // The image painted on. It stays the canvas's own while the canvas
    // lives: it is never replaced or shared meanwhile (the canvas keeps
    // where its pixels are).
    const QImage& image() const { return m_image; }

    // Pen.
    TColor penColor() const { return m_penColor; }
    int penWidth() const { return m_penWidth; }
    PenStyle penStyle() const { return m_penStyle; }
    PenMode penMode() const { return m_penMode; }
    void setPenColor(TColor color) { setPenProperty(m_penColor, color & 0xFFFFFF); }
    void setPenWidth(int width) { setPenProperty(m_penWidth, width < 1 ? 1 : width); }
    void setPenStyle(PenStyle style) { setPenProperty(m_penStyle, style); }
    void setPenMode(PenMode mode);

    // Brush.
    TColor brushColor() const { return m_brushColor; }
    BrushStyle brushStyle() const { return m_brushStyle; }
    void setBrushColor(TColor color);
    void setBrushStyle(BrushStyle style);

    // Font.
    const LogicalFont& font() const { return m_font; }
    TColor fontColor() const { return m_fontColor; }
    void setFont(const LogicalFont& font);
    void setFontColor(TColor color);

    // Drawing. Coordinates are pixels, y down.
    virtual void MoveTo(int x, int y);
    // A line from the pen position to (x, y), the end pixel excluded.
    virtual void LineTo(int x, int y);
    // MoveTo(x1, y1), then LineTo(x2, y2).
    virtual void Line(int x1, int y1, int x2, int y2);
    // Filled with the brush (unless clear) and outlined with the pen; covers
    // left..right-1, top..bottom-1.
    virtual void Rectangle(int left, int top, int right, int bottom);
    // The part of the ellipse in the box (left, top)-(right, bottom) from the
    // radial through (x3, y3) counter-clockwise to the radial through
    // (x4, y4); equal radials give the whole ellipse.
    virtual void Arc(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
    // Sets one pixel (pen mode does not apply); outside the image nothing.
    virtual void SetPixel(int x, int y, TColor color);
    TColor Pixel(int x, int y) const;
    // The text with the top-left corner of its (turned) cell at (x, y), in
    // the font colour; the background is filled with the brush unless clear.
    virtual void TextOut(int x, int y, const QString& text);
    // Width in pixels of text in the current font, along its baseline.
    virtual int TextWidth(const QString& text);
    // Copies the pixels drawn on a layer of the canvas's size (blankLayer)
    // onto the canvas.
    void drawLayer(const QImage& layer);
    // Lays the layers over the canvas one after another, in the rows
    // top .. bottom - 1 alone. It paints no more than those rows' pixels, so
    // that threads may lay layers over disjoint rows of one canvas at once.
    void drawLayerRows(std::span<const QImage> layers, int top, int bottom);

    // How many property assignments changed a value (for tests).
    int assignmentCount() const { return m_assignments; }

    // Small one-pixel arcs are drawn from shapes worked out once and kept for
    // the process (the same pixels as working each out in full). Off, every
    // arc is worked out in full: for tests that compare the two.
    static void setArcShapesKept(bool kept);
    // How many shapes are kept.
    static std::size_t keptArcShapes();

private:
    struct FontEngine;
    template <typename T> void setPenProperty(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        ++m_assignments;
        m_penDirty = true;
    }
    void applyPen();
    void drawLine(QPoint from, QPoint to);
    void plotLine(QPoint from, QPoint to);
    void arcAsLines(qreal cx, qreal cy, qreal rx, qreal ry, qreal startDeg, qreal spanDeg);
    bool drawArcShape(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
    void applyMode();
    FontEngine& fontEngine();

    QImage& m_image;
    QPainter m_painter;
    // Where the image's pixels are: it is not shared while it is painted on,
    // so they stay there.
    uchar* m_bits = nullptr;
    qsizetype m_stride = 0;
    int m_width = 0;
    int m_height = 0;

    TColor m_penColor = clBlack;
    int m_penWidth = 1;
    PenStyle m_penStyle = PenStyle::Solid;
    PenMode m_penMode = PenMode::Copy;
    TColor m_brushColor = clWhite;
    BrushStyle m_brushStyle = BrushStyle::Solid;
    LogicalFont m_font;
    TColor m_fontColor = clBlack;

    bool m_penDirty = true;
    QPainter::CompositionMode m_activeMode = QPainter::CompositionMode_SourceOver;
    QPoint m_penPos;
    qint64 m_patternPos = 0; // pixels of a styled pen's pattern used since MoveTo
    int m_assignments = 0;
    static constexpr std::size_t kKeptFonts = 16;
    std::vector<std::unique_ptr<FontEngine>> m_fontEngines; // most recent first
    FontEngine* m_fontEngine = nullptr;                      // of m_font, once made
};

// What a canvas was asked to draw, in order, with the properties each
// drawing call was made with: a RecordingCanvas writes it, replay() draws
// it on another canvas with the very same calls, so that the pixels are the
// ones the calls would have given there. Measurements (TextWidth) are
// answered by the recording canvas itself.
struct CanvasCall {
    enum Kind : std::int32_t { Properties, MoveTo, LineTo, Rectangle, Arc, SetPixel, TextOut };
    Kind kind;
    std::int32_t v[8];
};

struct CanvasCalls {
    std::vector<CanvasCall> calls;
    // Texts and their fonts, by the index in a TextOut call.
    std::vector<QString> texts;
    std::vector<LogicalFont> fonts;
    void clear()
    {
        calls.clear();
        texts.clear();
        fonts.clear();
    }
};

// Draws nothing: records each drawing call into a CanvasCalls, and hands it
// to full() when it holds a batch (and at flush()). full() returns the
// CanvasCalls to go on with (empty). Starts with the properties of the
// canvas given, which the calls are meant for.
class RecordingCanvas : private QImage, public Canvas {
public:
    using Full = std::function<CanvasCalls*(CanvasCalls*)>;
    RecordingCanvas(const Canvas& like, CanvasCalls* first, Full full, std::size_t batch = 4096);

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Arc(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4) override;
    void SetPixel(int x, int y, TColor color) override;
    void TextOut(int x, int y, const QString& text) override;
    // Hands over what is recorded so far.
    void flush();

private:
    void record(CanvasCall::Kind kind, std::initializer_list<std::int32_t> values);
    void recordProperties();

    CanvasCalls* m_calls;
    Full m_full;
    std::size_t m_batch;
    std::int32_t m_recorded[8] = {};
    bool m_haveRecorded = false;
};

// Draws the recorded calls on canvas, in order, each with its properties.
void replay(const CanvasCalls& calls, Canvas& canvas);

// Copies the pen, brush and font properties of one canvas to another.
void copyProperties(const Canvas& from, Canvas& to);

// Fills (0, 0)-(width, height) with color (brush solid in that colour, pen of
// that colour in copy mode, one rectangle); afterwards the pen colour is white.
void ClearCanvas(Canvas& canvas, int width, int height, TColor color);

// Layers: a part of a picture drawn on a canvas of its own, laid over the
// rest afterwards (Canvas::drawLayer). A layer starts with every pixel's
// alpha byte zero; every line, arc and pixel call sets the pixels it draws to
// an opaque colour, so the layer tells which pixels its calls drew. With a
// copying pen, parts drawn on layers and laid over each other in order give
// the pixels that drawing them one after another on one canvas gives.
QImage blankLayer(QSize size);

} // namespace platform
