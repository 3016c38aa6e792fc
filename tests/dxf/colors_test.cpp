// Palette, contrast colour, linetype table and the layer routines.
#include "dxf/colors.h"
#include "dxf/layers.h"

#include <gtest/gtest.h>

using namespace dxf;

namespace {

// Checks how colour numbers and linetype names turn into pen colours and styles, and how drawing
// records take them from their layers. Colours are packed with red in the low byte, then green,
// then blue, which is what this helper builds for the expected values. The plain functions run
// through tables. The layer tests start from the store made by twoLayers, and the last one
// compares ApplyDrawAttributes, which works on the whole store, with EntityPenStyle asked line by
// line.
TColor rgb(int r, int g, int b) { return TColor(r | g << 8 | b << 16); }

struct AciCase {
    int number;
    TColor expected;
};

TEST(AciToColor, PaletteRows)
{
    // The sign does not matter: -21 gives the colour of 21. Numbers outside the palette, such as
    // 0, 256 and -32768, give white.
    const AciCase cases[] = {
        {1, rgb(255, 0, 0)},      {-1, rgb(255, 0, 0)},     {5, rgb(0, 0, 255)},
        {7, rgb(255, 255, 255)},  {8, rgb(128, 128, 128)},  {9, rgb(192, 192, 192)},
        {10, rgb(255, 0, 0)},     {11, rgb(255, 127, 127)}, {12, rgb(204, 0, 0)},
        {19, rgb(76, 38, 38)},    {20, rgb(255, 63, 0)},    {21, rgb(255, 159, 127)},
        {-21, rgb(255, 159, 127)}, {130, rgb(0, 255, 255)}, {178, rgb(0, 0, 76)},
        {249, rgb(76, 38, 47)},   {250, rgb(51, 51, 51)},   {254, rgb(214, 214, 214)},
        {0, rgb(255, 255, 255)},  {255, rgb(255, 255, 255)}, {256, rgb(255, 255, 255)},
        {-32768, rgb(255, 255, 255)},
    };
    for (const AciCase& c : cases)
        EXPECT_EQ(AciToColor(c.number), c.expected) << c.number;
    // Written as a raw number to pin the byte order without the helper: 255 | 63 << 8 is 0x003FFF.
    EXPECT_EQ(AciToColor(20), 0x003FFFu);
}

TEST(ContrastColor, BlackGivesWhiteAndWhiteTheDarkestPaletteColour)
{
    EXPECT_EQ(ContrastColor(0), rgb(255, 255, 255));
    // White does not get pure black but palette colour 178, which is rgb(0, 0, 76).
    EXPECT_EQ(ContrastColor(rgb(255, 255, 255)), AciToColor(178));
    // The luminance is a weighted sum and may miss 1 by rounding, hence the tolerance; the zero
    // channel must be exact.
    EXPECT_NEAR(RelativeLuminance(255, 255, 255), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(LinearChannel(0), 0.0);
}

struct LinetypeCase {
    const char* name;
    TPenStyle style;
};

TEST(LinetypeToPenStyle, PrefixTable)
{
    // Case is ignored and a suffix such as the 2 in HIDDEN2 does no harm. DASHDOT and dashed share
    // their first four letters but differ in style, so a prefix must be long enough to tell them
    // apart. Unknown names, BYLAYER, BYBLOCK and the empty name give a solid pen.
    const LinetypeCase cases[] = {
        {"CONTINUOUS", psSolid}, {"dashed", psDot},       {"HIDDEN2", psDot},
        {"DASHDOT", psDashDot},  {"CENTER2", psDashDot},  {"border", psDashDot},
        {"DEVICE", psDashDotDot}, {"PHANTOM", psDashDotDot}, {"DOT2", psDot},
        {"ZIGZAG", psSolid},     {"BYLAYER", psSolid},    {"BYBLOCK", psSolid},
        {"", psSolid},
    };
    for (const LinetypeCase& c : cases)
        EXPECT_EQ(LinetypeToPenStyle(QString::fromLatin1(c.name)), c.style) << c.name;
}

// A is a layer with a linetype and no visibility set; B is hidden, has a negative colour and no
// linetype set. The store is returned by value, so a test may change it freely.
DxfStore twoLayers()
{
    DxfStore s;
    TLayer& a = appendRecord(s.Layers);
    a.Name = "A";
    a.ltype = "HIDDEN";
    a.color = 3;
    TLayer& b = appendRecord(s.Layers);
    b.Name = "B";
    b.color = -5;
    b.visible = false;
    return s;
}

TEST(Layers, Lookups)
{
    DxfStore s = twoLayers();
    EXPECT_EQ(LayerIndex(s, "B"), 1);
    // Layer names are compared with case, unlike linetype names.
    EXPECT_EQ(LayerIndex(s, "b"), -1);
    // An index outside the list, here -1 for a layer not found and 2 for one past the end, counts
    // as visible, so a record on an unknown layer is not hidden.
    EXPECT_TRUE(LayerVisibleAt(s, -1));
    EXPECT_TRUE(LayerVisibleAt(s, 2));
    EXPECT_FALSE(LayerVisibleAt(s, 1));
    EXPECT_FALSE(LayerVisible(s, "B"));
    EXPECT_TRUE(LayerVisible(s, "none"));
    SetLayerVisible(s, "B", true);
    // Hiding an unknown layer must not create it; the size below stays 2.
    SetLayerVisible(s, "none", false);
    EXPECT_TRUE(s.Layers[1].visible);
    EXPECT_EQ(s.Layers.size(), 2u);

    // BYLAYER and the empty name both fall back to the layer's linetype, here HIDDEN. Without such
    // a layer the pen is solid, and a name of the record's own wins over the layer.
    EXPECT_EQ(EntityPenStyle(s, "BYLAYER", "A"), psDot);
    EXPECT_EQ(EntityPenStyle(s, "", "A"), psDot);
    EXPECT_EQ(EntityPenStyle(s, "BYLAYER", "none"), psSolid);
    EXPECT_EQ(EntityPenStyle(s, "CENTER", "B"), psDashDot);
}

TEST(Layers, LayerColorAppendsAMissingLayerOnce)
{
    DxfStore s = twoLayers();
    EXPECT_EQ(LayerColor(s, "B"), -5);
    // Asking for an unknown layer changes the store: it is appended with colour 7. The second call
    // finds it, so the size is 3 and not 4.
    EXPECT_EQ(LayerColor(s, "NEW"), 7);
    EXPECT_EQ(LayerColor(s, "NEW"), 7);
    ASSERT_EQ(s.Layers.size(), 3u);
    EXPECT_EQ(s.Layers[2].Name, "NEW");
    EXPECT_EQ(s.Layers[2].ltype, "CONTINUOUS");
    EXPECT_TRUE(s.Layers[2].visible);
}

TEST(Layers, ApplyDrawAttributes)
{
    DxfStore s = twoLayers();
    TAcadLineBlk& line = appendRecord(s.DrawLines);
    line.layer = "B";
    line.color = -5;
    TArcBlk& arc = appendRecord(s.DrawArcs);
    arc.layer = "A";
    arc.color = 2;
    TCircleBlk& circle = appendRecord(s.DrawCircles);
    // No layer X exists, so layindex becomes -1, which LayerVisibleAt treats as visible. The
    // record's own linetype still gives the style.
    circle.layer = "X";
    circle.ltype = "DASHDOT";
    TTextBlk& text = appendRecord(s.DrawTexts);
    text.layer = "A";
    text.color = 1;
    ApplyDrawAttributes(s);
    // The line's colour is -5, and its pen gets the colour of 5.
    EXPECT_EQ(s.DrawLines[0].PenColor, AciToColor(5));
    EXPECT_EQ(s.DrawLines[0].PenStyle, psSolid);
    EXPECT_EQ(s.DrawLines[0].layindex, 1);
    EXPECT_EQ(s.DrawArcs[0].PenStyle, psDot);
    EXPECT_EQ(s.DrawArcs[0].layindex, 0);
    EXPECT_EQ(s.DrawCircles[0].PenStyle, psDashDot);
    EXPECT_EQ(s.DrawCircles[0].layindex, -1);
    EXPECT_EQ(s.DrawTexts[0].PenColor, rgb(255, 0, 0));
    EXPECT_EQ(s.DrawTexts[0].layindex, 0);
}

// Lines whose linetype names are each a copy of their own (more than the pen
// style memo holds at once) among names that many lines share: every line
// gets the style its names give on their own.
TEST(Layers, ApplyDrawAttributesWithManyCopiesOfNames)
{
    DxfStore s = twoLayers();
    const QStringList shared{"BYLAYER", "DOT", "", "CENTER", "HIDDEN"};
    std::vector<TPenStyle> expected;
    for (int i = 0; i < 400; ++i) {
        TAcadLineBlk& line = appendRecord(s.DrawLines);
        // Odd lines lie on A and even ones on B, so BYLAYER gives psDot or psSolid depending on
        // the line.
        line.layer = i % 2 ? QStringLiteral("A") : QStringLiteral("B");
        line.ltype = i % 3 == 0 ? QString::fromLatin1(i % 2 ? "DASHED" : "BYLAYER")
                                : shared[i % shared.size()];
        // Worked out before ApplyDrawAttributes runs, one line at a time, as the independent
        // result to compare with.
        expected.push_back(EntityPenStyle(s, line.ltype, line.layer));
    }
    ApplyDrawAttributes(s);
    for (int i = 0; i < 400; ++i)
        EXPECT_EQ(s.DrawLines[size_t(i)].PenStyle, expected[size_t(i)]) << i;
    EXPECT_EQ(s.DrawLines[3].PenStyle, psDot);     // a copy of DASHED
    EXPECT_EQ(s.DrawLines[5].PenStyle, psDot);     // BYLAYER on A, whose linetype is HIDDEN
    EXPECT_EQ(s.DrawLines[8].PenStyle, psDashDot); // CENTER
}

} // namespace
