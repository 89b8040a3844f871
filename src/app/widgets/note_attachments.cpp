/*
 * Turns an image or link target from a note into a widget. resolveImageTarget classifies the
 * target; attachment() then builds a network image, a tile for a refused, missing or non-image
 * file, or a picture loaded in the background. Picture widgets derive from AttachmentFrame, which
 * holds one content child and swaps it when loading ends: first a placeholder or a header-sized
 * PictureView, then the picture or a broken tile, followed by loaded(). File reads and decoding
 * run on QtConcurrent workers through onWorker, and network fetches share one lazily created
 * manager and abort oversized bodies.
 */
#include "widgets/note_attachments.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <cmath>

#include "util/drawing_svg.h"
#include "theme/material_theme.h"
#include "util/note_markdown_exts.h"
#include "widgets/material_icons.h"

namespace quillon {

namespace {

constexpr int kTileHeight = 64;
constexpr int kSvgPlaceholderHeight = 60;

QNetworkAccessManager &network()
{
    // Created on first use under the application object; the QPointer notices if it was deleted,
    // and a new one is made.
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        // Never from https to http, and never to another scheme.
        nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return *nam;
}

// Runs `work` on a worker and hands its result to `done` on the interface thread while
// `owner` lives.
template <typename T>
void onWorker(QObject *owner, std::function<T()> work, std::function<void(T)> done)
{
    auto *watcher = new QFutureWatcher<T>(owner);
    // The connection's context is owner, so if owner goes first the lambda never runs, and the
    // watcher, as owner's child, goes with it.
    QObject::connect(watcher, &QFutureWatcher<T>::finished, owner, [watcher, done] {
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace

int attachmentCacheHeight(const QWidget *context)
{
    // The widget's device pixel ratio, else the application's, else 1; at ratio 2 pictures decode
    // at twice kAttachmentMaxHeight physical pixels.
    const double dpr = context ? context->devicePixelRatioF() : qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return int(std::lround(dpr * kAttachmentMaxHeight));
}

QWidget *attachment(const QString &target, const QString &baseDir, QWidget *parent)
{
    using Kind = noteMarkdown::ImageTarget::Kind;
    const auto t = noteMarkdown::resolveImageTarget(target, baseDir);
    // A target that does not resolve gets no widget at all.
    if (!t)
        return nullptr;
    switch (t->kind) {
    case Kind::network:
        return new NetworkImage(t->url, parent);
    case Kind::refused:
        return AttachmentTile::brokenTile(t->name, parent);
    case Kind::svg:
        return new SvgAttachment(t->path, parent);
    case Kind::raster:
        return new RasterAttachment(t->path, attachmentCacheHeight(parent), parent);
    case Kind::video:
    case Kind::file:
        // Video and other files are checked for existence here; raster and SVG files only fail
        // once their worker reports back.
        if (!QFileInfo::exists(t->path))
            return AttachmentTile::brokenTile(t->name, parent);
        return AttachmentTile::openTile(t->path,
                                        t->kind == Kind::video ? QStringLiteral("play_circle")
                                                               : QStringLiteral("insert_drive_file"),
                                        parent);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

AttachmentTile::AttachmentTile(QString file, QString icon, QString title, QString subtitle, QWidget *parent)
    : QWidget(parent), file_(std::move(file)), icon_(std::move(icon)), title_(std::move(title)),
      subtitle_(std::move(subtitle))
{
    setObjectName(QStringLiteral("attachmentTile"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(file_.isEmpty() ? title_ : file_);
    // Only a tile with a file can open anything, so only such a tile shows the hand cursor and
    // takes Tab focus.
    if (!file_.isEmpty()) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
}

AttachmentTile *AttachmentTile::openTile(const QString &file, const QString &icon, QWidget *parent)
{
    return new AttachmentTile(file, icon, QFileInfo(file).fileName(), {}, parent);
}

AttachmentTile *AttachmentTile::brokenTile(const QString &name, QWidget *parent)
{
    return new AttachmentTile({}, QStringLiteral("broken_image"), name, QStringLiteral("—"), parent);
}

QSize AttachmentTile::sizeHint() const { return {360, kTileHeight + 8}; }

QSize AttachmentTile::minimumSizeHint() const { return {120, kTileHeight + 8}; }

void AttachmentTile::paintEvent(QPaintEvent *)
{
    const ColorScheme &c = MaterialTheme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset 4 px top and bottom, so stacked tiles are 8 px apart; the half pixel keeps the 1 px
    // outline on whole pixels.
    const QRectF card = QRectF(rect()).adjusted(0.5, 4.5, -0.5, -4.5);
    p.setPen(QPen(c.outlineVariant, 1));
    p.setBrush(hasFocus() ? c.surfaceContainerHigh : c.surfaceContainerLow);
    p.drawRoundedRect(card, 12, 12);
    const QRectF icon(card.left() + 16, card.center().y() - 16, 32, 32);
    materialIcons::paint(p, icon_, icon, c.onSurfaceVariant);
    QFont titleFont = font();
    titleFont.setPixelSize(15);
    QFont subFont = font();
    subFont.setPixelSize(13);
    const double textLeft = icon.right() + 16, textWidth = card.right() - 16 - textLeft;
    const QFontMetricsF tm(titleFont), sm(subFont);
    // Centres either the title alone, or the title, a 2 px gap and the subtitle.
    const double block = tm.height() + (subtitle_.isEmpty() ? 0 : sm.height() + 2);
    double y = card.center().y() - block / 2;
    p.setFont(titleFont);
    p.setPen(c.onSurface);
    p.drawText(QRectF(textLeft, y, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(title_, Qt::ElideRight, textWidth));
    if (!subtitle_.isEmpty()) {
        y += tm.height() + 2;
        p.setFont(subFont);
        p.setPen(c.onSurfaceVariant);
        p.drawText(QRectF(textLeft, y, textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter, subtitle_);
    }
}

void AttachmentTile::open()
{
    if (file_.isEmpty())
        return;
    const QUrl url = QUrl::fromLocalFile(file_);
    // Emitted before the desktop opens the file.
    Q_EMIT opened(url);
    QDesktopServices::openUrl(url);
}

void AttachmentTile::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Opens only when released inside the tile, so dragging off cancels.
    if (rect().contains(event->position().toPoint()) && event->button() == Qt::LeftButton)
        open();
}

void AttachmentTile::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        open();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------

PictureView::PictureView(double maxHeight, QWidget *parent) : QWidget(parent), maxHeight_(maxHeight)
{
    // Height-for-width lets the layout give the picture its scaled height at each width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

PictureView::~PictureView() = default;

void PictureView::setNaturalSize(const QSizeF &size)
{
    natural_ = size;
    updateGeometry();
}

void PictureView::setImage(const QImage &image)
{
    image_ = image;
    // A null image keeps the previous natural size, such as the one read from the file header;
    // otherwise the size is in logical pixels.
    if (!image.isNull())
        natural_ = QSizeF(image.size()) / image.devicePixelRatio();
    updateGeometry();
    update();
}

void PictureView::setSvg(const QByteArray &svg)
{
    svg_ = std::make_unique<QSvgRenderer>(svg);
    // An SVG that does not parse gets 0×0, so shownSize yields an empty size and nothing paints.
    natural_ = svg_->isValid() ? QSizeF(svg_->defaultSize()) : QSizeF(0, 0);
    updateGeometry();
    update();
}

QSizeF PictureView::shownSize(double width) const
{
    // Without a usable width, the width is 0 but the known height is kept, so a header-sized
    // placeholder still reserves its space.
    if (natural_.width() <= 0 || natural_.height() <= 0)
        return {0, natural_.height()};
    // Never scales up: natural 1000×500 at width 400 with max height 300 gives min(1, 0.4, 0.6) =
    // 0.4, so 400×200.
    const double scale = std::min({1.0, width / natural_.width(), maxHeight_ / natural_.height()});
    return natural_ * scale;
}

int PictureView::heightForWidth(int width) const { return int(std::ceil(shownSize(width).height())); }

QSize PictureView::sizeHint() const
{
    // An effectively unlimited width, so only the height cap and natural size count.
    const QSizeF s = shownSize(1e9);
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

void PictureView::paintEvent(QPaintEvent *)
{
    const QSizeF s = shownSize(width());
    if (s.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn at the top left of the widget, not centred.
    const QRectF target(0, 0, s.width(), s.height());
    if (svg_)
        svg_->render(&p, target);
    else if (!image_.isNull())
        p.drawImage(target, image_);
}

// ---------------------------------------------------------------------------------------------

AttachmentFrame::AttachmentFrame(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AttachmentFrame::setContent(QWidget *content)
{
    // The previous content is deleted later rather than at once.
    if (content_)
        content_->deleteLater();
    content_ = content;
    layout()->addWidget(content);
    updateGeometry();
}

RasterAttachment::RasterAttachment(const QString &file, int decodeHeight, QWidget *parent) : AttachmentFrame(parent)
{
    setObjectName(QStringLiteral("rasterAttachment"));
    auto *picture = new PictureView(kAttachmentMaxHeight, this);
    // The header alone gives the space to keep while the picture decodes.
    QImageReader header(file);
    if (const QSize size = header.size(); size.isValid())
        picture->setNaturalSize(QSizeF(size));
    setContent(picture);
    const QString name = QFileInfo(file).fileName();
    // The worker gets copies of file and decodeHeight; the result lambda runs only while this
    // frame lives.
    onWorker<QImage>(this, [file, decodeHeight] { return decode(file, decodeHeight); },
                     [this, picture, name](const QImage &image) {
                         // A failed decode replaces the picture with a broken tile named after the
                         // file.
                         if (image.isNull())
                             setContent(AttachmentTile::brokenTile(name, this));
                         else
                             picture->setImage(image);
                         Q_EMIT loaded();
                     });
}

QImage RasterAttachment::decode(const QString &file, int decodeHeight)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Only scales down, keeping the aspect: a 4000×3000 file with decodeHeight 600 decodes at
    // 800×600, then gets ratio 0.2 and still reports 4000×3000 logical pixels.
    if (size.isValid() && size.height() > decodeHeight && decodeHeight > 0)
        reader.setScaledSize(QSize(std::max(1, int(std::lround(double(size.width()) * decodeHeight / size.height()))),
                                   decodeHeight));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // One pixel of the file is one logical pixel; a picture decoded smaller keeps that size.
    if (size.isValid() && size.height() > 0)
        image.setDevicePixelRatio(double(image.height()) / size.height());
    return image;
}

SvgAttachment::SvgAttachment(const QString &file, QWidget *parent) : AttachmentFrame(parent), file_(file)
{
    setObjectName(QStringLiteral("svgAttachment"));
    auto *placeholder = new QWidget(this);
    // Reserves a fixed height while the file is read and parsed.
    placeholder->setFixedHeight(kSvgPlaceholderHeight);
    setContent(placeholder);
    onWorker<std::optional<QByteArray>>(
        this,
        [file]() -> std::optional<QByteArray> {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                return std::nullopt;
            return svgForRendering(f.readAll());
        },
        [this](const std::optional<QByteArray> &svg) {
            auto *picture = new PictureView(kAttachmentMaxHeight, this);
            if (svg)
                picture->setSvg(*svg);
            // An unreadable file, an SVG that gives no picture, or one with an empty shown size
            // ends as a broken tile.
            if (!svg || !picture->hasPicture() || picture->sizeHint().isEmpty()) {
                // Never added to a layout, so it can be deleted at once.
                delete picture;
                setContent(AttachmentTile::brokenTile(QFileInfo(file_).fileName(), this));
            } else {
                setContent(picture);
            }
            Q_EMIT loaded();
        });
}

NetworkImage::NetworkImage(const QUrl &url, QWidget *parent) : AttachmentFrame(parent), url_(url)
{
    setObjectName(QStringLiteral("networkImage"));
    auto *placeholder = new QWidget(this);
    placeholder->setFixedHeight(kSvgPlaceholderHeight);
    setContent(placeholder);
    QNetworkRequest request(url);
    // Stalls longer than kTimeoutMs end the transfer with an error, and fail() handles it.
    request.setTransferTimeout(kTimeoutMs);
    request.setMaximumRedirectsAllowed(5);
    // A cached copy is used when there is one, so reopening a note need not fetch again.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    reply_ = network().get(request);
    QNetworkReply *reply = reply_;
    // Aborts as soon as the announced length or the bytes received exceed kMaxBytes; the abort
    // then arrives at finished as an error.
    auto tooBig = [reply](qint64 bytes) {
        if (bytes > kMaxBytes) {
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, tooBig] {
        // Without a Content-Length header this reads 0, so only download progress can abort.
        tooBig(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [tooBig](qint64 received, qint64) { tooBig(received); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // The URL after any redirects; only http and https lead to a picture.
        const QUrl finalUrl = reply->url();
        const QString scheme = finalUrl.scheme().toLower();
        if (reply->error() != QNetworkReply::NoError ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            fail();
            return;
        }
        const QByteArray bytes = reply->readAll();
        // Checked again on the complete body.
        if (bytes.size() > kMaxBytes) {
            fail();
            return;
        }
        onWorker<QImage>(this, [bytes] { return QImage::fromData(bytes); }, [this](const QImage &image) {
            if (image.isNull()) {
                fail();
                return;
            }
            // No height cap for network images, so only the width scales them down.
            auto *picture = new PictureView(1e9, this);
            picture->setImage(image);
            setContent(picture);
            Q_EMIT loaded();
        });
    });
}

NetworkImage::~NetworkImage()
{
    if (reply_) {
        // Disconnecting first keeps the finished signal caused by the abort from reaching a widget
        // being destroyed.
        reply_->disconnect(this);
        reply_->abort();
    }
}

void NetworkImage::fail()
{
    // The broken tile shows the full URL as its title.
    setContent(AttachmentTile::brokenTile(url_.toString(), this));
    Q_EMIT loaded();
}

} // namespace quillon
