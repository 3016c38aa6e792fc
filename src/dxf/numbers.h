#pragma once
// Numbers of DXF lines, parsed straight from the bytes with "." as the
// decimal separator whatever the locale.
#include <cstdint>
#include <string_view>

namespace dxf {

// A whole line as a decimal integer (optional sign); false when it is not
// one or does not fit 32 bits.
bool parseInteger(std::string_view s, int32_t& value);

// A whole line as a decimal number (optional sign, fraction and exponent);
// false when it is not one or overflows. Underflow gives zero.
bool parseNumber(std::string_view s, double& value);

// The group code of a code line: -999 when it is not an integer.
inline int parseGroupCode(std::string_view s)
{
    int32_t code = 0;
    return parseInteger(s, code) ? code : -999;
}

} // namespace dxf
