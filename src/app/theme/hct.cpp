/*
 * Converts colours between sRGB and HCT. Going forward, sRGB is linearised, taken to XYZ, then
 * through CAT16 into CAM16 to get hue and chroma; tone is the L* of Y. Going back, Hct::from turns
 * tone into a fixed luminance and bisects CAM16 lightness J until the colour has that luminance.
 * When the result falls outside sRGB, a second search lowers the chroma. All conversions share one
 * set of viewing conditions, built once. Hct::from ends by converting its 8-bit colour back, so it
 * answers with the coordinates of the colour it produced, not the ones it was asked for.
 */
#include "theme/hct.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>

namespace quillon {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = 3.14159265358979323846;

Vec3 mul(const Mat3 &m, const Vec3 &v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Linear sRGB (0..100) <-> CIE XYZ (Y 0..100), D65.
constexpr Mat3 kSrgbToXyz = {{{0.41233895, 0.35762064, 0.18051042},
                              {0.2126, 0.7152, 0.0722},
                              {0.01932141, 0.11916382, 0.95034478}}};
constexpr Mat3 kXyzToSrgb = {{{3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
                              {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
                              {0.05562093689691305, -0.20395524564742123, 1.0571799111220335}}};
// CAT16 chromatic adaptation (XYZ -> sharpened cone responses) and its inverse.
constexpr Mat3 kM16 = {{{0.401288, 0.650173, -0.051461},
                        {-0.250268, 1.204414, 0.045854},
                        {-0.002079, 0.048952, 0.953127}}};
constexpr Mat3 kM16Inverse = {{{1.8620678, -1.0112547, 0.14918678},
                               {0.38752654, 0.62144744, -0.00897398},
                               {-0.01584150, -0.03412294, 1.0499644}}};

// Maps an 8-bit channel to linear light on a 0..100 scale, through the sRGB transfer curve: 255
// gives 100, and 0 gives 0.
double linearized(int channel)
{
    const double c = channel / 255.0;
    return 100.0 * (c <= 0.040449936 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

// The inverse of linearized. Rounding comes before the clamp, so linear values slightly outside
// 0..100 become 0 or 255 instead of wrapping.
int delinearized(double linear)
{
    const double c = linear / 100.0;
    const double v = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return std::clamp(int(std::lround(v * 255.0)), 0, 255);
}

Vec3 xyzFromArgb(QRgb argb)
{
    return mul(kSrgbToXyz, {linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))});
}

QRgb argbFromLinear(const Vec3 &rgb)
{
    return qRgb(delinearized(rgb[0]), delinearized(rgb[1]), delinearized(rgb[2]));
}

// Cube root above the CIE threshold, straight line below it, so L* stays finite and smooth near
// black. For Y = 100, t = 1 and L* = 116·1 − 16 = 100.
double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

// The inverse of labF, using the same threshold, so yFromLstar(lstarFromY(y)) gives back y.
double labInvF(double ft)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    return ft3 > e ? ft3 : (116.0 * ft - 16.0) / kappa;
}

double signum(double x) { return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0); }

// fmod keeps the sign of its argument, so −30 stays −30 and the correction below turns it into
// 330.
double sanitizeDegrees(double d)
{
    d = std::fmod(d, 360.0);
    return d < 0 ? d + 360.0 : d;
}

// The CAM16 viewing conditions every HCT colour is judged under.
struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
    Vec3 rgbD;

    // Built on the first call and then shared; C++ makes the initialisation of a function-local
    // static happen once, even when several threads call at the same time.
    static const ViewingConditions &standard()
    {
        static const ViewingConditions vc = make();
        return vc;
    }

private:
    // With surround 2, f = 0.8 + 0.2 = 1.0, which is at least 0.9, so c = 0.59 + 0.1·((1.0 −
    // 0.9)·10) = 0.69. The adaptation degree d is clamped to [0, 1].
    static ViewingConditions make()
    {
        const Vec3 white = {95.047, 100.0, 108.883};
        const double adaptingLuminance = 200.0 / kPi * colormath::yFromLstar(50.0) / 100.0;
        const double backgroundLstar = 50.0;
        const double surround = 2.0; // average
        ViewingConditions v{};
        const Vec3 rgbW = mul(kM16, white);
        const double f = 0.8 + surround / 10.0;
        v.c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0)
                       : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        v.nc = f;
        for (int i = 0; i < 3; ++i)
            v.rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        v.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        v.flRoot = std::pow(v.fl, 0.25);
        v.n = colormath::yFromLstar(backgroundLstar) / white[1];
        v.z = 1.48 + std::sqrt(v.n);
        v.nbb = 0.725 / std::pow(v.n, 0.2);
        v.ncb = v.nbb;
        Vec3 rgbA;
        for (int i = 0; i < 3; ++i) {
            const double af = std::pow(v.fl * v.rgbD[i] * rgbW[i] / 100.0, 0.42);
            rgbA[i] = 400.0 * af / (af + 27.13);
        }
        // The achromatic response of white. cam16FromXyz divides by it, so white itself gets J =
        // 100.
        v.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * v.nbb;
        return v;
    }
};

struct Cam16 {
    double hue;
    double chroma;
    double j;
};

Cam16 cam16FromXyz(const Vec3 &xyz)
{
    const ViewingConditions &vc = ViewingConditions::standard();
    const Vec3 rgbT = mul(kM16, xyz);
    Vec3 rgbA;
    for (int i = 0; i < 3; ++i) {
        const double rd = vc.rgbD[i] * rgbT[i];
        // abs and signum let negative cone responses, which out-of-gamut colours produce, keep
        // their sign. std::pow of a negative base with a fractional exponent would give NaN.
        const double af = std::pow(vc.fl * std::abs(rd) / 100.0, 0.42);
        rgbA[i] = signum(rd) * 400.0 * af / (af + 27.13);
    }
    const double a = (11.0 * rgbA[0] - 12.0 * rgbA[1] + rgbA[2]) / 11.0;
    const double b = (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0;
    const double u = (20.0 * rgbA[0] + 20.0 * rgbA[1] + 21.0 * rgbA[2]) / 20.0;
    const double p2 = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0;
    const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / kPi);
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
    // Chroma is alpha scaled by sqrt(J/100); linearRgbFromCam16 divides by the same factor to
    // recover alpha.
    return {hue, alpha * std::sqrt(j / 100.0), j};
}

// The linear sRGB colour (0..100 per channel, possibly out of range) of a CAM16 colour.
Vec3 linearRgbFromCam16(double j, double chroma, double hue)
{
    const ViewingConditions &vc = ViewingConditions::standard();
    // Zero chroma or zero lightness gives alpha 0. This avoids a division by sqrt(0) at J = 0.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = hue * kPi / 180.0;
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const Vec3 rgbA = {(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
                       (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                       (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec3 rgbF;
    for (int i = 0; i < 3; ++i) {
        // When |rgbA| passes 400 the fraction turns negative. max clamps it to 0, so pow never
        // sees a negative base.
        const double base = std::max(0.0, 27.13 * std::abs(rgbA[i]) / (400.0 - std::abs(rgbA[i])));
        const double rc = signum(rgbA[i]) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42);
        rgbF[i] = rc / vc.rgbD[i];
    }
    // Cone responses go back to XYZ and then to linear sRGB. Channels may fall outside 0..100;
    // callers check them with inGamut.
    return mul(kXyzToSrgb, mul(kM16Inverse, rgbF));
}

// The middle row of the matrix gives Y, the relative luminance on the same 0..100 scale.
double luminance(const Vec3 &linearRgb) { return mul(kSrgbToXyz, linearRgb)[1]; }

// Finds the CAM16 lightness J at which (hue, chroma) has luminance y. Luminance grows with J
// at fixed hue and chroma, so bisection converges; the bracket [0, 150] covers every colour
// whose luminance sRGB can show.
Vec3 linearRgbAtLuminance(double hue, double chroma, double y)
{
    // Each of the 64 halvings cuts the 150-wide bracket, far finer than any 8-bit step. If y is
    // above the luminance every J can give, lo climbs to 150 and the colour at that edge is
    // returned.
    double lo = 0.0, hi = 150.0;
    for (int i = 0; i < 64; ++i) {
        const double mid = (lo + hi) / 2.0;
        if (luminance(linearRgbFromCam16(mid, chroma, hue)) < y)
            lo = mid;
        else
            hi = mid;
    }
    return linearRgbFromCam16((lo + hi) / 2.0, chroma, hue);
}

bool inGamut(const Vec3 &rgb)
{
    // The tolerance lets rounding noise at 0 and 100 count as inside the gamut.
    constexpr double eps = 1e-7;
    return std::all_of(rgb.begin(), rgb.end(), [](double c) { return c >= -eps && c <= 100.0 + eps; });
}

// The largest chroma not above `limit` at which (hue, luminance y) lies in the sRGB gamut.
// CAM16's achromatic axis is not sRGB's grey axis (white has chroma 2.87), so near black and
// white the in-gamut chromas of a hue can form a band that does not start at 0: then the band
// is found by scanning down from `limit` before bisecting its upper edge.
double maxChromaInGamut(double hue, double limit, double y)
{
    // If the grey at this luminance is in gamut, the band starts at 0 and only the bisection below
    // runs over [0, limit].
    double lo = 0.0;
    if (!inGamut(linearRgbAtLuminance(hue, 0.0, y))) {
        constexpr double step = 0.05;
        // The scan goes down in steps of 0.05: with a limit of 36 it tries 35.95, then 35.90, and
        // so on. The first in-gamut c becomes the lower end, and c + 0.05 becomes the upper bound
        // for the bisection. A limit of 0.05 or less starts at or below 0 and returns 0 at once.
        double c = limit - step;
        while (c > 0.0 && !inGamut(linearRgbAtLuminance(hue, c, y)))
            c -= step;
        if (c <= 0.0)
            return 0.0; // no colour of this hue has this tone; the nearest grey will do
        lo = c;
        limit = std::min(limit, c + step);
    }
    double hi = limit;
    // The 48 halvings assume that gamut membership between lo and hi switches only once, at the
    // band's upper edge.
    for (int i = 0; i < 48; ++i) {
        const double mid = (lo + hi) / 2.0;
        if (inGamut(linearRgbAtLuminance(hue, mid, y)))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

namespace colormath {

double lstarFromY(double y) { return 116.0 * labF(y / 100.0) - 16.0; }

double yFromLstar(double lstar) { return 100.0 * labInvF((lstar + 16.0) / 116.0); }

double lstarFromArgb(QRgb argb) { return lstarFromY(xyzFromArgb(argb)[1]); }

} // namespace colormath

Hct Hct::fromArgb(QRgb argb)
{
    const Vec3 xyz = xyzFromArgb(argb);
    const Cam16 cam = cam16FromXyz(xyz);
    // Tone comes from the L* of XYZ's Y, not from CAM16 J. OR-ing in the alpha bits makes the
    // stored colour opaque whatever alpha came in.
    return Hct(cam.hue, cam.chroma, colormath::lstarFromY(xyz[1]), argb | 0xFF000000u);
}

Hct Hct::from(double hue, double chroma, double tone)
{
    hue = sanitizeDegrees(hue);
    QRgb argb;
    // Tones at the two ends snap straight to black or white, with no search.
    if (tone <= 0.0001) {
        argb = qRgb(0, 0, 0);
    } else if (tone >= 99.9999) {
        argb = qRgb(255, 255, 255);
    } else {
        const double y = colormath::yFromLstar(tone);
        // A grey needs no CAM16 search: its channels all equal the delinearised luminance. For
        // tone 50, Y ≈ 18.42 gives the grey 119, 119, 119.
        if (chroma < 0.0001) {
            const int v = delinearized(y);
            argb = qRgb(v, v, v);
        } else {
            Vec3 rgb = linearRgbAtLuminance(hue, chroma, y);
            // A chroma the sRGB gamut cannot show at this hue and tone is replaced by the largest
            // chroma it can show.
            if (!inGamut(rgb))
                rgb = linearRgbAtLuminance(hue, maxChromaInGamut(hue, chroma, y), y);
            argb = argbFromLinear(rgb);
        }
    }
    // The coordinates are measured again from the 8-bit result. Chroma can come back lower than
    // asked, and tone can differ by rounding.
    return fromArgb(argb);
}

} // namespace quillon
