#pragma once
// MermaidFlowchart: a flowchart of the native subset drawn at its laid-out size inside an
// 8-pixel border on the theme's surface colour; wider charts scroll horizontally.
#include <QScrollArea>

#include <memory>

#include "render/flowchart.h"

namespace quillon {

class MermaidFlowchart : public QScrollArea {
    Q_OBJECT
public:
    // The view, or nullptr when the code does not parse or has no node.
    static std::unique_ptr<MermaidFlowchart> tryParse(const QString &code, QWidget *parent = nullptr);
    explicit MermaidFlowchart(Graph graph, QWidget *parent = nullptr);

    // Follows an edited source; false (and nothing changes) when it leaves the native subset.
    bool setSource(const QString &code);
    const Graph &graph() const { return graph_; }
    const Laid &laid() const { return painter_.laid(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height it takes at a width: the chart, plus the scroll bar when the chart is wider.
    int heightAt(int width) const;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Canvas;
    void relayout();
    void fitHeight();

    Graph graph_;
    FlowPainter painter_;
    Canvas *canvas_;
};

} // namespace quillon
