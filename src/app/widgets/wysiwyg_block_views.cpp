/*
 * Draws the editor's block objects inside a QTextEdit: images, code and raw text blocks, and
 * mermaid diagrams when the diagram view is available. intrinsicSize gives each object's size to
 * the layout, and drawObject paints it. Pictures are decoded on worker threads and cached by file
 * path with a version number; forget can drop an entry, and a result that arrives for an older
 * version is ignored. When a decode ends, the whole document is marked dirty so the layout picks
 * up the new size. Diagrams are live child widgets of the viewport, one per source text.
 * drawObject places and shows each diagram and records it as drawn. endPaint then hides the
 * diagrams that were not drawn and lie outside the viewport. eventFilter turns a left click on a
 * diagram into diagramTapped carrying its document position.
 */
#include "widgets/wysiwyg_block_views.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QTextEdit>
#include <QtConcurrent>
#include <QFutureWatcher>

#include "theme/material_theme.h"
#include "util/drawing_svg.h"
#include "widgets/material_icons.h"
#include "widgets/wysiwyg_codec.h"

#if __has_include("widgets/mermaid_view.h")
#include "widgets/mermaid_view.h"
// Defined only when the diagram header exists. Without it, diagramView returns null and mermaid
// blocks are sized and drawn as plain code.
#define QUILLON_HAS_MERMAID_VIEW 1
#endif

namespace quillon {

namespace {

QFont codeFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // One fixed pixel size is used both to measure code blocks in intrinsicSize and to paint them,
    // so the reserved height and the drawn lines agree.
    f.setPixelSize(BlockObjectView::kCodeSize);
    return f;
}

constexpr int kPadding = 12;
constexpr int kSpacing = 4;
constexpr int kRadius = 8;

} // namespace

BlockObjectView::BlockObjectView(QTextEdit *editor) : QObject(editor), editor_(editor) {}

BlockObjectView::~BlockObjectView() = default;

QString BlockObjectView::imageFile(const QString &url, const QString &noteDir)
{
    // A path starting with "/" is used as it is. Any other path is joined to the note's directory:
    // "img/a.png" in "/notes/x" becomes "/notes/x/img/a.png".
    return url.startsWith(QLatin1Char('/')) ? url : noteDir + QLatin1Char('/') + url;
}

void BlockObjectView::forget(const QString &path)
{
    // The entry is replaced by a fresh one whose version is one higher. A decode still running for
    // the old version is then dropped when it finishes, and the next picture() call starts a new
    // read.
    const int version = pictures_.value(path).version;
    pictures_.remove(path);
    pictures_[path].version = version + 1; // loads again on the next layout
}

bool BlockObjectView::picturesSettled() const
{
    // True when no entry is still loading, which includes an empty cache.
    for (const Picture &p : pictures_)
        if (p.loading)
            return false;
    return true;
}

BlockObjectView::Decoded BlockObjectView::decode(const QString &path)
{
    Decoded d;
    // The extension check ignores case. An SVG is read as text for the renderer instead of being
    // decoded as an image; a file that cannot be opened gives an empty result.
    if (path.toLower().endsWith(QStringLiteral(".svg"))) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            d.svgText = svgForRendering(file.readAll());
        return d;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The natural size comes from the image header before any pixels are decoded.
    const QSize natural = reader.size();
    // A picture more than twice the height cap is decoded scaled down to twice the cap, keeping
    // its aspect ratio, which limits memory while keeping enough detail for the cap.
    if (natural.isValid() && natural.height() > kMaxImageHeight * 2)
        reader.setScaledSize(natural.scaled(QSize(natural.width(), kMaxImageHeight * 2), Qt::KeepAspectRatio));
    d.image = reader.read();
    if (!d.image.isNull())
        d.size = natural.isValid() ? QSizeF(natural) : QSizeF(d.image.size());
    return d;
}

// The picture of a file as far as it is read. The first request reads and decodes it on a
// worker; when that ends the document is laid out again with the picture's size.
const BlockObjectView::Picture &BlockObjectView::picture(const QString &path)
{
    // The entry is created on first use, so each path is read only once per version.
    Picture &p = pictures_[path];
    if (p.requested)
        return p;
    p.requested = true;
    p.loading = true;
    // The version is captured so that the finished handler can tell whether the entry was
    // forgotten in the meantime.
    const int version = p.version;
    auto *watcher = new QFutureWatcher<Decoded>(this);
    connect(watcher, &QFutureWatcher<Decoded>::finished, this, [this, watcher, path, version] {
        watcher->deleteLater();
        auto it = pictures_.find(path);
        if (it == pictures_.end() || it->version != version)
            return; // forgotten meanwhile: a newer read is on its way
        const Decoded d = watcher->result();
        it->loading = false;
        if (!d.svgText.isEmpty()) {
            auto renderer = std::make_shared<QSvgRenderer>(d.svgText);
            // An SVG that is invalid or has no default size leaves the size empty and loading
            // false, so it is drawn as unreadable.
            if (renderer->isValid() && !renderer->defaultSize().isEmpty()) {
                it->svg = std::move(renderer);
                it->size = it->svg->defaultSize();
            }
        } else {
            it->image = d.image;
            it->size = d.size;
        }
        // Marking the whole document dirty makes it lay out again, which calls intrinsicSize with
        // the picture's new size.
        if (QTextDocument *doc = editor_->document())
            doc->markContentsDirty(0, doc->characterCount());
        editor_->viewport()->update();
    });
    // decode is static and works only from the path, so it runs on the global thread pool without
    // touching this object.
    watcher->setFuture(QtConcurrent::run([path] { return decode(path); }));
    return p;
}

double BlockObjectView::textWidth(QTextDocument *doc) const
{
    const double width = doc->textWidth() > 0 ? doc->textWidth() : editor_->viewport()->width();
    // Example: with a text width of 800 and a margin of 4, the width is 800 - 8 - 2 = 790. The
    // result is never below 120.
    return std::max(120.0, width - 2 * doc->documentMargin() - 2);
}

QWidget *BlockObjectView::diagramView(const QString &source)
{
#ifdef QUILLON_HAS_MERMAID_VIEW
    // One view per source text, so identical diagrams share one widget. Because the map holds a
    // QPointer, a view that was deleted is created again here.
    QPointer<QWidget> &view = diagrams_[source];
    if (!view) {
        auto *diagram = new MermaidView(source, editor_->viewport());
        view = diagram;
        // A web rendering that ends (an image, or the source when it failed) changes the
        // diagram's height: the text is laid out again around it.
        connect(diagram, &MermaidView::stateChanged, this, [this] {
            if (QTextDocument *doc = editor_->document())
                doc->markContentsDirty(0, doc->characterCount());
            editor_->viewport()->update();
        });
        view->setCursor(Qt::PointingHandCursor);
        // The event filter is installed so that clicks on the diagram reach eventFilter and can
        // become taps.
        view->installEventFilter(this);
        // Hidden until drawObject gives it a place on screen.
        view->hide();
    }
    return view;
#else
    Q_UNUSED(source);
    return nullptr;
#endif
}

QSizeF BlockObjectView::intrinsicSize(QTextDocument *doc, int, const QTextFormat &format)
{
    const double width = textWidth(doc);
    const QString kind = format.stringProperty(wysiwyg::ObjectKind);
    if (kind == QLatin1String("image")) {
        const QString path = imageFile(format.stringProperty(wysiwyg::Url), noteDir_);
        const Picture &p = picture(path);
        // A picture still loading or unreadable reserves a box the full text width and
        // kMissingHeight tall.
        if (p.size.isEmpty())
            return {width, double(kMissingHeight)};
        QSizeF s = p.size;
        // The picture is scaled first to the height cap and then to the width, keeping its aspect
        // ratio. With a 500 cap and a width of 600, a 2000×1000 picture becomes 1000×500 and then
        // 600×300.
        if (s.height() > kMaxImageHeight)
            s = s * (kMaxImageHeight / s.height());
        if (s.width() > width)
            s = s * (width / s.width());
        return s;
    }
    if (kind == QLatin1String("code") && format.stringProperty(wysiwyg::Language) == QLatin1String("mermaid")) {
        // As tall as the diagram is at this width (a flowchart of many ranks, a rendered
        // image, a failed source), so none is cut off.
        if (QWidget *view = diagramView(format.stringProperty(wysiwyg::Delta)))
            return {width, double(view->heightForWidth(int(width)) + 2 * kSpacing)};
    }
    const QString text = format.stringProperty(wysiwyg::Delta);
    const QFontMetricsF fm(codeFont());
    // Empty text still counts as one line. Example: 3 lines at a 17 px line spacing give a height
    // of 51 + 24 + 8 = 83.
    const int lines = text.isEmpty() ? 1 : int(text.count(QLatin1Char('\n'))) + 1;
    return {width, lines * fm.lineSpacing() + 2 * kPadding + 2 * kSpacing};
}

void BlockObjectView::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int position,
                                 const QTextFormat &format)
{
    const ColorScheme &c = MaterialTheme::scheme();
    // Records where the object at this document position was last drawn.
    rects_.insert(position, rect);
    const QString kind = format.stringProperty(wysiwyg::ObjectKind);
    // save and restore keep the antialiasing, clip, font and pen changes made here from reaching
    // the rest of the text painting.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (kind == QLatin1String("image")) {
        const QString path = imageFile(format.stringProperty(wysiwyg::Url), noteDir_);
        const Picture &p = picture(path);
        if (p.size.isEmpty()) {
            // Still being read: an empty box holds its place; unreadable: the box with an icon.
            QPainterPath box;
            box.addRoundedRect(rect, kRadius, kRadius);
            painter->fillPath(box, c.surfaceContainerHighest);
            // An empty size while loading gives a plain box. An empty size after loading means the
            // picture could not be read, and the 32 px icon is centred by offsetting it by half
            // its size.
            if (!p.loading) {
                const QPixmap icon =
                    materialIcons::pixmap(QStringLiteral("image_not_supported"), 32, c.onSurfaceVariant);
                painter->drawPixmap(QPointF(rect.center().x() - 16, rect.center().y() - 16), icon);
            }
        } else if (p.svg) {
            p.svg->render(painter, rect);
        } else {
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(rect, p.image);
        }
    } else if (QWidget *view = kind == QLatin1String("code") &&
                                       format.stringProperty(wysiwyg::Language) == QLatin1String("mermaid")
                                   ? diagramView(format.stringProperty(wysiwyg::Delta))
                                   : nullptr) {
        // rect is in document coordinates. Subtracting the scroll offsets gives viewport
        // coordinates for the child widget, and the trim by kSpacing matches the height that
        // intrinsicSize added.
        const QPoint offset(editor_->horizontalScrollBar()->value(), editor_->verticalScrollBar()->value());
        const QRect where = rect.adjusted(0, kSpacing, 0, -kSpacing).toRect().translated(-offset);
        // The geometry is set only when it differs, so the widget is not resized on every paint.
        if (view->geometry() != where)
            view->setGeometry(where);
        view->show();
        // The position is kept for taps, and the drawn list lets endPaint tell which diagrams were
        // painted this time.
        diagramPositions_.insert(view, position);
        drawnDiagrams_.append(view);
    } else {
        const QRectF box = rect.adjusted(0, kSpacing, 0, -kSpacing);
        QPainterPath path;
        path.addRoundedRect(box, kRadius, kRadius);
        painter->fillPath(path, c.surfaceContainerHighest);
        painter->setFont(codeFont());
        painter->setPen(kind == QLatin1String("raw") ? c.onSurfaceVariant : c.onSurface);
        // The clip keeps long lines inside the padded box instead of spilling past its edge.
        painter->setClipRect(box.adjusted(kPadding, kPadding, -kPadding, -kPadding));
        const QFontMetricsF fm(painter->font());
        // The first baseline is one ascent below the top padding, and each following line goes one
        // line spacing lower.
        double y = box.top() + kPadding + fm.ascent();
        for (const QString &line : format.stringProperty(wysiwyg::Delta).split(QLatin1Char('\n'))) {
            painter->drawText(QPointF(box.left() + kPadding, y), line);
            y += fm.lineSpacing();
        }
        painter->setClipping(false);
    }
    // A selection that touches the block highlights it whole.
    const QTextCursor cursor = editor_->textCursor();
    // The object takes up one character at position, so it is highlighted when the selection
    // starts at or before that character and ends after it.
    if (cursor.hasSelection() && cursor.selectionStart() <= position && cursor.selectionEnd() > position) {
        QColor sel = c.primary;
        sel.setAlphaF(0.25);
        QPainterPath path;
        path.addRoundedRect(rect, kRadius, kRadius);
        painter->fillPath(path, sel);
    }
    painter->restore();
}

// Must be called before each paint so that endPaint sees only the diagrams drawn in that paint.
void BlockObjectView::beginPaint() { drawnDiagrams_.clear(); }

void BlockObjectView::endPaint()
{
    const QRect visible = editor_->viewport()->rect();
    for (auto it = diagrams_.begin(); it != diagrams_.end(); ++it) {
        QWidget *view = it.value();
        // A diagram that was not drawn but still overlaps the viewport stays shown; only the ones
        // both undrawn and off screen are hidden.
        if (view && !drawnDiagrams_.contains(view) && !view->geometry().intersects(visible))
            view->hide();
    }
}

bool BlockObjectView::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on a diagram that has been drawn emits a tap and consumes the
    // event; every other event passes on unchanged.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *view = qobject_cast<QWidget *>(watched);
        if (view && diagramPositions_.contains(view) &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            Q_EMIT diagramTapped(diagramPositions_.value(view));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quillon
