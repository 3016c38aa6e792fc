/*
 * Turns colour numbers and linetype names into pen colours and styles, and finds a contrasting
 * palette colour. AciToColor() reads a table filled once from paletteColor(), which holds the
 * basic colours and greys as constants and computes the hues in hueColor(). ContrastColor()
 * searches that palette by relative luminance. Colours are packed with red in the lowest byte, and
 * luminanceOf() unpacks them in that order.
 */
#include "dxf/colors.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace dxf {

namespace {

constexpr TColor rgb(int r, int g, int b)
{
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}

// Numbers 10 to 249: hue from the tens, saturation from the parity and value
// from the units. Every component is a multiple of 1/80, so the hexcone
// conversion is done in 80ths and floor(255 * c) stays exact.
TColor hueColor(int n)
{
    static constexpr int kValueTenths[5] = {10, 8, 6, 5, 3};
    const int hue = (n / 10 - 1) * 15;
    const int sat2 = n % 2 == 0 ? 2 : 1; // saturation in halves
    const int v10 = kValueTenths[(n % 10) / 2];
    const int f4 = (hue % 60) / 15; // fraction of the sector in quarters
    const int v = v10 * 8;
    // p, q and t are v(1 - s), v(1 - sf) and v(1 - s(1 - f)) in 80ths, with s = sat2 / 2 and f =
    // f4 / 4.
    const int p = v10 * (2 - sat2) * 4;
    const int q = v10 * (8 - sat2 * f4);
    const int t = v10 * (8 - sat2 * (4 - f4));
    int r = 0, g = 0, b = 0;
    switch (hue / 60) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
    // For n = 21: hue 15, sat2 1, v10 10 and f4 1 give v 80, t 50 and p 40, hence rgb(255, 159,
    // 127) after truncation.
    return rgb(255 * r / 80, 255 * g / 80, 255 * b / 80);
}

double luminanceOf(TColor c)
{
    return RelativeLuminance(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The palette colour of a = |n| (see AciToColor).
TColor paletteColor(long long a)
{
    static constexpr TColor kBasic[10] = {
        rgb(255, 255, 255), rgb(255, 0, 0),   rgb(255, 255, 0), rgb(0, 255, 0),
        rgb(0, 255, 255),   rgb(0, 0, 255),   rgb(255, 0, 255), rgb(255, 255, 255),
        rgb(128, 128, 128), rgb(192, 192, 192),
    };
    static constexpr TColor kGreys[5] = {
        rgb(51, 51, 51), rgb(91, 91, 91), rgb(132, 132, 132), rgb(173, 173, 173),
        rgb(214, 214, 214),
    };
    if (a < 10)
        return kBasic[a];
    if (a < 250)
        return hueColor(int(a));
    if (a < 255)
        return kGreys[a - 250];
    return rgb(255, 255, 255);
}

} // namespace

TColor AciToColor(Integer n)
{
    // Every record of a drawing asks: the palette is worked out once.
    static const std::array<TColor, 256> palette = [] {
        std::array<TColor, 256> colors{};
        for (std::size_t a = 0; a < colors.size(); ++a)
            colors[a] = paletteColor(static_cast<long long>(a));
        return colors;
    }();
    // Widened before llabs(), so that the lowest value of a narrower Integer has a positive
    // counterpart. The index is then never negative.
    const long long a = std::llabs(static_cast<long long>(n));
    return a < 256 ? palette[static_cast<std::size_t>(a)] : paletteColor(a);
}

double LinearChannel(int c)
{
    const double x = c / 255.0;
    // Channels 0 to 10 take the linear branch (10 / 255 is about 0.0392), 11 and up the power
    // curve.
    return x > 0.03928 ? std::pow((x + 0.055) / 1.055, 2.4) : x / 12.92;
}

double RelativeLuminance(int r, int g, int b)
{
    return 0.2126 * LinearChannel(r) + 0.7152 * LinearChannel(g) + 0.0722 * LinearChannel(b);
}

TColor ContrastColor(TColor c)
{
    const double l = luminanceOf(c);
    double best = 0;
    TColor kept = 0;
    for (int i = 0; i <= 256; ++i) {
        const TColor p = AciToColor(i);
        const double d = std::fabs(l - luminanceOf(p));
        // The strict comparison keeps the first of equals: for black, white at number 0 already
        // differs by the full range, and the whites at 7, 255 and 256 do not replace it.
        if (d > best) {
            best = d;
            kept = p;
        }
    }
    return kept;
}

TPenStyle LinetypeToPenStyle(const QString& name)
{
    const QString n = name.toUpper();
    auto startsWithAny = [&n](std::initializer_list<const char*> prefixes) {
        for (const char* p : prefixes)
            if (n.startsWith(QLatin1String(p)))
                return true;
        return false;
    };
    if (startsWithAny({"CON"}))
        return psSolid;
    // The fifth letter separates the DASH names: DASHED gives psDot here, DASHDOT gives psDashDot
    // below, and a bare DASH matches neither and ends as psSolid.
    if (startsWithAny({"HID", "DASHE"}))
        return psDot;
    if (startsWithAny({"CEN", "BOR", "DASHD"}))
        return psDashDot;
    if (startsWithAny({"DEV", "PHA"}))
        return psDashDotDot;
    if (startsWithAny({"DOT"}))
        return psDot;
    return psSolid;
}

} // namespace dxf
