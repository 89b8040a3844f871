#pragma once
// GitHub Flavored Markdown parsed by cmark-gfm (with the table, strikethrough, tasklist and
// autolink extensions) into a plain element tree named like the HTML it stands for:
//   blocks   p, h1…h6, ul, ol (attribute "start" when not 1), li, blockquote, hr,
//            pre > code (attribute "class" = "language-" + the info string's first word),
//            table > thead/tbody > tr > th/td (attribute "align" when set)
//   inlines  em, strong, del, code, a ("href", "title"), img ("src", "alt", "title"), br,
//            input (a task item's box: "type" = "checkbox", "checked" = "true"/"false")
//   text     text nodes; a soft line break is a text node "\n"; raw HTML is kept as text
// A task item's box is the first child of its "li". Loose and tight lists alike keep their
// paragraphs in "p" elements.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <vector>

struct cmark_node;
struct cmark_parser;

namespace quillon {

// The one cmark-gfm parser setup of the application: a GitHub Flavored Markdown tree with the
// extensions the notes use (table, strikethrough, tasklist, autolink), owned for its lifetime.
// Raw HTML is kept in the tree and in the rendered HTML (notes are the user's own text). The
// element tree below and the WYSIWYG codec both read it.
class GfmTree {
public:
    explicit GfmTree(const QByteArray &utf8, bool sourcePositions = false);
    explicit GfmTree(const QString &text, bool sourcePositions = false) : GfmTree(text.toUtf8(), sourcePositions) {}
    ~GfmTree();
    GfmTree(const GfmTree &) = delete;
    GfmTree &operator=(const GfmTree &) = delete;

    cmark_node *root() const { return root_; }
    // HTML of the whole tree or of one node of it.
    QByteArray html(cmark_node *node = nullptr) const;

    // The extension type name of a node ("table", "table_row", "table_cell", "strikethrough",
    // "tasklist"), empty for core node types.
    static QByteArray extensionType(cmark_node *node);
    static QString literal(cmark_node *node);

    // HTML of a whole Markdown text.
    static QByteArray toHtml(const QString &markdown);

private:
    cmark_parser *parser_ = nullptr;
    cmark_node *root_ = nullptr;
};

struct MdNode {
    bool isText = false;
    QString tag;                    // elements
    QMap<QString, QString> attrs;   // elements
    QString text;                   // text nodes
    std::vector<MdNode> children;   // elements

    static MdNode element(QString tag) { MdNode n; n.tag = std::move(tag); return n; }
    static MdNode textNode(QString text) { MdNode n; n.isText = true; n.text = std::move(text); return n; }

    bool is(const char *name) const { return !isText && tag == QLatin1String(name); }
    QString attr(const QString &name) const { return attrs.value(name); }
    bool hasAttr(const QString &name) const { return attrs.contains(name); }
    // The concatenated text of every text node below (a soft break counts as "\n").
    QString textContent() const;
};

namespace markdown {

// The document's block nodes.
std::vector<MdNode> parse(const QString &text);

// Whether a line written right under the text would be read as part of its last block: a list
// item or a quote takes it as a lazy continuation, a table as one more row. Such a line needs
// a blank line before it to stand as a block of its own.
bool lastBlockTakesNextLine(const QString &text);

} // namespace markdown

} // namespace quillon
