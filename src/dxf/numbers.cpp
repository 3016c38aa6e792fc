#include "dxf/numbers.h"

#include <charconv>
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

} // namespace

bool parseInteger(std::string_view s, int32_t& value)
{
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
