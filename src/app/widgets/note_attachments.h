#pragma once
// The views the rendered note puts where an image link stands: local pictures decoded at a
// bounded height off the interface thread, SVG drawings read asynchronously, web pictures
// fetched with a time limit and a size cap, and tiles for videos, other files and anything
// that cannot be shown.
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

class QNetworkReply;
class QSvgRenderer;

namespace quillon {

// Local pictures and drawings are at most this tall, in logical pixels.
constexpr int kAttachmentMaxHeight = 420;
// The decode height of local pictures: the display's pixel ratio × 420, rounded.
int attachmentCacheHeight(const QWidget *context);

// The view for one image element of the note, or nullptr when the target is not a URI.
QWidget *attachment(const QString &target, const QString &baseDir, QWidget *parent = nullptr);

// A card with one row: a 32-pixel icon, the name on one line (elided) and, for a broken tile,
// the subtitle "—". An open tile hands its file to the system's default application.
class AttachmentTile : public QWidget {
    Q_OBJECT
public:
    static AttachmentTile *openTile(const QString &file, const QString &icon, QWidget *parent = nullptr);
    static AttachmentTile *brokenTile(const QString &name, QWidget *parent = nullptr);

    const QString &title() const { return title_; }
    const QString &subtitle() const { return subtitle_; }
    const QString &iconName() const { return icon_; }
    const QString &file() const { return file_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void opened(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    AttachmentTile(QString file, QString icon, QString title, QString subtitle, QWidget *parent);
    void open();

    QString file_;
    QString icon_;
    QString title_;
    QString subtitle_;
};

// A picture scaled down to fit its width and a maximum height, keeping its aspect ratio.
// While it loads it keeps the space it will take when the size is known.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(double maxHeight, QWidget *parent = nullptr);
    ~PictureView() override;
    void setNaturalSize(const QSizeF &size); // logical pixels, before the picture arrives
    void setImage(const QImage &image);
    void setSvg(const QByteArray &svg);
    bool hasPicture() const { return !image_.isNull() || svg_; }
    const QImage &image() const { return image_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF shownSize(double width) const;

    double maxHeight_;
    QSizeF natural_{0, 60};
    QImage image_;
    std::unique_ptr<QSvgRenderer> svg_;
};

// Shows its child (picture or tile), replacing it when loading ends.
class AttachmentFrame : public QWidget {
    Q_OBJECT
public:
    explicit AttachmentFrame(QWidget *parent = nullptr);
    void setContent(QWidget *content);
    QWidget *content() const { return content_; }

Q_SIGNALS:
    void loaded();

private:
    QWidget *content_ = nullptr;
};

// A local raster picture, decoded on a worker at the cache height; broken tile when it cannot
// be read.
class RasterAttachment : public AttachmentFrame {
    Q_OBJECT
public:
    RasterAttachment(const QString &file, int decodeHeight, QWidget *parent = nullptr);
    // The decoding, usable from any thread: the image at most decodeHeight pixels tall.
    static QImage decode(const QString &file, int decodeHeight);
};

// An SVG drawing: an empty 60-pixel box while the file is read, then the drawing.
class SvgAttachment : public AttachmentFrame {
    Q_OBJECT
public:
    explicit SvgAttachment(const QString &file, QWidget *parent = nullptr);
    const QString &file() const { return file_; }

private:
    QString file_;
};

// A picture from a web address (http or https only), fetched with a time limit and a size
// cap and shown without the height limit of local pictures.
class NetworkImage : public AttachmentFrame {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 20 * 1024 * 1024;
    static constexpr int kTimeoutMs = 20000;
    NetworkImage(const QUrl &url, QWidget *parent = nullptr);
    ~NetworkImage() override;

private:
    void fail();
    QUrl url_;
    QPointer<QNetworkReply> reply_;
};

} // namespace quillon
