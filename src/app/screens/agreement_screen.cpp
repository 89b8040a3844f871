/*
 * Builds the agreement screen: a top bar, a stacked body that shows a busy bar until the text is
 * read and then a text browser, and a bottom row with the accept checkbox and the continue button.
 * The text is read on the first show, from the asset picked by the widget's locale, rendered as
 * Markdown and restyled block by block. An event filter on the browser's viewport re-fits the
 * reading column on every resize. Continue follows the checkbox's state and, when clicked while
 * the box is ticked, calls the state's acceptAgreement.
 */
#include "screens/agreement_screen.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QVBoxLayout>

#include "state/app_state.h"
#include "l10n/app_localizations.h"
#include "widgets/top_bar.h"

namespace quillon {

AgreementScreen::AgreementScreen(AppState &state, QWidget *parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("surfacePane"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TopBar(AppL10n::of().agreementTitle(), this));

    // The loading page is added first, so the stack shows it until load() switches to the browser.
    body_ = new QStackedWidget(this);
    auto *spinner = new QProgressBar(body_);
    spinner->setRange(0, 0); // busy
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    auto *loading = new QWidget(body_);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    body_->addWidget(loading);

    browser_ = new QTextBrowser(body_);
    browser_->setOpenExternalLinks(true);
    browser_->setFrameShape(QFrame::NoFrame);
    browser_->document()->setDocumentMargin(0);
    // Viewport resizes reach eventFilter, which re-centres the reading column.
    browser_->viewport()->installEventFilter(this);
    body_->addWidget(browser_);
    layout->addWidget(body_, 1);

    layout->addWidget(makeDivider(Qt::Horizontal, this));
    auto *bottom = new QWidget(this);
    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(16);
    accept_ = new QCheckBox(AppL10n::of().agreementAccept(), bottom);
    accept_->setObjectName(QStringLiteral("acceptBox"));
    accept_->setCursor(Qt::PointingHandCursor);
    row->addWidget(accept_, 1);
    continue_ = new QPushButton(AppL10n::of().agreementContinue(), bottom);
    continue_->setObjectName(QStringLiteral("continueButton"));
    continue_->setProperty("variant", QStringLiteral("filled"));
    continue_->setCursor(Qt::PointingHandCursor);
    continue_->setEnabled(false);
    row->addWidget(continue_);
    layout->addWidget(bottom);

    // The button's enabled state tracks the checkbox directly; it starts disabled to match the
    // unticked box.
    connect(accept_, &QCheckBox::toggled, continue_, &QPushButton::setEnabled);
    connect(continue_, &QPushButton::clicked, this, [this] {
        // The tick is tested again at click time, so acceptAgreement runs only while the box is
        // checked.
        if (accept_->isChecked())
            state_.acceptAgreement();
    });
}

QString AgreementScreen::assetFor(const QLocale &locale)
{
    // QLocale maps deprecated codes (such as "iw") to their current form before we look.
    return locale.language() == QLocale::Russian ? QStringLiteral(":/assets/agreement/agreement_ru.md")
                                                 : QStringLiteral(":/assets/agreement/agreement_en.md");
}

void AgreementScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // text_ is set by the first load even when the asset was unreadable, so later shows never read
    // it again.
    if (!text_)
        load();
}

void AgreementScreen::load()
{
    // locale() is the widget's own locale, which it inherits from its parent unless set, so it is
    // read here on showing rather than in the constructor.
    QFile file(assetFor(locale()));
    QString text;
    // A file that cannot be opened leaves the text empty, and an empty document is shown.
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    text_ = text;
    QFont base = browser_->font();
    base.setPixelSize(15);
    browser_->document()->setDefaultFont(base);
    browser_->setMarkdown(text);
    // Comfortable reading: looser lines, air above headings and between paragraphs.
    QTextCursor cursor(browser_->document());
    // Each block gets a 1.4× line height; headings get space above (4 px for level 1, 18 px
    // deeper) and 6 px below, paragraphs 8 px below.
    for (QTextBlock block = browser_->document()->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        format.setLineHeight(140, QTextBlockFormat::ProportionalHeight);
        if (format.headingLevel() > 0) {
            format.setTopMargin(format.headingLevel() == 1 ? 4 : 18);
            format.setBottomMargin(6);
        } else {
            format.setBottomMargin(8);
        }
        // setBlockFormat applies to the block holding the cursor, so moving to the block's start
        // restyles exactly that block.
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    fitReadingColumn();
    body_->setCurrentWidget(browser_);
}

void AgreementScreen::fitReadingColumn()
{
    // Lines of at most kReadingWidth pixels, the column centred in wide windows.
    const int side = std::max(kMargin, (browser_->viewport()->width() - kReadingWidth) / 2);
    // Example: a 1000 px viewport gives (1000 − 760) / 2 = 120 px a side; a 600 px one gives −80,
    // raised to kMargin, 16.
    QTextFrameFormat format = browser_->document()->rootFrame()->frameFormat();
    // An unchanged margin returns early, so repeated resizes of the same width do not reset the
    // frame format.
    if (int(format.leftMargin()) == side)
        return;
    format.setLeftMargin(side);
    format.setRightMargin(side);
    format.setTopMargin(kMargin);
    format.setBottomMargin(kMargin);
    browser_->document()->rootFrame()->setFrameFormat(format);
}

bool AgreementScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The base filter's result is returned, so the viewport still handles its own resize.
    if (watched == browser_->viewport() && event->type() == QEvent::Resize)
        fitReadingColumn();
    return QWidget::eventFilter(watched, event);
}

} // namespace quillon
