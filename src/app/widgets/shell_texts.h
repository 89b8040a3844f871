#pragma once
// The user-visible texts of the shell's screens and dialogs, gathered in one place so the
// shell reads every text through one door.
#include <QString>

namespace quillon::texts {

inline QString appTitle() { return QStringLiteral("Quillon"); }
inline QString agreementTitle() { return QStringLiteral("User Agreement"); }
inline QString agreementAccept() { return QStringLiteral("I have read and accept"); }
inline QString agreementContinue() { return QStringLiteral("Continue"); }
inline QString cancel() { return QStringLiteral("Cancel"); }
inline QString ok() { return QStringLiteral("OK"); }
inline QString deleteAction() { return QStringLiteral("Delete"); }
inline QString tabNotes() { return QStringLiteral("Notes"); }
inline QString tabHistory() { return QStringLiteral("History"); }
inline QString tabProfile() { return QStringLiteral("Profile"); }
inline QString pickNote() { return QStringLiteral("Pick a note"); }
inline QString conflictTitle() { return QStringLiteral("Sync conflict"); }
inline QString conflictMessage()
{
    return QStringLiteral("The file changed both locally and in the cloud. Which version to keep?");
}
inline QString conflictUseLocal() { return QStringLiteral("Keep local"); }
inline QString conflictUseRemote() { return QStringLiteral("Use cloud"); }

} // namespace quillon::texts
