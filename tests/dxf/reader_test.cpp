// The reader's rules on small hand-written drawings.
#include "reader_fixtures.h"

#include "dxf/progress.h"
#include "dxf/reader.h"
#include "platform/reportsink.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dxf;
using dxftest::pairs;
using dxftest::readDxf;

namespace {

using Pairs = std::initializer_list<std::pair<int, const char*>>;

// The lines always end in "\n" here, because the line end isn't passed on to pairs(). A test that
// needs another line end has to build its section from pairs() itself.
std::string section(const char* name, Pairs body)
{
    return pairs({{0, "SECTION"}, {2, name}}) + pairs(body) + pairs({{0, "ENDSEC"}});
}

std::string eof() { return pairs({{0, "EOF"}}); }

// A TABLES section with layers "0" (colour 5), "L3" (colour 3, HIDDEN) and
// "OFF" (colour -5).
std::string layerTable()
{
    // Tests rely on this order: "0" is Layers[0], "L3" is Layers[1] and "OFF" is Layers[2]. The
    // line type "hidden" is in lower case so that a test can see the reader store it as "HIDDEN",
    // and the negative colour of "OFF" is what makes that layer invisible.
    return section("TABLES", {{0, "TABLE"}, {2, "LAYER"}, {70, "3"},
                              {0, "LAYER"}, {2, "0"}, {70, "0"}, {62, "5"}, {6, "CONTINUOUS"},
                              {0, "LAYER"}, {2, "L3"}, {70, "0"}, {62, "3"}, {6, "hidden"},
                              {0, "LAYER"}, {2, "OFF"}, {70, "0"}, {62, "-5"}, {6, "CONTINUOUS"},
                              {0, "ENDTAB"}});
}

TEST(ReadDxf, EmptyInputLeavesOnlyLayerZero)
{
    DxfStore s;
    EXPECT_EQ(readDxf(s, ""), QString());
    // With no layer read at all the store still gets layer "0", with colour 7 and a continuous
    // line.
    ASSERT_EQ(s.Layers.size(), 1u);
    EXPECT_EQ(s.Layers[0].Name, "0");
    EXPECT_EQ(s.Layers[0].color, 7);
    EXPECT_EQ(s.Layers[0].ltype, "CONTINUOUS");
    EXPECT_TRUE(s.Layers[0].visible);
    // A capacity of 0, not just a size of 0, shows that an empty input reserves no memory for
    // records.
    EXPECT_EQ(s.DrawLines.capacity(), 0u);
}

TEST(ReadDxf, MissingFileLeavesOnlyLayerZeroAndNoReport)
{
    platform::CollectingReportSink reports;
    DxfStore s;
    // A record left in the store before the call shows that a read empties the store first, even
    // when there is no file to read.
    appendRecord(s.DrawLines);
    QString result, version;
    ReadDxf(s, QStringLiteral("/nonexistent/none.dxf"), nullptr, &reports, result, "UTF-8", version);
    // A path that doesn't exist counts as an empty drawing: no result text and no report. A path
    // that exists but can't be read is an error instead, see FileThatCannotBeReadIsReported.
    EXPECT_EQ(result, QString());
    EXPECT_TRUE(s.DrawLines.empty());
    ASSERT_EQ(s.Layers.size(), 1u);
    EXPECT_TRUE(reports.reports.empty());
}

TEST(ReadDxf, EntitiesWithoutLayerTableAddTheirLayers)
{
    DxfStore s;
    // Neither entity has a group 62, so both depend on the colour of a layer that no table
    // defines. Such a layer is added at its first use with colour 7, and the entity then takes
    // that 7.
    readDxf(s, section("ENTITIES", {{0, "LINE"}, {8, "A"}, {10, "1"}, {20, "2"}, {11, "3"},
                                    {21, "4"}, {0, "CIRCLE"}, {8, "B"}, {40, "2.5"}})
                   + eof());
    // Only "A" and "B" are there: layer "0" isn't added when the entities bring layers of their
    // own.
    ASSERT_EQ(s.Layers.size(), 2u);
    EXPECT_EQ(s.Layers[0].Name, "A");
    EXPECT_EQ(s.Layers[1].Name, "B");
    EXPECT_EQ(s.Layers[1].color, 7);
    ASSERT_EQ(s.DrawLines.size(), 1u);
    EXPECT_EQ(s.DrawLines[0].color, 7);
    EXPECT_EQ(double(s.DrawLines[0].ed.Y), 4.0);
    EXPECT_EQ(s.DrawCircles[0].hankei, 2.5);
}

TEST(ReadDxf, ByLayerResolvesAtCompletionAlsoBeforeEndsec)
{
    DxfStore s;
    // An entity is complete when the next group 0 arrives, and only then is its colour settled.
    // The first and last LINE take 3 from "L3", the second takes -5 from "OFF" with its sign, and
    // the third keeps its own 2. The last one has no entity after it, so ENDSEC has to complete
    // it.
    readDxf(s, layerTable()
                   + section("ENTITIES", {{0, "LINE"}, {8, "L3"}, {0, "LINE"}, {8, "OFF"},
                                          {0, "LINE"}, {8, "L3"}, {62, "2"}, {0, "LINE"}, {8, "L3"}})
                   + eof());
    ASSERT_EQ(s.DrawLines.size(), 4u);
    EXPECT_EQ(s.DrawLines[0].color, 3);
    EXPECT_EQ(s.DrawLines[1].color, -5);
    EXPECT_EQ(s.DrawLines[2].color, 2);
    EXPECT_EQ(s.DrawLines[3].color, 3); // completed by ENDSEC
    // Only the colour is replaced by that of the layer; the line type stays "BYLAYER" although
    // "L3" has one.
    EXPECT_EQ(s.DrawLines[0].ltype, "BYLAYER");
    ASSERT_EQ(s.Layers.size(), 3u);
    EXPECT_EQ(s.Layers[1].ltype, "HIDDEN");
    EXPECT_FALSE(s.Layers[2].visible);
}

TEST(ReadDxf, BlockEntitiesOnLayerZeroOrByBlockTakeTheLayerColour)
{
    DxfStore s;
    // The three LINEs cover the colour rules inside a block. The first is on layer "0", so its own
    // colour 1 gives way to that layer's 5. The second has colour 0 (by block) and takes 3 from
    // "L3". The third is on another layer with a real colour, so its 4 stays.
    readDxf(s, layerTable()
                   + section("BLOCKS", {{0, "BLOCK"}, {8, "0"}, {2, "B1"}, {10, "1"}, {20, "2"},
                                        {30, "3"}, {0, "LINE"}, {8, "0"}, {62, "1"},
                                        {0, "LINE"}, {8, "L3"}, {62, "0"},
                                        {0, "LINE"}, {8, "L3"}, {62, "4"},
                                        {0, "INSERT"}, {8, "L3"}, {2, "INNER"}, {41, "2"},
                                        {0, "ENDBLK"}})
                   + eof());
    ASSERT_EQ(s.Blocks.size(), 1u);
    EXPECT_EQ(s.Blocks[0].name, "B1");
    EXPECT_EQ(double(s.Blocks[0].base.Z), 3.0);
    ASSERT_EQ(s.BlockLines.size(), 3u);
    EXPECT_EQ(s.BlockLines[0].color, 5);
    EXPECT_EQ(s.BlockLines[1].color, 3);
    EXPECT_EQ(s.BlockLines[2].color, 4);
    EXPECT_EQ(s.BlockLines[2].bname, "B1");
    ASSERT_EQ(s.Blocks[0].InsertAry.size(), 1u);
    // An INSERT inside a block is stored with that block and not in DrawInserts. Its dimBlkName
    // holds the name of the block around it, here "B1", while name is the block it inserts. The
    // scale was given for X only, so Y keeps its default of 1.
    const TInsertBlk& nested = s.Blocks[0].InsertAry[0];
    EXPECT_EQ(nested.name, "INNER");
    EXPECT_EQ(nested.dimBlkName, "B1");
    EXPECT_EQ(nested.color, 3);
    EXPECT_EQ(double(nested.scale.X), 2.0);
    EXPECT_EQ(double(nested.scale.Y), 1.0);
    EXPECT_TRUE(s.DrawInserts.empty());
}

TEST(ReadDxf, KindsReadOnlyInEntitiesLeaveNoRecordInBlocks)
{
    DxfStore s;
    // The groups behind each skipped kind must not end up in a record either. ELLIPSE is the one
    // kind in this list that is kept in a block.
    readDxf(s, section("BLOCKS", {{0, "BLOCK"}, {2, "B"}, {0, "3DFACE"}, {10, "1"}, {13, "1"},
                                  {0, "LEADER"}, {76, "2"}, {10, "1"}, {0, "SPLINE"}, {10, "1"},
                                  {0, "DIMENSION"}, {2, "*D1"}, {0, "ELLIPSE"}, {40, "0.5"},
                                  {0, "ENDBLK"}})
                   + eof());
    EXPECT_TRUE(s.DrawFaces.empty());
    EXPECT_TRUE(s.DrawLeaders.empty());
    EXPECT_TRUE(s.DrawSplines.empty());
    EXPECT_TRUE(s.DrawDimensions.empty());
    ASSERT_EQ(s.BlockEllipses.size(), 1u);
    // The block's name isn't entered in an ellipse, whereas a LINE in a block does get it in
    // bname.
    EXPECT_EQ(s.BlockEllipses[0].bname, QString());
}

TEST(ReadDxf, TextRules)
{
    DxfStore s;
    // Five texts go in and four come out, as the first has an empty string and is dropped. Its
    // height of 9 must not show up in the next one. An MTEXT joins its pieces in file order, "aa"
    // + "bb" + "zz". TEXT takes code73 from group 73, but ATTRIB takes it from group 74, so the
    // same two groups give 1 for the one and 2 for the other.
    readDxf(s, section("ENTITIES", {{0, "TEXT"}, {8, "T"}, {1, ""}, {40, "9"},
                                    {0, "TEXT"}, {8, "T"}, {1, "second"}, {73, "1"}, {74, "2"},
                                    {0, "MTEXT"}, {8, "T"}, {3, "aa"}, {3, "bb"}, {1, "zz"},
                                    {0, "ATTRIB"}, {8, "T"}, {1, "at"}, {73, "1"}, {74, "2"},
                                    {0, "TEXT"}, {8, "T"}, {1, "\\U+00B1 \\U+2205\\U+00B1 \\U+12G4!"},
                                    {0, "SEQEND"}})
                   + eof());
    ASSERT_EQ(s.DrawTexts.size(), 4u);
    EXPECT_EQ(s.DrawTexts[0].str, "second");
    EXPECT_EQ(s.DrawTexts[0].code40, 0.0); // the dropped text left nothing behind
    EXPECT_EQ(s.DrawTexts[0].code73, 1);
    EXPECT_EQ(s.DrawTexts[0].code41, 1.0);
    EXPECT_EQ(s.DrawTexts[1].str, "aabbzz");
    EXPECT_TRUE(s.DrawTexts[1].mtflag);
    EXPECT_EQ(s.DrawTexts[2].code73, 2);
    EXPECT_TRUE(s.DrawTexts[2].atflag);
    // Each \U+ with four hex digits becomes one character. "12G4" isn't a hex number, so that
    // sequence turns into a single null character, and the "!" after it is kept.
    EXPECT_EQ(s.DrawTexts[3].str, QString::fromUtf16(u"± ∅± ") + QChar(0) + u'!');
}

TEST(ReadDxf, EmbeddedObjectGroupsLeaveTheEntityAlone)
{
    DxfStore s;
    // From group 101 on, the groups belong to the embedded object and are skipped up to the next
    // group 0. Codes 10, 40, 1 and 8 come both before and after it with different values, so a
    // group that leaked through would overwrite the text's own.
    readDxf(s, section("ENTITIES", {{0, "MTEXT"}, {8, "T"}, {10, "5"}, {40, "1"}, {1, "cols"},
                                    {101, "Embedded Object"}, {70, "1"}, {10, "1"}, {11, "67"},
                                    {40, "20"}, {1, "not text"}, {8, "X"}, {62, "3"},
                                    {0, "LINE"}, {8, "L"}, {10, "7"}})
                   + eof());
    ASSERT_EQ(s.DrawTexts.size(), 1u);
    const TTextBlk& t = s.DrawTexts[0];
    EXPECT_EQ(t.str, "cols");
    EXPECT_EQ(t.layer, "T");
    EXPECT_EQ(double(t.pt10.X), 5.0);
    EXPECT_EQ(double(t.pt11.X), 0.0);
    EXPECT_EQ(t.code40, 1.0);
    EXPECT_EQ(t.code70, 0);
    // The embedded object ends with the entity: the next one reads as usual.
    ASSERT_EQ(s.DrawLines.size(), 1u);
    EXPECT_EQ(s.DrawLines[0].layer, "L");
    EXPECT_EQ(double(s.DrawLines[0].st.X), 7.0);
}

TEST(ReadDxf, ColourNumbersBeyondSixteenBitsKeepTheirSign)
{
    struct Case {
        const char* value;
        SmallInt color;
        bool layerVisible;
    };
    // Colours are limited to the 16-bit range and not cut to their low 16 bits. Cutting would turn
    // 32768 into -32768 and hide the layer, and turn -32769 into 32767 and show it.
    const Case cases[] = {
        {"5", 5, true},
        {"32767", 32767, true},
        {"32768", 32767, true},
        {"70000", 32767, true},
        {"-5", -5, false},
        {"-32769", -32768, false},
    };
    for (const Case& c : cases) {
        DxfStore s;
        // The same number is used for the layer and for the LINE's own group 62, so both places
        // where a colour is read are covered.
        readDxf(s, section("TABLES", {{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "A"},
                                      {62, c.value}, {0, "ENDTAB"}})
                       + section("ENTITIES", {{0, "LINE"}, {8, "A"}, {62, c.value}}));
        ASSERT_EQ(s.Layers.size(), 1u) << c.value;
        EXPECT_EQ(s.Layers[0].color, c.color) << c.value;
        EXPECT_EQ(s.Layers[0].visible, c.layerVisible) << c.value;
        ASSERT_EQ(s.DrawLines.size(), 1u) << c.value;
        EXPECT_EQ(s.DrawLines[0].color, c.color) << c.value;
    }
    // Flags keep their low 16 bits.
    DxfStore s;
    // Flags are treated differently from colours: 65536 is 0x10000, whose low 16 bits are 0, and
    // 65535 is 0xFFFF, which is -1 as a signed 16-bit number.
    readDxf(s, section("ENTITIES", {{0, "TEXT"}, {1, "t"}, {70, "65536"}, {71, "65535"}}));
    ASSERT_EQ(s.DrawTexts.size(), 1u);
    EXPECT_EQ(s.DrawTexts[0].code70, 0);
    EXPECT_EQ(s.DrawTexts[0].code71, -1);
}

TEST(ReadDxf, LwPolylineVerticesTakeElevationAndBulges)
{
    DxfStore s;
    // The bulge 9 comes before the first group 10, when there is no vertex yet, and must not reach
    // vertex 0. The later 0.5 belongs to vertex 0 only, so vertex 1 keeps 0. The elevation 5
    // becomes Z of both vertices.
    readDxf(s, section("ENTITIES", {{0, "LINE"}, {0, "LWPOLYLINE"}, {8, "P"}, {38, "5"},
                                    {70, "1"}, {42, "9"}, {10, "1"}, {20, "2"}, {42, "0.5"},
                                    {10, "3"}, {20, "4"}, {0, "LWPOLYLINE"}, {10, "7"}})
                   + eof());
    ASSERT_EQ(s.DrawLwPolys.size(), 2u);
    // All polylines share one vertex list, and ihand ties a vertex to its polyline. The numbers
    // count polylines only: the LINE in front doesn't move them.
    EXPECT_EQ(s.DrawLwPolys[0].ihand, 0);
    EXPECT_EQ(s.DrawLwPolys[1].ihand, 1);
    EXPECT_EQ(s.DrawLwPolys[0].code70, 1);
    EXPECT_EQ(s.DrawLwPolys[0].color, 7);
    ASSERT_EQ(s.DrawLwVerts.size(), 3u);
    EXPECT_EQ(double(s.DrawLwVerts[0].code10.Y), 2.0);
    EXPECT_EQ(double(s.DrawLwVerts[0].code10.Z), 5.0);
    EXPECT_EQ(s.DrawLwVerts[0].code42, 0.5);
    EXPECT_EQ(double(s.DrawLwVerts[1].code10.Z), 5.0);
    EXPECT_EQ(s.DrawLwVerts[1].code42, 0.0);
    EXPECT_EQ(s.DrawLwVerts[2].ihand, 1);
    // The second polyline has no group 38, so its vertex has Z 0 and not the 5 of the polyline
    // before.
    EXPECT_EQ(double(s.DrawLwVerts[2].code10.Z), 0.0);
}

TEST(ReadDxf, PolylineVerticesUntilSeqend)
{
    DxfStore s;
    // A POLYLINE is stored in the same two lists as an LWPOLYLINE, but each vertex takes Z from
    // its own group 30. The LINE after SEQEND checks that vertex reading has ended: its 100 must
    // go to the LINE and leave the last vertex alone.
    readDxf(s, section("ENTITIES", {{0, "POLYLINE"}, {8, "P"}, {66, "1"}, {70, "8"},
                                    {0, "VERTEX"}, {8, "P"}, {10, "1"}, {20, "2"}, {30, "3"},
                                    {0, "VERTEX"}, {10, "4"}, {20, "5"}, {30, "6"}, {42, "1"},
                                    {0, "VERTEX"}, {10, "7"}, {20, "8"}, {30, "9"},
                                    {0, "SEQEND"}, {0, "LINE"}, {10, "100"}})
                   + eof());
    ASSERT_EQ(s.DrawLwPolys.size(), 1u);
    EXPECT_EQ(s.DrawLwPolys[0].code70, 8);
    EXPECT_EQ(s.DrawLwPolys[0].color, 7);
    ASSERT_EQ(s.DrawLwVerts.size(), 3u);
    EXPECT_EQ(double(s.DrawLwVerts[0].code10.Z), 3.0);
    EXPECT_EQ(s.DrawLwVerts[1].code42, 1.0);
    EXPECT_EQ(double(s.DrawLwVerts[2].code10.Z), 9.0);
    ASSERT_EQ(s.DrawLines.size(), 1u);
    EXPECT_EQ(double(s.DrawLines[0].st.X), 100.0);
}

TEST(ReadDxf, LeaderKeepsThreeVerticesSplineAndDimensionGroups)
{
    DxfStore s;
    // The LEADER has four vertices but room for three. The fourth is dropped and doesn't overwrite
    // the third, so p3.Z is 3 and not 4. In the SPLINE, the 99 comes before any group 10 and so
    // has no point to go to.
    readDxf(s, section("ENTITIES", {{0, "LEADER"}, {30, "7"}, {41, "2"}, {76, "5"},
                                    {10, "1"}, {20, "1"}, {30, "1"}, {10, "2"}, {20, "2"}, {30, "2"},
                                    {10, "3"}, {20, "3"}, {30, "3"}, {10, "4"}, {20, "4"}, {30, "4"},
                                    {0, "SPLINE"}, {20, "99"}, {70, "8"}, {71, "3"}, {40, "0"},
                                    {40, "1"}, {10, "1"}, {20, "2"}, {30, "3"}, {10, "4"}, {41, "1"},
                                    {0, "DIMENSION"}, {2, "*D1"}, {13, "1"}, {24, "2"}, {36, "3"},
                                    {40, "1.5"}, {50, "30"}, {51, "45"}, {70, "32"}})
                   + eof());
    ASSERT_EQ(s.DrawLeaders.size(), 1u);
    const TLeaderBlk& leader = s.DrawLeaders[0];
    // Group 76 is kept as the file gives it, even though fewer vertices are stored.
    EXPECT_EQ(leader.code76, 5);
    EXPECT_EQ(double(leader.p1.X), 1.0);
    EXPECT_EQ(double(leader.p3.Z), 3.0);
    EXPECT_EQ(leader.code41, 2.0);
    ASSERT_EQ(s.DrawSplines.size(), 1u);
    const TSplineBlk& spline = s.DrawSplines[0];
    ASSERT_EQ(spline.code10Ary.size(), 2u);
    EXPECT_EQ(double(spline.code10Ary[0].Y), 2.0);
    // The second point has no group 20. Its Y is 0 and is not taken over from the point before.
    EXPECT_EQ(double(spline.code10Ary[1].Y), 0.0);
    EXPECT_EQ(spline.code40Ary.size(), 2u);
    EXPECT_EQ(spline.code41Ary.size(), 1u);
    // Without a group 210 to 230 a spline's direction has Z 0; an ellipse starts from Z 1, see
    // FaceSolidEllipseGroups.
    EXPECT_EQ(double(spline.code210.point().Z), 0.0);
    ASSERT_EQ(s.DrawDimensions.size(), 1u);
    // The last digit of the group code selects the point and the first digit the axis: 13 is X of
    // p3, 24 is Y of p4 and 36 is Z of P6.
    const TDimensionBlk& dim = s.DrawDimensions[0];
    EXPECT_EQ(dim.dimblkName, "*D1");
    EXPECT_EQ(double(dim.p3.X), 1.0);
    EXPECT_EQ(double(dim.p4.Y), 2.0);
    EXPECT_EQ(double(dim.P6.Z), 3.0);
    EXPECT_EQ(dim.code40, 1.5);
    EXPECT_EQ(dim.code50, 30.0);
    EXPECT_EQ(dim.code51, 45.0);
    EXPECT_EQ(dim.dimtype, 32);
}

TEST(ReadDxf, FaceSolidEllipseGroups)
{
    DxfStore s;
    // The corner count of a 3DFACE follows from the highest corner named, not from how many groups
    // there are. Group 12 alone gives 3, and groups 13 and 33 give 4.
    readDxf(s, section("ENTITIES", {{0, "3DFACE"}, {12, "5"}, {0, "3DFACE"}, {13, "6"}, {33, "1"},
                                    {0, "SOLID"}, {62, "1"}, {11, "2"}, {23, "3"},
                                    {0, "ELLIPSE"}, {11, "4"}, {40, "0.5"}, {41, "0.1"}, {42, "3"},
                                    {220, "-1"}})
                   + eof());
    ASSERT_EQ(s.DrawFaces.size(), 2u);
    EXPECT_EQ(s.DrawFaces[0].count, 3);
    EXPECT_EQ(double(s.DrawFaces[0].pt[2].X), 5.0);
    EXPECT_EQ(s.DrawFaces[1].count, 4);
    EXPECT_EQ(double(s.DrawFaces[1].pt[3].Z), 1.0);
    ASSERT_EQ(s.DrawSolids.size(), 1u);
    EXPECT_EQ(s.DrawSolids[0].color, 7); // SOLID takes no group 62
    EXPECT_EQ(double(s.DrawSolids[0].p2.X), 2.0);
    EXPECT_EQ(double(s.DrawSolids[0].p4.Y), 3.0);
    ASSERT_EQ(s.DrawEllipses.size(), 1u);
    EXPECT_EQ(s.DrawEllipses[0].owari, 3.0);
    // Only group 220 is given, so Y becomes -1 while Z keeps its default of 1.
    EXPECT_EQ(double(s.DrawEllipses[0].code210.point().Y), -1.0);
    EXPECT_EQ(double(s.DrawEllipses[0].code210.point().Z), 1.0);
}

TEST(ReadDxf, BadNumberStopsWithBothLinesReported)
{
    platform::CollectingReportSink reports;
    DxfStore s;
    // The bad value is in the second LINE. The first was already completed by the group 0 of the
    // second and has its layer's colour 7. The second still holds 256, the by-layer value that a
    // completed entity would have had replaced, and the third is never reached.
    const std::string text =
        section("ENTITIES", {{0, "LINE"}, {8, "A"}, {0, "LINE"}, {62, "abc"}, {0, "LINE"}}) + eof();
    QString result, version;
    ReadDxfBytes(s, text, QStringLiteral("part.dxf"), &reports, result, "UTF-8", version);
    // SECTION, ENTITIES, LINE, 8, LINE, then the sixth pair on lines 11 and 12.
    EXPECT_EQ(result, "11:62/12:abc");
    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_EQ(reports.reports[0].box, platform::ReportBox::Error);
    EXPECT_EQ(reports.reports[0].title, QStringLiteral("DxfReport"));
    EXPECT_EQ(reports.reports[0].text, QStringLiteral("part.dxf\n11 行=62\n12 行=abc"));
    ASSERT_EQ(s.DrawLines.size(), 2u);
    EXPECT_EQ(s.DrawLines[0].color, 7);
    EXPECT_EQ(s.DrawLines[1].color, 256); // never completed
}

TEST(ReadDxf, NonNumericCodeLineIsIgnored)
{
    DxfStore s;
    // The pair "xyz"/"62" has to be skipped as a whole. If only the line "xyz" were dropped, "62"
    // would become a code with the value "0", and all pairs after it would be out of step.
    const QString result =
        readDxf(s, pairs({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {10, "1"}}) + "xyz\n62\n"
                       + pairs({{0, "ENDSEC"}}));
    EXPECT_EQ(result, QString());
    ASSERT_EQ(s.DrawLines.size(), 1u);
    EXPECT_EQ(s.DrawLines[0].color, 7);
}

TEST(ReadDxf, NumbersAndCodesAcceptedAsInFiles)
{
    DxfStore s;
    // Covers the spellings a file may use: padding before and after a number, a plus sign on a
    // value or a code, an exponent, and a decimal point with no digit before or after it.
    const QString result = readDxf(
        s, "  0\nSECTION\n  2\nENTITIES\n  0\nCIRCLE\n 10\n  +1.5e2 \n 20\n-.25\n 40\n3.\n"
           "+62\n 4\n  0\nENDSEC\n");
    EXPECT_EQ(result, QString());
    ASSERT_EQ(s.DrawCircles.size(), 1u);
    EXPECT_EQ(double(s.DrawCircles[0].center.X), 150.0);
    EXPECT_EQ(double(s.DrawCircles[0].center.Y), -0.25);
    EXPECT_EQ(s.DrawCircles[0].hankei, 3.0);
    EXPECT_EQ(s.DrawCircles[0].color, 4);
}

TEST(ReadDxf, NonNumbersAreErrors)
{
    // "1e999" is too large for a double and is an error like the others, while "1e-999" below is
    // too small and is read as 0 without complaint.
    for (const char* bad : {"inf", "nan", "1,5", "", "1e999", "0x10", "1.5.2"}) {
        DxfStore s;
        // A group 2 with the name ENTITIES is enough to enter the section; the SECTION pair before
        // it isn't needed.
        const std::string text = pairs({{2, "ENTITIES"}, {0, "CIRCLE"}, {40, bad}});
        EXPECT_FALSE(readDxf(s, text).isEmpty()) << bad;
    }
    DxfStore s;
    EXPECT_EQ(readDxf(s, pairs({{2, "ENTITIES"}, {0, "CIRCLE"}, {40, "1e-999"}})), QString());
    EXPECT_EQ(s.DrawCircles[0].hankei, 0.0);
}

TEST(ReadDxf, LineEndsGiveTheSameDrawing)
{
    // An initializer_list doesn't own its elements. This is sound because the list is initialised
    // directly from the braces, which keeps the array alive as long as body.
    const Pairs body = {{0, "LINE"}, {8, "A"}, {10, "1"}, {0, "TEXT"}, {1, "x"}, {8, "A"}};
    for (const char* eol : {"\r\n", "\r", "\n"}) {
        DxfStore s;
        const std::string text = pairs({{0, "SECTION"}, {2, "ENTITIES"}}, eol) + pairs(body, eol)
            + pairs({{0, "ENDSEC"}}, eol);
        EXPECT_EQ(readDxf(s, text), QString()) << eol;
        ASSERT_EQ(s.DrawLines.size(), 1u);
        EXPECT_EQ(s.DrawTexts.size(), 1u);
        EXPECT_EQ(s.DrawTexts[0].str, "x");
        EXPECT_EQ(double(s.DrawLines[0].st.X), 1.0);
    }
}

TEST(ReadDxf, HeaderVariablesAndViews)
{
    DxfStore s;
    QString result, version;
    // A header value is the pair after its group 9. The version is returned through the argument,
    // whereas the code page goes into the store. The UCS table repeats codes 2, 10 and 70 with
    // other values, which must neither add a view nor change the one already read.
    const std::string text =
        section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_932"}})
        + section("TABLES", {{0, "TABLE"}, {2, "VIEW"}, {0, "VIEW"}, {2, "V1"}, {10, "1"},
                             {20, "2"}, {40, "3"}, {41, "4"}, {70, "1"}, {0, "ENDTAB"},
                             {0, "TABLE"}, {2, "UCS"}, {70, "9"}, {0, "UCS"}, {2, "U1"},
                             {10, "50"}, {0, "ENDTAB"}})
        + eof();
    ReadDxfBytes(s, text, QStringLiteral("v.dxf"), nullptr, result, "UTF-8", version);
    EXPECT_EQ(version, "AC1015");
    EXPECT_EQ(s.DwgCodePage, "ANSI_932");
    ASSERT_EQ(s.Views.size(), 1u);
    EXPECT_EQ(s.Views[0].name, "V1");
    EXPECT_EQ(double(s.Views[0].center.X), 1.0);
    EXPECT_EQ(s.Views[0].height, 3.0);
    EXPECT_EQ(s.Views[0].width, 4.0);
    EXPECT_EQ(s.Views[0].code70, 1);
}

TEST(ReadDxf, RepeatedNamesShareTheirText)
{
    DxfStore s;
    readDxf(s, section("ENTITIES", {{0, "LINE"}, {8, "WALL"}, {6, "dashed"}, {0, "LINE"},
                                    {8, "WALL"}, {6, "dashed"}}));
    ASSERT_EQ(s.DrawLines.size(), 2u);
    EXPECT_EQ(s.DrawLines[0].ltype, "DASHED");
    // isSharedWith() is true only if both strings use the same memory; equal text isn't enough.
    // The line type is in lower case in the file, so the upper-case form must be shared too and
    // not made again for each entity.
    EXPECT_TRUE(s.DrawLines[0].layer.isSharedWith(s.DrawLines[1].layer));
    EXPECT_TRUE(s.DrawLines[0].ltype.isSharedWith(s.DrawLines[1].ltype));
    EXPECT_TRUE(s.DrawLines[0].layer.isSharedWith(s.Layers[0].Name));
}

// Counts every setPosition() call, including the reset at the start. The initial -1 differs from
// any position the reader sets, so the reset to 0 is a visible change.
class CountingProgress : public DxfProgress {
public:
    void setMaximum(int m) override { maximum = m; }
    int position() const override { return pos; }
    void setPosition(int p) override
    {
        pos = p;
        ++moves;
    }
    int maximum = 0;
    int pos = -1;
    int moves = 0;
};

TEST(ReadDxf, ProgressMovesInAboutFiftySteps)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.dxf"));
    std::string text = pairs({{0, "SECTION"}, {2, "ENTITIES"}});
    // Each LINE takes 9 + 10 + 13 + 13 = 45 bytes, so the text has 5000 * 45 + 21 = 225,021 bytes.
    // The step size is worked out from this length, so a change to the text changes the expected
    // numbers below.
    for (int i = 0; i < 5000; ++i)
        text += "  0\nLINE\n  8\nWALLS\n 10\n1.000000\n 20\n2.000000\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), qint64(text.size()));
    // Closing writes out what is still buffered, so that the reader finds the whole file.
    file.close();

    DxfStore s;
    CountingProgress bar;
    QString result, version;
    ReadDxf(s, path, &bar, nullptr, result, "UTF-8", version);
    EXPECT_EQ(s.DrawLines.size(), 5000u);
    EXPECT_EQ(bar.maximum, 50);
    // 225,021 bytes are estimated at 225021 * 65 / 1024 = 14,283 pairs, a step
    // every 14283 / 50 + 1 = 286 pairs; the file has 2 + 5000 * 4 = 20,002
    // pairs: 69 steps, after the reset to 0.
    ASSERT_EQ(text.size(), 225021u);
    // The position may run past the maximum of 50, since the number of pairs is only estimated
    // from the file size.
    EXPECT_EQ(bar.pos, 69);
    EXPECT_EQ(bar.moves, 70);
}

TEST(ReadDxf, FileThatCannotBeReadIsReported)
{
    platform::CollectingReportSink reports;
    QTemporaryDir dir;
    DxfStore s;
    QString result, version;
    // A folder exists but has no content to read, so this gives an error and a report, and the
    // store is still left with layer "0".
    ReadDxf(s, dir.path(), nullptr, &reports, result, "UTF-8", version); // a folder
    EXPECT_EQ(result, "error");
    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_EQ(reports.reports[0].box, platform::ReportBox::Error);
    EXPECT_EQ(reports.reports[0].title, QStringLiteral("DxfReport"));
    EXPECT_EQ(reports.reports[0].text, QStringLiteral("DXFファイル読み込み失敗．"));
    EXPECT_EQ(s.Layers.size(), 1u);
}

} // namespace

namespace {

TEST(ReadDxf, TextLeftOpenWithoutTextIsDroppedAtTheEnd)
{
    struct Case {
        std::string text;
        std::vector<QString> kept;
    };
    // Neither input has a group 0 after its last TEXT, so the end of the read has to remove the
    // open record. The first read stops at a bad number before the string arrives; the second
    // simply runs out of input and must keep the finished text before it.
    const Case cases[] = {
        {pairs({{2, "ENTITIES"}, {0, "TEXT"}, {40, "bad"}, {1, "never read"}}), {}},
        {pairs({{2, "ENTITIES"}, {0, "TEXT"}, {1, "kept"}, {0, "TEXT"}, {40, "1"}}), {"kept"}},
    };
    for (const Case& c : cases) {
        DxfStore s;
        readDxf(s, c.text);
        std::vector<QString> texts;
        for (const TTextBlk& t : s.DrawTexts)
            texts.push_back(t.str);
        EXPECT_EQ(texts, c.kept);
    }
}

} // namespace

namespace {

TEST(ReadDxf, PolylineHeaderOpenAcrossEndblkStaysInItsBlock)
{
    DxfStore s;
    // The POLYLINE is still open when ENDBLK ends the block. The group 8 after that changes its
    // layer from "L" to "X", and the VERTEX still joins it, so both stay in the block's lists
    // under the name "B".
    readDxf(s, pairs({{2, "ENTITIES"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B"}, {0, "POLYLINE"},
                      {8, "L"}, {0, "ENDBLK"}, {8, "X"}, {0, "VERTEX"}, {10, "1"}, {0, "SEQEND"}}));
    ASSERT_EQ(s.BlockLwPolys.size(), 1u);
    EXPECT_EQ(s.BlockLwPolys[0].layer, "X");
    EXPECT_EQ(s.BlockLwPolys[0].bname, "B");
    EXPECT_EQ(s.BlockLwVerts.size(), 1u);
    EXPECT_TRUE(s.DrawLwPolys.empty());
}

} // namespace
