#pragma once
// Markdown syntax in the source view, in theme colours: headings, emphasis, strikethrough,
// inline and fenced code, links, list markers, task boxes and quotes. Each keystroke
// re-highlights only its own line (and the lines after it while a code fence changes), so
// typing stays quick in long notes.
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include "theme/color_scheme.h"

namespace quillon {

class MarkdownHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit MarkdownHighlighter(QTextDocument *document);
    // New colours; every line is highlighted again.
    void setScheme(const ColorScheme &scheme);

protected:
    void highlightBlock(const QString &text) override;

private:
    enum State { normal = 0, inFence = 1 };
    ColorScheme scheme_;
};

} // namespace quillon
