#include "widgets/note_markdown.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "theme/material_theme.h"
#include "util/note_markdown_exts.h"
#include "widgets/markdown_table.h"
#include "widgets/markdown_text_block.h"
#include "widgets/mermaid_view.h"
#include "widgets/note_attachments.h"

namespace quillon {

namespace {

constexpr int kBlockGap = 12;

bool isBlank(const MdNode &n) { return n.isText && n.text.trimmed().isEmpty(); }

// Pictures inside lists and quotes are drawn in the text itself, decoded at once.
QImage inlinePicture(const QString &src, const QString &baseDir, int decodeHeight)
{
    using Kind = noteMarkdown::ImageTarget::Kind;
    const auto t = noteMarkdown::resolveImageTarget(src, baseDir);
    if (!t)
        return {};
    if (t->kind == Kind::raster)
        return RasterAttachment::decode(t->path, decodeHeight);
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
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (pendingFraction_ >= 0 && max > 0) {
            verticalScrollBar()->setValue(int(pendingFraction_ * max));
            pendingFraction_ = -1;
        }
    });
    build();
}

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
    row->setContentsMargins(24, 16, 24, 48);
    row->setSpacing(0);
    column_ = new QWidget(page);
    column_->setMaximumWidth(kReadingWidth);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    columnLayout_->setSpacing(0);
    row->addStretch(0);
    row->addWidget(column_, 1);
    row->addStretch(0);

    const PreviewStyle style = PreviewStyle::fromTheme();
    const int decodeHeight = attachmentCacheHeight(this);
    const QString baseDir = baseDir_;
    auto inlineImage = [baseDir, decodeHeight](const QString &src) { return inlinePicture(src, baseDir, decodeHeight); };

    auto doc = std::make_unique<QTextDocument>();
    auto writer = std::make_unique<MarkdownDocumentWriter>(doc.get(), style, inlineImage);
    auto flush = [&] {
        if (writer->isEmpty())
            return;
        columnLayout_->addWidget(new MarkdownTextBlock(std::move(doc), column_));
        doc = std::make_unique<QTextDocument>();
        writer = std::make_unique<MarkdownDocumentWriter>(doc.get(), style, inlineImage);
    };
    auto addView = [&](QWidget *view) {
        flush();
        columnLayout_->addWidget(view);
        columnLayout_->addSpacing(kBlockGap);
    };

    const std::vector<MdNode> blocks = markdown::parse(noteMarkdown::normalize(text_));
    for (const MdNode &block : blocks) {
        if (block.is("pre") && !block.children.empty()) {
            if (QWidget *view = codeBuilder(block.children.front(), column_)) {
                addView(view);
                continue;
            }
        }
        if (block.is("table")) {
            if (QWidget *view = MarkdownTable::build(block, column_)) {
                addView(view);
                continue;
            }
        }
        if (block.is("p")) {
            // Each image of the paragraph stands on its own; the text around it stays text.
            std::vector<const MdNode *> run;
            auto endRun = [&] {
                if (std::any_of(run.begin(), run.end(), [](const MdNode *n) { return !isBlank(*n); }))
                    writer->paragraph(run);
                run.clear();
            };
            for (const MdNode &child : block.children) {
                if (!child.is("img")) {
                    run.push_back(&child);
                    continue;
                }
                endRun();
                if (QWidget *view = attachment(child.attr(QStringLiteral("src")), baseDir_, column_))
                    addView(view);
            }
            endRun();
            continue;
        }
        writer->block(block);
    }
    flush();
    columnLayout_->addStretch(1);

    const int scroll = verticalScrollBar()->value();
    setWidget(page); // deletes the previous page
    verticalScrollBar()->setValue(scroll);
}

QList<QWidget *> NoteMarkdown::blocks() const
{
    QList<QWidget *> out;
    for (int i = 0; i < columnLayout_->count(); ++i)
        if (QWidget *w = columnLayout_->itemAt(i)->widget())
            out << w;
    return out;
}

double NoteMarkdown::scrollFraction() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->maximum() > 0 ? double(bar->value()) / bar->maximum() : 0.0;
}

void NoteMarkdown::setScrollFraction(double fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    QScrollBar *bar = verticalScrollBar();
    if (bar->maximum() > 0) {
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
