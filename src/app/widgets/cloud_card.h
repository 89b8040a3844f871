#pragma once
// A sync target on the profile: its icon, its name, a detail line (a folder's path, or what
// the target is), its status ("OK" when connected, "—" when not, or a word on what is wrong)
// and a text button that connects or disconnects it.
#include <QWidget>

class QLabel;
class QPushButton;

namespace quillon {

class CloudCard : public QWidget {
    Q_OBJECT
public:
    CloudCard(const QString &cloudId, const QString &icon, const QString &name, QWidget *parent = nullptr);

    const QString &cloudId() const { return id_; }
    // Sets the status "OK" or "—" and the button's text.
    void setConnected(bool connected);
    bool connected() const { return connected_; }
    void setDetail(const QString &detail);
    void setStatus(const QString &status);
    // While a connection runs the button is disabled; when the work can be stopped
    // (cancellable), the button reads "Cancel" instead and emits cancelClicked.
    void setBusy(bool busy, bool cancellable = false);
    bool cancellable() const { return cancellable_; }
    QString name() const;
    QString statusText() const;
    QString detailText() const;
    QPushButton *button() const { return button_; }

Q_SIGNALS:
    void buttonClicked();
    void cancelClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();
    void updateButtonText();

    QString id_;
    QString iconName_;
    bool connected_ = false;
    bool cancellable_ = false;
    QLabel *icon_;
    QLabel *name_;
    QLabel *detail_;
    QLabel *status_;
    QPushButton *button_;
};

} // namespace quillon
