#include "widgets/note_markdown.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFutureWatcher>
#include <QImageReader>
#include <QtConcurrent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextFrame>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "theme/material_theme.h"
#include "util/note_markdown_exts.h"
#include "widgets/markdown_table.h"
#include "widgets/markdown_text_block.h"
#include "widgets/mermaid_view.h"
#include "widgets/material_icons.h"
#include "widgets/note_attachments.h"

namespace quillon {

namespace {

constexpr int kBlockGap = 12;
constexpr int kPageSide = 24;  // the page's margin left and right of the column
constexpr int kTextRun = 2000; // characters a text document holds before the run is cut
constexpr int kStepMs = 8;     // the build's share of the event loop, per step

bool isBlank(const MdNode &n) { return n.isText && n.text.trimmed().isEmpty(); }

// Pictures inside lists and quotes are drawn in the text itself. A photo takes its place at
// once (its size comes from the file's header) and is decoded on a worker, then put in the
// document under the same name; drawings are drawn at once.
QImage inlinePicture(const QString &src, const QString &baseDir, int decodeHeight, QTextDocument *doc,
                     const QUrl &name)
{
    using Kind = noteMarkdown::ImageTarget::Kind;
    const auto t = noteMarkdown::resolveImageTarget(src, baseDir);
    if (!t)
        return {};
    if (t->kind == Kind::raster) {
        const QSize size = QImageReader(t->path).size();
        if (!size.isValid() || size.isEmpty())
            return {};
        // The stand-in has the decoded picture's pixels and pixel ratio, so the text leaves the
        // same room for both.
        const double scale = size.height() > decodeHeight && decodeHeight > 0 ? double(decodeHeight) / size.height() : 1.0;
        QImage standIn(QSize(std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale)))),
                       QImage::Format_ARGB32_Premultiplied);
        standIn.fill(Qt::transparent);
        standIn.setDevicePixelRatio(double(standIn.height()) / size.height());
        auto *watcher = new QFutureWatcher<QImage>(doc);
        QObject::connect(watcher, &QFutureWatcher<QImage>::finished, doc, [watcher, doc, name, standIn] {
            QImage image = watcher->result();
            watcher->deleteLater();
            if (image.isNull()) {
                // Unreadable after all: a broken-picture sign in the room it took.
                image = standIn;
                QPainter p(&image);
                const QSizeF box = QSizeF(image.size()) / image.devicePixelRatio();
                const double side = std::min({32.0, box.width(), box.height()});
                materialIcons::paint(p, QStringLiteral("broken_image"),
                                     QRectF((box.width() - side) / 2, (box.height() - side) / 2, side, side),
                                     MaterialTheme::scheme().onSurfaceVariant);
            }
            doc->addResource(QTextDocument::ImageResource, name, image);
            Q_EMIT doc->contentsChanged(); // the view that shows the document repaints
        });
        const QString path = t->path;
        watcher->setFuture(QtConcurrent::run([path, decodeHeight] { return RasterAttachment::decode(path, decodeHeight); }));
        return standIn;
    }
    if (t->kind == Kind::svg) {
        QSvgRenderer svg(t->path);
        if (!svg.isValid() || svg.defaultSize().isEmpty())
            return {};
        QSizeF size = svg.defaultSize();
        size *= std::min(1.0, double(kAttachmentMaxHeight) / size.height());
        const double dpr = double(decodeHeight) / kAttachmentMaxHeight;
        QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        svg.render(&p);
        p.end();
        image.setDevicePixelRatio(dpr);
        return image;
    }
    return {};
}

} // namespace

NoteMarkdown::NoteMarkdown(QString text, QString baseDir, QWidget *parent)
    : QScrollArea(parent), text_(std::move(text)), baseDir_(std::move(baseDir))
{
    setObjectName(QStringLiteral("noteMarkdown"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    themeSettle_ = new QTimer(this);
    themeSettle_->setSingleShot(true);
    themeSettle_->setInterval(MaterialTheme::kAnimationMs + 60);
    connect(themeSettle_, &QTimer::timeout, this, &NoteMarkdown::rebuildForTheme);
    buildStep_ = new QTimer(this);
    buildStep_->setInterval(0);
    connect(buildStep_, &QTimer::timeout, this, &NoteMarkdown::step);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &NoteMarkdown::applyPendingFraction);
    build();
}

NoteMarkdown::~NoteMarkdown() = default;

void NoteMarkdown::setMarkdown(const QString &text, const QString &baseDir)
{
    text_ = text;
    baseDir_ = baseDir;
    build();
}

QWidget *NoteMarkdown::codeBuilder(const MdNode &code, QWidget *parent)
{
    if (code.attr(QStringLiteral("class")) != QLatin1String("language-mermaid"))
        return nullptr;
    return new MermaidView(code.textContent(), parent);
}

// The parse of the text and the text run being written, while the build goes on.
struct NoteMarkdown::Build {
    std::vector<MdNode> blocks;
    size_t next = 0;
    PreviewStyle style;
    MarkdownDocumentWriter::InlineImage inlineImage;
    std::unique_ptr<QTextDocument> doc;
    std::unique_ptr<MarkdownDocumentWriter> writer;
    bool filled = false; // the first screen was built
    int width = 0;       // the column width the heights below were measured at
    int height = 0;      // the height of the views built so far, at that width
    QWidget *section = nullptr; // the views of this step, not in the column yet
    QVBoxLayout *sectionLayout = nullptr;

    void newRun()
    {
        doc = std::make_unique<QTextDocument>();
        writer = std::make_unique<MarkdownDocumentWriter>(doc.get(), style, inlineImage);
    }
};

void NoteMarkdown::build()
{
    const ColorScheme &scheme = MaterialTheme::scheme();
    builtDark_ = scheme.isDark();
    builtSurface_ = scheme.surface.name();
    viewport()->setStyleSheet(QString());
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, scheme.surface);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("noteMarkdownPage"));
    page->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(kPageSide, 16, kPageSide, 48);
    row->setSpacing(0);
    column_ = new QWidget(page);
    column_->setMaximumWidth(kReadingWidth);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    columnLayout_->setSpacing(0);
    columnLayout_->addStretch(1); // views go in before it
    row->addStretch(0);
    row->addWidget(column_, 1);
    row->addStretch(0);

    build_ = std::make_unique<Build>();
    build_->style = PreviewStyle::fromTheme();
    const int decodeHeight = attachmentCacheHeight(this);
    const QString baseDir = baseDir_;
    build_->inlineImage = [baseDir, decodeHeight](const QString &src, QTextDocument *doc, const QUrl &name) {
        return inlinePicture(src, baseDir, decodeHeight, doc, name);
    };
    build_->newRun();
    build_->blocks = markdown::parse(noteMarkdown::normalize(text_));
    buildStep_->stop();

    // The old page's position comes back once the new one is built that far.
    if (const int scroll = verticalScrollBar()->value(); scroll > 0)
        pendingValue_ = scroll;
    setWidget(page); // deletes the previous page
    if (isVisible())
        fill();
}

int NoteMarkdown::columnWidth() const
{
    return std::min(kReadingWidth, viewport()->width() - 2 * kPageSide);
}

void NoteMarkdown::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (build_ && !build_->filled)
        fill();
}

// Before the first paint: the views down to the bottom of the screen (of the screen at the
// kept position after a rebuild). The rest follows in steps.
void NoteMarkdown::fill()
{
    build_->filled = true;
    build_->width = columnWidth();
    const int target = viewport()->height() + std::max(0, pendingValue_);
    buildUntil([this, target] { return build_->height >= target; });
    settleLayout();
    if (pendingValue_ >= 0) {
        verticalScrollBar()->setValue(pendingValue_);
        pendingValue_ = -1;
    }
    if (build_)
        buildStep_->start();
}

void NoteMarkdown::step()
{
    if (!build_)
        return;
    // A step stays well inside a frame, so scrolling and typing elsewhere go on meanwhile.
    QElapsedTimer clock;
    clock.start();
    buildUntil([&clock] { return clock.elapsed() >= kStepMs; });
}

void NoteMarkdown::finishBuild()
{
    if (build_)
        buildUntil([] { return false; });
}

namespace {
// Where a text run may be cut into two documents and look the same: before blocks whose top
// margin is 0 (one document lays two neighbouring margins over each other, two documents
// stack theirs).
bool cutsBefore(const MdNode &block)
{
    return block.is("p") || block.is("ul") || block.is("ol") || block.is("blockquote");
}
} // namespace

void NoteMarkdown::buildUntil(const std::function<bool()> &enough)
{
    Build &b = *build_;
    while (b.next < b.blocks.size()) {
        buildBlock(b.blocks[b.next++]);
        const bool cut = b.next == b.blocks.size() || b.writer->isEmpty() ||
                         (cutsBefore(b.blocks[b.next]) && !b.writer->endsOpen());
        if (!cut)
            continue;
        if (b.doc->characterCount() > kTextRun)
            cutText();
        if (enough())
            break;
    }
    cutText();
    closeSection();
    if (b.next < b.blocks.size())
        return;
    buildStep_->stop();
    build_.reset();
    applyPendingFraction();
    Q_EMIT built();
}

void NoteMarkdown::append(QWidget *view, bool gap)
{
    Build &b = *build_;
    openSection();
    b.sectionLayout->addWidget(view);
    if (gap)
        b.sectionLayout->addSpacing(kBlockGap);
    // Measuring lays a text run out now, inside the step that built it.
    if (b.width > 0)
        b.height += (view->hasHeightForWidth() ? view->heightForWidth(b.width) : view->sizeHint().height()) +
                    (gap ? kBlockGap : 0);
}

void NoteMarkdown::flushText()
{
    Build &b = *build_;
    if (b.writer->isEmpty())
        return;
    append(new MarkdownTextBlock(std::move(b.doc), openSection()), false);
    b.newRun();
}

QWidget *NoteMarkdown::openSection()
{
    Build &b = *build_;
    if (!b.section) {
        b.section = new QWidget(column_);
        b.section->hide(); // shown whole when it is complete
        b.sectionLayout = new QVBoxLayout(b.section);
        b.sectionLayout->setContentsMargins(0, 0, 0, 0);
        b.sectionLayout->setSpacing(0);
    }
    return b.section;
}

// What one step built goes into the column as one widget, shown once: each widget shown on
// its own in the visible column would lay the whole column out again.
void NoteMarkdown::closeSection()
{
    Build &b = *build_;
    if (!b.section)
        return;
    columnLayout_->insertWidget(columnLayout_->count() - 1, b.section);
    b.section->show();
    b.section = nullptr;
    b.sectionLayout = nullptr;
}

// Ends the text run in the middle of the text. A document's height leaves out its last block's
// bottom margin, which within one document stands before the next block (the blocks a run may
// start with have no top margin of their own): the run keeps it as its frame's bottom margin.
void NoteMarkdown::cutText()
{
    Build &b = *build_;
    if (b.writer->isEmpty())
        return;
    if (b.next >= b.blocks.size()) { // the end of the note: nothing follows
        flushText();
        return;
    }
    QTextFrame *root = b.doc->rootFrame();
    QTextFrameFormat f = root->frameFormat();
    f.setBottomMargin(b.doc->lastBlock().blockFormat().bottomMargin());
    root->setFrameFormat(f);
    flushText();
}

void NoteMarkdown::buildBlock(const MdNode &block)
{
    auto addView = [this](QWidget *view) {
        flushText();
        append(view, true);
    };
    if (block.is("pre") && !block.children.empty()) {
        if (QWidget *view = codeBuilder(block.children.front(), openSection())) {
            addView(view);
            return;
        }
    }
    if (block.is("table")) {
        if (QWidget *view = MarkdownTable::build(block, openSection())) {
            addView(view);
            return;
        }
    }
    if (block.is("p")) {
        // Each image of the paragraph stands on its own; the text around it stays text.
        std::vector<const MdNode *> run;
        auto endRun = [&] {
            if (std::any_of(run.begin(), run.end(), [](const MdNode *n) { return !isBlank(*n); }))
                build_->writer->paragraph(run);
            run.clear();
        };
        for (const MdNode &child : block.children) {
            if (!child.is("img")) {
                run.push_back(&child);
                continue;
            }
            endRun();
            if (QWidget *view = attachment(child.attr(QStringLiteral("src")), baseDir_, openSection()))
                addView(view);
        }
        endRun();
        return;
    }
    build_->writer->block(block);
}

// The layouts of the column and the page, now, so the views stand in place and the scroll
// range covers what was just built before anything is painted.
void NoteMarkdown::settleLayout()
{
    // Column, page, then the scroll area itself (through its viewport): each posts the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void NoteMarkdown::applyPendingFraction()
{
    QScrollBar *bar = verticalScrollBar();
    if (pendingFraction_ < 0 || build_ || bar->maximum() <= 0)
        return;
    bar->setValue(int(pendingFraction_ * bar->maximum()));
    pendingFraction_ = -1;
}

QList<QWidget *> NoteMarkdown::blocks()
{
    finishBuild();
    QList<QWidget *> out;
    for (int i = 0; i < columnLayout_->count(); ++i)
        if (QWidget *section = columnLayout_->itemAt(i)->widget())
            for (int k = 0; k < section->layout()->count(); ++k)
                if (QWidget *w = section->layout()->itemAt(k)->widget())
                    out << w;
    return out;
}

double NoteMarkdown::scrollFraction()
{
    QScrollBar *bar = verticalScrollBar();
    if (build_) {
        if (pendingFraction_ >= 0)
            return pendingFraction_;
        if (bar->value() == 0)
            return 0.0;
        finishBuild();
        settleLayout();
    }
    return bar->maximum() > 0 ? double(bar->value()) / bar->maximum() : 0.0;
}

void NoteMarkdown::setScrollFraction(double fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    QScrollBar *bar = verticalScrollBar();
    if (fraction == 0) {
        bar->setValue(0);
        pendingFraction_ = -1;
        pendingValue_ = -1;
        return;
    }
    if (build_) {
        // A share of the whole height: the whole note is needed first.
        finishBuild();
        settleLayout();
    }
    if (bar->maximum() > 0 && !build_) {
        bar->setValue(int(fraction * bar->maximum()));
        pendingFraction_ = -1;
    } else {
        pendingFraction_ = fraction;
    }
}

void NoteMarkdown::rebuildForTheme()
{
    const ColorScheme &scheme = MaterialTheme::scheme();
    if (scheme.isDark() != builtDark_ || scheme.surface.name() != builtSurface_)
        build();
}

void NoteMarkdown::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        themeSettle_->start();
}

} // namespace quillon
