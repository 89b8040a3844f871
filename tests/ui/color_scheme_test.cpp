// Colour maths against published Material 3 values: CAM16/HCT coordinates of the primaries and
// the reference palettes Material generates for pure blue.
#include <gtest/gtest.h>

#include "theme/color_scheme.h"
#include "theme/hct.h"

using namespace quillon;

namespace {

struct HctCase {
    QRgb argb;
    double hue, chroma, tone;
};

TEST(Hct, CoordinatesOfKnownColours)
{
    const HctCase cases[] = {
        {0xFFFF0000, 27.408, 113.357, 53.233},
        {0xFF00FF00, 142.139, 108.410, 87.737},
        {0xFF0000FF, 282.788, 87.230, 32.302},
        {0xFFFFFFFF, 209.492, 2.869, 100.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::number(c.argb, 16).toStdString());
        const Hct hct = Hct::fromArgb(c.argb);
        EXPECT_NEAR(hct.hue(), c.hue, 0.001);
        EXPECT_NEAR(hct.chroma(), c.chroma, 0.001);
        EXPECT_NEAR(hct.tone(), c.tone, 0.001);
    }
    const Hct black = Hct::fromArgb(0xFF000000);
    EXPECT_NEAR(black.chroma(), 0.0, 1e-9);
    EXPECT_NEAR(black.tone(), 0.0, 1e-9);
}

TEST(Hct, RoundTripKeepsInGamutColours)
{
    for (QRgb argb : {0xFF4C7DF0u, 0xFF6750A4u, 0xFF123456u, 0xFFFABADAu, 0xFF00FF00u, 0xFF808080u}) {
        const Hct hct = Hct::fromArgb(argb);
        EXPECT_EQ(Hct::from(hct.hue(), hct.chroma(), hct.tone()).argb(), argb)
            << QString::number(argb, 16).toStdString();
    }
}

TEST(Hct, OutOfGamutChromaIsReducedButToneKept)
{
    // Nothing in sRGB has chroma 200; the answer keeps hue and tone and the most chroma possible.
    const Hct hct = Hct::from(120.0, 200.0, 50.0);
    EXPECT_NEAR(hct.tone(), 50.0, 0.5);
    EXPECT_NEAR(hct.hue(), 120.0, 1.0);
    EXPECT_LT(hct.chroma(), 200.0);
    EXPECT_GT(hct.chroma(), 50.0);
    EXPECT_EQ(Hct::from(200.0, 40.0, 0.0).argb(), 0xFF000000u);
    EXPECT_EQ(Hct::from(200.0, 40.0, 100.0).argb(), 0xFFFFFFFFu);
}

struct ToneCase {
    int tone;
    QRgb argb;
};

void expectTones(const TonalPalette &palette, std::initializer_list<ToneCase> tones)
{
    for (const auto &t : tones)
        EXPECT_EQ(QString::number(palette.tone(t.tone), 16).toStdString(), QString::number(t.argb, 16).toStdString())
            << "tone " << t.tone;
}

TEST(TonalPalette, MaterialReferencePalettes)
{
    // Material's core palette of pure blue: primary at chroma max(48, seed chroma), neutral 4,
    // and the fixed error palette (hue 25, chroma 84).
    const Hct seed = Hct::fromArgb(0xFF0000FF);
    expectTones(TonalPalette(seed.hue(), std::max(48.0, seed.chroma())),
                {{0, 0xFF000000}, {10, 0xFF00006E}, {20, 0xFF0001AC}, {30, 0xFF0000EF},
                 {40, 0xFF343DFF}, {80, 0xFFBEC2FF}, {90, 0xFFE0E0FF}, {99, 0xFFFFFBFF},
                 {100, 0xFFFFFFFF}});
    expectTones(TonalPalette(seed.hue(), 4.0), {{99, 0xFFFFFBFF}});
    expectTones(TonalPalette(25.0, 84.0),
                {{10, 0xFF410002}, {20, 0xFF690005}, {30, 0xFF93000A}, {40, 0xFFBA1A1A},
                 {80, 0xFFFFB4AB}, {90, 0xFFFFDAD6}});
}

TEST(ColorScheme, RolesFollowTonesAndContrast)
{
    for (auto brightness : {ColorScheme::Brightness::light, ColorScheme::Brightness::dark}) {
        const ColorScheme s = ColorScheme::fromSeed(0xFF4C7DF0, brightness);
        const bool dark = brightness == ColorScheme::Brightness::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        auto tone = [](const QColor &c) { return colormath::lstarFromArgb(c.rgb()); };
        EXPECT_NEAR(tone(s.primary), dark ? 80 : 40, 0.6);
        EXPECT_NEAR(tone(s.surface), dark ? 6 : 98, 0.6);
        EXPECT_NEAR(tone(s.error), dark ? 80 : 40, 0.6);
        // Every "on" colour is at least 50 tones away from its background.
        EXPECT_GE(std::abs(tone(s.onPrimary) - tone(s.primary)), 50);
        EXPECT_GE(std::abs(tone(s.onSurface) - tone(s.surface)), 50);
        EXPECT_GE(std::abs(tone(s.onError) - tone(s.error)), 50);
        // The primary keeps the seed's hue (a blue).
        EXPECT_NEAR(Hct::fromArgb(s.primary.rgb()).hue(), Hct::fromArgb(0xFF4C7DF0).hue(), 2.0);
        // The surface containers step monotonically.
        const QColor steps[] = {s.surfaceContainerLowest, s.surfaceContainerLow, s.surfaceContainer,
                                s.surfaceContainerHigh, s.surfaceContainerHighest};
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(tone(steps[i]) > tone(steps[i - 1]), dark) << i;
    }
    // The error palette does not depend on the seed.
    EXPECT_EQ(ColorScheme::fromSeed(0xFF00FF00, ColorScheme::Brightness::light).error,
              QColor(0xBA, 0x1A, 0x1A));
}

TEST(ColorScheme, LerpEndsAtBothSchemes)
{
    const auto a = ColorScheme::fromSeed(0xFF4C7DF0, ColorScheme::Brightness::light);
    const auto b = ColorScheme::fromSeed(0xFF000000, ColorScheme::Brightness::dark);
    EXPECT_EQ(ColorScheme::lerp(a, b, 0.0), a);
    EXPECT_EQ(ColorScheme::lerp(a, b, 1.0), b);
    EXPECT_FALSE(ColorScheme::lerp(a, b, 0.5) == a);
}

} // namespace
