#pragma once
// The sync conflict picker: asks which version of a note that changed on both sides wins.
// Offers the comparison of the two texts when both are text, and shows each version's time on
// its button. Closing it without a choice (Escape, the window's close button) is no answer:
// nothing is decided for the user, both versions are kept. No button is the keyboard default,
// so a stray Enter never overwrites a version.
#include "widgets/dialog_frame.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>

#include "sync/conflict_choice.h"
#include "util/errors.h"

class QBoxLayout;
class QPushButton;

namespace quillon {

// The conflict picker closed without a choice.
class ConflictUnanswered : public Error {
public:
    ConflictUnanswered() : Error(QStringLiteral("The conflict picker was closed without a choice")) {}
};

class ConflictDialog : public DialogFrame {
    Q_OBJECT
public:
    // done() codes of the two choices; anything else is "no answer".
    enum Result { LocalChosen = 10, RemoteChosen = 11 };

    // Over the window of `context`; without one a window of its own.
    ConflictDialog(const QString &path, int64_t localMs, int64_t remoteMs, std::optional<QString> localText,
                   std::optional<QString> remoteText, QWidget *context = nullptr);

    QPushButton *diffButton() const { return diffButton_; } // null when a version is not text
    QPushButton *localButton() const { return localButton_; }
    QPushButton *remoteButton() const { return remoteButton_; }

    // The choice for a dialog result: the button's; none when the dialog closed without one.
    static std::optional<ConflictChoice> choiceFor(int result);
    // year-MM-dd HH:mm in local time; the year is not padded.
    static QString formatTime(int64_t ms);

    // Shows the picker over parent and answers the user's choice. Fails with "UI is gone" when
    // parent is missing or not on screen, and with ConflictUnanswered when the picker closed
    // without a choice (Escape, closing it, the dialog destroyed): closing is no answer, so
    // the caller keeps both versions.
    static QCoro::Task<ConflictChoice> pickConflictVersion(QWidget *parent, QString path, int64_t localMs,
                                                           int64_t remoteMs, std::optional<QString> localText,
                                                           std::optional<QString> remoteText);

protected:
    int cardWidth(int room) const override;
    QWidget *initialFocus() const override;

private:
    QBoxLayout *buttons_ = nullptr;
    QPushButton *diffButton_ = nullptr;
    QPushButton *localButton_ = nullptr;
    QPushButton *remoteButton_ = nullptr;
};

} // namespace quillon
