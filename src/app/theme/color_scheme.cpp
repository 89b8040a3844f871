/*
 * Builds Material colour schemes from a seed colour. Only the seed's hue is kept, through HCT; six
 * palettes of fixed chroma are made around that hue, and the role X-macro takes one tone from one
 * palette for each role. lerp and operator== walk the same macro, so a role added there is
 * generated, blended and compared with no other edit.
 */
#include "theme/color_scheme.h"

#include <cmath>

#include "theme/hct.h"

namespace quillon {

TonalPalette TonalPalette::ofArgb(QRgb argb)
{
    const Hct hct = Hct::fromArgb(argb);
    return TonalPalette(hct.hue(), hct.chroma());
}

// A miss computes the tone once through Hct::from with the palette's own hue and chroma, then
// keeps it. Roles that ask for the same tone share one conversion: in light mode, surface and
// surfaceBright both read neutral tone 98.
QRgb TonalPalette::tone(int tone) const
{
    auto it = cache_.find(tone);
    if (it == cache_.end())
        it = cache_.emplace(tone, Hct::from(hue_, chroma_, tone).argb()).first;
    return it->second;
}

// The seed's chroma is dropped, so every seed of one hue gives the same scheme, whether it is grey
// or vivid.
ColorScheme ColorScheme::fromSeed(QRgb seed, Brightness brightness)
{
    const Hct source = Hct::fromArgb(seed);
    const double hue = source.hue();
    const TonalPalette primary(hue, 36.0);
    const TonalPalette secondary(hue, 16.0);
    // The tertiary hue wraps past 360: a seed hue of 330 gives fmod(390, 360) = 30.
    const TonalPalette tertiary(std::fmod(hue + 60.0, 360.0), 24.0);
    const TonalPalette neutral(hue, 6.0);
    const TonalPalette neutralVariant(hue, 8.0);
    // The error palette does not depend on the seed.
    const TonalPalette error(25.0, 84.0);

    ColorScheme s;
    s.brightness = brightness;
    const bool dark = brightness == Brightness::dark;
// Each role expands to a line such as s.primary = QColor::fromRgba(primary.tone(dark ? 80 : 40)).
// The macro's fourth column names one of the local palettes above, so those variable names must
// match it.
#define QUILLON_ROLE_TONE(name, lightTone, darkTone, palette)                                  \
    s.name = QColor::fromRgba(palette.tone(dark ? darkTone : lightTone));
    QUILLON_COLOR_ROLES(QUILLON_ROLE_TONE)
#undef QUILLON_ROLE_TONE
    return s;
}

namespace {
QColor mix(const QColor &a, const QColor &b, double t)
{
    // Each channel, alpha included, is rounded to the nearest integer: halfway from 0 to 255 gives
    // lround(127.5) = 128.
    auto ch = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()),
                  ch(a.alpha(), b.alpha()));
}
} // namespace

ColorScheme ColorScheme::lerp(const ColorScheme &a, const ColorScheme &b, double t)
{
    ColorScheme s;
    // The brightness flag cannot be blended, so it flips to b's only after the midpoint.
    s.brightness = t > 0.5 ? b.brightness : a.brightness;
#define QUILLON_ROLE_MIX(name, l, d, p) s.name = mix(a.name, b.name, t);
    QUILLON_COLOR_ROLES(QUILLON_ROLE_MIX)
#undef QUILLON_ROLE_MIX
    return s;
}

bool ColorScheme::operator==(const ColorScheme &other) const
{
    if (brightness != other.brightness)
        return false;
#define QUILLON_ROLE_EQ(name, l, d, p)                                                         \
    if (name != other.name)                                                                    \
        return false;
    QUILLON_COLOR_ROLES(QUILLON_ROLE_EQ)
#undef QUILLON_ROLE_EQ
    return true;
}

} // namespace quillon
