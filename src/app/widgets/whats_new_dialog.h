#pragma once
// After an update, the first launch of the new version lists what changed: the packaged
// changelog's entry for this version in the user's language.
#include "widgets/dialog_frame.h"

#include "services/whats_new.h"

namespace quillon {

class AppState;

// The change lines as a column of rows, each a small dot (6 px, primary colour) beside the
// wrapped text; `small` sets the text one step smaller (the update screen's list).
QWidget *makeChangeList(const QStringList &items, bool small, QWidget *parent);

// A card on a scrim over the window (a window of its own without one), 460 px of content.
class WhatsNewDialog : public DialogFrame {
    Q_OBJECT
public:
    WhatsNewDialog(const WhatsNew &entry, QWidget *context);

protected:
    int cardWidth(int room) const override;
    QWidget *initialFocus() const override;

private:
    QWidget *gotIt_ = nullptr;
};

// Called once by the home shell after it appeared: shows the dialog when the version changed
// since the last launch, and records the version either way (a first launch records it
// without showing anything). `changelogPath` is the packaged changelog (tests name a file).
void maybeShowWhatsNew(AppState &state, QWidget *context,
                       const QString &changelogPath = QStringLiteral(":/assets/site/changelog.json"));

} // namespace quillon
