#pragma once
// A GitHub Flavored Markdown tree from cmark-gfm with the extensions the notes use (table,
// strikethrough, tasklist, autolink), owned for its lifetime. Raw HTML is kept in the tree and
// in the rendered HTML (notes are the user's own text).
#include <QByteArray>
#include <QString>

struct cmark_node;
struct cmark_parser;

namespace quillon {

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

} // namespace quillon
