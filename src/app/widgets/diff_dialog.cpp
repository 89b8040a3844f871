#include "widgets/diff_dialog.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "theme/material_theme.h"

namespace quillon {

namespace {

// One row per diff line; a model keeps a 20,000-line comparison cheap to show. The row
// colours come from the theme: removed lines on the error container, added lines on the
// tertiary container, each with its own text colour.
class DiffModel : public QAbstractListModel {
public:
    DiffModel(const std::vector<DiffLine> &lines, QObject *parent) : QAbstractListModel(parent), lines_(lines) {}
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(lines_.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const DiffLine &line = lines_[size_t(index.row())];
        const ColorScheme &s = MaterialTheme::scheme();
        switch (role) {
        case Qt::DisplayRole:
            switch (line.op) {
            case DiffOp::removed:
                return QStringLiteral("- ") + line.text;
            case DiffOp::added:
                return QStringLiteral("+ ") + line.text;
            case DiffOp::equal:
                return QStringLiteral("  ") + line.text;
            }
            return {};
        case Qt::BackgroundRole:
            if (line.op == DiffOp::removed)
                return s.errorContainer;
            if (line.op == DiffOp::added)
                return s.tertiaryContainer;
            return {};
        case Qt::ForegroundRole:
            if (line.op == DiffOp::removed)
                return s.onErrorContainer;
            if (line.op == DiffOp::added)
                return s.onTertiaryContainer;
            return s.onSurface;
        default:
            return {};
        }
    }

private:
    const std::vector<DiffLine> &lines_;
};

// Paints each row itself: the application's style sheet styles list items and would hide the
// model's row colours, which carry the meaning here.
class DiffDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.isValid())
            painter->fillRect(option.rect, background.value<QColor>());
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        painter->setFont(option.font);
        const QRect text = option.rect.adjusted(kPadding, 0, -kPadding, 0);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextExpandTabs,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QFontMetrics metrics(option.font);
        return {metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * kPadding,
                metrics.height() + 6};
    }

private:
    static constexpr int kPadding = 8;
};

} // namespace

DiffDialog::DiffDialog(const QString &path, const QString &localText, const QString &remoteText, QWidget *context)
    : DialogFrame(context), lines_(diffLines(localText, remoteText))
{
    const AppL10n &t = AppL10n::of();
    setWindowTitle(path);
    setObjectName(QStringLiteral("diffDialog"));
    QWidget *card = this->card();

    auto *title = new QLabel(path, card);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *legend = new QLabel(QStringLiteral("\u2212  ") + t.conflictUseLocal() + QStringLiteral("   /   +  ") +
                                  t.conflictUseRemote(),
                              card);
    legend->setObjectName(QStringLiteral("dialogBody"));

    auto *list = new QListView(card);
    list->setObjectName(QStringLiteral("diffList"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    list->setFont(mono);
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setModel(new DiffModel(lines_, list));
    list->setItemDelegate(new DiffDelegate(list));

    // Tall enough for a screenful of lines; the frame keeps the card inside the window.
    list->setMinimumSize(320, 200);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto *ok = new QPushButton(t.ok(), card);
    ok->setObjectName(QStringLiteral("diffOk"));
    ok->setProperty("variant", QStringLiteral("text"));
    ok->setCursor(Qt::PointingHandCursor);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(8);
    layout->addWidget(title);
    layout->addWidget(legend);
    layout->addWidget(list, 1);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    if (!isOverlay())
        resize(720, 560);
}

int DiffDialog::cardWidth(int room) const { return std::min(room, 720); }

int DiffDialog::cardHeight(int, int room) const { return std::min(room, 640); }

DiffDialog *DiffDialog::showDiff(QWidget *parent, const QString &path, const QString &localText,
                                 const QString &remoteText)
{
    auto *dialog = new DiffDialog(path, localText, remoteText, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace quillon
