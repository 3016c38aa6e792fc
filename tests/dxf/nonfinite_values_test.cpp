// Values that are no finite number ("-NAN" as LibreDWG writes a coordinate it
// could not compute, infinities, overflowing exponents) in number groups: the
// reader stops at the pair with its report, as for any bad number, and the
// store keeps what was read before it. A value that underflows is zero.
#include "reader_fixtures.h"

#include "dxf/reader.h"
#include "platform/reportsink.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dxf;
using dxftest::pairs;

namespace {

class NonFiniteCoordinate : public ::testing::TestWithParam<const char*> {};

TEST_P(NonFiniteCoordinate, StopsTheReaderWithItsReport)
{
    const std::string text = pairs({{0, "SECTION"}, {2, "ENTITIES"},
                                    {0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"},
                                    {0, "LINE"}, {8, "0"}, {10, GetParam()}, {20, "0"},
                                    {0, "ENDSEC"}, {0, "EOF"}});
    DxfStore s;
    QString result, version;
    platform::CollectingReportSink reports;
    ReadDxfBytes(s, text, QStringLiteral("nan.dxf"), &reports, result, "UTF-8", version);
    EXPECT_EQ(result, QStringLiteral("21:10/22:") + QLatin1String(GetParam()));
    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_TRUE(reports.reports[0].text.contains(QLatin1String(GetParam())));
    ASSERT_EQ(s.DrawLines.size(), 2u);
    EXPECT_EQ(s.DrawLines[0].ed.Y, 4);
    for (const TAcadLineBlk& line : s.DrawLines)
        EXPECT_TRUE(std::isfinite(double(line.st.X)) && std::isfinite(double(line.ed.X)));
}

INSTANTIATE_TEST_SUITE_P(Values, NonFiniteCoordinate,
                         ::testing::Values("-NAN", "NAN", "nan", "-nan(ind)", "inf", "-INF", "Infinity",
                                           "1e999", "-1e400", "1.#INF"));

TEST(NonFiniteCoordinate, AnUnderflowingValueIsZero)
{
    DxfStore s;
    EXPECT_EQ(dxftest::readDxf(s, pairs({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {10, "-1e-400"},
                                         {20, "1e-999"}, {0, "ENDSEC"}, {0, "EOF"}})),
              QString());
    ASSERT_EQ(s.DrawLines.size(), 1u);
    EXPECT_EQ(s.DrawLines[0].st.X, 0);
    EXPECT_EQ(s.DrawLines[0].st.Y, 0);
}

} // namespace
