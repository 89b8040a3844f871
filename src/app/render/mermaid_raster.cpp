/*
 * Renders Mermaid source to PNG in an off-screen web page. html() builds a page whose script runs
 * Mermaid, draws the SVG onto a canvas at twice its size and posts the PNG as base64 with its size
 * as JSON through a web channel. MermaidController owns one page and finishes once: with the image
 * when that message arrives, or with none on an error message, a failed load or a dead render
 * process. Results are kept process-wide in a least-recently-used cache bounded by size, keyed by
 * dark flag, background and trimmed source. rasterize() looks there before it starts a page.
 */
#include "render/mermaid_raster.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <QCoro/QCoroSignal>

#include <cmath>
#include <cstdio>
#include <list>
#include <unordered_map>

namespace quillon {

namespace {

// Every request but the page's own data: URL is refused: a diagram page never reaches the
// network or the file system, whatever a note's source makes Mermaid ask for.
class BlockEverythingButData : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        // data: is the scheme of the page's own setHtml() content; every other scheme, http, https
        // and file among them, is blocked.
        if (info.requestUrl().scheme() != QLatin1String("data"))
            info.block(true);
    }
};

// A page that stays where it was loaded: links and scripts cannot navigate it anywhere.
class DiagramPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        // Only the program's own setHtml() load; links and script navigations are refused.
        return isMainFrame && type == NavigationTypeTyped && url.scheme() == QLatin1String("data");
    }
    // Returning null refuses every request to open a new window or tab.
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    // Script messages are only of use to a developer (QUILLON_MERMAID_DEBUG=1).
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int line,
                                  const QString &) override
    {
        // Read once, at the first console message.
        static const bool debug = qEnvironmentVariableIntValue("QUILLON_MERMAID_DEBUG") != 0;
        if (debug) {
            // Each message is cut to 500 characters and flushed at once so it is not held in the
            // buffer.
            std::printf("[mermaid] js:%d: %s\n", line, qUtf8Printable(message.left(500)));
            std::fflush(stdout);
        }
    }
};

// The receiver of the page's messages, published on the channel as "MermaidPng".
class ChannelObject : public QObject {
    Q_OBJECT
public:
    // Parented to the controller, so it lives exactly as long as the controller.
    explicit ChannelObject(MermaidController *controller) : QObject(controller), controller_(controller) {}
    // Called by the page's script as channel.objects.MermaidPng.postMessage(text), and passes the
    // JSON text on to the controller unchanged.
    Q_INVOKABLE void postMessage(const QString &message) { controller_->handleMessage(message); }

private:
    MermaidController *controller_;
};

QString readResource(const QString &path)
{
    QFile f(path);
    // A resource that cannot be opened yields an empty script rather than an error.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// One off-the-record profile for every diagram page, holding the two injected scripts (the
// web channel client and the Mermaid library, read once) and the request interceptor.
QWebEngineProfile *diagramProfile()
{
    // A QPointer, so a profile destroyed along with the application is built again on the next
    // call instead of being used after deletion.
    static QPointer<QWebEngineProfile> profile;
    if (profile)
        return profile;
    // Owned by the application object. The profile is given no storage name, so it is off the
    // record.
    profile = new QWebEngineProfile(QCoreApplication::instance());
    // Parented to the profile, so the interceptor lives exactly as long as the profile.
    profile->setUrlRequestInterceptor(new BlockEverythingButData(profile));
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineSettings *s = profile->settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    // Injected at document creation into the main world, so QWebChannel and mermaid already exist
    // when the page's own script runs. Sub-frames get neither script.
    auto script = [](const QString &name, const QString &source) {
        QWebEngineScript s;
        s.setName(name);
        s.setSourceCode(source);
        s.setInjectionPoint(QWebEngineScript::DocumentCreation);
        s.setWorldId(QWebEngineScript::MainWorld);
        s.setRunsOnSubFrames(false);
        return s;
    };
    // The library is injected rather than written into the page: setHtml() refuses pages
    // over 2 MB, and the library alone is larger.
    profile->scripts()->insert(script(QStringLiteral("qwebchannel"),
                                      readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js"))));
    // Both scripts are read from resources once, when the profile is first built.
    profile->scripts()->insert(script(QStringLiteral("mermaid"),
                                      readResource(QStringLiteral(":/assets/mermaid.min.js"))));
    return profile;
}

// Least recently used first; entries are charged their PNG size plus their key.
struct Cache {
    struct Entry {
        QString key;
        MermaidPng png;
    };
    // List iterators stay valid when other entries are spliced or erased, which the index relies
    // on.
    std::list<Entry> order; // front: most recently used
    std::unordered_map<QString, std::list<Entry>::iterator> index;
    qint64 bytes = 0;
    qint64 limit = MermaidRaster::kDefaultCacheBytes;

    // Example: a 10000-byte PNG under a 30-character key costs 10000 + 60 = 10060 bytes.
    static qint64 cost(const Entry &e) { return e.png.png.size() + e.key.size() * qint64(sizeof(QChar)); }

    std::optional<MermaidPng> get(const QString &key)
    {
        const auto it = index.find(key);
        if (it == index.end())
            return std::nullopt;
        // splice moves the hit to the front without copying it or invalidating its iterator.
        order.splice(order.begin(), order, it->second);
        return it->second->png;
    }
    void put(const QString &key, const MermaidPng &png)
    {
        // Putting a key that is already present first removes the old entry and its cost, so no
        // key is ever counted twice.
        if (const auto it = index.find(key); it != index.end()) {
            bytes -= cost(*it->second);
            order.erase(it->second);
            index.erase(it);
        }
        order.push_front({key, png});
        index.emplace(key, order.begin());
        bytes += cost(order.front());
        // trim() may evict older entries but never the one just put.
        trim();
    }
    void trim()
    {
        // The newest entry stays even when it alone is over the limit: it is on screen.
        while (bytes > limit && order.size() > 1) {
            // Evicts from the back, which holds the least recently used entry.
            bytes -= cost(order.back());
            index.erase(order.back().key);
            order.pop_back();
        }
    }
};

// Function-local statics give one cache and one override for the whole process, each built on
// first use.
Cache &cache()
{
    static Cache c;
    return c;
}

std::function<QString(const QString &)> &pageOverride()
{
    // Empty until setPageOverride() sets it, and while it is empty controller() uses html().
    static std::function<QString(const QString &)> f;
    return f;
}

QString escapeJs(const QString &text)
{
    // A JSON string literal is a JavaScript string literal; "</" is split so the text can
    // never close the script element.
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    // The compact JSON of a one-element array is ["..."]. Dropping the first and last characters
    // leaves the quoted string literal, quotes included: #ffffff becomes "#ffffff".
    json = json.mid(1, json.size() - 2);
    return json.replace(QLatin1String("</"), QLatin1String("<\\/"));
}

} // namespace

// The page starts loading at once. The controller finishes later, through handleMessage() or one
// of the two failure signals.
MermaidController::MermaidController(const QString &pageHtml, QString cacheKey, QObject *parent)
    : QObject(parent), key_(std::move(cacheKey))
{
    // Every page shares the one profile, so its interceptor, settings and scripts all apply here.
    page_ = new DiagramPage(diagramProfile(), this);
    // The channel is parented to the page and is destroyed with it.
    auto *channel = new QWebChannel(page_);
    channel->registerObject(QStringLiteral("MermaidPng"), new ChannelObject(this));
    // MainWorld is the same world the qwebchannel script is injected into.
    page_->setWebChannel(channel, QWebEngineScript::MainWorld);
    // A crashed render process can never send its message, so the controller completes with none.
    connect(page_, &QWebEnginePage::renderProcessTerminated, this, [this] { complete(std::nullopt); });
    // A successful load completes nothing; the answer still has to come as a message.
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok)
            complete(std::nullopt);
    });
    page_->setHtml(pageHtml);
}

MermaidController::~MermaidController()
{
    // The page goes first: its channel must not deliver into a half-destroyed controller.
    delete page_;
}

void MermaidController::handleMessage(const QString &message)
{
    // A message after completion, such as a second post, is ignored.
    if (done_)
        return;
    // An error report from the page parses to none, so the controller completes without caching
    // anything.
    std::optional<MermaidPng> image = MermaidRaster::parseMessage(message);
    // The image is cached before finished is emitted, so a waiter that calls cached() right after
    // the signal finds it.
    if (image)
        MermaidRaster::store(key_, *image);
    complete(std::move(image));
}

void MermaidController::complete(std::optional<MermaidPng> result)
{
    // Whichever outcome comes first wins. Later calls do nothing, and finished is emitted once.
    if (done_)
        return;
    done_ = true;
    result_ = std::move(result);
    Q_EMIT finished();
}

std::optional<MermaidPng> MermaidRaster::parseMessage(const QString &message)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(message.toUtf8(), &error);
    // Anything other than a JSON object, such as an empty or truncated message, gives none.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue png = o.value(QLatin1String("png"));
    const QJsonValue w = o.value(QLatin1String("w")), h = o.value(QLatin1String("h"));
    if (!png.isString() || !w.isDouble() || !h.isDouble())
        return std::nullopt; // an error report, or a malformed answer
    // Any character outside base64 aborts the decoding instead of being skipped.
    const auto bytes = QByteArray::fromBase64Encoding(png.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes || bytes.decoded.isEmpty())
        return std::nullopt;
    return MermaidPng{bytes.decoded, w.toDouble(), h.toDouble()};
}

QString MermaidRaster::colorText(const QColor &color)
{
    auto hex = [](double component) {
        // Each component from 0 to 1 becomes two hex digits: 1.0 gives ff, and 0.5 rounds 127.5 to
        // 128, giving 80. Alpha is dropped.
        return QStringLiteral("%1").arg(int(std::lround(component * 255)), 2, 16, QLatin1Char('0'));
    };
    return QLatin1Char('#') + hex(color.redF()) + hex(color.greenF()) + hex(color.blueF());
}

// Example: light mode on white with the source "  graph TD\n A-->B " gives "false|#ffffff|graph
// TD\n A-->B", so whitespace around the source does not split the cache.
QString MermaidRaster::key(const QString &source, const QString &background, bool dark)
{
    return (dark ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char('|') + background +
           QLatin1Char('|') + source.trimmed();
}

std::optional<MermaidPng> MermaidRaster::cached(const QString &source, const QString &background, bool dark)
{
    return cache().get(key(source, background, dark));
}

void MermaidRaster::store(const QString &key, const MermaidPng &png) { cache().put(key, png); }

QString MermaidRaster::html(const QString &source, bool dark, const QString &background)
{
    // The script queues its messages until the channel connects, then sends them in order. Every
    // failure path posts an object with an error field. The canvas is twice the SVG's measured
    // size in each direction, while w and h give the logical size, at least 1 each.
    QString page = QStringLiteral(R"(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<style>html,body{margin:0;padding:0;background:%BG%;overflow:hidden}body{width:%WIDTH%px}</style>
</head><body><pre class="mermaid">%SOURCE%</pre>
<script>
(function () {
  var channel = null, pending = [];
  function post(o) {
    var text = JSON.stringify(o);
    if (channel) channel.objects.MermaidPng.postMessage(text); else pending.push(text);
  }
  function fail(message) {
    try { post({error: String(message)}); } catch (e) {}
  }
  try {
    new QWebChannel(qt.webChannelTransport, function (c) {
      channel = c;
      pending.forEach(function (t) { c.objects.MermaidPng.postMessage(t); });
      pending = [];
    });
  } catch (e) {}
  var background = %BGJS%;
  try {
    mermaid.initialize({startOnLoad: false, theme: "%THEME%", securityLevel: "strict",
                        flowchart: {htmlLabels: false}});
    mermaid.run().then(function () {
      var svg = document.querySelector("svg");
      if (!svg) { fail("no svg"); return; }
      var r = svg.getBoundingClientRect();
      var w = Math.max(1, Math.ceil(r.width)), h = Math.max(1, Math.ceil(r.height));
      var xml = new XMLSerializer().serializeToString(svg);
      var img = new Image();
      img.onload = function () {
        try {
          var canvas = document.createElement("canvas");
          canvas.width = 2 * w; canvas.height = 2 * h;
          var g = canvas.getContext("2d");
          g.fillStyle = background; g.fillRect(0, 0, canvas.width, canvas.height);
          g.scale(2, 2);
          g.drawImage(img, 0, 0, w, h);
          var url = canvas.toDataURL("image/png");
          post({png: url.substring(url.indexOf(",") + 1), w: w, h: h});
        } catch (e) { fail(e); }
      };
      img.onerror = function () { fail("img load"); };
      img.src = "data:image/svg+xml;charset=utf-8," + encodeURIComponent(xml);
    }, function (e) { fail(e && e.message ? e.message : e); });
  } catch (e) { fail(e); }
})();
</script></body></html>
)");
    // %BGJS% is replaced before %BG%, which is its prefix; in the other order "JS%" would be left
    // behind the colour.
    page.replace(QLatin1String("%BGJS%"), escapeJs(background));
    // The background is escaped for HTML in the style rule here, and was escaped as a JavaScript
    // literal for the canvas fill above.
    page.replace(QLatin1String("%BG%"), background.toHtmlEscaped());
    page.replace(QLatin1String("%WIDTH%"), QString::number(kPageWidth));
    page.replace(QLatin1String("%THEME%"), dark ? QStringLiteral("dark") : QStringLiteral("default"));
    // Last, so nothing in the source is taken for a placeholder.
    page.replace(QLatin1String("%SOURCE%"), source.toHtmlEscaped());
    return page;
}

std::unique_ptr<MermaidController> MermaidRaster::controller(const QString &source, bool dark,
                                                             const QString &background)
{
    // An override replaces the page but not the key, so its result is cached under the key of the
    // real source.
    const QString page = pageOverride() ? pageOverride()(source) : html(source, dark, background);
    return std::make_unique<MermaidController>(page, key(source, background, dark));
}

// Web pages need a GUI application; under a bare QCoreApplication this answers false.
bool MermaidRaster::available() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

QCoro::Task<std::optional<MermaidPng>> MermaidRaster::rasterize(QString source, std::chrono::milliseconds limit)
{
    const QString background = QStringLiteral("#ffffff");
    // Only the light rendering on white is made here. A cache hit is answered even when no GUI
    // application exists.
    if (auto hit = cached(source, background, false))
        co_return hit;
    if (!available())
        co_return std::nullopt;
    std::unique_ptr<MermaidController> c = controller(source, false, background);
    if (!c->isDone()) {
        // Waits for finished for at most limit. On a timeout the await resumes with the controller
        // still not done.
        auto waiting = qCoro(c.get(), &MermaidController::finished, limit);
        co_await std::move(waiting);
    }
    // After a timeout the answer is none, and the unique_ptr deletes the controller together with
    // its page.
    co_return c->isDone() ? c->result() : std::nullopt;
}

void MermaidRaster::setCacheLimit(qint64 bytes)
{
    cache().limit = bytes;
    // Lowering the limit evicts at once, but the newest entry is always kept.
    cache().trim();
}

qint64 MermaidRaster::cacheBytes() { return cache().bytes; }

int MermaidRaster::cacheEntries() { return int(cache().order.size()); }

// Empties the cache and leaves its limit as it is.
void MermaidRaster::clearCache()
{
    cache().order.clear();
    cache().index.clear();
    cache().bytes = 0;
}

// Passing an empty function turns the override off again.
void MermaidRaster::setPageOverride(std::function<QString(const QString &)> page) { pageOverride() = std::move(page); }

} // namespace quillon

#include "mermaid_raster.moc"
