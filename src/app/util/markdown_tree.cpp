/*
 * Wraps cmark-gfm for the rest of the application. GfmTree sets up a parser with the table,
 * strikethrough, tasklist and autolink extensions, parses one UTF-8 document under a process-wide
 * lock, and owns both the parser and the resulting root node until it is destroyed. Its html
 * method renders either the whole tree or one node, using the same options and the parser's own
 * extension list. markdown::parse builds a GfmTree and walks it recursively through convert and
 * convertChildren, turning each cmark node into an MdNode named like its HTML tag. Extension nodes
 * are recognized by their type strings after the core switch. lastBlockTakesNextLine parses the
 * text again and looks only at the root's last child.
 */
#include "util/markdown_tree.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace quillon {

namespace {
// CMARK_OPT_UNSAFE keeps raw HTML and unsafe link targets in rendered output instead of
// suppressing them. The same value goes to both the parser and the renderer.
constexpr int kRenderOptions = CMARK_OPT_UNSAFE;
}

GfmTree::GfmTree(const QByteArray &utf8, bool sourcePositions)
{
    // Registration fills a process-wide table: once, whichever thread parses first.
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    // Source positions are turned on only when the caller asks for them.
    parser_ = cmark_parser_new(kRenderOptions | (sourcePositions ? CMARK_OPT_SOURCEPOS : 0));
    // cmark_find_syntax_extension answers null for a name that is not registered. Such an
    // extension is skipped rather than attached.
    for (const char *name : {"table", "strikethrough", "tasklist", "autolink"})
        if (cmark_syntax_extension *ext = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser_, ext);
    // cmark-gfm marks the extensions' inline characters (such as "~" and the autolink
    // starts) in one process-wide table while it reads a document's inlines and clears them
    // when it is done: a parse on another thread finishing meanwhile would make this one miss
    // strikethrough and autolinks. Parses therefore run one at a time; rendering and reading
    // the tree need no lock.
    static std::mutex parsing;
    const std::lock_guard lock(parsing);
    cmark_parser_feed(parser_, utf8.constData(), size_t(utf8.size()));
    // cmark_parser_finish answers the document root. This object owns it, and the destructor frees
    // it.
    root_ = cmark_parser_finish(parser_);
}

GfmTree::~GfmTree()
{
    // Either pointer may still be null, so each is checked before being freed.
    if (root_)
        cmark_node_free(root_);
    if (parser_)
        cmark_parser_free(parser_);
}

QByteArray GfmTree::html(cmark_node *node) const
{
    // The parser's extension list is passed so that tables, strikethrough and task items render as
    // HTML. A null node renders the whole document. The buffer cmark returns is copied into the
    // QByteArray and then released with std::free.
    char *out = cmark_render_html(node ? node : root_, kRenderOptions, cmark_parser_get_syntax_extensions(parser_));
    QByteArray result(out);
    std::free(out);
    return result;
}

QByteArray GfmTree::extensionType(cmark_node *node)
{
    // Core nodes carry no syntax extension and give an empty array. Extension nodes give their
    // type string.
    if (!cmark_node_get_syntax_extension(node))
        return {};
    return QByteArray(cmark_node_get_type_string(node));
}

QString GfmTree::literal(cmark_node *node)
{
    const char *text = cmark_node_get_literal(node);
    // Container nodes have no literal, and for them the result is a null QString.
    return text ? QString::fromUtf8(text) : QString();
}

// The temporary tree, together with its parser, is freed at the end of the statement.
QByteArray GfmTree::toHtml(const QString &markdown) { return GfmTree(markdown).html(); }

QString MdNode::textContent() const
{
    // Text nodes answer their own text, and elements concatenate their children recursively. For
    // example, p > ["a", "\n", em > "b"] gives "a\nb".
    if (isText)
        return text;
    QString out;
    for (const MdNode &c : children)
        out += c.textContent();
    return out;
}

namespace markdown {

namespace {

QString str(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

bool typeIs(cmark_node *node, const char *name)
{
    // cmark_node_get_type_string may answer null, which counts as no match.
    const char *t = cmark_node_get_type_string(node);
    return t && std::strcmp(t, name) == 0;
}

// This forward declaration is needed because convert and convertChildren call each other.
void convertChildren(cmark_node *node, std::vector<MdNode> &out);

// Whether a list item carries the tasklist extension (its type string is "tasklist").
bool isTaskItem(cmark_node *node) { return typeIs(node, "tasklist"); }

// Appends zero or more nodes to out. Most types give exactly one element, but an unrecognized node
// splices its converted children straight into out.
void convert(cmark_node *node, std::vector<MdNode> &out)
{
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_PARAGRAPH: {
        MdNode p = MdNode::element(QStringLiteral("p"));
        convertChildren(node, p.children);
        out.push_back(std::move(p));
        return;
    }
    case CMARK_NODE_HEADING: {
        // The heading level is used as is: a level 2 heading gives "h2".
        MdNode h = MdNode::element(QStringLiteral("h%1").arg(cmark_node_get_heading_level(node)));
        convertChildren(node, h.children);
        out.push_back(std::move(h));
        return;
    }
    case CMARK_NODE_BLOCK_QUOTE: {
        MdNode q = MdNode::element(QStringLiteral("blockquote"));
        convertChildren(node, q.children);
        out.push_back(std::move(q));
        return;
    }
    case CMARK_NODE_LIST: {
        const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
        MdNode l = MdNode::element(ordered ? QStringLiteral("ol") : QStringLiteral("ul"));
        // The start attribute is set only for an ordered list whose start is not 1. For example,
        // "3. x" gives ol with start "3", while bullet lists never get it.
        if (ordered && cmark_node_get_list_start(node) != 1)
            l.attrs.insert(QStringLiteral("start"), QString::number(cmark_node_get_list_start(node)));
        convertChildren(node, l.children);
        out.push_back(std::move(l));
        return;
    }
    case CMARK_NODE_ITEM: {
        MdNode li = MdNode::element(QStringLiteral("li"));
        // The checkbox is pushed before the item's content, so it is always the first child of its
        // "li".
        if (isTaskItem(node)) {
            MdNode box = MdNode::element(QStringLiteral("input"));
            box.attrs.insert(QStringLiteral("type"), QStringLiteral("checkbox"));
            // Attributes are all strings, so the checked state is stored as "true" or "false".
            box.attrs.insert(QStringLiteral("checked"), cmark_gfm_extensions_get_tasklist_item_checked(node)
                                                            ? QStringLiteral("true")
                                                            : QStringLiteral("false"));
            li.children.push_back(std::move(box));
        }
        convertChildren(node, li.children);
        out.push_back(std::move(li));
        return;
    }
    case CMARK_NODE_CODE_BLOCK: {
        MdNode pre = MdNode::element(QStringLiteral("pre"));
        MdNode code = MdNode::element(QStringLiteral("code"));
        // Only the first word of the trimmed info string is kept: "```cpp title" gives class
        // "language-cpp". An empty info string adds no class at all.
        const QString info = str(cmark_node_get_fence_info(node)).trimmed();
        if (!info.isEmpty())
            code.attrs.insert(QStringLiteral("class"),
                              QStringLiteral("language-") + info.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty));
        code.children.push_back(MdNode::textNode(str(cmark_node_get_literal(node))));
        pre.children.push_back(std::move(code));
        out.push_back(std::move(pre));
        return;
    }
    // Raw HTML, both block and inline, becomes a plain text node, so the element tree never
    // interprets it.
    case CMARK_NODE_HTML_BLOCK:
    case CMARK_NODE_HTML_INLINE:
    case CMARK_NODE_TEXT:
        out.push_back(MdNode::textNode(str(cmark_node_get_literal(node))));
        return;
    case CMARK_NODE_THEMATIC_BREAK:
        out.push_back(MdNode::element(QStringLiteral("hr")));
        return;
    // A soft break is kept as a "\n" text node so that textContent preserves the line split. A
    // hard break becomes a "br" element.
    case CMARK_NODE_SOFTBREAK:
        out.push_back(MdNode::textNode(QStringLiteral("\n")));
        return;
    case CMARK_NODE_LINEBREAK:
        out.push_back(MdNode::element(QStringLiteral("br")));
        return;
    case CMARK_NODE_CODE: {
        MdNode code = MdNode::element(QStringLiteral("code"));
        code.children.push_back(MdNode::textNode(str(cmark_node_get_literal(node))));
        out.push_back(std::move(code));
        return;
    }
    case CMARK_NODE_EMPH:
    case CMARK_NODE_STRONG: {
        MdNode e = MdNode::element(cmark_node_get_type(node) == CMARK_NODE_EMPH ? QStringLiteral("em")
                                                                                : QStringLiteral("strong"));
        convertChildren(node, e.children);
        out.push_back(std::move(e));
        return;
    }
    case CMARK_NODE_LINK: {
        MdNode a = MdNode::element(QStringLiteral("a"));
        a.attrs.insert(QStringLiteral("href"), str(cmark_node_get_url(node)));
        if (const QString title = str(cmark_node_get_title(node)); !title.isEmpty())
            a.attrs.insert(QStringLiteral("title"), title);
        convertChildren(node, a.children);
        out.push_back(std::move(a));
        return;
    }
    // The image's children are converted into a scratch vector and flattened into the alt text, so
    // "![a *b*](x)" gives alt "ab" with the spaces cmark keeps. The img element itself gets no
    // children.
    case CMARK_NODE_IMAGE: {
        MdNode img = MdNode::element(QStringLiteral("img"));
        img.attrs.insert(QStringLiteral("src"), str(cmark_node_get_url(node)));
        std::vector<MdNode> alt;
        convertChildren(node, alt);
        QString altText;
        for (const MdNode &n : alt)
            altText += n.textContent();
        img.attrs.insert(QStringLiteral("alt"), altText);
        if (const QString title = str(cmark_node_get_title(node)); !title.isEmpty())
            img.attrs.insert(QStringLiteral("title"), title);
        out.push_back(std::move(img));
        return;
    }
    // Anything not in the core switch falls through to the extension checks below.
    default:
        break;
    }
    // Extension nodes are known by their type strings.
    if (typeIs(node, "strikethrough")) {
        MdNode del = MdNode::element(QStringLiteral("del"));
        convertChildren(node, del.children);
        out.push_back(std::move(del));
    } else if (typeIs(node, "table")) {
        MdNode table = MdNode::element(QStringLiteral("table"));
        // The alignment array may be null, and cells past the declared column count get no align.
        // Only 'l', 'c' and 'r' set an attribute; any other value leaves the cell unaligned.
        const uint16_t columns = cmark_gfm_extensions_get_table_columns(node);
        const uint8_t *align = cmark_gfm_extensions_get_table_alignments(node);
        MdNode head = MdNode::element(QStringLiteral("thead"));
        MdNode body = MdNode::element(QStringLiteral("tbody"));
        for (cmark_node *row = cmark_node_first_child(node); row; row = cmark_node_next(row)) {
            // Each row goes to thead or tbody according to its header flag.
            const bool header = cmark_gfm_extensions_get_table_row_is_header(row);
            MdNode tr = MdNode::element(QStringLiteral("tr"));
            int col = 0;
            for (cmark_node *cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell), ++col) {
                MdNode td = MdNode::element(header ? QStringLiteral("th") : QStringLiteral("td"));
                if (align && col < columns) {
                    switch (align[col]) {
                    case 'l': td.attrs.insert(QStringLiteral("align"), QStringLiteral("left")); break;
                    case 'c': td.attrs.insert(QStringLiteral("align"), QStringLiteral("center")); break;
                    case 'r': td.attrs.insert(QStringLiteral("align"), QStringLiteral("right")); break;
                    default: break;
                    }
                }
                convertChildren(cell, td.children);
                tr.children.push_back(std::move(td));
            }
            (header ? head : body).children.push_back(std::move(tr));
        }
        // thead is always added, even when empty. tbody is added only when there is at least one
        // body row, so a header-only table is table > thead.
        table.children.push_back(std::move(head));
        if (!body.children.empty())
            table.children.push_back(std::move(body));
        out.push_back(std::move(table));
    } else {
        // Anything else (footnotes are not enabled) keeps its children.
        convertChildren(node, out);
    }
}

void convertChildren(cmark_node *node, std::vector<MdNode> &out)
{
    for (cmark_node *c = cmark_node_first_child(node); c; c = cmark_node_next(c))
        convert(c, out);
}

} // namespace

// The root node itself is not emitted; its children are the blocks. A null root gives an empty
// vector.
std::vector<MdNode> parse(const QString &text)
{
    const GfmTree tree(text);
    std::vector<MdNode> blocks;
    if (tree.root())
        convertChildren(tree.root(), blocks);
    return blocks;
}

bool lastBlockTakesNextLine(const QString &text)
{
    // The text is parsed in full just to inspect its last top-level block. For example, "- a" ends
    // in a list and gives true, "text" gives false, and an empty text has no child and gives
    // false.
    const GfmTree tree(text);
    cmark_node *last = tree.root() ? cmark_node_last_child(tree.root()) : nullptr;
    if (!last)
        return false;
    const cmark_node_type type = cmark_node_get_type(last);
    return type == CMARK_NODE_LIST || type == CMARK_NODE_BLOCK_QUOTE || typeIs(last, "table");
}

} // namespace markdown

} // namespace quillon
