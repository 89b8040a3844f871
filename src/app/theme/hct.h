#pragma once
// Colour in the HCT space (hue, chroma, tone): hue and chroma from the CAM16 colour-appearance
// model under the standard viewing conditions (D65, 200/π·Y(L*50)/100 cd/m², grey background
// L* 50, average surround), tone as CIE L*. Tone maps exactly to luminance, so two colours of
// the same tone have the same contrast against any third colour, whatever their hue.
#include <QRgb>

namespace quillon {

class Hct {
public:
    // The HCT coordinates of an sRGB colour (alpha is ignored).
    static Hct fromArgb(QRgb argb);
    // The sRGB colour closest to (hue, chroma, tone): the tone is kept exactly (up to 8-bit
    // rounding); when the chroma is out of the sRGB gamut at that hue and tone, the most
    // chromatic colour of that hue and tone is answered instead.
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return hue_; }       // degrees, [0, 360)
    double chroma() const { return chroma_; } // CAM16 chroma, 0 for greys
    double tone() const { return tone_; }     // L*, [0, 100]
    QRgb argb() const { return argb_; }       // opaque

private:
    Hct(double hue, double chroma, double tone, QRgb argb)
        : hue_(hue), chroma_(chroma), tone_(tone), argb_(argb) {}

    double hue_;
    double chroma_;
    double tone_;
    QRgb argb_;
};

namespace colormath {
// CIE L* of a relative luminance Y in [0, 100], and back.
double lstarFromY(double y);
double yFromLstar(double lstar);
double lstarFromArgb(QRgb argb);
} // namespace colormath

} // namespace quillon
