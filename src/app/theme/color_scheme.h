#pragma once
// Material 3 colour roles for one appearance (light or dark), generated from a seed colour
// by the "tonal spot" scheme: six tonal palettes share the seed's hue (the tertiary one is
// turned by 60°, the error one is fixed at hue 25), and every role is one tone of one palette.
#include <QColor>
#include <QRgb>

#include <map>

namespace quillon {

// All tones of one hue and chroma. Tones are computed on first use and kept.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}
    static TonalPalette ofArgb(QRgb argb); // hue and chroma of the colour itself

    QRgb tone(int tone) const;
    double hue() const { return hue_; }
    double chroma() const { return chroma_; }

private:
    double hue_;
    double chroma_;
    mutable std::map<int, QRgb> cache_;
};

// X-macro of every role: name, light tone, dark tone, palette.
#define QUILLON_COLOR_ROLES(X)                                      \
    X(primary, 40, 80, primary)                                     \
    X(onPrimary, 100, 20, primary)                                  \
    X(primaryContainer, 90, 30, primary)                            \
    X(onPrimaryContainer, 10, 90, primary)                          \
    X(inversePrimary, 80, 40, primary)                              \
    X(secondary, 40, 80, secondary)                                 \
    X(onSecondary, 100, 20, secondary)                              \
    X(secondaryContainer, 90, 30, secondary)                        \
    X(onSecondaryContainer, 10, 90, secondary)                      \
    X(tertiary, 40, 80, tertiary)                                   \
    X(onTertiary, 100, 20, tertiary)                                \
    X(tertiaryContainer, 90, 30, tertiary)                          \
    X(onTertiaryContainer, 10, 90, tertiary)                        \
    X(error, 40, 80, error)                                         \
    X(onError, 100, 20, error)                                      \
    X(errorContainer, 90, 30, error)                                \
    X(onErrorContainer, 10, 90, error)                              \
    X(surface, 98, 6, neutral)                                      \
    X(onSurface, 10, 90, neutral)                                   \
    X(surfaceDim, 87, 6, neutral)                                   \
    X(surfaceBright, 98, 24, neutral)                               \
    X(surfaceContainerLowest, 100, 4, neutral)                      \
    X(surfaceContainerLow, 96, 10, neutral)                         \
    X(surfaceContainer, 94, 12, neutral)                            \
    X(surfaceContainerHigh, 92, 17, neutral)                        \
    X(surfaceContainerHighest, 90, 22, neutral)                     \
    X(inverseSurface, 20, 90, neutral)                              \
    X(onInverseSurface, 95, 20, neutral)                            \
    X(shadow, 0, 0, neutral)                                        \
    X(scrim, 0, 0, neutral)                                         \
    X(surfaceVariant, 90, 30, neutralVariant)                       \
    X(onSurfaceVariant, 30, 80, neutralVariant)                     \
    X(outline, 50, 60, neutralVariant)                              \
    X(outlineVariant, 80, 30, neutralVariant)

struct ColorScheme {
    enum class Brightness { light, dark };

    Brightness brightness = Brightness::light;
#define QUILLON_ROLE_FIELD(name, light, dark, palette) QColor name;
    QUILLON_COLOR_ROLES(QUILLON_ROLE_FIELD)
#undef QUILLON_ROLE_FIELD

    static ColorScheme fromSeed(QRgb seed, Brightness brightness);
    // The scheme a fraction t (0..1) of the way from a to b; brightness is b's once t > 0.5.
    static ColorScheme lerp(const ColorScheme &a, const ColorScheme &b, double t);

    bool isDark() const { return brightness == Brightness::dark; }
    bool operator==(const ColorScheme &other) const;
};

} // namespace quillon
