#include "widgets/dialog_await.h"

#include <QPointer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>


namespace quillon {

namespace {
// Emits done() once, on the dialog's finish or destruction, whichever comes first.
class DialogWatch : public QObject {
    Q_OBJECT
public:
    explicit DialogWatch(QDialog *dialog)
    {
        connect(dialog, &QDialog::finished, this, [this](int r) { finish(r); });
        connect(dialog, &QObject::destroyed, this, [this] { finish(QDialog::Rejected); });
    }
    int result = QDialog::Rejected;
    bool finished = false;
Q_SIGNALS:
    void done();

private:
    void finish(int r)
    {
        if (finished)
            return;
        finished = true;
        result = r;
        Q_EMIT done();
    }
};
} // namespace

QCoro::Task<int> awaitDialog(QDialog *dialog)
{
    // The watch emits the signal that resumes this coroutine: it must outlive the emission,
    // so it is deleted from the event loop, not at the end of this frame.
    auto *watch = new DialogWatch(dialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    if (!watch->finished)
        co_await qCoro(watch, &DialogWatch::done);
    const int result = watch->result;
    watch->deleteLater();
    // Let the dialog finish closing before the caller acts on the answer.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return result;
}

} // namespace quillon

#include "dialog_await.moc"
