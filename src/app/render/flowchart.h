#pragma once
// Simple Mermaid flowcharts drawn without a web engine: a small subset of the flowchart
// language is parsed into a Graph, laid out in layers (one layer per rank, longest path from
// a source) and painted as rounded boxes joined by straight arrows. The same painting makes
// the PNG images of diagrams for PDF export.
//
// The subset: a header line "graph|flowchart TD|TB|LR|RL|BT", node lines "A[label]" and edge
// lines "A[label] -->|edge label| B[label]". Every other line is ignored. Bracket kinds
// ("[", "(", "{") do not select a shape. All sizes are logical pixels.
#include <QByteArray>
#include <QHash>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

#include "theme/color_scheme.h"

class QPainter;

namespace quillon {

struct FlowEdge {
    QString from;
    QString to;
    QString label; // "" when the edge has none
    bool operator==(const FlowEdge &) const = default;
};

struct Graph {
    QString direction = QStringLiteral("TD"); // "TD" (top to bottom) or "LR" (left to right)
    // Nodes in order of first appearance; labels as parsed.
    std::vector<QString> nodeIds;
    QHash<QString, QString> labels;
    std::vector<FlowEdge> edges;

    QString label(const QString &id) const { return labels.value(id); }
    bool operator==(const Graph &) const = default;
};

// One node after layout. Every box is 40 high.
struct Box {
    QString label;
    QRectF rect;
    bool operator==(const Box &) const = default;
};

struct Laid {
    std::vector<Box> boxes;     // in node order
    QHash<QString, int> boxOf;  // node id -> index into boxes
    std::vector<FlowEdge> edges;
    QString direction;
    double width = 0;
    double height = 0;

    const Box *box(const QString &id) const
    {
        const auto it = boxOf.constFind(id);
        return it == boxOf.constEnd() ? nullptr : &boxes[size_t(*it)];
    }
    bool operator==(const Laid &) const = default;
};

// A diagram as a PNG image: the bitmap is `scale` times larger than w × h logical pixels.
struct RasterizedDiagram {
    QByteArray png;
    double w = 0;
    double h = 0;
    bool operator==(const RasterizedDiagram &) const = default;
};

namespace flowchart {

constexpr double kBoxHeight = 40;
constexpr double kMinBoxWidth = 60;
constexpr double kMaxBoxWidth = 260;
constexpr double kBoxPadding = 28;  // added to the label's width
constexpr double kGap = 28;         // between neighbours within a layer
constexpr double kLayerGap = 56;    // between layers
constexpr double kMargin = 8;       // before the first layer and around the painted view
constexpr double kLabelSize = 13;   // box labels, pixels
constexpr double kEdgeLabelSize = 11;
constexpr int kRasterScale = 3;
constexpr QRgb kExportSeed = 0xFF1565C0;

// None when no header line was found; otherwise the graph, which may have no nodes.
std::optional<Graph> parse(const QString &code);
Laid layout(const Graph &graph);
// The single-line width of a box label in the default font at size 13.
double labelWidth(const QString &label);

// PNG at scale 3 on white with the light scheme of the export seed; none when the code does
// not parse, has no node, or the image cannot be encoded.
std::optional<RasterizedDiagram> rasterizeToPng(const QString &code);

} // namespace flowchart

// Paints a layout with the colours of a scheme: edges first (with their labels), then the
// boxes over them.
class FlowPainter {
public:
    FlowPainter(Laid laid, ColorScheme scheme) : laid_(std::move(laid)), scheme_(std::move(scheme)) {}

    // Each answers whether the picture changed and needs repainting.
    bool setLaid(const Laid &laid);
    bool setScheme(const ColorScheme &scheme);
    const Laid &laid() const { return laid_; }

    void paint(QPainter &painter) const;

private:
    void paintEdge(QPainter &painter, const FlowEdge &edge) const;
    void paintBox(QPainter &painter, const Box &box) const;

    Laid laid_;
    ColorScheme scheme_;
};

} // namespace quillon
