#pragma once
// The user agreement, shown until the user accepts it once: the agreement text in the user's
// language (Russian or English), a checkbox, and a button enabled only while it is ticked.
#include <QLocale>
#include <QWidget>

#include <optional>

class QCheckBox;
class QPushButton;
class QStackedWidget;
class QTextBrowser;

namespace quillon {

class AppState;

class AgreementScreen : public QWidget {
    Q_OBJECT
public:
    explicit AgreementScreen(AppState &state, QWidget *parent = nullptr);

    // The asset the language picks: ":/assets/agreement/agreement_ru.md" for Russian,
    // ":/assets/agreement/agreement_en.md" for every other language.
    static QString assetFor(const QLocale &locale);

    // The loaded text: none until the screen first knows its language and read the asset;
    // empty when the asset could not be read.
    const std::optional<QString> &text() const { return text_; }
    QCheckBox *acceptBox() const { return accept_; }
    QPushButton *continueButton() const { return continue_; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr int kMargin = 16;
    static constexpr int kReadingWidth = 760;

    void load();
    void fitReadingColumn();

    AppState &state_;
    std::optional<QString> text_;
    QStackedWidget *body_;
    QTextBrowser *browser_;
    QCheckBox *accept_;
    QPushButton *continue_;
};

} // namespace quillon
