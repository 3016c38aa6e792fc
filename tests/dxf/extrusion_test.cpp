// The extrusion as records hold it: a reference to one of two shared
// constants or to a counted copy of any other value, read back to the bit.
#include "dxf/store.h"
#include "reader_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace dxf;
using dxftest::pairs;
using dxftest::readDxf;

namespace {

struct Bits {
    long double X, Y, Z;
};

// Equal values and equal signs (so -0 is not 0).
void expectSameBits(const TAcadPoint& got, const Bits& want, const std::string& name)
{
    const long double g[] = {got.X, got.Y, got.Z};
    const long double w[] = {want.X, want.Y, want.Z};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(double(g[k]), double(w[k])) << name << " axis " << k;
        EXPECT_EQ(std::signbit(g[k]), std::signbit(w[k])) << name << " axis " << k;
    }
}

} // namespace

// Groups 210, 220 and 230 of a CIRCLE, one axis at a time as the reader meets
// them: only the two usual values are the shared constants; every other,
// negative zero included, is kept as read.
TEST(Extrusion, ReadValuesComeBackToTheBit)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, const char*>> groups;
        Bits want;
        bool shared;
    };
    const Case cases[] = {
        {"absent", {}, {0, 0, 1}, true},
        {"written as the default", {{210, "0"}, {220, "0"}, {230, "1"}}, {0, 0, 1}, true},
        {"mirrored", {{210, "0"}, {220, "0"}, {230, "-1"}}, {0, 0, -1}, false},
        {"negative zero X", {{210, "-0"}, {220, "0"}, {230, "1"}}, {-0.0L, 0, 1}, false},
        {"zero vector", {{230, "0"}}, {0, 0, 0}, true},
        {"tilted, then back", {{210, "0.6"}, {220, "0"}, {230, "0.8"}, {210, "0"}}, {0, 0, 0.8L}, false},
        {"tilted, then default", {{220, "0.5"}, {220, "0"}}, {0, 0, 1}, true},
        {"extended precision", {{210, "0.1"}, {220, "0.2"}, {230, "0.97467943448089633"}},
         {0.1L, 0.2L, 0.97467943448089633L}, false},
    };
    for (const Case& c : cases) {
        std::string entity = pairs({{0, "SECTION"}, {2, "ENTITIES"}, {0, "CIRCLE"}, {40, "1"}});
        for (const auto& [code, value] : c.groups)
            entity += pairs({{code, value}});
        DxfStore s;
        readDxf(s, entity + pairs({{0, "ENDSEC"}, {0, "EOF"}}));
        ASSERT_EQ(s.DrawCircles.size(), 1u) << c.name;
        expectSameBits(s.DrawCircles[0].code210, c.want, c.name);
        EXPECT_EQ(s.DrawCircles[0].code210.isShared(), c.shared) << c.name;
    }
}

// Records copied from the one that read a value keep it after the original
// and the array it stood in are gone; assignments between held values, the
// constants and points release what they replace (the sanitizer build checks
// for leaks and double frees).
TEST(Extrusion, CopiesOutliveTheRecordTheyCameFrom)
{
    std::vector<TArcBlk> copies;
    {
        std::vector<TArcBlk> read(1);
        read[0].code210 = TAcadPoint{0.6L, 0, -0.8L};
        for (int k = 0; k < 1000; ++k)
            copies.push_back(read[0]); // grows: records move between buffers
    }
    for (const TArcBlk& arc : copies)
        expectSameBits(arc.code210, {0.6L, 0, -0.8L}, "copy");

    Extrusion e = copies[0].code210;
    e = e;                                     // itself
    expectSameBits(e, {0.6L, 0, -0.8L}, "self-assigned");
    Extrusion moved = std::move(copies[1].code210);
    expectSameBits(moved, {0.6L, 0, -0.8L}, "moved");
    expectSameBits(copies[1].code210, {0, 0, 0}, "moved from");
    copies[2].code210 = Extrusion::unit();
    expectSameBits(copies[2].code210, {0, 0, 1}, "replaced by the default");
    copies[3].code210 = TAcadPoint{0, 1, 0};
    expectSameBits(copies[3].code210, {0, 1, 0}, "replaced by another value");
    copies.clear();
    expectSameBits(e, {0.6L, 0, -0.8L}, "after every record went");
}
