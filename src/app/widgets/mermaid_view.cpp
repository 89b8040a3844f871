/*
 * Chooses between two ways of showing a diagram. When MermaidFlowchart::tryParse accepts the
 * source, the chart is a child sized to the view's width, and the state stays native. Otherwise a
 * web rendering starts on first show, either from MermaidRaster's cache or from a
 * MermaidController guarded by a single-shot time limit. finish() is the one exit of every
 * rendering: a cache hit, the controller's signal, the limit or a missing renderer. It turns the
 * PNG into a pixmap or falls back to the failed state. heightForWidth, sizeHint and paintEvent all
 * branch on the state that setState() records.
 */
#include "widgets/mermaid_view.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>

#include <cmath>

#include "theme/material_theme.h"
#include "widgets/mermaid_native.h"
#include "widgets/progress_ring.h"

namespace quillon {

namespace {
// Height of the band shown while rendering; the progress ring is centred inside it, and it is also
// the fallback height.
constexpr int kBandHeight = 48;
constexpr int kSourcePadding = 12;
// Shared by every view; start() reads it each time it arms the timer, so a new limit applies to
// renderings started afterwards.
std::chrono::milliseconds renderLimit = MermaidRaster::kViewLimit;
} // namespace

void MermaidView::setRenderLimit(std::chrono::milliseconds limit) { renderLimit = limit; }

MermaidView::MermaidView(QString source, QWidget *parent) : QWidget(parent), source_(std::move(source))
{
    setObjectName(QStringLiteral("mermaidView"));
    // No layout: a layout's own height would stand in for heightForWidth() below.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    limit_ = new QTimer(this);
    limit_->setSingleShot(true);
    // Running out of time counts as failure: finish() with no image shows the source text.
    connect(limit_, &QTimer::timeout, this, [this] { finish(std::nullopt); });
    themeSettle_ = new QTimer(this);
    themeSettle_->setSingleShot(true);
    // Waits out the theme animation plus a margin, so the scheme read on timeout is the final one;
    // each palette change restarts the timer, which merges a burst of changes into one check.
    themeSettle_->setInterval(MaterialTheme::kAnimationMs + 100);
    connect(themeSettle_, &QTimer::timeout, this, [this] {
        const ColorScheme &scheme = MaterialTheme::scheme();
        // Re-renders only a started web rendering whose brightness or surface colour no longer
        // matches; started_ must be cleared first because start() returns at once while it is set.
        if (started_ && !native_ &&
            (scheme.isDark() != renderedDark_ || MermaidRaster::colorText(scheme.surface) != renderedBackground_)) {
            started_ = false;
            start();
        }
    });
    // A parsed chart skips the web path for good: start() returns early while native_ is set, so
    // neither the timer nor a controller is used.
    if (auto chart = MermaidFlowchart::tryParse(source_, this)) {
        native_ = chart.release();
        native_->installEventFilter(this); // its height follows its scroll bar
        state_ = State::native;
    } else {
        // The ring exists only on the web path, so a null progress_ also marks the native case.
        progress_ = new ProgressRing(20, 2.5, this);
    }
}

MermaidView::~MermaidView() = default;

void MermaidView::setSource(const QString &source)
{
    // The web path keeps its image; the new source is what the failed text and any later theme
    // re-render use, but no rendering starts here.
    source_ = source;
    if (native_)
        native_->setSource(source);
}

void MermaidView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!started_)
        start();
}

void MermaidView::start()
{
    if (native_ || started_)
        return;
    started_ = true;
    const ColorScheme &scheme = MaterialTheme::scheme();
    // Records what was rendered for, so the theme-settle check can compare against it.
    renderedDark_ = scheme.isDark();
    renderedBackground_ = MermaidRaster::colorText(scheme.surface);
    // A cache hit finishes synchronously, so the progress band never appears.
    if (auto hit = MermaidRaster::cached(source_, renderedBackground_, renderedDark_)) {
        finish(std::move(hit));
        return;
    }
    setState(State::rendering);
    if (!MermaidRaster::available()) {
        finish(std::nullopt);
        return;
    }
    controller_ = MermaidRaster::controller(source_, renderedDark_, renderedBackground_);
    // The limit is armed after connecting; finish() stops it again whichever way the rendering
    // ends.
    connect(controller_.get(), &MermaidController::finished, this, [this] { finish(controller_->result()); });
    limit_->start(renderLimit);
}

void MermaidView::finish(std::optional<MermaidPng> image)
{
    limit_->stop();
    if (controller_) {
        // Called from the controller's own signal: it is deleted once that has returned.
        controller_.release()->deleteLater();
    }
    image_ = std::move(image);
    pixmap_ = QPixmap();
    // A PNG that does not decode, or a zero logical size, ends as failed; the w and h checks keep
    // imageRect and heightForWidth from dividing by zero.
    if (image_ && pixmap_.loadFromData(image_->png, "PNG") && image_->w > 0 && image_->h > 0) {
        // The PNG holds more pixels than its logical size: a 1200-pixel-wide PNG with w 600 gets
        // ratio 2 and paints 600 logical pixels wide.
        pixmap_.setDevicePixelRatio(pixmap_.width() / image_->w);
        setState(State::image);
    } else {
        image_.reset();
        setState(State::failed);
    }
}

void MermaidView::setState(State state)
{
    if (progress_)
        progress_->setVisible(state == State::rendering);
    const bool changed = state != state_;
    state_ = state;
    // Geometry is refreshed even when the state repeats, since a re-render after a theme change
    // can bring an image of another size.
    updateGeometry();
    update();
    if (changed)
        Q_EMIT stateChanged(state);
}

QFont MermaidView::sourceFont() const
{
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    return mono;
}

int MermaidView::failedHeight(int width) const
{
    // Lays out the source with the same font, wrap mode and padding that paintEvent draws with, so
    // the height reserved matches the text painted.
    QTextLayout layout(source_, sourceFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    // At least one pixel, so a view narrower than its padding still yields lines instead of a zero
    // line width.
    const double lineWidth = std::max(1, width - 2 * kSourcePadding);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return int(std::ceil(y)) + 2 * kSourcePadding;
}

int MermaidView::heightForWidth(int width) const
{
    switch (state_) {
    case State::native:
        return native_->heightAt(width);
    case State::rendering:
        return kBandHeight;
    case State::failed:
        return failedHeight(width);
    case State::image: {
        // Never scales up: an 800×400 image gives 250 at width 500 and stays 400 at width 1000.
        const double w = std::min<double>(image_->w, width);
        return int(std::ceil(image_->h * w / image_->w));
    }
    }
    return kBandHeight;
}

QSize MermaidView::sizeHint() const
{
    switch (state_) {
    case State::native:
        return native_->sizeHint();
    case State::image:
        return {int(std::ceil(image_->w)), int(std::ceil(image_->h))};
    case State::failed:
        // The height of the wrapped source at a nominal width of 400.
        return {400, failedHeight(400)};
    case State::rendering:
        break;
    }
    return {200, kBandHeight};
}

QSize MermaidView::minimumSizeHint() const
{
    if (state_ == State::native)
        return native_->minimumSizeHint();
    return {48, state_ == State::rendering ? kBandHeight : 16};
}

QRectF MermaidView::imageRect() const
{
    // Fits both width and height without upscaling, centred horizontally at the top: 800×400 in a
    // 400×300 view gives scale 0.5, a 400×200 rect at x 0.
    const double scale = std::min(1.0, std::min(width() / image_->w, height() / image_->h));
    const double w = image_->w * scale, h = image_->h * scale;
    return {(width() - w) / 2, 0, w, h};
}

void MermaidView::paintEvent(QPaintEvent *)
{
    // The native chart paints in its own child, and while rendering only the ring shows.
    if (state_ != State::image && state_ != State::failed)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (state_ == State::image) {
        p.drawPixmap(imageRect(), pixmap_, QRectF(pixmap_.rect()));
        return;
    }
    const ColorScheme &scheme = MaterialTheme::scheme();
    p.setPen(Qt::NoPen);
    p.setBrush(scheme.surfaceContainerHighest);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.setPen(scheme.onSurface);
    p.setFont(sourceFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    p.drawText(QRectF(rect()).adjusted(kSourcePadding, kSourcePadding, -kSourcePadding, -kSourcePadding), source_,
               option);
}

void MermaidView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (native_)
        native_->setGeometry(0, 0, width(), native_->heightAt(width()));
    if (progress_) {
        const QSize s = progress_->sizeHint();
        progress_->setGeometry((width() - s.width()) / 2, (kBandHeight - s.height()) / 2, s.width(), s.height());
    }
}

bool MermaidView::eventFilter(QObject *watched, QEvent *event)
{
    // The chart's height changed, for example because its scroll bar appeared, so the layout must
    // query heightForWidth again.
    if (watched == native_ && event->type() == QEvent::Resize && native_->height() != height())
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

void MermaidView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only web renderings depend on the palette; a native chart reacts in its own changeEvent.
    if (event->type() == QEvent::PaletteChange && !native_ && started_)
        themeSettle_->start(); // the fade between schemes ends first
}

} // namespace quillon
