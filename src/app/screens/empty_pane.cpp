/*
 * Makes the empty pane an EmptyState with the "description" icon and the localized pick-note text.
 */
#include "screens/empty_pane.h"

#include "l10n/app_localizations.h"

namespace quillon {

EmptyPane::EmptyPane(QWidget *parent) : EmptyState(QStringLiteral("description"), AppL10n::of().pickNote(), parent) {}

} // namespace quillon
