#include "widgets/conflict_dialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <coroutine>

#include "l10n/app_localizations.h"
#include "util/errors.h"
#include "widgets/diff_dialog.h"

namespace quillon {

namespace {

// Waits until a dialog finishes or is destroyed; answers its result (Rejected when destroyed).
class DialogDone {
public:
    explicit DialogDone(QDialog *dialog) : dialog_(dialog) {}
    bool await_ready() const noexcept { return !dialog_; }
    void await_suspend(std::coroutine_handle<> h)
    {
        auto fired = std::make_shared<bool>(false);
        // Resumed from the event loop, never from inside the dialog's own signal emission.
        auto resume = [h, fired] {
            if (*fired)
                return;
            *fired = true;
            QTimer::singleShot(0, [h] { h.resume(); });
        };
        QObject::connect(dialog_, &QDialog::finished, [this, resume](int r) {
            result_ = r;
            resume();
        });
        QObject::connect(dialog_, &QObject::destroyed, resume);
    }
    int await_resume() const noexcept { return result_; }

private:
    QPointer<QDialog> dialog_;
    int result_ = QDialog::Rejected;
};

} // namespace

ConflictDialog::ConflictDialog(const QString &path, int64_t localMs, int64_t remoteMs,
                               std::optional<QString> localText, std::optional<QString> remoteText, QWidget *parent)
    : QDialog(parent)
{
    const AppL10n &t = AppL10n::of();
    setObjectName(QStringLiteral("conflictDialog"));
    setWindowTitle(t.conflictTitle());
    setModal(true);

    auto *title = new QLabel(t.conflictTitle(), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    title->setFont(titleFont);

    auto *message = new QLabel(path + QStringLiteral("\n\n") + t.conflictMessage(), this);
    message->setObjectName(QStringLiteral("conflictMessage"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setMinimumWidth(360);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto flat = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFlat(true);
        b->setAutoDefault(false);
        return b;
    };
    if (localText && remoteText) {
        diffButton_ = flat(t.showDiff(), "conflictShowDiff");
        const QString local = *localText, remote = *remoteText;
        connect(diffButton_, &QPushButton::clicked, this,
                [this, path, local, remote] { DiffDialog::showDiff(this, path, local, remote); });
        buttons->addWidget(diffButton_);
    }
    localButton_ = flat(t.conflictUseLocal() + QStringLiteral(" (") + formatTime(localMs) + QLatin1Char(')'),
                        "conflictUseLocal");
    connect(localButton_, &QPushButton::clicked, this, [this] { done(LocalChosen); });
    buttons->addWidget(localButton_);

    remoteButton_ = new QPushButton(
        t.conflictUseRemote() + QStringLiteral(" (") + formatTime(remoteMs) + QLatin1Char(')'), this);
    remoteButton_->setObjectName(QStringLiteral("conflictUseRemote"));
    remoteButton_->setAutoDefault(false);
    // Emphasised as the filled button of the dialog, without making it the Enter default.
    QPalette filled = remoteButton_->palette();
    filled.setColor(QPalette::Button, palette().color(QPalette::Highlight));
    filled.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
    remoteButton_->setPalette(filled);
    remoteButton_->setAutoFillBackground(true);
    connect(remoteButton_, &QPushButton::clicked, this, [this] { done(RemoteChosen); });
    buttons->addWidget(remoteButton_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addLayout(buttons);
}

ConflictChoice ConflictDialog::choiceFor(int result, int64_t localMs, int64_t remoteMs)
{
    if (result == LocalChosen)
        return ConflictChoice::useLocal;
    if (result == RemoteChosen)
        return ConflictChoice::useRemote;
    return localMs < remoteMs ? ConflictChoice::useRemote : ConflictChoice::useLocal;
}

QString ConflictDialog::formatTime(int64_t ms)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    return QString::number(t.date().year()) + t.toString(QStringLiteral("-MM-dd HH:mm"));
}

QCoro::Task<ConflictChoice> ConflictDialog::pickConflictVersion(QWidget *parent, QString path, int64_t localMs,
                                                                int64_t remoteMs, std::optional<QString> localText,
                                                                std::optional<QString> remoteText)
{
    if (!parent || !parent->isVisible())
        throw Error(QStringLiteral("UI is gone"));
    auto *dialog = new ConflictDialog(path, localMs, remoteMs, std::move(localText), std::move(remoteText), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int result = co_await DialogDone(dialog);
    co_return choiceFor(result, localMs, remoteMs);
}

} // namespace quillon
