// The store's layer name table answers as a scan of Layers would: the first
// layer of a name, exactly, whatever happened to the array in between.
#include "dxf/layers.h"
#include "dxf/reader.h"
#include "dxf/store.h"

#include <gtest/gtest.h>

#include "../bench/gen/hostilegen.h"

using namespace dxf;

namespace {

// The index a scan of Layers finds.
int scanned(const DxfStore& s, const QString& name)
{
    for (size_t i = 0; i < s.Layers.size(); ++i)
        if (s.Layers[i].Name == name)
            return int(i);
    return -1;
}

void addLayers(DxfStore& s, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        appendRecord(s.Layers).Name = QString::fromUtf8(name);
}

TEST(LayerNames, AnswersAsAScanThroughChanges)
{
    DxfStore s;
    const QStringList asked = {"A", "a", "B", "C", "D", "", "0"};
    auto expectScan = [&](const char* step) {
        for (const QString& name : asked)
            EXPECT_EQ(LayerIndex(s, name), scanned(s, name)) << step << " " << name.toStdString();
    };
    addLayers(s, {"0", "A", "B", "A"});
    expectScan("duplicates: the first wins");
    addLayers(s, {"C", "a"});
    expectScan("appended after a lookup");
    RenameLayer(s, 1, "D");
    expectScan("first of two renamed: the second comes first");
    RenameLayer(s, 5, "B");
    expectScan("last renamed to an earlier name");
    RenameLayer(s, 0, "C");
    expectScan("renamed to a later layer's name");
    s.Layers[2].Name = "Z"; // behind the table's back
    expectScan("renamed directly");
    s.Layers.pop_back();
    expectScan("shrunk");
    s.Layers.clear();
    addLayers(s, {"B", "A", "0", "C", "D"});
    expectScan("replaced by as many layers");
    s.clear();
    addLayers(s, {"D"});
    expectScan("cleared store");
}

TEST(LayerNames, ReaderRenamesTheLayerItJustAdded)
{
    DxfStore s;
    LayerColor(s, "X"); // appended, and now in the table
    appendRecord(s.Layers);
    EXPECT_EQ(LayerIndex(s, ""), 1);
    RenameLayer(s, 1, "Y");
    EXPECT_EQ(LayerIndex(s, ""), -1);
    EXPECT_EQ(LayerIndex(s, "Y"), 1);
    EXPECT_EQ(LayerColor(s, "Y"), 7);
    EXPECT_EQ(s.Layers.size(), 2u);
}

// More layers than a 16-bit index can count: every record still points at
// its own layer.
TEST(LayerNames, IndexesBeyond32767)
{
    const int count = 40000;
    const QByteArray text = benchgen::linesOnDistinctLayers(count);
    DxfStore s;
    QString result, version;
    ReadDxfBytes(s, text.toStdString(), QStringLiteral("layers.dxf"), nullptr, result, "UTF-8",
                 version);
    ASSERT_EQ(result, QString());
    ASSERT_EQ(s.Layers.size(), size_t(count));
    s.Layers[35000].visible = false;
    ApplyDrawAttributes(s);
    ASSERT_EQ(s.DrawLines.size(), size_t(count));
    for (int i : {0, 32767, 32768, 35000, count - 1}) {
        EXPECT_EQ(s.DrawLines[size_t(i)].layindex, i);
        EXPECT_EQ(LayerVisibleAt(s, s.DrawLines[size_t(i)].layindex), i != 35000) << i;
    }
}

} // namespace
