/*
 * Implements a drawing sheet that stores strokes in sheet units, kSheetWidth wide, and scales them
 * to its current width for painting, so a drawing keeps its shape whatever the widget's size.
 * DrawingScreen wraps the sheet with undo, clear and save in the top bar and a pen, an eraser,
 * colour swatches and a width slider below. A press starts a stroke and moves extend the last one;
 * only the start emits strokesChanged, which makes the screen refresh its buttons and icons.
 * Saving turns the strokes into SVG with toSvg; finish hands the result to onDone_ once and closes
 * the screen, and the destructor reports nothing if onDone_ is still set. The sheet has no layout:
 * layoutSheet places it inside sheetArea_ on each resize.
 */
#include "screens/drawing_screen.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QTabletEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "theme/material_theme.h"
#include "widgets/material_icons.h"
#include "screens/navigator.h"
#include "widgets/top_bar.h"

namespace quillon {

// Each entry becomes one swatch, in this order; the first matches the sheet's default penColor.
const uint32_t DrawingScreen::kPalette[5] = {0xFF000000, 0xFF4C7DF0, 0xFFF44336, 0xFF4CAF50, 0xFFFF9800};

DrawingSheet::DrawingSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("drawingSheet"));
    // Tablet tracking delivers stylus moves even without a press; tabletEvent extends a stroke
    // only while dragging_ is set.
    setAttribute(Qt::WA_TabletTracking);
    setCursor(Qt::CrossCursor);
}

std::optional<QPointF> DrawingSheet::toCanvas(const QPointF &local) const
{
    if (width() <= 0)
        return std::nullopt; // not laid out yet
    // Example: a sheet shown 500 px wide has scale 0.5, so a press at (100, 50) is stored as (200,
    // 100).
    const double scale = width() / double(kSheetWidth);
    return QPointF(local.x() / scale, local.y() / scale);
}

void DrawingSheet::start(const QPointF &local)
{
    const auto p = toCanvas(local);
    if (!p)
        return;
    Stroke s;
    // The eraser is a stroke like any other, white and four times the pen width: width 3 erases 12
    // units wide.
    s.color = eraser ? 0xFFFFFFFF : penColor;
    s.width = eraser ? penWidth * 4 : penWidth;
    s.points.append(*p);
    strokes.append(s);
    update();
    // Only a new stroke changes whether there is anything to undo, clear or save, so extend
    // repaints without this signal.
    Q_EMIT strokesChanged();
}

void DrawingSheet::extend(const QPointF &local)
{
    const auto p = toCanvas(local);
    // A move with no stroke started, or before layout, is dropped.
    if (!p || strokes.isEmpty())
        return;
    strokes.last().points.append(*p);
    update();
}

void DrawingSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    // The same scale as toCanvas turns stored points, and the pen width, back into widget pixels.
    const double scale = width() / double(kSheetWidth);
    for (const Stroke &s : strokes) {
        if (s.points.isEmpty())
            continue;
        QPainterPath path(s.points[0] * scale);
        for (qsizetype i = 1; i < s.points.size(); ++i)
            path.lineTo(s.points[i] * scale);
        QPen pen{QColor::fromRgba(s.color), s.width * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin};
        painter.strokePath(path, pen);
        // The dot is drawn with the stroke's own round-capped pen, so its diameter equals the
        // stroke width.
        if (s.points.size() == 1) { // a tap: a round dot
            painter.setPen(pen);
            painter.drawPoint(s.points[0] * scale);
        }
    }
    painter.setPen(QPen(MaterialTheme::scheme().outlineVariant, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1 px outline on pixel centres inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void DrawingSheet::mousePressEvent(QMouseEvent *event)
{
    // Other buttons neither start a stroke nor set dragging_.
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    start(event->position());
}

void DrawingSheet::mouseMoveEvent(QMouseEvent *event)
{
    // A move counts only while the left button is still held, besides dragging_.
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        extend(event->position());
}

void DrawingSheet::tabletEvent(QTabletEvent *event)
{
    switch (event->type()) {
    case QEvent::TabletPress:
        dragging_ = true;
        start(event->position());
        break;
    case QEvent::TabletMove:
        if (dragging_)
            extend(event->position());
        break;
    case QEvent::TabletRelease:
        dragging_ = false;
        break;
    default:
        break;
    }
    // Accepting the tablet event keeps Qt from sending a synthesized mouse event for it, which
    // would start or extend the stroke a second time.
    event->accept();
}

namespace {

// Toolbar buttons share the style sheet's "icon" variant, a 24 px icon and a tooltip.
QToolButton *iconButton(QWidget *parent, const QString &tooltip)
{
    auto *b = new QToolButton(parent);
    b->setProperty("variant", QStringLiteral("icon"));
    b->setAutoRaise(true);
    b->setIconSize(QSize(24, 24));
    b->setToolTip(tooltip);
    return b;
}

} // namespace

DrawingScreen::DrawingScreen(std::optional<QString> svg, std::function<void(std::optional<QString>)> onDone,
                             QWidget *parent)
    : QWidget(parent), onDone_(std::move(onDone))
{
    setObjectName(QStringLiteral("drawingScreen"));
    const AppL10n &t = AppL10n::of();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TopBar(t.drawTitle(), this);
    bar->addNavigation(QString());
    // Leaving by the navigation button finishes with no drawing.
    connect(bar, &TopBar::navigationClicked, this, [this] { finish(std::nullopt); });
    undo_ = iconButton(bar, t.drawUndo());
    clear_ = iconButton(bar, t.drawClear());
    save_ = iconButton(bar, t.drawSave());
    undo_->setShortcut(QKeySequence::Undo);
    connect(undo_, &QToolButton::clicked, this, &DrawingScreen::undo);
    connect(clear_, &QToolButton::clicked, this, &DrawingScreen::clear);
    connect(save_, &QToolButton::clicked, this, &DrawingScreen::saveDrawing);
    bar->addTrailing(undo_);
    bar->addTrailing(clear_);
    bar->addTrailing(save_);
    layout->addWidget(bar);

    // sheetArea_ has no layout of its own; its resizes come to eventFilter, which sizes and
    // centres the sheet.
    sheetArea_ = new QWidget(this);
    sheet_ = new DrawingSheet(sheetArea_);
    sheetArea_->installEventFilter(this);
    connect(sheet_, &DrawingSheet::strokesChanged, this, &DrawingScreen::refresh);
    layout->addWidget(sheetArea_, 1);

    auto *tools = new QWidget(this);
    tools->setObjectName(QStringLiteral("drawingTools"));
    auto *row = new QHBoxLayout(tools);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    pen_ = iconButton(tools, t.drawPen());
    eraser_ = iconButton(tools, t.drawEraser());
    pen_->setCheckable(true);
    eraser_->setCheckable(true);
    connect(pen_, &QToolButton::clicked, this, [this] { setEraser(false); });
    connect(eraser_, &QToolButton::clicked, this, [this] { setEraser(true); });
    row->addWidget(pen_);
    row->addWidget(eraser_);
    row->addSpacing(8);
    for (uint32_t color : kPalette) {
        auto *swatch = new QToolButton(tools);
        swatch->setFixedSize(28, 28);
        // The colour is kept on the button so refresh can read it back and ring the current one.
        swatch->setProperty("swatchColor", QVariant::fromValue(color));
        connect(swatch, &QToolButton::clicked, this, [this, color] { setPenColor(color); });
        swatches_.append(swatch);
        row->addWidget(swatch);
    }
    row->addSpacing(8);
    slider_ = new QSlider(Qt::Horizontal, tools);
    slider_->setRange(100, 1200); // hundredths: the width moves continuously from 1 to 12
    // 300 stands for width 3, the sheet's default penWidth; the slider is connected only after
    // this, so the default is not written again.
    slider_->setValue(300);
    connect(slider_, &QSlider::valueChanged, this, [this](int v) { sheet_->penWidth = v / 100.0; });
    row->addWidget(slider_, 1);
    layout->addWidget(tools);

    // An earlier drawing is parsed back into strokes to draw on.
    if (svg)
        sheet_->strokes = parseSvg(*svg);
    // The first refresh sets every icon, enabled state and checked state before the screen is
    // shown.
    refresh();
}

DrawingScreen::~DrawingScreen()
{
    // A screen destroyed without finishing still answers the caller, with nothing; finish has
    // already cleared onDone_ when it ran.
    if (onDone_)
        std::exchange(onDone_, nullptr)(std::nullopt);
}

void DrawingScreen::undo()
{
    if (!sheet_->strokes.isEmpty())
        sheet_->strokes.removeLast();
    sheet_->update();
    refresh();
}

void DrawingScreen::clear()
{
    sheet_->strokes.clear();
    sheet_->update();
    refresh();
}

void DrawingScreen::saveDrawing()
{
    // An empty sheet is never saved; the save button is disabled in that state as well.
    if (sheet_->strokes.isEmpty())
        return;
    finish(toSvg(sheet_->strokes));
}

void DrawingScreen::finish(std::optional<QString> result)
{
    if (onDone_)
        std::exchange(onDone_, nullptr)(std::move(result));
    navigator::close(this);
}

void DrawingScreen::setPenColor(uint32_t color)
{
    sheet_->penColor = color;
    // Picking a colour also switches back from the eraser to the pen.
    sheet_->eraser = false;
    refresh();
}

void DrawingScreen::setEraser(bool on)
{
    sheet_->eraser = on;
    refresh();
}

void DrawingScreen::refresh()
{
    const ColorScheme &c = MaterialTheme::scheme();
    const bool any = !sheet_->strokes.isEmpty();
    undo_->setEnabled(any);
    clear_->setEnabled(any);
    save_->setEnabled(any);
    // Disabled actions are tinted with the outline colour, enabled ones with their normal colours.
    undo_->setIcon(materialIcons::icon(QStringLiteral("undo"), any ? c.onSurfaceVariant : c.outline));
    clear_->setIcon(materialIcons::icon(QStringLiteral("delete_sweep"), any ? c.onSurfaceVariant : c.outline));
    save_->setIcon(materialIcons::icon(QStringLiteral("check"), any ? c.primary : c.outline));
    pen_->setChecked(!sheet_->eraser);
    eraser_->setChecked(sheet_->eraser);
    pen_->setIcon(materialIcons::icon(QStringLiteral("edit"), !sheet_->eraser ? c.primary : c.onSurfaceVariant));
    eraser_->setIcon(materialIcons::icon(QStringLiteral("ink_eraser"), sheet_->eraser ? c.primary : c.onSurfaceVariant));
    for (QToolButton *s : swatches_) {
        const uint32_t color = s->property("swatchColor").value<uint32_t>();
        // The ring marks the pen's current colour, and no swatch while the eraser is on.
        const bool ring = !sheet_->eraser && color == sheet_->penColor;
        s->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 12px; border: %2; min-width: 24px; "
                                        "max-width: 24px; min-height: 24px; max-height: 24px; }")
                             .arg(QColor::fromRgba(color).name(),
                                  ring ? QStringLiteral("2px solid %1").arg(c.onSurface.name()) : QStringLiteral("none")));
    }
    // The screen's background comes from the theme's surface, set through its object name.
    setStyleSheet(QStringLiteral("#drawingScreen { background: %1; }").arg(c.surface.name()));
}

void DrawingScreen::layoutSheet()
{
    // As large as the space allows at the sheet's 1000 : 1400 ratio, centred.
    const QRect area = sheetArea_->rect().adjusted(12, 12, -12, -12);
    // Example: a 700 × 1200 area gives 700 × 980, which fits; a 1000 × 800 area gives 1000 × 1120,
    // too tall, so 571 × 800 is used instead.
    QSize size(area.width(), area.width() * kSheetHeight / kSheetWidth);
    if (size.height() > area.height())
        size = QSize(area.height() * kSheetWidth / kSheetHeight, area.height());
    sheet_->setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

bool DrawingScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sheetArea_ && event->type() == QEvent::Resize)
        layoutSheet();
    return QWidget::eventFilter(watched, event);
}

void DrawingScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Restyling sends palette changes of its own: only the theme's change is followed.
    if (event->type() == QEvent::PaletteChange && !property("restyling").toBool()) {
        // refresh sets style sheets, which send palette changes of their own; the flag keeps those
        // from calling refresh again.
        setProperty("restyling", true);
        refresh();
        setProperty("restyling", false);
    }
}

} // namespace quillon
