#pragma once
// NoteMarkdown: the note's Markdown shown rendered and read-only, in a reading column that
// scrolls by itself. The text is parsed with cmark-gfm after its image targets were
// normalised; runs of text become documents, and block views stand between them: mermaid
// code blocks through MermaidView, tables through MarkdownTable, and each image link through
// `attachment` (pictures, drawings, video and file tiles, broken tiles) resolved against the
// note's directory. Links are drawn as links and do nothing. Pictures decode and diagrams
// render after the first paint.
#include <QPointer>
#include <QScrollArea>

#include "util/markdown_tree.h"

class QTimer;
class QVBoxLayout;

namespace quillon {

class MermaidView;

class NoteMarkdown : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kReadingWidth = 760;

    NoteMarkdown(QString text, QString baseDir, QWidget *parent = nullptr);

    // Builds the view again from another text (or the same one in another theme).
    void setMarkdown(const QString &text, const QString &baseDir);
    const QString &text() const { return text_; }
    const QString &baseDir() const { return baseDir_; }

    // The block views of the current build, in order (text documents included).
    QList<QWidget *> blocks() const;
    // The view a code element becomes: a MermaidView for "language-mermaid", else nullptr.
    static QWidget *codeBuilder(const MdNode &code, QWidget *parent);

    // 0 at the top, 1 at the end; set before the layout is done, it applies once it is.
    double scrollFraction() const;
    void setScrollFraction(double fraction);

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void rebuildForTheme();

    QString text_;
    QString baseDir_;
    QWidget *column_ = nullptr;
    QVBoxLayout *columnLayout_ = nullptr;
    QTimer *themeSettle_ = nullptr;
    double pendingFraction_ = -1;
    bool builtDark_ = false;
    QString builtSurface_;
};

} // namespace quillon
