#include "widgets/dialog_await.h"

#include <QPointer>

#include <QCoro/QCoroSignal>

#include <memory>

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
    auto watch = std::make_unique<DialogWatch>(dialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    if (!watch->finished)
        co_await qCoro(watch.get(), &DialogWatch::done);
    co_return watch->result;
}

} // namespace quillon

#include "dialog_await.moc"
