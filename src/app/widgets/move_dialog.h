#pragma once
// "Move to": a simple dialog that offers the library root and then folders in path order,
// each indented 16 px per level. Choosing an option answers "" for the root or the folder's
// id; dismissing answers none.
#include "widgets/dialog_frame.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

#include "data/models.h"

namespace quillon {

class MoveDialog : public DialogFrame {
    Q_OBJECT
public:
    static constexpr int kIndentPerLevel = 16;

    // Where a folder may move: every folder but itself, one with the same path, and the
    // folders below it. all must be ordered by path; the order is kept.
    static std::vector<Folder> candidatesForFolder(const std::vector<Folder> &all, const Folder &moving);
    // 16 px for each "/" in the folder's path.
    static int indentFor(const Folder &folder);

    // Over the window of `context`; without one a window of its own.
    MoveDialog(const std::vector<Folder> &options, QWidget *context);

    // Opens the dialog over parent and answers the choice.
    static QCoro::Task<std::optional<QString>> ask(QWidget *parent, std::vector<Folder> options);

    // Chooses an option as a click would: "" for the root, else a folder id.
    void choose(const QString &idOrRoot);
    std::optional<QString> choice() const { return choice_; }
    // The folder ids offered, in order, after the root.
    QStringList offeredIds() const { return offered_; }

protected:
    int cardWidth(int room) const override;
    int cardHeight(int width, int room) const override;

private:
    int rows_ = 0;
    std::optional<QString> choice_;
    QStringList offered_;
};

} // namespace quillon
