/*
 * Shows a Mermaid flowchart as a horizontally scrolling, fixed-height view. Source text is parsed
 * into a Graph and laid out by flowchart::layout. The result goes to the painter_ member, which
 * the inner Canvas draws offset by the margin. The canvas is sized to the laid-out graph plus
 * margins, and the view's height is the canvas height, plus the scroll bar's height when the
 * canvas is wider than the view. A source with no nodes, or one that fails to parse, is rejected.
 */
#include "widgets/mermaid_native.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

#include "theme/material_theme.h"

namespace quillon {

class MermaidFlowchart::Canvas : public QWidget {
public:
    Canvas(MermaidFlowchart *owner) : QWidget(owner), owner_(owner) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The canvas fills its own background with the theme's surface colour; the translation
        // keeps the drawing clear of the margin.
        p.fillRect(rect(), MaterialTheme::scheme().surface);
        p.translate(flowchart::kMargin, flowchart::kMargin);
        owner_->painter_.paint(p);
    }

private:
    MermaidFlowchart *owner_;
};

std::unique_ptr<MermaidFlowchart> MermaidFlowchart::tryParse(const QString &code, QWidget *parent)
{
    std::optional<Graph> graph = flowchart::parse(code);
    // A nullptr result means the code is not a flowchart this parser can draw, or it has no nodes.
    if (!graph || graph->nodeIds.empty())
        return nullptr;
    return std::make_unique<MermaidFlowchart>(std::move(*graph), parent);
}

MermaidFlowchart::MermaidFlowchart(Graph graph, QWidget *parent)
    : QScrollArea(parent), graph_(std::move(graph)), painter_(flowchart::layout(graph_), MaterialTheme::scheme()),
      canvas_(new Canvas(this))
{
    setObjectName(QStringLiteral("mermaidFlowchart"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(canvas_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    relayout();
}

bool MermaidFlowchart::setSource(const QString &code)
{
    std::optional<Graph> graph = flowchart::parse(code);
    if (!graph || graph->nodeIds.empty())
        return false;
    // An unchanged graph skips layout and repaint. Returning true still tells the caller the
    // source is valid.
    if (*graph != graph_) {
        graph_ = std::move(*graph);
        relayout();
    }
    return true;
}

void MermaidFlowchart::relayout()
{
    const Laid laid = flowchart::layout(graph_);
    painter_.setLaid(laid);
    // The canvas size is the layout plus a margin on each side, rounded up to whole pixels.
    canvas_->setFixedSize(int(std::ceil(laid.width + 2 * flowchart::kMargin)),
                          int(std::ceil(laid.height + 2 * flowchart::kMargin)));
    canvas_->update();
    fitHeight();
    updateGeometry();
}

int MermaidFlowchart::heightAt(int width) const
{
    // Example: a canvas 800 wide and 300 high in a 600 px view gives 300 plus the scroll bar's
    // height.
    return canvas_->height() + (canvas_->width() > width ? horizontalScrollBar()->sizeHint().height() : 0);
}

void MermaidFlowchart::fitHeight()
{
    // Before the view has a width, the canvas height alone is used, since it is not yet known
    // whether a scroll bar will show.
    if (width() > 0)
        setFixedHeight(heightAt(width()));
    else
        setFixedHeight(canvas_->height());
}

QSize MermaidFlowchart::sizeHint() const { return {canvas_->width(), canvas_->height()}; }

QSize MermaidFlowchart::minimumSizeHint() const { return {48, canvas_->height()}; }

void MermaidFlowchart::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    fitHeight();
}

void MermaidFlowchart::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    // The canvas repaints on a palette change only when setScheme reports that the colours
    // actually changed.
    if (event->type() == QEvent::PaletteChange && painter_.setScheme(MaterialTheme::scheme()))
        canvas_->update();
}

} // namespace quillon
