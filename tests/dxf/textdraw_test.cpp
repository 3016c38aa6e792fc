/*
 * Draws single texts and MTEXT through DrawTextItem and checks the font, position and colour of
 * the text calls that reach a recording canvas. A scene joins a black picture to that canvas and
 * fills in the many arguments the tests do not vary, so that drawing units equal pixels and the
 * origin lies at (100, 100). Most tests compare the recorded calls with numbers worked out by hand
 * from the cell height. The last one reads the pixels back instead, to show that the ink falls
 * where the calls say.
 */
#include "dxf/textdraw.h"

#include "dxf/geometry.h"
#include "recording_canvas.h"

#include <gtest/gtest.h>

using namespace dxf;

namespace {

// Drawn at one unit per pixel, the view centre (0, 0) at pixel (100, 100).
struct TextScene {
    QImage image{200, 200, QImage::Format_RGB32};
    // Built on the image, so it has to be declared after it: members are made in the order of
    // their declaration.
    RecordingCanvas canvas{image};

    TextScene() { image.fill(Qt::black); }

    // Draws a plain text (the MTEXT flag is false) and returns the recorded text calls. pt11 is
    // passed twice, as the second alignment point and as the direction.
    std::vector<CanvasCall> text(const QString& str, double height, TAcadPoint pt10,
                                 TAcadPoint pt11 = {}, SmallInt code72 = 0, SmallInt code73 = 0,
                                 double code50 = 0, double code41 = 1)
    {
        DrawTextItem(canvas, QPoint(100, 100), str, 1.0, pt10, pt11, code72, code73, height, code41,
                     code50, 1.0, 1, 1, 0, platform::clWhite, 0, false, pt11);
        return canvas.of(CanvasCall::Text);
    }

    // Draws with the MTEXT flag set. The alignment codes are 0 and the second point is left at its
    // default, so only the attachment code and the direction place the lines.
    std::vector<CanvasCall> mtext(const QString& str, double height, TAcadPoint pt10,
                                  TAcadPoint direction, SmallInt code71, double code50 = 0)
    {
        DrawTextItem(canvas, QPoint(100, 100), str, 1.0, pt10, {}, 0, 0, height, 1, code50, 1.0, 1,
                     1, 0, platform::clWhite, code71, true, direction);
        return canvas.of(CanvasCall::Text);
    }
};

} // namespace

TEST(DrawTextItem, HeightTenTextHasA13PixelCellAnd5PixelCharacters)
{
    TextScene scene;
    const auto calls = scene.text("ABC", 10, AcadPoint(0, 0));
    ASSERT_EQ(calls.size(), 1u);
    // The cell is 1.3 times the text height, 10 x 1.3 = 13, and the character width Round(13 x
    // 0.51 x 0.75) = 5.
    EXPECT_EQ(calls[0].font.Height, 13);
    EXPECT_EQ(calls[0].font.Width, 5);
    EXPECT_EQ(calls[0].font.Escapement, 0);
    EXPECT_EQ(calls[0].color, platform::clWhite);
    // Baseline-left: the cell's top 0.855 of 13 pixels above the anchor.
    EXPECT_EQ(calls[0].args, (std::vector<int>{100, 89}));
}

TEST(DrawTextItem, TextsUnderTwoPixelsAreSkipped)
{
    // Height 1.5 gives a cell of 1.95 pixels, which rounds to 2 and is drawn; height 1.0 gives
    // 1.3, which rounds to 1 and is skipped.
    TextScene scene;
    EXPECT_EQ(scene.text("A", 1.5, AcadPoint(0, 0)).size(), 1u);
    TextScene small;
    EXPECT_TRUE(small.text("A", 1.0, AcadPoint(0, 0)).empty());
}

TEST(DrawTextItem, AnchorsAndHorizontalShifts)
{
    // Four characters of 5 pixels make the 20 that the shifts are taken from: centred on pt11 the
    // text starts at 140 - 10 = 130. A vertical alignment other than 0 moves even a left-aligned
    // text over to pt11.
    struct Case {
        const char* name;
        SmallInt code72, code73;
        int expectedX; // left end, for "ABCD" 20 pixels wide
    };
    // pt10 at x = 0, pt11 at x = 40.
    const Case cases[] = {
        {"left baseline uses pt10", 0, 0, 100},
        {"aligned uses pt10 unshifted", 3, 0, 100},
        {"centred uses pt11 less half the width", 1, 0, 140 - 10},
        {"right uses pt11 less the width", 2, 0, 140 - 20},
        {"middle uses pt11 less half the width", 4, 0, 140 - 10},
        {"left with a vertical alignment uses pt11", 0, 2, 140},
    };
    for (const Case& c : cases) {
        TextScene scene;
        const auto calls = scene.text("ABCD", 10, AcadPoint(0, 0), AcadPoint(40, 0), c.code72, c.code73);
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0].args[0], c.expectedX) << c.name;
    }
}

TEST(DrawTextItem, VerticalAlignmentsPlaceTheCellTop)
{
    struct Case {
        SmallInt code72, code73;
        int top; // pixel row of the cell's top for an anchor on row 100
    };
    // Cell 13 pixels: offsets 0.855, 0.47, 0.994, 0.47, 0.086 and 1 of it.
    const Case cases[] = {{0, 0, 89}, {4, 0, 94}, {0, 1, 87}, {0, 2, 94}, {0, 3, 99}, {0, 7, 87}};
    for (const Case& c : cases) {
        TextScene scene;
        // Both points are the same, so the choice between them cannot affect the row. For codes
        // 0/1, 100 - 0.994 x 13 = 87.08 gives row 87.
        const auto calls = scene.text("A", 10, AcadPoint(0, 0), AcadPoint(0, 0), c.code72, c.code73);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args[1], c.top) << c.code72 << "/" << c.code73;
    }
}

TEST(DrawTextItem, FitTextWidthCountsShiftJisBytes)
{
    struct Case {
        const char* text;
        int width;
    };
    // Fit between points 30 units apart: 30 x 0.8 / bytes.
    const Case cases[] = {{"ABC", 8}, {"日本語", 4}, {"A日", 8}};
    // 日本語 is six bytes in Shift-JIS, so 30 x 0.8 / 6 = 4, while A日 is three bytes and gets 8 like
    // ABC.
    for (const Case& c : cases) {
        TextScene scene;
        const auto calls = scene.text(QString::fromUtf8(c.text), 10, AcadPoint(0, 0),
                                      AcadPoint(30, 0), 5, 0);
        ASSERT_EQ(calls.size(), 1u) << c.text;
        EXPECT_EQ(calls[0].font.Width, c.width) << c.text;
        EXPECT_EQ(calls[0].args[0], 100) << "fit texts start at pt10";
    }
    // An empty text has no bytes to divide the width by, and must end without a text call.
    TextScene empty;
    EXPECT_TRUE(empty.text("", 10, AcadPoint(0, 0), AcadPoint(30, 0), 5, 0).empty());
}

TEST(DrawTextItem, RotationTurnsTheFontAndTheOffset)
{
    TextScene scene;
    const auto calls = scene.text("A", 10, AcadPoint(0, 0), {}, 0, 0, 90);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].font.Escapement, 900);
    // The offset up to the cell top (11.1 pixels) turned by 90 degrees
    // points left.
    EXPECT_EQ(calls[0].args, (std::vector<int>{89, 100}));
}

TEST(DrawTextItem, MTextTakesItsAngleFromPt11)
{
    // The direction (0, 1, 0) points straight up, which is 90 degrees or 900 in the font's tenths
    // of a degree; the 45 passed as code50 must not show.
    TextScene scene;
    const auto calls = scene.mtext("ABC", 10, AcadPoint(0, 0), AcadPoint(0, 1, 0), 1, 45);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].font.Escapement, 900);
    EXPECT_EQ(calls[0].font.Width, 4) << "Round(13 x 0.51 x 0.8 x 0.75)";

    TextScene flat;
    const auto flatCalls = flat.mtext("ABC", 10, AcadPoint(0, 0), AcadPoint(0, 0, 0), 1, 45);
    ASSERT_EQ(flatCalls.size(), 1u);
    EXPECT_EQ(flatCalls[0].font.Escapement, 0) << "code50 is not used";
}

TEST(DrawTextItem, ThreeLineMTextAttachedBottomLeftEndsOnTheAnchor)
{
    TextScene scene;
    const auto calls = scene.mtext("one\\Ptwo\\Pthree", 10, AcadPoint(0, 0), AcadPoint(1, 0, 0), 7);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text, "one");
    EXPECT_EQ(calls[2].text, "three");
    // Pitch 10 x 1.7 = 17 units; the last line's baseline on the anchor row,
    // its cell top 0.855 x 13 = 11 pixels above; the first two pitches higher.
    EXPECT_EQ(calls[2].args, (std::vector<int>{100, 89}));
    EXPECT_EQ(calls[1].args, (std::vector<int>{100, 72}));
    EXPECT_EQ(calls[0].args, (std::vector<int>{100, 55}));
}

TEST(DrawTextItem, MTextAttachmentShiftsEachLineByItsOwnWidth)
{
    TextScene scene;
    // Top-right: each line ends at the anchor.
    const auto calls = scene.mtext("AB\\PABCD", 10, AcadPoint(0, 0), AcadPoint(1, 0, 0), 3);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[0], 100 - 2 * 4);
    EXPECT_EQ(calls[1].args[0], 100 - 4 * 4);
    EXPECT_EQ(calls[0].args[1], 99);
    EXPECT_EQ(calls[1].args[1], 99 + 17);
}

TEST(DrawTextItem, CanvasFontIsGivenBack)
{
    // The text is turned by 30 degrees so that its font surely differs from the one the canvas had
    // before.
    TextScene scene;
    const platform::LogicalFont before = scene.canvas.font();
    scene.text("ABC", 10, AcadPoint(0, 0), {}, 0, 0, 30);
    EXPECT_EQ(scene.canvas.font(), before);
}

TEST(DrawTextItem, TextLandsInItsCell)
{
    TextScene scene;
    scene.text(QString::fromUtf8("日本"), 20, AcadPoint(-50, 0));
    // Cell 26 pixels, top at row 100 - 22 = 78; the characters about 20
    // pixels wide each (Round(26 x 0.51 x 0.75) = 10 per half width).
    int lit = 0;
    // Grows to the smallest rectangle around all lit pixels; a null rectangle joined with another
    // gives that other one.
    QRect ink;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (scene.canvas.Pixel(x, y) != platform::clBlack) {
                ++lit;
                ink |= QRect(x, y, 1, 1);
            }
    // Asks for a real amount of ink, so that a few stray pixels inside the cell do not pass as
    // text.
    EXPECT_GT(lit, 40);
    EXPECT_GE(ink.top(), 78);
    EXPECT_LE(ink.bottom(), 78 + 26);
    EXPECT_GE(ink.left(), 50);
    EXPECT_LE(ink.right(), 50 + 42);
}
