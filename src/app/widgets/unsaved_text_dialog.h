#pragma once
// The launch's offer of unsaved text a run left behind (a crash, a killed process): one card
// listing every such note, with what restoring it will do, and two answers: restore them all
// into the library or discard them all. Dismissing it (Escape, the scrim) decides nothing:
// the copies stay and are offered again at the next launch.
#include "widgets/dialog_frame.h"

#include <QCoro/QCoroTask>

#include <vector>

#include "data/recovered_text.h"

class QPushButton;
class QScrollArea;

namespace quillon {

class AppState;

class UnsavedTextDialog : public DialogFrame {
    Q_OBJECT
public:
    // The result code of the discard button (restore accepts, dismissing rejects).
    static constexpr int kDiscard = 2;

    UnsavedTextDialog(const std::vector<RecoveredText> &found, QWidget *context);

    QPushButton *restoreButton() const { return restore_; }
    QPushButton *discardButton() const { return discard_; }

protected:
    int cardWidth(int room) const override;
    QWidget *initialFocus() const override;

private:
    QPushButton *restore_ = nullptr;
    QPushButton *discard_ = nullptr;
};

// Run once after the home shell appeared: asks AppState for the copies left behind and, when
// there are any, shows the dialog over `context` and does what the user answered. Failures
// are shown as a message; a copy that could not be restored stays for the next launch.
QCoro::Task<void> offerUnsavedTexts(AppState &state, QWidget *context);

} // namespace quillon
