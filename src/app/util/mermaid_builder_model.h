#pragma once
// The diagram builder's model: blocks (nodes) and links (arrows) of a flowchart, read from
// Mermaid text and written back as Mermaid text.
#include <QList>
#include <QString>

#include <optional>

namespace quillon::diagram {

struct Block {
    QString label;
    int id = 0;

    // A block with a fresh id from the one counter of the process (0, 1, 2, …).
    static Block create(const QString &label);
    bool operator==(const Block &) const = default;
};

struct Link {
    int from = 0;
    int to = 0;
    QString label;

    bool operator==(const Link &) const = default;
};

struct Diagram {
    QString direction = QStringLiteral("TD"); // "TD" or "LR"
    QList<Block> blocks;
    QList<Link> links;
};

// None when no node or edge line matched (a header alone is not enough).
std::optional<Diagram> parse(const QString &source);
QString nodeId(const Block &block);
QString escape(const QString &label);
QString mermaid(const Diagram &diagram);
// The fenced block the builder inserts: "\n```mermaid\n" + mermaid + "```\n".
QString block(const Diagram &diagram);
// "?" for a block that is not there.
QString labelOf(const Diagram &diagram, int id);
// The text of a link's row: "A → B", then "  (label)" when it has one.
QString linkText(const Diagram &diagram, const Link &link);
// Removes a block and every link from or to it.
void removeBlock(Diagram &diagram, int id);

} // namespace quillon::diagram
