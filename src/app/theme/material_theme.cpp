/*
 * Puts a Material colour scheme on the whole Qt application, as a palette and as one style sheet,
 * and animates between schemes. MaterialTheme keeps a light and a dark scheme generated from its
 * seed. Changes of seed, brightness or system colour scheme start an animation, and each of its
 * frames applies a blend from the last applied scheme to target(). The last applied scheme lives
 * in one process-wide static that scheme() returns, so other code reads the colours on screen even
 * during an animation. Images for the style sheet are written as small SVG files.
 */
#include "theme/material_theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QVariantAnimation>

#include <cmath>

namespace quillon {

namespace {

ColorScheme &appliedScheme()
{
    // Created on the first call from a fixed seed in light brightness, so scheme() has a value
    // before any theme applies one. Every apply overwrites it.
    static ColorScheme scheme = ColorScheme::fromSeed(0xFF4C7DF0, ColorScheme::Brightness::light);
    return scheme;
}

// Whether the system palette, as it was before the first theme replaced it, is dark.
bool initialPaletteIsDark()
{
    // Runs once, on the first call. Later palettes set by apply do not change the answer, so it
    // reflects the system only when the first call comes before the first apply. The palette
    // counts as dark when its window background is darker than its window text.
    static const bool dark = [] {
        const QPalette p = QGuiApplication::palette();
        return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
    }();
    return dark;
}

QString css(const QColor &c)
{
    // Opaque colours become #rrggbb. Translucent ones become rgba(), with the alpha as a fraction
    // to three decimals, the form the style sheet takes.
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

// Style sheets take images only from files: each small image is written once per colour into
// a directory that lives as long as the process. body is the SVG's content, "%1" its colour.
QString styleImageFile(const char *name, const char *viewBox, const char *body, const QColor &color)
{
    // Created on the first call. QTemporaryDir removes it on destruction by default, which here
    // happens at process exit.
    static QTemporaryDir dir;
    // The file name joins the image name with the colour's hex digits, without the '#'. Each image
    // and colour pair gets its own file, and the existence check writes each one only once.
    const QString path = dir.path() + QStringLiteral("/%1-%2.svg").arg(QLatin1String(name), color.name().mid(1));
    if (!QFile::exists(path)) {
        QFile f(path);
        // If the file cannot be opened, nothing is written, but the path is still returned.
        if (f.open(QIODevice::WriteOnly))
            f.write((QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='%1'>").arg(QLatin1String(viewBox)) +
                     QString::fromLatin1(body).arg(color.name()) + QStringLiteral("</svg>"))
                        .toUtf8());
    }
    // Style sheet url() values use forward slashes, so native separators are converted.
    return QDir::fromNativeSeparators(path);
}

// The check mark of a checkbox.
QString checkMarkFile(const QColor &color)
{
    return styleImageFile("check", "0 0 18 18",
                          "<path d='M4 9.2l3.2 3.2L14 5.6' fill='none' stroke='%1' stroke-width='2.2' "
                          "stroke-linecap='round' stroke-linejoin='round'/>",
                          color);
}

// The drop-down triangle of a combo box (Material's arrow_drop_down).
QString dropDownArrowFile(const QColor &color)
{
    return styleImageFile("arrow-drop-down", "0 0 24 24", "<path d='M7 10l5 5 5-5z' fill='%1'/>", color);
}

} // namespace

QColor withOpacity(const QColor &color, double opacity)
{
    // This sets the alpha rather than multiplying it, so a translucent input ends up with exactly
    // the given opacity.
    QColor c = color;
    c.setAlphaF(float(opacity));
    return c;
}

QColor blend(const QColor &base, const QColor &overlay, double opacity)
{
    // The result is opaque: overlay laid over base at the given opacity, per channel. Base 0,
    // overlay 255 and opacity 0.38 give lround(96.9) = 97.
    auto ch = [opacity](int b, int o) { return int(std::lround(b + (o - b) * opacity)); };
    return QColor(ch(base.red(), overlay.red()), ch(base.green(), overlay.green()),
                  ch(base.blue(), overlay.blue()));
}

MaterialTheme::MaterialTheme(QRgb seed, QObject *parent)
    : QObject(parent), seed_(seed), brightness_(systemBrightness()),
      light_(ColorScheme::fromSeed(seed, ColorScheme::Brightness::light)),
      dark_(ColorScheme::fromSeed(seed, ColorScheme::Brightness::dark)),
      animation_(new QVariantAnimation(this))
{
    animation_->setDuration(kAnimationMs);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setEasingCurve(QEasingCurve::InOutCubic);
    // Each frame blends from from_ to a freshly read target() at the eased progress, applies the
    // blend and emits applied.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        apply(ColorScheme::lerp(from_, target(), v.toDouble()));
        Q_EMIT applied();
    });
    // The first scheme is applied at once, with no animation. from_ is only set when an animation
    // starts.
    apply(target());
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // On Qt 6.5 and later, system colour scheme changes are followed. systemBrightness still lets
    // the environment variable win over them.
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
            [this] { setBrightness(systemBrightness()); });
#endif
}

MaterialTheme::~MaterialTheme() = default;

ColorScheme::Brightness MaterialTheme::systemBrightness()
{
    // The environment variable is trimmed and compared without regard to case. Any value other
    // than dark or light leaves the decision to the system.
    const QByteArray forced = qgetenv("QUILLON_THEME").trimmed().toLower();
    if (forced == "dark")
        return ColorScheme::Brightness::dark;
    if (forced == "light")
        return ColorScheme::Brightness::light;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // An unknown system colour scheme falls through to the palette test below.
    switch (QGuiApplication::styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark:
        return ColorScheme::Brightness::dark;
    case Qt::ColorScheme::Light:
        return ColorScheme::Brightness::light;
    default:
        break;
    }
#endif
    return initialPaletteIsDark() ? ColorScheme::Brightness::dark : ColorScheme::Brightness::light;
}

// This returns the applied static, not light_ or dark_, so it gives the blend currently shown.
const ColorScheme &MaterialTheme::scheme() { return appliedScheme(); }

void MaterialTheme::setSeed(QRgb seed)
{
    // An unchanged seed regenerates nothing and starts no animation.
    if (seed == seed_)
        return;
    seed_ = seed;
    light_ = ColorScheme::fromSeed(seed, ColorScheme::Brightness::light);
    dark_ = ColorScheme::fromSeed(seed, ColorScheme::Brightness::dark);
    animateTo(target());
}

void MaterialTheme::setBrightness(ColorScheme::Brightness brightness)
{
    if (brightness == brightness_)
        return;
    brightness_ = brightness;
    animateTo(target());
}

// The argument is ignored, because every frame reads target() again; a change during an animation
// therefore retargets it. from_ is the scheme shown at this moment, possibly a blend, so reversing
// half-way starts from what is on screen without a jump. stop() followed by start() runs the
// animation again from progress 0.
void MaterialTheme::animateTo(const ColorScheme &)
{
    from_ = appliedScheme();
    animation_->stop();
    animation_->start();
}

void MaterialTheme::finishAnimation()
{
    // Does nothing unless an animation is running.
    if (animation_->state() != QAbstractAnimation::Running)
        return;
    // Jumping to the full duration makes the animation report its end value. The frame handler
    // then applies the target scheme unblended before the animation stops.
    animation_->setCurrentTime(animation_->duration());
    animation_->stop();
}

void MaterialTheme::apply(const ColorScheme &scheme)
{
    // The static is updated first, so code that reads scheme() while the palette change is being
    // delivered sees the new colours. Each call also sets the whole style sheet again, once per
    // animation frame.
    appliedScheme() = scheme;
    QApplication::setPalette(palette(scheme));
    qApp->setStyleSheet(styleSheet(scheme));
}

QPalette MaterialTheme::palette(const ColorScheme &s)
{
    QPalette p;
    // Each role gets the same colour in the active, inactive and disabled groups; the lines below
    // then override single groups.
    auto set = [&p](QPalette::ColorRole role, const QColor &c) {
        p.setColor(QPalette::Active, role, c);
        p.setColor(QPalette::Inactive, role, c);
        p.setColor(QPalette::Disabled, role, c);
    };
    set(QPalette::Window, s.surface);
    set(QPalette::WindowText, s.onSurface);
    set(QPalette::Base, s.surface);
    set(QPalette::AlternateBase, s.surfaceContainerLow);
    set(QPalette::Text, s.onSurface);
    set(QPalette::Button, s.surfaceContainer);
    set(QPalette::ButtonText, s.primary);
    set(QPalette::BrightText, s.onError);
    set(QPalette::Highlight, s.primary);
    set(QPalette::HighlightedText, s.onPrimary);
    set(QPalette::ToolTipBase, s.inverseSurface);
    set(QPalette::ToolTipText, s.onInverseSurface);
    set(QPalette::PlaceholderText, s.onSurfaceVariant);
    set(QPalette::Link, s.primary);
    set(QPalette::LinkVisited, s.tertiary);
    set(QPalette::Light, s.surfaceBright);
    set(QPalette::Midlight, s.surfaceContainerHigh);
    set(QPalette::Mid, s.outlineVariant);
    set(QPalette::Dark, s.outline);
    set(QPalette::Shadow, s.shadow);
    // Disabled text is onSurface laid over surface at 38%, turned into an opaque colour with
    // blend.
    const QColor disabled = blend(s.surface, s.onSurface, 0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    // In inactive windows the selection uses the secondary container colours instead of primary.
    p.setColor(QPalette::Inactive, QPalette::Highlight, s.secondaryContainer);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, s.onSecondaryContainer);
    return p;
}

QString MaterialTheme::styleSheet(const ColorScheme &s)
{
    const QString onSurfaceDisabled = css(withOpacity(s.onSurface, 0.38));
    const QString containerDisabled = css(withOpacity(s.onSurface, 0.12));
    // The template names colours as %token. Each token is either a role from the macro, a derived
    // state colour from the table below, or one of five special tokens that are replaced first.
    QString sheet = QStringLiteral(R"(
QWidget { color: %onSurface; }
QWidget#surfacePane, QStackedWidget#navigationStack { background: %surface; }
QWidget#topBar { background: %surface; min-height: 64px; max-height: 64px; }
QLabel#topBarTitle { color: %onSurface; font-size: 22px; }
QFrame#divider { background: %outlineVariant; border: none; min-width: 1px; min-height: 1px; }

QPushButton { border: none; border-radius: 20px; min-height: 40px; padding: 0 24px;
              font-size: 14px; font-weight: 500; background: transparent; color: %primary; }
QPushButton:focus { outline: none; }
QPushButton[variant="filled"] { background: %primary; color: %onPrimary; }
QPushButton[variant="filled"]:hover { background: %primaryHover; }
QPushButton[variant="filled"]:pressed { background: %primaryPressed; }
QPushButton[variant="tonal"] { background: %secondaryContainer; color: %onSecondaryContainer; }
QPushButton[variant="tonal"]:hover { background: %tonalHover; }
QPushButton[variant="danger"] { background: %error; color: %onError; }
QPushButton[variant="danger"]:hover { background: %errorHover; }
QPushButton[variant="danger"]:pressed { background: %errorPressed; }
QPushButton[variant="text"] { padding: 0 12px; }
QPushButton[variant="text"]:hover { background: %primaryState8; }
QPushButton[variant="text"]:pressed { background: %primaryState12; }
QPushButton[variant="outlined"] { border: 1px solid %outline; }
QPushButton[variant="outlined"]:hover { background: %primaryState8; }
QPushButton:disabled, QPushButton[variant="filled"]:disabled, QPushButton[variant="tonal"]:disabled,
QPushButton[variant="danger"]:disabled { background: %containerDisabled; color: %onSurfaceDisabled; }
QPushButton[variant="text"]:disabled { background: transparent; }

QToolButton { border: none; border-radius: 20px; padding: 8px; background: transparent; color: %onSurfaceVariant; }
QToolButton:hover { background: %onSurfaceState8; }
QToolButton:pressed { background: %onSurfaceState12; }
/* The calendar's month and year sit on its navigation bar, which Qt paints in the highlight (primary). */
QCalendarWidget QToolButton { color: %onPrimary; }

QCheckBox { spacing: 12px; color: %onSurface; font-size: 14px; }
QCheckBox::indicator { width: 14px; height: 14px; border: 2px solid %onSurfaceVariant; border-radius: 2px;
                       background: transparent; }
QCheckBox::indicator:hover { border-color: %onSurface; }
QCheckBox::indicator:checked { border-color: %primary; background: %primary; image: url(%checkImage); }
QCheckBox::indicator:disabled { border-color: %onSurfaceDisabled; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QComboBox {
    background: %surfaceContainerHighest; color: %onSurface; border: none;
    border-bottom: 1px solid %onSurfaceVariant; border-top-left-radius: 4px; border-top-right-radius: 4px;
    padding: 8px 12px; selection-background-color: %primary; selection-color: %onPrimary; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QComboBox:focus {
    border-bottom: 2px solid %primary; }
QTextBrowser, QTextEdit[variant="plain"], QPlainTextEdit[variant="plain"],
QTextBrowser:focus, QTextEdit[variant="plain"]:focus, QPlainTextEdit[variant="plain"]:focus {
    background: %surface; border: none; padding: 0; }
QComboBox { padding-right: 36px; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 24px;
    margin-right: 8px; border: none; background: transparent; }
QComboBox::down-arrow { image: url(%arrowImage); width: 24px; height: 24px; }
QComboBox::down-arrow:disabled { image: url(%arrowDisabledImage); }
QComboBox QAbstractItemView { background: %surfaceContainer; border: none; padding: 4px 0;
    selection-background-color: %onSurfaceState12; selection-color: %onSurface; }

QListView, QTreeView, QListWidget, QTreeWidget, QTableView {
    background: %surface; border: none; outline: none; }
QListView::item, QTreeView::item, QListWidget::item, QTreeWidget::item {
    padding: 8px 12px; border-radius: 12px; color: %onSurface; }
QListView::item:hover, QTreeView::item:hover, QListWidget::item:hover, QTreeWidget::item:hover {
    background: %onSurfaceState8; }
QListView::item:selected, QTreeView::item:selected, QListWidget::item:selected, QTreeWidget::item:selected {
    background: %secondaryContainer; color: %onSecondaryContainer; }
QHeaderView::section { background: %surfaceContainer; color: %onSurfaceVariant; border: none; padding: 6px 12px; }

QMenu { background: %surfaceContainer; color: %onSurface; border: none; border-radius: 4px; padding: 8px 0; }
QMenu::item { padding: 10px 24px 10px 12px; background: transparent; }
QMenu::item:selected { background: %onSurfaceState8; }
QMenu::item:disabled { color: %onSurfaceDisabled; }
QMenu::separator { height: 1px; background: %outlineVariant; margin: 8px 0; }
QToolTip { background: %inverseSurface; color: %onInverseSurface; border: none; border-radius: 4px; padding: 4px 8px; }

QScrollBar:vertical { background: transparent; width: 12px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 12px; margin: 2px; }
QScrollBar::handle { background: %scrollHandle; border-radius: 4px; }
QScrollBar::handle:hover { background: %scrollHandleHover; }
QScrollBar::handle:vertical { min-height: 32px; margin: 0 2px; }
QScrollBar::handle:horizontal { min-width: 32px; margin: 2px 0; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QDialog { background: %surfaceContainerHigh; }
QWidget#dialogCard { background: %surfaceContainerHigh; border-radius: 28px; }
QLabel#dialogTitle { color: %onSurface; font-size: 20px; }
QLabel#dialogBody { color: %onSurfaceVariant; font-size: 14px; }

QWidget#snackbar { background: %inverseSurface; border-radius: 4px; }
QWidget#snackbar QLabel { color: %onInverseSurface; font-size: 14px; }
QWidget#snackbar QPushButton { color: %inversePrimary; background: transparent; padding: 0 12px; }

QProgressBar { background: %surfaceContainerHighest; border: none; border-radius: 2px; max-height: 4px; }
QProgressBar::chunk { background: %primary; border-radius: 2px; }
)");
    // Derived state colours first, then one entry for every role, each named after its role
    // through the macro.
    const std::pair<const char *, QColor> values[] = {
        {"primaryHover", blend(s.primary, s.onPrimary, 0.08)},
        {"primaryPressed", blend(s.primary, s.onPrimary, 0.12)},
        {"tonalHover", blend(s.secondaryContainer, s.onSecondaryContainer, 0.08)},
        {"errorHover", blend(s.error, s.onError, 0.08)},
        {"errorPressed", blend(s.error, s.onError, 0.12)},
        {"primaryState8", withOpacity(s.primary, 0.08)},
        {"primaryState12", withOpacity(s.primary, 0.12)},
        {"onSurfaceState8", withOpacity(s.onSurface, 0.08)},
        {"onSurfaceState12", withOpacity(s.onSurface, 0.12)},
        {"scrollHandle", withOpacity(s.onSurfaceVariant, 0.35)},
        {"scrollHandleHover", withOpacity(s.onSurfaceVariant, 0.6)},
#define QUILLON_ROLE_VALUE(name, l, d, p) {#name, s.name},
        QUILLON_COLOR_ROLES(QUILLON_ROLE_VALUE)
#undef QUILLON_ROLE_VALUE
    };
    // These five tokens are replaced before the general pass. None of them is in the table, and
    // each starts with a different prefix from any table name.
    sheet.replace(QStringLiteral("%onSurfaceDisabled"), onSurfaceDisabled);
    sheet.replace(QStringLiteral("%containerDisabled"), containerDisabled);
    sheet.replace(QStringLiteral("%checkImage"), checkMarkFile(s.onPrimary));
    sheet.replace(QStringLiteral("%arrowImage"), dropDownArrowFile(s.onSurfaceVariant));
    // The disabled arrow uses an opaque blend of onSurface at 38% over the field's colour, because
    // the SVG is filled with color.name(), which has no alpha.
    sheet.replace(QStringLiteral("%arrowDisabledImage"), dropDownArrowFile(blend(s.surfaceContainerHighest, s.onSurface, 0.38)));
    // Longest names first, so "%onSurfaceVariant" is not eaten by "%onSurface".
    std::vector<std::pair<QString, QString>> ordered;
    for (const auto &[name, color] : values)
        ordered.emplace_back(QLatin1Char('%') + QLatin1String(name), css(color));
    // std::sort is not stable, but two keys of equal length can only be prefixes of each other if
    // they are equal. So the longest-first order is all that matters, and it also keeps
    // %surfaceContainer from matching inside %surfaceContainerHighest.
    std::sort(ordered.begin(), ordered.end(),
              [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    // Each key is replaced everywhere in the sheet. The values are colour strings with no '%', so
    // an earlier replacement never creates a token for a later one to match.
    for (const auto &[key, value] : ordered)
        sheet.replace(key, value);
    return sheet;
}

} // namespace quillon
