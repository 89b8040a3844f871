#pragma once
// After an update, the first launch of the new version lists what changed: the packaged
// changelog's entry for this version in the user's language.
#include <QDialog>

#include "services/whats_new.h"

namespace quillon {

class AppState;

// The change lines as a column of rows, each a small dot (6 px, primary colour) beside the
// wrapped text; `small` sets the text one step smaller (the update screen's list).
QWidget *makeChangeList(const QStringList &items, bool small, QWidget *parent);

class WhatsNewDialog : public QDialog {
    Q_OBJECT
public:
    WhatsNewDialog(const WhatsNew &entry, QWidget *parent);
};

// Called once by the home shell after it appeared: shows the dialog when the version changed
// since the last launch, and records the version either way (a first launch records it
// without showing anything). `changelogPath` is the packaged changelog (tests name a file).
void maybeShowWhatsNew(AppState &state, QWidget *context,
                       const QString &changelogPath = QStringLiteral(":/assets/site/changelog.json"));

} // namespace quillon
