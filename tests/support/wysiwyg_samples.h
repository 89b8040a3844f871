#pragma once
// Notes the WYSIWYG conversion is measured and compared on: the 100 KB note of the benchmark,
// and the cases of the round-trip corpus file.
#include <QList>
#include <QString>

namespace quillon::test {

// About 100 KB of the Markdown a note holds: headings, paragraphs with inline marks, lists,
// tasks, tables, code, diagrams, images and a little raw HTML.
inline QString note100K()
{
    QString md;
    for (int i = 0; md.size() < 100 * 1024; ++i) {
        md += QStringLiteral("## Section %1\n\nA paragraph with **bold**, _italic_, `code` and a [link](https://example.org/%1).\n"
                             "A second line of the same paragraph, plain words to fill the space of a real note.\n\n"
                             "- [ ] task %1\n- [x] done %1\n\n1. one\n2. two\n\n| a | b |\n|---|---|\n| %1 | x |\n\n")
                  .arg(i);
        if (i % 5 == 0)
            md += QStringLiteral("```cpp\nint f(int x) {\n    return x * %1;\n}\n```\n\n").arg(i);
        if (i % 9 == 0)
            md += QStringLiteral("```mermaid\ngraph TD\n  A --> B\n```\n\n![pic %1](pic%201.png)\n\n<div>raw %1</div>\n\n").arg(i);
    }
    return md;
}

struct CorpusCase {
    QString name;
    QString text;
};

// The corpus file holds cases as "%%%% name" lines each followed by the case's text.
inline QList<CorpusCase> readCorpusCases(const QString &corpus)
{
    QList<CorpusCase> cases;
    const QString header = QStringLiteral("%%%% ");
    const QStringList parts = (QStringLiteral("\n") + corpus).split(QStringLiteral("\n") + header);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype nameEnd = parts[i].indexOf(QLatin1Char('\n'));
        QString body = nameEnd < 0 ? QString() : parts[i].mid(nameEnd + 1);
        if (body.endsWith(QLatin1Char('\n')))
            body.chop(1);
        cases.append({parts[i].left(nameEnd), body});
    }
    return cases;
}

} // namespace quillon::test
