/*
 * Turns the picture belonging to a drawing into a slot-sized thumbnail. fillSlotPicture tries the
 * sources in a fixed order, and a source that yields a picture passes it to fitPictureIntoSlot.
 * There the corners decide the background, a white ground is turned black, the content box is
 * found, planFit chooses crop and scale, and stretchOr reduces the result before it is painted
 * centred. The caller's slot image is changed in place, so what a failed source leaves in it stays
 * visible unless a later one clears it.
 */
#include "library/thumbfit.h"
#include "platform/filenames.h"

#include "dxf/store.h"
#include "library/dxfimage.h"
#include "library/folderscan.h"
#include "platform/reportsink.h"
#include "library/thumbnailcache.h"
#include "preview/dwgthumbnail.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace library {

namespace {

// Colours are compared without their alpha byte. kWhite and kBlack carry alpha 0 and match only
// values that went through rgbOf.
constexpr QRgb kRgbMask = 0x00FFFFFF;
constexpr QRgb kWhite = 0x00FFFFFF;
constexpr QRgb kBlack = 0x00000000;
constexpr QRgb kAqua = qRgb(0, 255, 255);

inline QRgb rgbOf(QRgb pixel) { return pixel & kRgbMask; }

// For every target index, the half-open range of source indexes that map
// onto it: those s with floor(s * target / source) == t; when enlarging, the
// one source index that t samples.
struct Span {
    int lo, hi;
};
// Reducing 10 to 4 gives 0..3, 3..5, 5..8 and 8..10 (ends excluded): every source index falls in
// exactly one span, so no line is lost. The products are formed in 64 bits so that they cannot
// overflow int.
std::vector<Span> spans(int sourceLength, int targetLength)
{
    std::vector<Span> out(targetLength);
    const qint64 n = sourceLength, m = targetLength;
    auto ceilDiv = [](qint64 a, qint64 b) { return (a + b - 1) / b; };
    for (qint64 t = 0; t < m; ++t) {
        qint64 lo = ceilDiv(t * n, m);
        qint64 hi = ceilDiv((t + 1) * n, m);
        // Enlarging 2 to 4 makes the range for t = 1 empty (1..1), so it samples source 1 * 2 / 4
        // = 0 instead; the four targets read 0, 0, 1, 1.
        if (hi <= lo) {
            lo = t * n / m;
            hi = lo + 1;
        }
        out[t] = {int(lo), int(std::min(hi, n))};
    }
    return out;
}

bool pictureFileToSlot(const QString& fileName, const char* format, QImage& slot,
                       QRgb backColor, bool clip)
{
    // Cleared before the file is opened, so a failed open or decode leaves a plain slot.
    clearSlot(slot, backColor);
    QFile file;
    if (!platform::openForRead(file, fileName))
        return false;
    QImage picture;
    if (!preview::decodeImage(file, format, picture, preview::kMaxPicturePixels))
        return false;
    fitPictureIntoSlot(std::move(picture), slot, clip);
    return true;
}

QString withSuffix(const QString& path, const QString& suffix)
{
    const QFileInfo info(path);
    // Only the last extension is replaced: "a.b.dwg" with ".bmp" becomes "a.b.bmp".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + suffix;
}

} // namespace

// The colour found in most corners wins. The picture must have at least one pixel, which
// fitPictureIntoSlot ensures by returning early on a null one.
QRgb cornerBackground(const QImage& picture)
{
    const int r = picture.width() - 1, b = picture.height() - 1;
    const std::array<QRgb, 4> corners = {rgbOf(picture.pixel(0, 0)), rgbOf(picture.pixel(r, 0)),
                                         rgbOf(picture.pixel(0, b)), rgbOf(picture.pixel(r, b))};
    int best = 0, bestCount = 0;
    for (int i = 0; i < 4; ++i) {
        const int count = int(std::count(corners.begin(), corners.end(), corners[i]));
        // The strict comparison lets the earlier corner win a tie, in the order top left, top
        // right, bottom left, bottom right.
        if (count > bestCount) {
            best = i;
            bestCount = count;
        }
    }
    return corners[best];
}

// Reads each line as 32-bit pixels, so the picture must be converted first. Alpha and all other
// colours are kept.
void exchangeBlackAndWhite(QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = rgbOf(line[x]);
            if (c == kWhite)
                line[x] = (line[x] & ~kRgbMask) | kBlack;
            else if (c == kBlack)
                line[x] = (line[x] & ~kRgbMask) | kWhite;
        }
    }
}

ContentBox contentBox(const QImage& picture, QRgb background)
{
    const int w = picture.width(), h = picture.height();
    // Starts inverted so that the first content pixel sets L and R. With no content it stays
    // inverted, and planFit then takes the whole picture.
    ContentBox box{w - 1, h - 1, 0, 0, false};
    background = rgbOf(background);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (rgbOf(line[x]) == background) {
                // Until content is found T follows the scan, so it ends on the content's first
                // row, or on the row above when that row's content starts at x = 0.
                if (!box.found)
                    box.T = y;
                continue;
            }
            box.found = true;
            box.Bt = y;
            box.L = std::min(box.L, x);
            box.R = std::max(box.R, x);
            // Content at (0, 0) has no background pixel before it, and T would otherwise stay at h
            // - 1.
            if (y == 0)
                box.T = 0;
        }
    }
    return box;
}

FitPlan planFit(QSize picture, const ContentBox& found, QSize slot, bool clip)
{
    const int W = picture.width(), H = picture.height();
    int L = found.L, T = found.T;
    const int R = std::min(found.R, W - 1), Bt = std::min(found.Bt, H - 1);
    if (L > 0)
        --L;
    if (T > 0)
        --T;
    int w = W, h = H;
    if (L < R)
        w = R - L + 1;
    if (T < Bt)
        h = Bt - T + 1;
    // A box this thin is not worth cropping to, as the scale would become huge. The test uses the
    // stepped-out edges: content from 10 to 11 gives 11 - 9 = 2 and shows the whole picture,
    // content from 10 to 12 gives 3 and is cropped.
    if (R - L <= 2 || Bt - T <= 2 || !clip) {
        w = W;
        h = H;
        L = 0;
        T = 0;
    }
    const long double sx = slot.width() * kFitFactor / w;
    const long double sy = slot.height() * kFitFactor / h;
    // The smaller scale serves both directions, which keeps the proportions and fits both sides.
    const long double s = sy >= sx ? sx : sy;
    const QSize target(int(std::trunc(w * s)), int(std::trunc(h * s)));
    // The source starts one past L and T, so its size is limited to stay inside the picture: an
    // uncropped 100 x 80 picture is read from (1, 1) with size 99 x 79. The target size was fixed
    // before this limit.
    if (W < L + 1 + w)
        w = W - (L + 1);
    if (H < T + 1 + h)
        h = H - (T + 1);
    return {QRect(L + 1, T + 1, w, h), target,
            QPoint((slot.width() - target.width()) / 2, (slot.height() - target.height()) / 2)};
}

// Each target pixel is the OR of all source pixels that map onto it, so a one-pixel line on black
// keeps its full brightness however strong the reduction. Different colours merge: red and blue
// give magenta. The result is null when source misses the picture or size is empty.
QImage stretchOr(const QImage& picture, const QRect& source, QSize size)
{
    const QRect src = source & picture.rect();
    if (src.isEmpty() || size.isEmpty())
        return {};
    const QImage in = picture.convertToFormat(QImage::Format_RGB32);
    QImage out(size, QImage::Format_RGB32);
    const std::vector<Span> cols = spans(src.width(), size.width());
    const std::vector<Span> rows = spans(src.height(), size.height());
    for (int ty = 0; ty < size.height(); ++ty) {
        auto* target = reinterpret_cast<QRgb*>(out.scanLine(ty));
        for (int tx = 0; tx < size.width(); ++tx) {
            QRgb value = 0;
            for (int sy = rows[ty].lo; sy < rows[ty].hi; ++sy) {
                const auto* line = reinterpret_cast<const QRgb*>(in.constScanLine(src.top() + sy));
                for (int sx = cols[tx].lo; sx < cols[tx].hi; ++sx)
                    value |= line[src.left() + sx];
            }
            target[tx] = 0xFF000000 | rgbOf(value);
        }
    }
    return out;
}

void fitPictureIntoSlot(QImage picture, QImage& slot, bool clip)
{
    if (picture.isNull())
        return;
    // The steps below read scan lines as QRgb, and a picture may arrive in another format, such as
    // the indexed one from dxfDrawingToImage.
    picture = picture.convertToFormat(QImage::Format_RGB32);
    QRgb background = cornerBackground(picture);
    // The OR in stretchOr needs a dark ground: on white, any white pixel in a span would wipe out
    // the line beside it.
    if (background == kWhite) {
        exchangeBlackAndWhite(picture);
        background = kBlack;
    }
    const FitPlan plan = planFit(picture.size(), contentBox(picture, background), slot.size(), clip);
    const QImage reduced = stretchOr(picture, plan.source, plan.target);
    if (reduced.isNull())
        return;
    QPainter painter(&slot);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(plan.at, reduced);
}

// QColor::fromRgb ignores alpha and yields an opaque colour, so kBlack fills with solid black
// despite its zero alpha byte.
void clearSlot(QImage& slot, QRgb colour) { slot.fill(QColor::fromRgb(colour)); }

void drawNoPreviewCross(QImage& slot)
{
    // Two 45-degree strokes from (a, a) and (2a, a), each a pixels long, the
    // end point left out as a line to it always is.
    const int a = slot.width() / 8;
    // For a slot 43 wide a is 5: one stroke runs from (5, 5) to (9, 9), the other from (10, 5) to
    // (6, 9). Slots narrower than 8 get no cross.
    for (int i = 0; i < a; ++i) {
        for (const QPoint p : {QPoint(a + i, a + i), QPoint(2 * a - i, a + i)})
            if (slot.rect().contains(p))
                slot.setPixel(p, kAqua);
    }
}

bool dwgPreviewToImage(const QString& fileName, QImage& slot, QRgb backColor, bool clip)
{
    clearSlot(slot, backColor);
    if (!platform::fileExists(fileName))
        return false;
    QImage picture;
    // A missing file leaves the slot plain, while a file without a usable preview gets the cross.
    // Both return false, so the caller goes on to other sources.
    if (!preview::LoadDwgThumbnail(fileName, picture)) {
        drawNoPreviewCross(slot);
        return false;
    }
    fitPictureIntoSlot(std::move(picture), slot, clip);
    return true;
}

bool bmpFileToImage(const QString& fileName, QImage& slot, QRgb backColor, bool clip)
{
    return pictureFileToSlot(fileName, "BMP", slot, backColor, clip);
}

bool pngFileToImage(const QString& fileName, QImage& slot, QRgb backColor, bool clip)
{
    return pictureFileToSlot(fileName, "PNG", slot, backColor, clip);
}

QSize dxfRenderSize(QSize slot)
{
    // Large enough that the fitted picture is a reduction, bounded for very
    // large slots.
    const auto side = [](int slotSide, int least) {
        return std::clamp(int(std::ceil(slotSide / double(kFitFactor))), least, 2048);
    };
    return {side(slot.width(), 256), side(slot.height(), 220)};
}

bool dxfDrawingToImage(const QString& fileName, QImage& slot, QRgb backColor, bool clip)
{
    clearSlot(slot, backColor);
    if (!platform::isFile(fileName))
        return false;
    dxf::DxfStore store;
    platform::CollectingReportSink reports;
    const QSize size = dxfRenderSize(slot.size());
    QImage picture(size, QImage::Format_Indexed8);
    // The order matters: drawsNothing looks at the store only after makeDxfImage has succeeded
    // with it.
    if (picture.isNull() || !makeDxfImage(store, fileName, picture, &reports) || drawsNothing(store)) {
        drawNoPreviewCross(slot);
        return false;
    }
    fitPictureIntoSlot(std::move(picture), slot, clip);
    return true;
}

SlotPicture fillSlotPicture(const QString& path, QImage& slot, bool clip, bool renderDxf)
{
    if (path.isEmpty()) {
        clearSlot(slot, kBlack);
        return SlotPicture::None;
    }
    const bool dxfDrawing = isDxfDrawing(path);
    if (!dxfDrawing && dwgPreviewToImage(path, slot, kBlack, clip))
        return SlotPicture::Preview;
    const QString bmp = withSuffix(path, QStringLiteral(".bmp"));
    // The first picture file that exists decides: a .bmp that cannot be decoded ends the search
    // with None, and the .png and the cache are not tried.
    if (platform::fileExists(bmp))
        return bmpFileToImage(bmp, slot, kBlack, clip) ? SlotPicture::Bmp : SlotPicture::None;
    const QString png = withSuffix(path, QStringLiteral(".png"));
    if (platform::fileExists(png))
        return pngFileToImage(png, slot, kBlack, clip) ? SlotPicture::Png : SlotPicture::None;
    using Cache = library::ThumbnailCache;
    const QImage cached = Cache().lookup(
        path, std::max(slot.width(), slot.height()) > Cache::sideOf(Cache::Flavour::Normal)
                  ? Cache::Flavour::Large
                  : Cache::Flavour::Normal);
    if (!cached.isNull()) {
        // The slot may still hold the cross of a failed preview, which would show around the
        // cached picture.
        clearSlot(slot, kBlack);
        fitPictureIntoSlot(cached, slot, clip);
        return SlotPicture::Cached;
    }
    if (dxfDrawing && renderDxf && dxfDrawingToImage(path, slot, kBlack, clip))
        return SlotPicture::Rendered;
    return SlotPicture::None;
}

// Drops characters from the front, so the end of the path with the file name stays readable. When
// nothing fits, the dots alone are returned, even if they are wider than width.
QString shortenPath(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    qsizetype from = 0;
    while (from < text.size()) {
        // A surrogate pair is dropped as a whole, since half of one is not a valid character.
        from += text.at(from).isHighSurrogate() && from + 1 < text.size() ? 2 : 1;
        const QString candidate = dots + text.mid(from);
        if (metrics.horizontalAdvance(candidate) <= width)
            return candidate;
    }
    return dots;
}

} // namespace library
