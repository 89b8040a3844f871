#pragma once
// The atomic block views of the WYSIWYG editor: one object character of the document stands
// for a code block, a mermaid diagram, a raw block (Markdown the block model cannot hold,
// shown like code) or an image. Each is laid out and drawn as one box the width of the text;
// a selection that touches it highlights the whole box. Images are read and decoded on a worker
// when first laid out (a placeholder holds their place until then); SVG drawings are drawn
// from their text.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTextObjectInterface>

#include <memory>

class QSvgRenderer;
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
    // Drops what was read of a picture file: it is read again on the next layout.
    void forget(const QString &path);
    // No picture is being read.
    bool picturesSettled() const;
    // Where the object at a document position was drawn last (document coordinates).
    QRectF lastRect(int position) const { return rects_.value(position); }
    QList<int> drawnPositions() const { return rects_.keys(); }
    // Called around a paint pass: diagram views that were not drawn are hidden.
    void beginPaint();
    void endPaint();

    static constexpr int kCodeSize = 13;
    static constexpr int kMaxImageHeight = 420;
    static constexpr int kMissingHeight = 120;

Q_SIGNALS:
    void diagramTapped(int position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Picture {
        bool requested = false;
        bool loading = false;
        std::shared_ptr<QSvgRenderer> svg;
        QImage image;
        QSizeF size; // natural size; empty while loading or when the file could not be read
        int version = 0;
    };
    // What a worker read of a picture file.
    struct Decoded {
        QByteArray svgText; // a drawing: its text, ready for the renderer
        QImage image;       // anything else, decoded
        QSizeF size;
    };
    static Decoded decode(const QString &path);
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
