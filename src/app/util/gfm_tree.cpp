/*
 * Wraps one cmark-gfm parse. The constructor registers the core extensions, attaches those it
 * finds, feeds the whole text and keeps both the parser and the finished root, which the
 * destructor frees. The parser is kept because html() renders with its attached extensions; the
 * static helpers read a single node's extension type name or literal.
 */
#include "util/gfm_tree.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <cstring>

namespace quillon {

namespace {
// Used for parsing and rendering alike, so raw HTML and unsafe links pass through to the output.
constexpr int kRenderOptions = CMARK_OPT_UNSAFE;
}

GfmTree::GfmTree(const QByteArray &utf8, bool sourcePositions)
{
    cmark_gfm_core_extensions_ensure_registered();
    parser_ = cmark_parser_new(kRenderOptions | (sourcePositions ? CMARK_OPT_SOURCEPOS : 0));
    // An extension that cannot be found is skipped, and the text parses without it.
    for (const char *name : {"table", "strikethrough", "tasklist", "autolink"})
        if (cmark_syntax_extension *ext = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser_, ext);
    cmark_parser_feed(parser_, utf8.constData(), size_t(utf8.size()));
    root_ = cmark_parser_finish(parser_);
}

GfmTree::~GfmTree()
{
    if (root_)
        cmark_node_free(root_);
    if (parser_)
        cmark_parser_free(parser_);
}

QByteArray GfmTree::html(cmark_node *node) const
{
    // A null node renders the whole document; the string cmark returns is copied and then freed
    // with free.
    char *out = cmark_render_html(node ? node : root_, kRenderOptions, cmark_parser_get_syntax_extensions(parser_));
    QByteArray result(out);
    std::free(out);
    return result;
}

QByteArray GfmTree::extensionType(cmark_node *node)
{
    if (!cmark_node_get_syntax_extension(node))
        return {};
    return QByteArray(cmark_node_get_type_string(node));
}

QString GfmTree::literal(cmark_node *node)
{
    const char *text = cmark_node_get_literal(node);
    return text ? QString::fromUtf8(text) : QString();
}

QByteArray GfmTree::toHtml(const QString &markdown) { return GfmTree(markdown).html(); }

} // namespace quillon
