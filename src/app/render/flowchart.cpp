/*
 * Parses the flowchart subset line by line into a Graph. layout() ranks the nodes by the longest
 * path along the edges and places each rank as a centred row (top to bottom) or column (left to
 * right) of boxes of one height. FlowPainter needs only that Laid and a colour scheme, and paints
 * the same way on screen and into the PNG, which rasterizeToPng() makes at three times the logical
 * size.
 */
#include "render/flowchart.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

namespace quillon {

namespace flowchart {

namespace {

// "\w" of the diagram language is ASCII only: letters, digits and "_".
#define W "[A-Za-z0-9_]"
// Opening and closing brackets are matched independently, so a mixed pair such as "A[x)" is
// accepted too.
#define OPEN "[\\[(\\{]"
#define CLOSE "[\\]\\)\\}]"
// A label cannot contain a closing bracket of any kind.
#define LABEL "([^\\]\\)\\}]*)"

const QRegularExpression &headerPattern()
{
    // The lookahead stops "graph TDX" from matching. The keyword and the direction are both
    // case-insensitive.
    static const QRegularExpression re(QStringLiteral("^\\s*(graph|flowchart)\\s+(TD|TB|LR|RL|BT)(?![A-Za-z0-9_])"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &edgePattern()
{
    // Groups: 1 is the source id, 2 its label, 3 the edge label between bars, 4 the target id, 5
    // its label. Nothing anchors the end, so "A --> B --> C" yields only the edge from A to B.
    static const QRegularExpression re(QStringLiteral("^\\s*(" W "+)(?:" OPEN LABEL CLOSE ")?\\s*-->\\s*"
                                                      "(?:\\|([^|]*)\\|\\s*)?(" W "+)(?:" OPEN LABEL CLOSE ")?"));
    return re;
}

const QRegularExpression &nodePattern()
{
    // Anchored at both ends, so a bare id, or text after the closing bracket, matches nothing and
    // the line is ignored.
    static const QRegularExpression re(QStringLiteral("^\\s*(" W "+)\\s*" OPEN LABEL CLOSE "\\s*$"));
    return re;
}

#undef W
#undef OPEN
#undef CLOSE
#undef LABEL

// A group that did not take part in the match is "no bracket"; an empty one is "[]".
std::optional<QString> group(const QRegularExpressionMatch &m, int n)
{
    // capturedStart is -1 for a group that did not take part in the match.
    if (m.capturedStart(n) < 0)
        return std::nullopt;
    return m.captured(n);
}

void ensure(Graph &g, const QString &id, const std::optional<QString> &label)
{
    // The first appearance fixes the node's place in nodeIds. Its label is the bracket text as
    // written, or the id when there is no bracket.
    if (!g.labels.contains(id)) {
        g.nodeIds.push_back(id);
        g.labels.insert(id, label ? *label : id);
    }
    // A later label that is not blank replaces the earlier one, trimmed; a blank or missing label
    // keeps it. So "A --> B" followed by "B[Done]" labels B "Done".
    if (label && !label->trimmed().isEmpty())
        g.labels[id] = label->trimmed();
}

QFont labelFont(double size)
{
    QFont f = QGuiApplication::font();
    f.setPixelSize(int(size));
    return f;
}

} // namespace

std::optional<Graph> parse(const QString &code)
{
    Graph g;
    bool header = false;
    // The header may be on any line. Lines before it are still parsed, and a later header sets the
    // direction again.
    const QStringList lines = code.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (const auto m = headerPattern().match(line); m.hasMatch()) {
            const QString dir = m.captured(2).toUpper();
            // RL is drawn as LR and BT as TD; only the axis is kept.
            g.direction = (dir == QLatin1String("LR") || dir == QLatin1String("RL")) ? QStringLiteral("LR")
                                                                                      : QStringLiteral("TD");
            header = true;
            continue;
        }
        if (const auto m = edgePattern().match(line); m.hasMatch()) {
            ensure(g, m.captured(1), group(m, 2));
            ensure(g, m.captured(4), group(m, 5));
            // The edge label is trimmed, and an edge without bars gets "". Duplicate edges are all
            // kept.
            g.edges.push_back({m.captured(1), m.captured(4), group(m, 3) ? m.captured(3).trimmed() : QString()});
            continue;
        }
        if (const auto m = nodePattern().match(line); m.hasMatch())
            ensure(g, m.captured(1), group(m, 2));
    }
    // Without a header the text is not taken as a flowchart, even when it holds edges.
    if (!header)
        return std::nullopt;
    return g;
}

double labelWidth(const QString &label)
{
    // The layout asks for thousands of widths in a large chart; the metrics object is kept.
    static const QFontMetricsF metrics(labelFont(kLabelSize));
    return metrics.horizontalAdvance(label);
}

Laid layout(const Graph &graph)
{
    Laid laid;
    laid.direction = graph.direction;
    laid.edges = graph.edges;
    const bool td = graph.direction != QLatin1String("LR");

    // Ranks: relax along the edges; a pass limit stops cycles.
    QHash<QString, int> rank;
    for (const QString &id : graph.nodeIds)
        rank.insert(id, 0);
    // There is at most one pass per node. An acyclic graph settles within that many, while a cycle
    // such as A-->B, B-->A keeps raising its ranks until the limit stops it. Example: the edges
    // A-->B and B-->C give A rank 0, B rank 1 and C rank 2.
    for (size_t pass = 0; pass < graph.nodeIds.size(); ++pass) {
        bool changed = false;
        for (const FlowEdge &e : graph.edges) {
            const int want = rank.value(e.from) + 1;
            if (rank.value(e.to) < want) {
                rank[e.to] = want;
                changed = true;
            }
        }
        if (!changed)
            break;
    }

    laid.boxes.reserve(graph.nodeIds.size());
    // std::map keeps the layers in rank order, which is the order they are placed in.
    std::map<int, std::vector<int>> layers; // rank -> box indexes in node order
    for (const QString &id : graph.nodeIds) {
        const QString label = graph.label(id);
        // Example: a label 40 wide gives a box 40 + 28 = 68 wide. A label 10 wide is raised to 60,
        // and one 300 wide is cut to 260; its text is elided when painted.
        const double w = std::clamp(labelWidth(label) + kBoxPadding, kMinBoxWidth, kMaxBoxWidth);
        laid.boxOf.insert(id, int(laid.boxes.size()));
        layers[rank.value(id)].push_back(int(laid.boxes.size()));
        laid.boxes.push_back({label, QRectF(0, 0, w, kBoxHeight)});
    }

    // The room a layer takes across the flow is the sum of box widths top to bottom, or of box
    // heights (all 40) left to right, plus one gap between neighbours. Example: TD widths 80 and
    // 100 give 80 + 100 + 28 = 208.
    auto extent = [&](const std::vector<int> &layer) {
        double sum = 0;
        for (int i : layer)
            sum += td ? laid.boxes[size_t(i)].rect.width() : kBoxHeight;
        return sum + kGap * double(layer.size() - 1);
    };
    double across = 0; // C: the largest layer extent
    for (const auto &[r, layer] : layers)
        across = std::max(across, extent(layer));

    double along = kMargin; // D
    for (const auto &[r, layer] : layers) {
        // Centres each layer on the widest one. With across at 208, a layer of one box 100 wide
        // starts at (208 - 100) / 2 + 8 = 62.
        double pos = (across - extent(layer)) / 2 + kMargin;
        // Left to right, a layer is as thick as its widest box, which is found while the boxes are
        // placed.
        double thickness = td ? kBoxHeight : 0;
        for (int i : layer) {
            QRectF &rect = laid.boxes[size_t(i)].rect;
            const double w = rect.width();
            if (td) {
                rect = QRectF(pos, along, w, kBoxHeight);
                pos += w + kGap;
            } else {
                rect = QRectF(along, pos, w, kBoxHeight);
                pos += kBoxHeight + kGap;
                thickness = std::max(thickness, w);
            }
        }
        // The layer gap is added after every layer, the last one included.
        along += thickness + kLayerGap;
    }
    // Example: a TD chart whose layers have extents 100 and 208 is 208 + 16 = 224 wide and 8 + 40
    // + 56 + 40 + 56 = 200 high.
    if (td) {
        laid.width = across + 2 * kMargin;
        laid.height = along;
    } else {
        laid.width = along;
        laid.height = across + 2 * kMargin;
    }
    return laid;
}

std::optional<RasterizedDiagram> rasterizeToPng(const QString &code)
{
    const std::optional<Graph> graph = parse(code);
    if (!graph || graph->nodeIds.empty())
        return std::nullopt;
    const Laid laid = layout(*graph);
    // The image adds one more margin on each side of the layout's size.
    const double w = laid.width + 2 * kMargin, h = laid.height + 2 * kMargin;
    // Scaled by 3 and rounded up, so the bitmap covers the whole logical area.
    QImage image(int(std::ceil(w * kRasterScale)), int(std::ceil(h * kRasterScale)), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::white);
    {
        // The painter lives only inside this block, so it has ended before the image is encoded.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(kRasterScale, kRasterScale);
        p.fillRect(QRectF(0, 0, w, h), Qt::white);
        // Shifts the drawing inside the extra margin.
        p.translate(kMargin, kMargin);
        FlowPainter(laid, ColorScheme::fromSeed(kExportSeed, ColorScheme::Brightness::light)).paint(p);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A failed or empty encoding gives none rather than an empty image.
    if (!image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    return RasterizedDiagram{png, w, h};
}

} // namespace flowchart

bool FlowPainter::setLaid(const Laid &laid)
{
    // An equal layout answers false so the caller can skip a repaint.
    if (laid == laid_)
        return false;
    laid_ = laid;
    return true;
}

bool FlowPainter::setScheme(const ColorScheme &scheme)
{
    if (scheme == scheme_)
        return false;
    scheme_ = scheme;
    return true;
}

void FlowPainter::paint(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Edges are drawn first so that the boxes painted after them cover the ends of the lines.
    for (const FlowEdge &e : laid_.edges)
        paintEdge(painter, e);
    for (const Box &b : laid_.boxes)
        paintBox(painter, b);
    painter.restore();
}

void FlowPainter::paintEdge(QPainter &painter, const FlowEdge &edge) const
{
    const Box *from = laid_.box(edge.from);
    const Box *to = laid_.box(edge.to);
    // An edge whose end has no box is skipped.
    if (!from || !to)
        return;
    const bool td = laid_.direction != QLatin1String("LR");
    // In TD the line runs from the bottom centre of the source to the top centre of the target; in
    // LR it runs from the right middle to the left middle.
    const QPointF a = td ? QPointF(from->rect.center().x(), from->rect.bottom())
                         : QPointF(from->rect.right(), from->rect.center().y());
    const QPointF b = td ? QPointF(to->rect.center().x(), to->rect.top())
                         : QPointF(to->rect.left(), to->rect.center().y());
    QPen pen(scheme_.onSurfaceVariant, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(a, b);
    // The head: two strokes of length 9 turned half a radian either side, back from the end.
    const double theta = std::atan2(b.y() - a.y(), b.x() - a.x());
    constexpr double kHead = 9, kSpread = 0.5;
    // Subtracting the turned vector steps back from the tip towards the source.
    painter.drawLine(b, b - QPointF(kHead * std::cos(theta - kSpread), kHead * std::sin(theta - kSpread)));
    painter.drawLine(b, b - QPointF(kHead * std::cos(theta + kSpread), kHead * std::sin(theta + kSpread)));

    if (edge.label.isEmpty())
        return;
    QFont font = flowchart::labelFont(flowchart::kEdgeLabelSize);
    const QFontMetricsF fm(font);
    const QSizeF text(fm.horizontalAdvance(edge.label), fm.height());
    const QPointF mid = (a + b) / 2;
    // Padded by 8 across and 4 up and down, and centred on the line's midpoint. The fill in the
    // surface colour hides the line under the text.
    const QRectF bg(mid.x() - (text.width() + 8) / 2, mid.y() - (text.height() + 4) / 2, text.width() + 8,
                    text.height() + 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme_.surface);
    painter.drawRoundedRect(bg, 4, 4);
    painter.setFont(font);
    painter.setPen(scheme_.onSurface);
    painter.drawText(bg, Qt::AlignCenter | Qt::TextSingleLine, edge.label);
}

void FlowPainter::paintBox(QPainter &painter, const Box &box) const
{
    painter.setPen(QPen(scheme_.primary, 1.5));
    painter.setBrush(scheme_.primaryContainer);
    painter.drawRoundedRect(box.rect, 8, 8);
    const QFont font = flowchart::labelFont(flowchart::kLabelSize);
    // A label wider than the box less 12 pixels is cut and ends with an ellipsis.
    const QString text = QFontMetricsF(font).elidedText(box.label, Qt::ElideRight, box.rect.width() - 12);
    painter.setFont(font);
    painter.setPen(scheme_.onPrimaryContainer);
    painter.drawText(box.rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

} // namespace quillon
