#pragma once
// The application's Material 3 look: light and dark colour schemes generated from the seed
// colour, applied to the whole application as a QPalette plus one generated style sheet.
// Light or dark follows the system (QUILLON_THEME=light|dark overrides it): with Qt 6.5 and
// later live, through the style hints' colour scheme; before, as the system palette was at
// start. A change of seed or of appearance fades from the old colours to the new ones over
// 200 ms.
//
// Widgets style themselves through object names and the "variant" property:
//   QPushButton  variant = "filled" | "tonal" | "text" | "outlined" | "danger"
//   QToolButton  variant = "icon"
//   QWidget      objectName "topBar", "topBarTitle", "divider", "surfacePane", "snackbar",
//                "dialogCard", "dialogTitle"
// Widgets that paint themselves read MaterialTheme::scheme() and repaint on PaletteChange.
#include <QObject>
#include <QPalette>
#include <QRgb>

#include "theme/color_scheme.h"

class QVariantAnimation;

namespace quillon {

class MaterialTheme : public QObject {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 200;

    explicit MaterialTheme(QRgb seed, QObject *parent = nullptr);
    ~MaterialTheme() override;

    // Regenerates both schemes only when the seed differs from the current one.
    void setSeed(QRgb seed);
    QRgb seed() const { return seed_; }
    void setBrightness(ColorScheme::Brightness brightness);
    ColorScheme::Brightness brightness() const { return brightness_; }
    const ColorScheme &light() const { return light_; }
    const ColorScheme &dark() const { return dark_; }
    // The scheme a running animation heads for.
    const ColorScheme &target() const { return brightness_ == ColorScheme::Brightness::dark ? dark_ : light_; }
    // Jumps to the end of a running fade.
    void finishAnimation();

    // The colours currently applied to the application (mid-fade during an animation); the
    // default light scheme before any theme was applied.
    static const ColorScheme &scheme();
    // The appearance the system asks for: QUILLON_THEME=light|dark, else the system's.
    static ColorScheme::Brightness systemBrightness();

    static QPalette palette(const ColorScheme &scheme);
    static QString styleSheet(const ColorScheme &scheme);

Q_SIGNALS:
    void applied();

private:
    void animateTo(const ColorScheme &next);
    static void apply(const ColorScheme &scheme);

    QRgb seed_;
    ColorScheme::Brightness brightness_;
    ColorScheme light_;
    ColorScheme dark_;
    ColorScheme from_;
    QVariantAnimation *animation_;
};

// A colour with its alpha set to `opacity` (0..1): Material's state layers and disabled colours.
QColor withOpacity(const QColor &color, double opacity);
// `overlay` at `opacity` composed over an opaque `base`.
QColor blend(const QColor &base, const QColor &overlay, double opacity);

} // namespace quillon
