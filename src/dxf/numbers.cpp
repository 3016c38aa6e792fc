#include "dxf/numbers.h"

#include <charconv>
#include <cstdint>
#include <cmath>

namespace dxf {

namespace {

// A leading "+" is allowed as well as "-", which from_chars takes itself.
std::string_view dropPlus(std::string_view s)
{
    if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+')
        s.remove_prefix(1);
    return s;
}

// Exact powers of ten: every one up to 10^22 is a double.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common shape of a DXF number, [-]digits[.digits], straight from its
// digits when they make an integer below 2^53 and the fraction has at most
// 22 of them: that integer and the power of ten are exact doubles, so one
// division rounds once and gives the correctly rounded value, as from_chars
// does. False (value untouched) for any other shape, which from_chars reads.
bool parseSimpleDecimal(std::string_view s, double& value)
{
    const char* p = s.data();
    const char* const end = p + s.size();
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    const auto digit = [](char c) { return static_cast<unsigned>(c - '0') < 10; };
    std::uint64_t digits = 0;
    const char* const whole = p;
    while (p != end && digit(*p))
        digits = digits * 10 + std::uint64_t(*p++ - '0');
    long fraction = 0;
    const bool point = p != end && *p == '.';
    if (point) {
        const char* const first = ++p;
        while (p != end && digit(*p))
            digits = digits * 10 + std::uint64_t(*p++ - '0');
        fraction = p - first;
    }
    const long count = (p - whole) - (point ? 1 : 0);
    // Nineteen digits cannot overflow 64 bits.
    if (p != end || count == 0 || count > 19 || fraction > 22 || digits > (std::uint64_t(1) << 53))
        return false;
    const double magnitude = double(digits) / kPowersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

bool parseInteger(std::string_view s, int32_t& value)
{
    // Group codes and flags are short runs of digits: read those directly.
    if (!s.empty() && s.size() <= 9) {
        int32_t v = 0;
        size_t i = s[0] == '-' ? 1 : 0;
        const size_t first = i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            v = v * 10 + (s[i] - '0');
        if (i == s.size() && i > first) {
            value = first ? -v : v;
            return true;
        }
    }
    s = dropPlus(s);
    if (s.empty())
        return false;
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool parseNumber(std::string_view s, double& value)
{
    s = dropPlus(s);
    // Only digits and a point may start the number (after a minus sign), so
    // words such as inf and nan are not numbers.
    const size_t first = !s.empty() && s[0] == '-' ? 1 : 0;
    if (first >= s.size() || !((s[first] >= '0' && s[first] <= '9') || s[first] == '.'))
        return false;
    if (parseSimpleDecimal(s, value))
        return true;
    const char* end = s.data() + s.size();
    double parsed = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), end, parsed, std::chars_format::general);
    if (ptr != end)
        return false;
    if (ec == std::errc::result_out_of_range) {
        // Too small to represent is zero; too large is an error.
        const size_t e = s.find_first_of("eE");
        if (e == std::string_view::npos || e + 1 >= s.size() || s[e + 1] != '-')
            return false;
        value = first ? -0.0 : 0.0;
        return true;
    }
    if (ec != std::errc())
        return false;
    value = parsed;
    return true;
}

} // namespace dxf
