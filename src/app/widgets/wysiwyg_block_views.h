#pragma once
// The atomic block views of the WYSIWYG editor: one object character of the document stands
// for a code block, a mermaid diagram, a raw block (Markdown the block model cannot hold,
// shown like code) or an image. Each is laid out and drawn as one box the width of the text;
// a selection that touches it highlights the whole box. Images are read from their files when
// first laid out; SVG drawings are drawn from their text.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTextObjectInterface>

class QTextEdit;

namespace quillon {

class BlockObjectView : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit BlockObjectView(QTextEdit *editor);
    ~BlockObjectView() override;

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

    // The file an image target names: itself when absolute, else under the note's directory.
    static QString imageFile(const QString &url, const QString &noteDir);
    void setNoteDir(const QString &dir) { noteDir_ = dir; }
    void forget(const QString &path);
    // Where the object at a document position was drawn last (document coordinates).
    QRectF lastRect(int position) const { return rects_.value(position); }
    QList<int> drawnPositions() const { return rects_.keys(); }
    // Called around a paint pass: diagram views that were not drawn are hidden.
    void beginPaint();
    void endPaint();

    static constexpr int kCodeSize = 13;
    static constexpr int kMaxImageHeight = 420;
    static constexpr int kMissingHeight = 120;
    static constexpr int kDiagramHeight = 220;

Q_SIGNALS:
    void diagramTapped(int position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Picture {
        bool loaded = false;
        bool svg = false;
        QByteArray svgText;
        QImage image;
        QSizeF size; // natural size; empty when the file could not be read
        int version = 0;
    };
    const Picture &picture(const QString &path);
    double textWidth(QTextDocument *doc) const;
    QWidget *diagramView(const QString &source);

    QTextEdit *editor_;
    QString noteDir_;
    QHash<QString, Picture> pictures_;
    QHash<int, QRectF> rects_;
    QHash<QString, QPointer<QWidget>> diagrams_;
    QHash<QWidget *, int> diagramPositions_;
    QList<QWidget *> drawnDiagrams_;
};

} // namespace quillon
