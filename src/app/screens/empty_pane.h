#pragma once
// The right pane of the notes section while no note is open: the empty state with a document
// icon and "Pick a note".
#include "widgets/empty_state.h"

namespace quillon {

class EmptyPane : public EmptyState {
    Q_OBJECT
public:
    explicit EmptyPane(QWidget *parent = nullptr);
};

} // namespace quillon
