#pragma once
// NoteMarkdown: the note's Markdown shown rendered and read-only, in a reading column that
// scrolls by itself. The text is parsed with cmark-gfm after its image targets were
// normalised; runs of text become documents, and block views stand between them: mermaid
// code blocks through MermaidView, tables through MarkdownTable, and each image link through
// `attachment` (pictures, drawings, video and file tiles, broken tiles) resolved against the
// note's directory. Links are drawn as links and do nothing.
// Only the first screen (or the screen at the kept scroll position) is built before the first
// paint; the rest is built below it in short steps of the event loop, so a long note shows its
// top at once. Pictures decode on workers and diagrams render after the first paint, in boxes
// of their final height where that is known beforehand.
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <memory>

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
    ~NoteMarkdown() override;

    // Builds the view again from another text (or the same one in another theme).
    void setMarkdown(const QString &text, const QString &baseDir);
    const QString &text() const { return text_; }
    const QString &baseDir() const { return baseDir_; }

    // The block views of the whole note, in order (text documents included); a build still in
    // progress is finished first.
    QList<QWidget *> blocks();
    // Whether every block of the text has its view.
    bool isBuilt() const { return !build_; }
    // Builds, now, whatever the steps after the first paint have not built yet.
    void finishBuild();
    // The view a code element becomes: a MermaidView for "language-mermaid", else nullptr.
    static QWidget *codeBuilder(const MdNode &code, QWidget *parent);

    // 0 at the top, 1 at the end; set before the layout is done, it applies once it is. Both
    // need the whole height: a build in progress is finished first (unless at the top).
    double scrollFraction();
    void setScrollFraction(double fraction);

Q_SIGNALS:
    // Every block of the text has its view.
    void built();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Build;
    void build();
    void fill();
    void step();
    void buildUntil(const std::function<bool()> &enough);
    void buildBlock(const MdNode &block);
    void append(QWidget *view, bool gap);
    void flushText();
    void cutText();
    QWidget *openSection();
    void closeSection();
    void settleLayout();
    void applyPendingFraction();
    int columnWidth() const;
    void rebuildForTheme();

    QString text_;
    QString baseDir_;
    QWidget *column_ = nullptr;
    QVBoxLayout *columnLayout_ = nullptr;
    QTimer *themeSettle_ = nullptr;
    QTimer *buildStep_ = nullptr;
    std::unique_ptr<Build> build_;
    double pendingFraction_ = -1;
    int pendingValue_ = -1; // a scroll position (pixels) to restore once built that far
    bool builtDark_ = false;
    QString builtSurface_;
};

} // namespace quillon
