#include "widgets/diff_dialog.h"

#include <QAbstractListModel>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"

namespace quillon {

namespace {

bool isDark(const QPalette &p) { return p.color(QPalette::Window).lightness() < 128; }

// Material's baseline error and tertiary containers; the palette has no such roles.
QColor errorContainer(const QPalette &p) { return isDark(p) ? QColor(0x93, 0x00, 0x0A) : QColor(0xFF, 0xDA, 0xD6); }
QColor tertiaryContainer(const QPalette &p) { return isDark(p) ? QColor(0x63, 0x3B, 0x48) : QColor(0xFF, 0xD8, 0xE4); }

QColor atOpacity(QColor c, double opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

// One row per diff line; a model keeps a 20,000-line comparison cheap to show.
class DiffModel : public QAbstractListModel {
public:
    DiffModel(const std::vector<DiffLine> &lines, const QPalette &palette, QObject *parent)
        : QAbstractListModel(parent), lines_(lines), removed_(atOpacity(errorContainer(palette), 0.55)),
          added_(atOpacity(tertiaryContainer(palette), 0.55))
    {
    }
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(lines_.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const DiffLine &line = lines_[size_t(index.row())];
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
                return removed_;
            if (line.op == DiffOp::added)
                return added_;
            return {};
        default:
            return {};
        }
    }

private:
    const std::vector<DiffLine> &lines_;
    QColor removed_;
    QColor added_;
};

} // namespace

DiffDialog::DiffDialog(const QString &path, const QString &localText, const QString &remoteText, QWidget *parent)
    : QDialog(parent), lines_(diffLines(localText, remoteText))
{
    const AppL10n &t = AppL10n::of();
    setWindowTitle(path);
    setObjectName(QStringLiteral("diffDialog"));

    auto *title = new QLabel(path, this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(16);
    title->setFont(titleFont);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *legend = new QLabel(QStringLiteral("\u2212  ") + t.conflictUseLocal() + QStringLiteral("   /   +  ") +
                                  t.conflictUseRemote(),
                              this);
    legend->setObjectName(QStringLiteral("diffLegend"));
    QFont legendFont = legend->font();
    legendFont.setPixelSize(12);
    legend->setFont(legendFont);
    QPalette muted = legend->palette();
    muted.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    legend->setPalette(muted);

    auto *list = new QListView(this);
    list->setObjectName(QStringLiteral("diffList"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    list->setFont(mono);
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setModel(new DiffModel(lines_, palette(), list));

    auto *content = new QWidget(this);
    content->setFixedSize(640, 480);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(legend);
    contentLayout->addSpacing(8);
    contentLayout->addWidget(list, 1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(t.ok(), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("diffOk"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(content);
    layout->addWidget(buttons);
}

DiffDialog *DiffDialog::showDiff(QWidget *parent, const QString &path, const QString &localText,
                                 const QString &remoteText)
{
    auto *dialog = new DiffDialog(path, localText, remoteText, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace quillon
