#pragma once
// The line-by-line comparison of the two versions of a note in conflict: lines only in the
// local version are marked "- " on the error-container colour, lines only in the cloud
// version "+ " on the tertiary-container colour, common lines plain.
#include "widgets/dialog_frame.h"

#include "util/line_diff.h"

namespace quillon {

class LineDiffView;

class DiffDialog : public DialogFrame {
    Q_OBJECT
public:
    // Over the window of `context` (over the dialog it was opened from); without one a window
    // of its own.
    DiffDialog(const QString &path, const QString &localText, const QString &remoteText, QWidget *context = nullptr);

    const std::vector<DiffLine> &lines() const;

    // Opens the comparison over parent (window-modal) and returns at once; the dialog deletes
    // itself when closed.
    static DiffDialog *showDiff(QWidget *parent, const QString &path, const QString &localText,
                                const QString &remoteText);

protected:
    int cardWidth(int room) const override;
    int cardHeight(int width, int room) const override;

private:
    LineDiffView *list_ = nullptr;
};

} // namespace quillon
