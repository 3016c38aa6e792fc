/*
 * Checks that text from a drawing is turned into doubles, 32-bit integers and group codes exactly,
 * or refused. Fixed tables pin the accepted shapes and the edges, and a run of random decimals is
 * held against std::from_chars. The parsers return success and write the number through their
 * second argument, so the tests look at that argument only after a success; the group code parser
 * has no such flag and answers -999 for bad text.
 */
#include "dxf/numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

using namespace dxf;

namespace {

struct NumberCase {
    const char* text;
    bool ok;
    double value;
};

TEST(ParseNumber, TakesDecimalShapesAndRefusesWords)
{
    // The two ends of the exponent range differ: 1e-400 is taken as zero, while 1e400 is refused.
    const NumberCase cases[] = {
        {"0", true, 0},           {"-0", true, -0.0},          {"12.5", true, 12.5},
        {"-12.5", true, -12.5},   {"+3", true, 3},             {".5", true, 0.5},
        {"-.25", true, -0.25},    {"7.", true, 7},             {"000123.4500", true, 123.45},
        {"1e3", true, 1000},      {"2.5E-3", true, 0.0025},    {"1e-400", true, 0},
        {"1e400", false, 0},      {"", false, 0},              {"-", false, 0},
        {".", false, 0},          {"1.2.3", false, 0},         {"12a", false, 0},
        {" 1", false, 0},         {"nan", false, 0},           {"inf", false, 0},
        {"-INF", false, 0},       {"+-1", false, 0},
        {"0.1234567890123456789", true, 0.1234567890123456789},
        {"123456789012345678", true, 123456789012345678.0},
    };
    for (const NumberCase& c : cases) {
        double value = 99;
        EXPECT_EQ(parseNumber(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
            // Since -0.0 == 0.0 holds, the comparison above would let "-0" lose its sign; the sign
            // bit catches that.
            EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
        }
    }
}

// Every number of the shapes DXF writers produce reads to the very double
// that the standard library's correctly rounded conversion gives.
TEST(ParseNumber, ReadsTheCorrectlyRoundedDouble)
{
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937_64 random(42);
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        if (random() % 2)
            text += '-';
        // Up to 11 + 17 = 28 digits, more than a double can hold, so rounding matters. With no
        // digits on either side the text is "", "-", "." or "-.", which must be refused.
        const int whole = int(random() % 12);
        const int fraction = int(random() % 18);
        for (int k = 0; k < whole; ++k)
            text += char('0' + random() % 10);
        if (fraction > 0 || random() % 2)
            text += '.';
        for (int k = 0; k < fraction; ++k)
            text += char('0' + random() % 10);
        double expected = 0;
        const char* begin = text.data();
        if (text[0] == '-')
            ++begin;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), expected);
        // from_chars stops at the first character it can't use, so success alone is not enough:
        // the whole text must be consumed.
        const bool valid = error == std::errc() && end == text.data() + text.size()
            && begin != text.data() + text.size() && std::strcmp(begin, ".") != 0;
        double value = 0;
        ASSERT_EQ(parseNumber(text, value), valid) << text;
        if (valid) {
            ASSERT_EQ(value, expected) << text;
        }
    }
}

TEST(ParseInteger, TakesSignedDigitsWithin32Bits)
{
    // The limits are taken from both sides: 2147483647 and -2147483648 pass, 2147483648 is one too
    // many.
    const struct {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"0", true, 0},          {"-7", true, -7},        {"+7", true, 7},
        {"999999999", true, 999999999},                   {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},                 {"2147483648", false, 0},
        {"", false, 0},          {"-", false, 0},         {"1 ", false, 0},
        {"1.0", false, 0},       {"0x10", false, 0},
    };
    for (const auto& c : cases) {
        int32_t value = 99;
        EXPECT_EQ(parseInteger(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    EXPECT_EQ(parseGroupCode("10"), 10);
    // The second character is the letter O, not a zero.
    EXPECT_EQ(parseGroupCode("1O"), -999);
}

} // namespace
