#include "screens/sync_screen.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "theme/material_theme.h"
#include "util/detached.h"
#include "util/errors.h"
#include "util/log.h"
#include "widgets/empty_state.h"
#include "widgets/progress_spinner.h"
#include "widgets/snackbar.h"

namespace quillon {

namespace {

// Icons are drawn here so the screen looks the same on every desktop theme.
QPainterPath cloudPath(const QRectF &r)
{
    QPainterPath p;
    const qreal w = r.width(), h = r.height();
    p.addEllipse(QRectF(r.left() + w * 0.05, r.top() + h * 0.40, w * 0.36, h * 0.36));
    p.addEllipse(QRectF(r.left() + w * 0.25, r.top() + h * 0.18, w * 0.46, h * 0.46));
    p.addEllipse(QRectF(r.left() + w * 0.55, r.top() + h * 0.36, w * 0.38, h * 0.38));
    p.addRect(QRectF(r.left() + w * 0.23, r.top() + h * 0.52, w * 0.52, h * 0.24));
    return p.simplified();
}

QPixmap drawIcon(int size, const std::function<void(QPainter &, const QRectF &)> &paint)
{
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QRectF(0, 0, size, size));
    return pm;
}

QPixmap opIcon(SyncOp op, const QColor &color, int size)
{
    return drawIcon(size, [&](QPainter &p, const QRectF &r) {
        const qreal s = r.width();
        QPen pen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        auto arrow = [&](bool up) {
            const qreal x = s * 0.5, top = s * 0.40, bottom = s * 0.92;
            const qreal tip = up ? top : bottom, d = up ? s * 0.14 : -s * 0.14;
            QPainterPath a;
            a.moveTo(x, top);
            a.lineTo(x, bottom);
            a.moveTo(x - s * 0.14, tip + d);
            a.lineTo(x, tip);
            a.lineTo(x + s * 0.14, tip + d);
            // A gap around the arrow where it crosses the cloud's outline.
            p.save();
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.setPen(QPen(Qt::black, s * 0.26, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(a);
            p.restore();
            p.drawPath(a);
        };
        switch (op) {
        case SyncOp::upload:
        case SyncOp::download:
            p.setPen(QPen(color, s * 0.075, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(cloudPath(r.adjusted(0, -s * 0.12, 0, -s * 0.12)));
            p.setPen(pen);
            arrow(op == SyncOp::upload);
            break;
        case SyncOp::deleteRemote:
            p.drawPath(cloudPath(r));
            p.drawLine(QPointF(s * 0.12, s * 0.12), QPointF(s * 0.88, s * 0.88));
            break;
        case SyncOp::deleteLocal:
            p.drawLine(QPointF(s * 0.22, s * 0.25), QPointF(s * 0.78, s * 0.25));
            p.drawLine(QPointF(s * 0.40, s * 0.15), QPointF(s * 0.60, s * 0.15));
            p.drawRoundedRect(QRectF(s * 0.28, s * 0.30, s * 0.44, s * 0.55), s * 0.06, s * 0.06);
            break;
        case SyncOp::mkdir: {
            QPainterPath f;
            f.moveTo(s * 0.10, s * 0.25);
            f.lineTo(s * 0.40, s * 0.25);
            f.lineTo(s * 0.48, s * 0.33);
            f.lineTo(s * 0.90, s * 0.33);
            f.lineTo(s * 0.90, s * 0.80);
            f.lineTo(s * 0.10, s * 0.80);
            f.closeSubpath();
            p.drawPath(f);
            p.drawLine(QPointF(s * 0.50, s * 0.45), QPointF(s * 0.50, s * 0.70));
            p.drawLine(QPointF(s * 0.38, s * 0.575), QPointF(s * 0.62, s * 0.575));
            break;
        }
        case SyncOp::conflict:
            p.drawLine(QPointF(s * 0.5, s * 0.88), QPointF(s * 0.5, s * 0.52));
            p.drawLine(QPointF(s * 0.5, s * 0.52), QPointF(s * 0.22, s * 0.20));
            p.drawLine(QPointF(s * 0.5, s * 0.52), QPointF(s * 0.78, s * 0.20));
            p.drawLine(QPointF(s * 0.22, s * 0.20), QPointF(s * 0.22, s * 0.34));
            p.drawLine(QPointF(s * 0.22, s * 0.20), QPointF(s * 0.36, s * 0.20));
            break;
        }
    });
}

QPixmap statusIcon(bool ok, int size)
{
    return drawIcon(size, [&](QPainter &p, const QRectF &r) {
        const qreal s = r.width();
        p.setPen(Qt::NoPen);
        const ColorScheme &scheme = MaterialTheme::scheme();
        p.setBrush(ok ? scheme.primary : scheme.error);
        p.drawEllipse(r);
        QPen pen(ok ? scheme.onPrimary : scheme.onError, s * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        if (ok) {
            p.drawPolyline(QPolygonF({QPointF(s * 0.28, s * 0.52), QPointF(s * 0.44, s * 0.68), QPointF(s * 0.73, s * 0.36)}));
        } else {
            p.drawLine(QPointF(s * 0.5, s * 0.25), QPointF(s * 0.5, s * 0.56));
            p.drawPoint(QPointF(s * 0.5, s * 0.74));
        }
    });
}

QIcon syncIcon(const QColor &color)
{
    return QIcon(drawIcon(18, [&](QPainter &p, const QRectF &r) {
        const qreal s = r.width();
        QPen pen(color, s * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        const QRectF arc = r.adjusted(s * 0.18, s * 0.18, -s * 0.18, -s * 0.18);
        p.drawArc(arc, 30 * 16, 150 * 16);
        p.drawArc(arc, 210 * 16, 150 * 16);
        p.drawLine(QPointF(s * 0.82, s * 0.22), QPointF(s * 0.80, s * 0.40));
        p.drawLine(QPointF(s * 0.80, s * 0.40), QPointF(s * 0.62, s * 0.36));
        p.drawLine(QPointF(s * 0.18, s * 0.78), QPointF(s * 0.20, s * 0.60));
        p.drawLine(QPointF(s * 0.20, s * 0.60), QPointF(s * 0.38, s * 0.64));
    }));
}

QString opLabel(SyncOp op)
{
    const AppL10n &t = AppL10n::of();
    switch (op) {
    case SyncOp::upload:
        return t.opUpload();
    case SyncOp::download:
        return t.opDownload();
    case SyncOp::deleteRemote:
        return t.opDeleteRemote();
    case SyncOp::deleteLocal:
        return t.opDeleteLocal();
    case SyncOp::mkdir:
        return t.opMkdir();
    case SyncOp::conflict:
        return t.opConflict();
    }
    return {};
}

// A one-line label that cuts its text with an ellipsis at whatever width it gets.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }
    QSize sizeHint() const override { return QSize(0, QLabel::sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.setFont(font());
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), layoutDirection() == Qt::RightToLeft ? Qt::ElideLeft : Qt::ElideRight,
                                            contentsRect().width()));
    }
};

QIcon backIcon(const QColor &color, bool rightToLeft)
{
    return QIcon(drawIcon(24, [&](QPainter &p, const QRectF &r) {
        const qreal s = r.width();
        if (rightToLeft) {
            p.translate(s, 0);
            p.scale(-1, 1);
        }
        p.setPen(QPen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(s * 0.22, s * 0.5), QPointF(s * 0.80, s * 0.5));
        p.drawPolyline(QPolygonF({QPointF(s * 0.46, s * 0.26), QPointF(s * 0.22, s * 0.5), QPointF(s * 0.46, s * 0.74)}));
    }));
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette p = line->palette();
    p.setColor(QPalette::WindowText, parent->palette().color(QPalette::Mid));
    line->setPalette(p);
    return line;
}

} // namespace

SyncScreen::SyncScreen(AppState &state, QWidget *parent)
    : SyncScreen(state.syncRunning(), [&state] { return state.manualSync(); }, parent)
{
    connect(&state, &AppState::syncActivity, this, &SyncScreen::addActivity);
}

SyncScreen::SyncScreen(bool runningAtStart, std::function<QCoro::Task<void>()> manualSync, QWidget *parent)
    : QWidget(parent), manualSync_(std::move(manualSync)), busy_(runningAtStart),
      alive_(std::make_shared<bool>(true))
{
    const AppL10n &t = AppL10n::of();
    setObjectName(QStringLiteral("syncScreen"));

    // App bar: back arrow and title.
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("syncBack"));
    back->setIcon(backIcon(palette().color(QPalette::WindowText), layoutDirection() == Qt::RightToLeft));
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    connect(back, &QToolButton::clicked, this, &SyncScreen::backRequested);
    auto *title = new QLabel(t.tabSync(), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    title->setFont(titleFont);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 16, 4);
    bar->addWidget(back);
    bar->addWidget(title, 1);

    // The sync-now button, full width, with a spinner in place of its icon while busy.
    syncButton_ = new QPushButton(t.syncNow(), this);
    syncButton_->setObjectName(QStringLiteral("syncNowButton"));
    syncButton_->setMinimumHeight(40);
    syncButton_->setCursor(Qt::PointingHandCursor);
    const QColor onPrimary = palette().color(QPalette::HighlightedText);
    QPalette filled = syncButton_->palette();
    filled.setColor(QPalette::Button, palette().color(QPalette::Highlight));
    filled.setColor(QPalette::ButtonText, onPrimary);
    syncButton_->setPalette(filled);
    syncButton_->setAutoFillBackground(true);
    syncButton_->setIcon(syncIcon(onPrimary));
    buttonSpinner_ = new ProgressSpinner(18, onPrimary, syncButton_);
    buttonSpinner_->hide();
    connect(syncButton_, &QPushButton::clicked, this, [this] { startDetached(syncNow(), log::sync, "sync now"); });
    syncButton_->installEventFilter(this);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(16, 8, 16, 12);
    buttonRow->addWidget(syncButton_);

    // The records, or the empty text.
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("syncRecords"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    empty_ = new EmptyState(QStringLiteral("sync"), t.syncNoTasks(), this);
    empty_->setObjectName(QStringLiteral("syncNoTasks"));
    body_ = new QStackedWidget(this);
    body_->addWidget(empty_);
    body_->addWidget(list_);


    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addLayout(buttonRow);
    layout->addWidget(divider(this));
    layout->addWidget(body_, 1);

    updateBusy();
}

SyncScreen::~SyncScreen() { *alive_ = false; }

bool SyncScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The spinner sits where the icon would be; it follows the button's size.
    if (watched == syncButton_ && event->type() == QEvent::Resize)
        updateBusy();
    return QWidget::eventFilter(watched, event);
}

QString SyncScreen::cloudName(const QString &id)
{
    if (id == QLatin1String("google-drive"))
        return AppL10n::of().cloudGoogle();
    if (id == QLatin1String("yandex-disk"))
        return AppL10n::of().cloudYandex();
    if (id == QLatin1String("local-folder"))
        return AppL10n::of().cloudFolder();
    return id;
}

QWidget *SyncScreen::makeRow(const SyncActivity &r) const
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("syncRecord"));
    const QColor text = palette().color(QPalette::WindowText);
    auto *icon = new QLabel(row);
    icon->setPixmap(opIcon(r.op, text, 22));
    icon->setFixedSize(22, 22);

    auto *path = new ElidedLabel(r.path, row);
    path->setObjectName(QStringLiteral("syncRecordPath"));
    path->setToolTip(r.path);
    const QString when = QDateTime::fromMSecsSinceEpoch(r.at, Qt::LocalTime).toString(QStringLiteral("HH:mm:ss"));
    auto *subtitle = new QLabel(opLabel(r.op) + QStringLiteral(" · ") + cloudName(r.cloudId) + QStringLiteral(" · ") + when, row);
    subtitle->setObjectName(QStringLiteral("syncRecordSubtitle"));
    QFont small = subtitle->font();
    small.setPixelSize(12);
    subtitle->setFont(small);
    QPalette muted = subtitle->palette();
    muted.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    subtitle->setPalette(muted);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(path);
    texts->addWidget(subtitle);

    QWidget *trailing = nullptr;
    if (r.status == SyncStatus::running) {
        trailing = new ProgressSpinner(16, palette().color(QPalette::Highlight), row);
    } else {
        auto *mark = new QLabel(row);
        mark->setPixmap(statusIcon(r.status == SyncStatus::done, 18));
        mark->setFixedSize(18, 18);
        trailing = mark;
    }
    trailing->setObjectName(r.status == SyncStatus::running ? QStringLiteral("statusRunning")
                            : r.status == SyncStatus::done  ? QStringLiteral("statusDone")
                                                            : QStringLiteral("statusFailed"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->setSpacing(16);
    layout->addWidget(icon);
    layout->addLayout(texts, 1);
    layout->addWidget(trailing);
    return row;
}

void SyncScreen::addActivity(const SyncActivityPtr &record)
{
    const auto it = std::find(records_.begin(), records_.end(), record);
    if (it != records_.end()) {
        // A status change of a record already listed: redrawn in its place.
        const int row = int(it - records_.begin());
        QListWidgetItem *item = list_->item(row);
        QWidget *old = list_->itemWidget(item);
        QWidget *fresh = makeRow(*record);
        list_->setItemWidget(item, fresh);
        item->setSizeHint(QSize(0, fresh->sizeHint().height()));
        if (old)
            old->deleteLater();
        return;
    }
    records_.insert(records_.begin(), record);
    auto *item = new QListWidgetItem;
    QWidget *row = makeRow(*record);
    item->setSizeHint(QSize(0, row->sizeHint().height()));
    list_->insertItem(0, item);
    list_->setItemWidget(item, row);
    if (int(records_.size()) > kMaxRecords) {
        records_.pop_back();
        delete list_->takeItem(list_->count() - 1);
    }
    body_->setCurrentWidget(list_);
}

QCoro::Task<void> SyncScreen::syncNow()
{
    if (busy_)
        co_return;
    busy_ = true;
    updateBusy();
    const std::shared_ptr<bool> alive = alive_;
    QString error;
    try {
        co_await manualSync_();
    } catch (...) {
        error = currentExceptionText();
    }
    if (!*alive)
        co_return;
    if (!error.isEmpty()) {
        Q_EMIT message(error);
        Snackbar::showMessage(this, error);
    }
    busy_ = false;
    updateBusy();
}

void SyncScreen::updateBusy()
{
    syncButton_->setEnabled(!busy_);
    if (busy_) {
        syncButton_->setIcon(QIcon());
        const QSize hint = syncButton_->fontMetrics().size(0, syncButton_->text());
        const int x = (syncButton_->width() - hint.width()) / 2 - 18 - 8;
        buttonSpinner_->move(qMax(8, x), (syncButton_->height() - 18) / 2);
        buttonSpinner_->show();
    } else {
        buttonSpinner_->hide();
        syncButton_->setIcon(syncIcon(palette().color(QPalette::HighlightedText)));
    }
}

} // namespace quillon
