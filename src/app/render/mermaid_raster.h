#pragma once
// Diagrams outside the native flowchart subset are rendered by the Mermaid library in a
// hidden Qt WebEngine page and come back as PNG images through a web channel named
// "MermaidPng". The library is the pinned asset compiled into the resources; it is read once
// per process and injected into every diagram page.
//
// The pages are sandboxed: Mermaid runs with securityLevel "strict" (labels stay SVG text,
// no script or HTML from a note reaches the page), the profile's request interceptor blocks
// every request but the page's own data: URL, and navigation away from the page is refused.
//
// Images are kept in a process-wide cache keyed by theme brightness, background colour and
// the trimmed source, bounded by size with least-recently-used eviction.
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "render/flowchart.h"

class QColor;
class QWebEnginePage;

namespace quillon {

// A rendered diagram: PNG bytes at twice the logical size, and the logical width and height.
using MermaidPng = RasterizedDiagram;

// One rendering in one hidden page. finished() is emitted at most once; the result stays
// readable afterwards. Deleting the controller closes its page.
class MermaidController : public QObject {
    Q_OBJECT
public:
    // The page text and the cache key its answer is stored under.
    MermaidController(const QString &pageHtml, QString cacheKey, QObject *parent = nullptr);
    ~MermaidController() override;

    bool isDone() const { return done_; }
    const std::optional<MermaidPng> &result() const { return result_; }
    // The message handler of the "MermaidPng" channel: {"png": base64, "w": n, "h": n} or
    // {"error": text}. Anything else ends the rendering without an image.
    void handleMessage(const QString &message);

Q_SIGNALS:
    void finished();

private:
    void complete(std::optional<MermaidPng> result);

    QString key_;
    QWebEnginePage *page_ = nullptr;
    bool done_ = false;
    std::optional<MermaidPng> result_;
};

class MermaidRaster {
public:
    static constexpr std::chrono::milliseconds kViewLimit{10000};
    static constexpr std::chrono::milliseconds kExportLimit{8000};
    static constexpr qint64 kDefaultCacheBytes = 64 * 1024 * 1024;
    static constexpr int kPageWidth = 700; // the width diagrams are laid out for

    // "#rrggbb" in lower case.
    static QString colorText(const QColor &color);
    static QString key(const QString &source, const QString &background, bool dark);
    // A message of the page: {"png": base64, "w": n, "h": n} gives the image; an error report
    // or anything malformed gives none.
    static std::optional<MermaidPng> parseMessage(const QString &message);

    static std::optional<MermaidPng> cached(const QString &source, const QString &background, bool dark);
    static void store(const QString &key, const MermaidPng &png);

    // The page: the HTML-escaped source in a <pre class="mermaid">, and the script that runs
    // Mermaid, draws the SVG on a canvas at scale 2 over the background and posts the PNG.
    static QString html(const QString &source, bool dark, const QString &background);
    // A controller that has begun rendering.
    static std::unique_ptr<MermaidController> controller(const QString &source, bool dark, const QString &background);

    // For export: light theme on white. None without a GUI application, on failure, or after
    // the limit.
    static QCoro::Task<std::optional<MermaidPng>> rasterize(QString source,
                                                            std::chrono::milliseconds limit = kExportLimit);

    // Whether web rendering can run in this process (a GUI application exists).
    static bool available();

    // Cache bounds and figures.
    static void setCacheLimit(qint64 bytes);
    static qint64 cacheBytes();
    static int cacheEntries();
    static void clearCache();

    // Tests replace the page of every following rendering (a page that never answers).
    static void setPageOverride(std::function<QString(const QString &source)> page);
};

} // namespace quillon
