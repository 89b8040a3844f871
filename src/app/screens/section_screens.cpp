#include "screens/section_screens.h"

#include <QMessageBox>
#include <QPushButton>

#include <QCoro/QCoroSignal>

#include "screens/placeholder_screen.h"
#include "util/errors.h"
#include "l10n/app_localizations.h"

namespace quillon {

namespace {

// Until the conflict screen exists: the two choices in a message box. Dismissing it fails,
// which makes the sync engine fall back to its time rule.
QCoro::Task<ConflictChoice> askConflictChoice(QWidget *context, QString path, int64_t, int64_t,
                                              std::optional<QString>, std::optional<QString>)
{
    auto *box = new QMessageBox(context ? context->window() : nullptr);
    box->setWindowTitle(AppL10n::of().conflictTitle());
    box->setText(AppL10n::of().conflictMessage());
    box->setInformativeText(path);
    QPushButton *local = box->addButton(AppL10n::of().conflictUseLocal(), QMessageBox::AcceptRole);
    QPushButton *remote = box->addButton(AppL10n::of().conflictUseRemote(), QMessageBox::AcceptRole);
    remote->setProperty("variant", QStringLiteral("filled"));
    box->setEscapeButton(static_cast<QAbstractButton *>(nullptr));
    box->open();
    co_await qCoro(box, &QDialog::finished);
    QAbstractButton *clicked = box->clickedButton();
    box->deleteLater();
    if (clicked == local)
        co_return ConflictChoice::useLocal;
    if (clicked == remote)
        co_return ConflictChoice::useRemote;
    throw StateError(QStringLiteral("conflict choice dismissed"));
}

} // namespace

SectionScreens SectionScreens::defaults()
{
    SectionScreens s;
    s.notesList = [](AppState &, const NotesListContext &, QWidget *parent) -> QWidget * {
        return new PlaceholderScreen(AppL10n::of().tabNotes(), parent);
    };
    s.noteEditor = [](AppState &, const QString &, std::function<void()>, std::function<void()>,
                      QWidget *parent) -> QWidget * { return new PlaceholderScreen(QString(), parent); };
    s.history = [](AppState &, std::function<void(const Note &)>, QWidget *parent) -> QWidget * {
        return new PlaceholderScreen(AppL10n::of().tabHistory(), parent);
    };
    s.profile = [](AppState &, QWidget *parent) -> QWidget * {
        return new PlaceholderScreen(AppL10n::of().tabProfile(), parent);
    };
    s.pickConflictVersion = askConflictChoice;
    return s;
}

} // namespace quillon
