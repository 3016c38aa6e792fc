/*
 * Checks how a picture is scaled into a drawing's small slot, first step by step and then from
 * files on disk. cornerBackground chooses the background colour, contentBox finds what differs
 * from it, and planFit turns that box and the slot size into a source and a target rectangle.
 * stretchOr does the scaling so that thin lines survive, and fitPictureIntoSlot is judged by the
 * pixels it leaves. The last fixtures write drawings and pictures into a temporary folder and
 * check which one fillSlotPicture uses, and what the slot shows when there is none.
 */
#include "library/thumbfit.h"
#include "support/dwgfixture.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace library;

namespace {

// qRgb sets the alpha byte to 255. Comparisons with colours that may lack it are masked with
// 0xFFFFFF.
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kAqua = qRgb(0, 255, 255);

QImage filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The smallest rectangle holding every pixel of image that is not colour.
QRect boundsOfNot(const QImage& image, QRgb colour)
{
    // Starts as a null rectangle, and uniting that with a pixel gives just the pixel. An image
    // wholly of the given colour therefore returns QRect(), which the blank preview test relies
    // on.
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF))
                r |= QRect(x, y, 1, 1);
    return r;
}

TEST(FitPlan, WholePreviewOfTheWorkedFigure)
{
    // The longer side gets nine tenths of the slot, 38.7 of 43 pixels. 256 becomes 38 and 220 *
    // 38.7 / 256 = 33.3 becomes 33; halving the space left over gives (43-38)/2 = 2 and (43-33)/2
    // = 5.
    const FitPlan plan = planFit(QSize(256, 220), ContentBox{}, QSize(43, 43), false);
    EXPECT_EQ(plan.target, QSize(38, 33));
    EXPECT_EQ(plan.at, QPoint(2, 5));
    // The stretched rectangle starts one pixel in and stays inside the picture.
    EXPECT_EQ(plan.source, QRect(1, 1, 255, 219));
}

struct CornerCase {
    const char* name;
    QRgb tl, tr, bl, br;
    QRgb expected;
};

class CornerVote : public testing::TestWithParam<CornerCase> {};

TEST_P(CornerVote, PicksTheMostSharedCornerColour)
{
    const CornerCase& c = GetParam();
    // The grey of the inner pixels is no corner's colour, so a vote that looked beyond the four
    // corners would show up.
    QImage image = filled(4, 3, qRgb(9, 9, 9));
    image.setPixel(0, 0, c.tl);
    image.setPixel(3, 0, c.tr);
    image.setPixel(0, 2, c.bl);
    image.setPixel(3, 2, c.br);
    // The result carries no alpha byte, so the expected colour is stripped of its own before
    // comparing.
    EXPECT_EQ(cornerBackground(image), c.expected & 0xFFFFFF);
}

// Corners are listed top left, top right, bottom left, bottom right, and a tie goes to the colour
// met first. Red, white, white, red is two against two and gives red; four different colours give
// the top left one.
INSTANTIATE_TEST_SUITE_P(
    Corners, CornerVote,
    testing::Values(CornerCase{"all_different", kRed, kBlack, kWhite, kAqua, kRed},
                    CornerCase{"title_block_corner", kBlack, kBlack, kBlack, kRed, kBlack},
                    CornerCase{"tie_earlier_wins", kRed, kWhite, kWhite, kRed, kRed},
                    CornerCase{"tie_two_pairs", kWhite, kWhite, kAqua, kAqua, kWhite},
                    CornerCase{"three_against_first", kRed, kAqua, kAqua, kAqua, kAqua}),
    [](const auto& info) { return std::string(info.param.name); });

struct BoxCase {
    const char* name;
    QSize size;
    std::vector<QPoint> content;
    ContentBox expected;
};

class ContentScan : public testing::TestWithParam<BoxCase> {};

TEST_P(ContentScan, FindsTheBoxWithItsRowRules)
{
    const BoxCase& c = GetParam();
    QImage image = filled(c.size.width(), c.size.height(), kBlack);
    for (const QPoint& p : c.content)
        image.setPixel(p, kWhite);
    const ContentBox box = contentBox(image, kBlack);
    EXPECT_EQ(box.found, c.expected.found);
    EXPECT_EQ(box.L, c.expected.L);
    EXPECT_EQ(box.T, c.expected.T);
    EXPECT_EQ(box.R, c.expected.R);
    EXPECT_EQ(box.Bt, c.expected.Bt);
}

// With no content in a 10 x 8 image the expected numbers are 9, 7, 0 and 0, which describe no real
// area, so found has to be read before them. Content at (0, 0) has no row above it, and the value
// stays 0 instead of becoming -1.
INSTANTIATE_TEST_SUITE_P(
    Boxes, ContentScan,
    testing::Values(
        // T is the first content row when the first content pixel is not in column 0...
        BoxCase{"inner", {10, 8}, {{3, 2}, {6, 5}}, {3, 2, 6, 5, true}},
        // ...and the row above it when it is.
        BoxCase{"first_in_column_0", {10, 8}, {{0, 3}, {6, 5}}, {0, 2, 6, 5, true}},
        BoxCase{"row_0", {10, 8}, {{0, 0}, {4, 6}}, {0, 0, 4, 6, true}},
        BoxCase{"nothing", {10, 8}, {}, {9, 7, 0, 0, false}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CropCase {
    const char* name;
    QRect content;   // drawn white on black in a 100 x 100 picture
    bool clip;
    QRect source;    // expected source rectangle
};

class Crop : public testing::TestWithParam<CropCase> {};

TEST_P(Crop, CutsToTheContentOnlyWhenItIsMoreThanThreePixelsAcross)
{
    const CropCase& c = GetParam();
    QImage image = filled(100, 100, kBlack);
    // QRect's right() and bottom() are the last column and row inside it, hence <= in both loops.
    for (int y = c.content.top(); y <= c.content.bottom(); ++y)
        for (int x = c.content.left(); x <= c.content.right(); ++x)
            image.setPixel(x, y, kWhite);
    const FitPlan plan = planFit(image.size(), contentBox(image, kBlack), QSize(43, 43), c.clip);
    EXPECT_EQ(plan.source, c.source);
}

// In four_across the content is columns 10..12. The margin makes that 9..12, four across and just
// enough, and the source is columns 10..13. The limit holds for height as well: three_high has
// rows 20..21, which become 19..21.
INSTANTIATE_TEST_SUITE_P(
    Boxes, Crop,
    testing::Values(
        // Columns 10..29, rows 20..59: the box widens by one to the left and top and
        // the stretch starts one pixel in, so it takes columns 10..30 and rows 20..60.
        CropCase{"cropped", QRect(10, 20, 20, 40), true, QRect(10, 20, 21, 41)},
        CropCase{"clip_off", QRect(10, 20, 20, 40), false, QRect(1, 1, 99, 99)},
        // Two columns wide: with its margin the box is 3 pixels across, too narrow.
        CropCase{"three_across", QRect(10, 20, 2, 50), true, QRect(1, 1, 99, 99)},
        CropCase{"four_across", QRect(10, 20, 3, 50), true, QRect(10, 20, 4, 51)},
        CropCase{"three_high", QRect(10, 20, 50, 2), true, QRect(1, 1, 99, 99)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StretchOr, KeepsOnePixelLinesThatAReductionDrops)
{
    QImage image = filled(200, 200, kBlack);
    for (int y = 0; y < 200; ++y)
        image.setPixel(137, y, kWhite); // a vertical line
    for (int x = 0; x < 200; ++x)
        image.setPixel(x, 91, qRgb(0, 0, 255)); // a horizontal blue line
    // Each result pixel stands for 10 x 10 source pixels, so column 137 lands in column 13 and row
    // 91 in row 9. Taking one sample from each block could miss both lines.
    const QImage out = stretchOr(image, image.rect(), QSize(20, 20));
    ASSERT_EQ(out.size(), QSize(20, 20));
    // Holds in row 9 too, where the lines cross, because white combined by OR with blue is still
    // white.
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(out.pixel(13, y) & 0xFFFFFF, 0xFFFFFFu) << y;
    EXPECT_EQ(out.pixel(2, 9) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(out.pixel(2, 3) & 0xFFFFFF, 0u);
}

TEST(StretchOr, EnlargesBySampling)
{
    QImage image = filled(2, 1, kBlack);
    image.setPixel(1, 0, kRed);
    // Each source pixel becomes a 2 x 2 block with no blending: columns 0 and 1 stay black, 2 and
    // 3 are red.
    const QImage out = stretchOr(image, image.rect(), QSize(4, 2));
    EXPECT_EQ(out.pixel(0, 1), kBlack);
    EXPECT_EQ(out.pixel(1, 0), kBlack);
    EXPECT_EQ(out.pixel(2, 0), kRed);
    EXPECT_EQ(out.pixel(3, 1), kRed);
}

TEST(FitPicture, WhiteBackgroundBecomesWhiteLinesOnBlackCroppedAndCentred)
{
    QImage picture = filled(120, 80, kWhite);
    for (int x = 30; x <= 79; ++x) { // a black frame 50 x 30 at (30, 20)
        picture.setPixel(x, 20, kBlack);
        picture.setPixel(x, 49, kBlack);
    }
    for (int y = 20; y <= 49; ++y) {
        picture.setPixel(30, y, kBlack);
        picture.setPixel(79, y, kBlack);
    }
    QImage slot = filled(43, 43, kBlack);
    fitPictureIntoSlot(picture, slot, true);
    const QRect drawn = boundsOfNot(slot, kBlack);
    // The frame was drawn black on white and must come out white. The slot was black beforehand,
    // so the bounds hold nothing but the frame.
    EXPECT_EQ(slot.pixel(drawn.topLeft()), kWhite);
    // The box 51 x 31 scales by 38.7 / 51 to 38 x 23, at ((43-38)/2, (43-23)/2); the
    // stretched rectangle ends one background column and row past the frame, so the
    // frame's last column and row land one pixel inside that.
    EXPECT_EQ(drawn, QRect(QPoint(2, 10), QPoint(38, 31)));
}

TEST(FitPicture, RedCornerCountsAsContentSoTheCropReachesTheEdges)
{
    QImage picture = filled(60, 40, kBlack);
    picture.setPixel(59, 39, kRed);
    picture.setPixel(20, 10, kWhite);
    // Three black corners outvote the red one, so black is the background and the red pixel at
    // (59, 39) counts as content.
    const ContentBox box = contentBox(picture, cornerBackground(picture));
    EXPECT_EQ(box.R, 59);
    EXPECT_EQ(box.Bt, 39);
    const FitPlan plan = planFit(picture.size(), box, QSize(43, 43), true);
    // The source normally ends one column and row past the content, which would be 60 and 40 here.
    // It has to stop at the last pixels of the picture.
    EXPECT_EQ(plan.source.right(), 59);
    EXPECT_EQ(plan.source.bottom(), 39);
}

TEST(FitPicture, BlankPreviewShowsAnEmptyBackground)
{
    // Red marks what the fit leaves alone: only the fitted rectangle may change, not the border
    // around it.
    QImage slot = filled(43, 43, kRed);
    fitPictureIntoSlot(filled(256, 220, kWhite), slot, true);
    // The whole white picture turns black and is fitted; the rest was red.
    EXPECT_EQ(boundsOfNot(slot, kRed), QRect(2, 5, 38, 33));
    EXPECT_EQ(boundsOfNot(slot.copy(2, 5, 38, 33), kBlack), QRect());
}

// The slot a drawing of the temporary folder fills, and from which source.
class SlotSources : public testing::Test {
protected:
    QString put(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(dwgfixture::writeFile(path, bytes));
        return path;
    }
    QByteArray dwgWithPreview(QRgb colour)
    {
        return dwgfixture::makeDwg("AC1015", {2, dwgfixture::makeDib(filled(20, 20, colour), 8)});
    }
    QByteArray dwgWithout() { return dwgfixture::makeDwg("AC1015", {0, {}}); }
    // A diagonal from (2, 2) to (17, 17) on black. It keeps clear of the corners, so the
    // background is voted black and the diagonal is the content.
    QByteArray picture(const char* format, QRgb colour)
    {
        QImage image = filled(20, 20, kBlack);
        for (int i = 2; i < 18; ++i)
            image.setPixel(i, i, colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }
    // The middle of the drawn area is a usable sample for both kinds of picture: a solid preview
    // is the same colour throughout, and a diagonal passes through the centre of its own bounds. A
    // slot with nothing drawn gives black.
    QRgb drawnColour(const QImage& slot)
    {
        const QRect r = boundsOfNot(slot, kBlack);
        return r.isEmpty() ? kBlack : slot.pixel(r.center());
    }

    QTemporaryDir dir;
    // Red at the start, so that a test expecting black proves the slot was really painted over.
    QImage slot = filled(43, 43, kRed);
};

struct SourceCase {
    const char* name;
    bool preview, bmp, png; // which sources the drawing has
    SlotPicture expected;
    QRgb colour;
};

// SlotSources is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SourceOrder : public SlotSources, public testing::WithParamInterface<SourceCase> {};

TEST_P(SourceOrder, PreviewThenBmpThenPng)
{
    const SourceCase& c = GetParam();
    // The pictures share the drawing's base name and folder, which is how they are found. Each
    // source has its own colour, so the slot itself shows which one was used.
    const QString dwg = put("a.dwg", c.preview ? dwgWithPreview(kRed) : dwgWithout());
    if (c.bmp)
        put("a.bmp", picture("BMP", kWhite));
    if (c.png)
        put("a.png", picture("PNG", kAqua));
    EXPECT_EQ(fillSlotPicture(dwg, slot, true), c.expected);
    EXPECT_EQ(drawnColour(slot), c.colour);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SourceOrder,
    testing::Values(SourceCase{"preview_wins", true, true, true, SlotPicture::Preview, kRed},
                    SourceCase{"bmp_before_png", false, true, true, SlotPicture::Bmp, kWhite},
                    SourceCase{"png_last", false, false, true, SlotPicture::Png, kAqua}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlotSources, NoPictureAnywhereLeavesTheAquaCross)
{
    const QString dwg = put("d.dwg", dwgWithout());
    EXPECT_EQ(fillSlotPicture(dwg, slot, true), SlotPicture::None);
    QImage expected = filled(43, 43, kBlack);
    // One stroke runs from (5, 5) to (9, 9), the other from (10, 5) to (6, 9). They cross between
    // columns 7 and 8 without sharing a pixel.
    for (int i = 0; i < 5; ++i) { // w div 8 = 5: strokes from (5,5) and (10,5)
        expected.setPixel(5 + i, 5 + i, kAqua);
        expected.setPixel(10 - i, 5 + i, kAqua);
    }
    EXPECT_EQ(slot, expected);
}

TEST_F(SlotSources, MissingDrawingOrEmptyPathIsPlainBlack)
{
    EXPECT_EQ(fillSlotPicture(dir.filePath("gone.dwg"), slot, true), SlotPicture::None);
    EXPECT_EQ(slot, filled(43, 43, kBlack));
    // Made red again, or the black left by the first call would satisfy the second check.
    slot.fill(kRed);
    EXPECT_EQ(fillSlotPicture(QString(), slot, true), SlotPicture::None);
    EXPECT_EQ(slot, filled(43, 43, kBlack));
}

TEST_F(SlotSources, UndecodableBmpLeavesTheBackground)
{
    const QString dwg = put("e.dwg", dwgWithout());
    put("e.bmp", QByteArray("BM not a bitmap"));
    // A picture file that exists but cannot be decoded also gives None, yet without the cross,
    // which is kept for drawings with no picture file at all.
    EXPECT_EQ(fillSlotPicture(dwg, slot, true), SlotPicture::None);
    EXPECT_EQ(slot, filled(43, 43, kBlack));
}

TEST(ShortenPath, DropsCharactersFromTheFrontUntilItFits)
{
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    const QString text = QStringLiteral("/library/symbols/valves/gate");
    // A text exactly as wide as the limit still fits and is returned unchanged.
    EXPECT_EQ(shortenPath(text, metrics, metrics.horizontalAdvance(text)), text);

    // Widths are measured with the same metrics the function gets, so the test does not depend on
    // which font is really installed.
    const int width = metrics.horizontalAdvance(QStringLiteral("...valves/gate")) + 1;
    const QString shortened = shortenPath(text, metrics, width);
    EXPECT_TRUE(shortened.startsWith(QStringLiteral("...")));
    EXPECT_TRUE(text.endsWith(shortened.mid(3)));
    EXPECT_LE(metrics.horizontalAdvance(shortened), width);
    // One character more would not fit.
    const QString longer = QStringLiteral("...") + text.right(shortened.size() - 2);
    // The longer text has the three dots and one more character of the path, showing that no more
    // was dropped than necessary.
    EXPECT_GT(metrics.horizontalAdvance(longer), width);

    // Even the dots are wider than one pixel. They are returned all the same, so the result can
    // exceed the width.
    EXPECT_EQ(shortenPath(text, metrics, 1), QStringLiteral("..."));
}

} // namespace
