#pragma once
// MermaidView: the one view that shows a diagram anywhere (preview, block editor, builder).
// A flowchart of the native subset is drawn by MermaidFlowchart and follows source changes.
// Any other diagram is rendered once by Mermaid in a hidden web page: a progress band while
// it runs, then the PNG (scaled down to fit, centred, never taller than its own height), or,
// when rendering fails or takes longer than the limit, the source as monospace text.
// A rendered image comes from the process-wide cache at once when the same trimmed source was
// rendered for the same brightness and surface colour; a theme change renders again.
#include <QPixmap>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

#include "render/mermaid_raster.h"

class QTimer;

namespace quillon {

class MermaidController;
class MermaidFlowchart;
class ProgressRing;

class MermaidView : public QWidget {
    Q_OBJECT
public:
    enum class State { native, rendering, image, failed };

    explicit MermaidView(QString source, QWidget *parent = nullptr);
    ~MermaidView() override;

    // The native chart follows the new source; a web rendering keeps what it rendered first.
    void setSource(const QString &source);
    const QString &source() const { return source_; }
    State state() const { return state_; }
    const std::optional<MermaidPng> &image() const { return image_; }
    MermaidFlowchart *flowchart() const { return native_; }

    // How long a web rendering may take before the view shows the source (tests shorten it).
    static void setRenderLimit(std::chrono::milliseconds limit);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The state changed (rendering finished, failed, or the native chart appeared).
    void stateChanged(quillon::MermaidView::State state);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    void finish(std::optional<MermaidPng> image);
    void setState(State state);
    QRectF imageRect() const;
    QFont sourceFont() const;
    int failedHeight(int width) const;

    QString source_;
    State state_ = State::rendering;
    bool started_ = false;
    bool renderedDark_ = false;
    QString renderedBackground_;
    std::optional<MermaidPng> image_;
    QPixmap pixmap_;
    std::unique_ptr<MermaidController> controller_;
    MermaidFlowchart *native_ = nullptr;
    ProgressRing *progress_ = nullptr;
    QTimer *limit_ = nullptr;
    QTimer *themeSettle_ = nullptr;
};

} // namespace quillon
