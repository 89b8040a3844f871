#pragma once
// The text part of the rendered note: headings, paragraphs, lists with task boxes, quotes,
// code and rules written into a QTextDocument with the reading styles of the theme, and the
// widget that shows such a document at the width it is given. The preview cuts the note into
// runs of these between its block views (tables, pictures, diagrams, attachment tiles).
#include <QTextCursor>
#include <QTextDocument>
#include <QVarLengthArray>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

#include "theme/color_scheme.h"
#include "util/markdown_tree.h"

namespace quillon {

struct PreviewStyle {
    QFont body;
    QFont mono;
    ColorScheme colors;
    static PreviewStyle fromTheme();
    double headingSize(int level) const;
};

// Appends Markdown elements to a document. Images met inside lists, quotes or headings (where
// no block view can stand) are drawn inline through `inlineImage`, which answers the image (or
// a stand-in of its size, replaced later under the resource `name` of `document`) or a null
// one (the alternative text is then shown in brackets).
class MarkdownDocumentWriter {
public:
    using InlineImage = std::function<QImage(const QString &src, QTextDocument *document, const QUrl &name)>;
    MarkdownDocumentWriter(QTextDocument *document, PreviewStyle style, InlineImage inlineImage = {});

    void block(const MdNode &node);
    // A paragraph's run of inline nodes as one paragraph.
    void paragraph(const std::vector<const MdNode *> &inlines);
    bool isEmpty() const { return !written_; }
    // The document ends in the empty block after a code frame or table, which the next block
    // takes: a document cut there would keep it as an empty line.
    bool endsOpen() const { return written_ && empty_; }

private:
    struct Inline {
        bool bold = false, italic = false, strike = false, link = false;
        double size = 0;
    };
    QTextBlockFormat paragraphFormat(double top, double bottom) const;
    QTextCharFormat charFormat(const Inline &s) const;
    void newBlock(const QTextBlockFormat &format, const QTextCharFormat &chars = {});
    void inlines(const std::vector<MdNode> &nodes, const Inline &s);
    void inlineNode(const MdNode &node, const Inline &s);
    void list(const MdNode &node, int level);
    void quote(const MdNode &node);
    void codeBlock(const MdNode &node);
    void rule();
    void table(const MdNode &node);
    void blockChildren(const MdNode &node);

    QTextDocument *doc_;
    QTextCursor cursor_;
    PreviewStyle style_;
    InlineImage inlineImage_;
    bool empty_ = true;    // the cursor's block is empty and takes the next block
    bool written_ = false; // anything at all was written
    int quoteDepth_ = 0;
    int listLevel_ = 0;
    int imageCount_ = 0;
};

// Shows a document at its full height for the width it gets; not selectable, links inert.
class MarkdownTextBlock : public QWidget {
    Q_OBJECT
public:
    // Block property marking quote depth (the widget paints the quote bars).
    static constexpr int kQuoteDepthProperty = 0x100100;

    explicit MarkdownTextBlock(std::unique_ptr<QTextDocument> document, QWidget *parent = nullptr);
    ~MarkdownTextBlock() override;
    QTextDocument *document() const { return doc_.get(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {48, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<QTextDocument> doc_;
    // Heights at the last few widths asked for: the scroll area and the layouts ask at two or
    // three widths in turn (with and without the scroll bar), and each answer not kept here
    // lays the whole document out again.
    mutable QVarLengthArray<std::pair<int, int>, 4> heights_;
};

} // namespace quillon
