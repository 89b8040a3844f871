/*
 * Converts between Mermaid flowchart source and a Diagram of blocks and links. parse reads the
 * source line by line, taking the direction from a header line and blocks from edge and node
 * lines. It maps each textual id to a Block that gets a fresh numeric id from a process-wide
 * counter. mermaid writes the diagram back using generated ids of the form "N<id>", so the textual
 * ids from the source are not kept. block wraps that output in a fenced code block, while labelOf,
 * linkText and removeBlock look up and edit blocks by numeric id.
 */
#include "util/mermaid_builder_model.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <atomic>

namespace quillon::diagram {

namespace {
// fetch_add answers the previous value, so the first block gets 0. Ids are unique across all
// diagrams in the process and are never reused.
std::atomic<int> blockCounter{0};
}

Block Block::create(const QString &label) { return Block{label, blockCounter.fetch_add(1)}; }

std::optional<Diagram> parse(const QString &source)
{
    // Matching is case-insensitive, and every direction except LR (TB, TD, RL, BT) is stored as
    // "TD".
    static const QRegularExpression header(QStringLiteral("^\\s*(graph|flowchart)\\s+(TD|TB|LR|RL|BT)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The source side's label is read as well as the target's: a diagram written by hand as
    // "A[Start] --> B[End]" keeps "Start" when it is opened here and inserted again.
    static const QRegularExpression edge(QStringLiteral(
        "^\\s*(\\w+)(?:[\\[(\\{]([^\\]\\)\\}]*)[\\]\\)\\}])?\\s*-->\\s*(?:\\|([^|]*)\\|\\s*)?(\\w+)(?:[\\[(\\{]([^\\]\\)\\}]*)[\\]\\)\\}])?"));
    // Only a whole line that declares one node with a bracketed label matches. A bare "A" line is
    // ignored.
    static const QRegularExpression node(QStringLiteral("^\\s*(\\w+)\\s*[\\[(\\{]([^\\]\\)\\}]*)[\\]\\)\\}]\\s*$"));
    Diagram d;
    QHash<QString, qsizetype> byTextId; // text id → index in d.blocks
    bool matched = false;
    // On the first sighting, a block is created with the label, or with the textual id when the
    // label is empty. Later sightings replace the label only when a new one is given, so "A --> B"
    // followed by "B[End]" labels B "End".
    auto blockFor = [&](const QString &textId, const QString &label) -> int {
        if (auto it = byTextId.constFind(textId); it != byTextId.constEnd()) {
            if (!label.isEmpty())
                d.blocks[*it].label = label;
            return d.blocks[*it].id;
        }
        d.blocks.append(Block::create(label.isEmpty() ? textId : label));
        byTextId.insert(textId, d.blocks.size() - 1);
        return d.blocks.last().id;
    };
    for (const QString &raw : source.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // The header check runs first, so a "graph TD" line is never read as an edge or a node.
        if (const auto m = header.match(line); m.hasMatch()) {
            d.direction = m.captured(2).toUpper() == QLatin1String("LR") ? QStringLiteral("LR") : QStringLiteral("TD");
            continue;
        }
        // Captures are: 1 source id, 2 source label, 3 link label, 4 target id, 5 target label.
        // For example, "A[Start] -->|yes| B" gives A, Start, yes, B and an empty target label. Any
        // text after the target is ignored.
        if (const auto m = edge.match(line); m.hasMatch()) {
            const int from = blockFor(m.captured(1), m.captured(2));
            const int to = blockFor(m.captured(4), m.captured(5));
            d.links.append(Link{from, to, m.captured(3).trimmed()});
            matched = true;
            continue;
        }
        if (const auto m = node.match(line); m.hasMatch()) {
            blockFor(m.captured(1), m.captured(2));
            matched = true;
        }
    }
    // A source with nothing but a header, or with no recognized lines, gives none.
    if (!matched)
        return std::nullopt;
    return d;
}

QString nodeId(const Block &block) { return QStringLiteral("N") + QString::number(block.id); }

QString escape(const QString &label)
{
    // The label is written inside "[...]", so square brackets in it become parentheses.
    return QString(label).replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
}

QString mermaid(const Diagram &diagram)
{
    QString out = QStringLiteral("graph ") + diagram.direction + QLatin1Char('\n');
    for (const Block &b : diagram.blocks)
        out += QStringLiteral("  ") + nodeId(b) + QLatin1Char('[') + escape(b.label) + QStringLiteral("]\n");
    for (const Link &l : diagram.links) {
        const QString from = QStringLiteral("N") + QString::number(l.from);
        const QString to = QStringLiteral("N") + QString::number(l.to);
        // A whitespace-only link label is written as a plain arrow.
        if (l.label.trimmed().isEmpty())
            out += QStringLiteral("  ") + from + QStringLiteral(" --> ") + to + QLatin1Char('\n');
        else
            out += QStringLiteral("  ") + from + QStringLiteral(" -->|") + escape(l.label) + QStringLiteral("| ") + to +
                   QLatin1Char('\n');
    }
    return out;
}

QString block(const Diagram &diagram)
{
    // The leading newline puts the opening fence on its own line. The output of mermaid already
    // ends in "\n", so the closing fence also stands alone.
    return QStringLiteral("\n```mermaid\n") + mermaid(diagram) + QStringLiteral("```\n");
}

QString labelOf(const Diagram &diagram, int id)
{
    for (const Block &b : diagram.blocks)
        if (b.id == id)
            return b.label;
    // "?" stands for an id that no block has.
    return QStringLiteral("?");
}

QString linkText(const Diagram &diagram, const Link &link)
{
    // For example, this gives "Start → End  (yes)", or just "Start → End" when the link has no
    // label.
    QString text = labelOf(diagram, link.from) + QStringLiteral(" → ") + labelOf(diagram, link.to);
    if (!link.label.isEmpty())
        text += QStringLiteral("  (") + link.label + QLatin1Char(')');
    return text;
}

void removeBlock(Diagram &diagram, int id)
{
    // Every link touching the removed block goes with it, so mermaid never writes an "N" id that
    // has no node.
    diagram.blocks.removeIf([id](const Block &b) { return b.id == id; });
    diagram.links.removeIf([id](const Link &l) { return l.from == id || l.to == id; });
}

} // namespace quillon::diagram
