#include "screens/yandex_auth_screen.h"

#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include "l10n/app_localizations.h"
#include "theme/material_theme.h"
#include "widgets/material_icons.h"
#include "widgets/progress_ring.h"
#include "widgets/top_bar.h"

namespace quillon {

namespace {

// Hands every navigation's target to the screen before it happens, so a token in a redirect
// is seen even when the redirect page itself never loads.
class SignInPage : public QWebEnginePage {
public:
    SignInPage(QWebEngineProfile *profile, YandexAuthScreen *screen) : QWebEnginePage(profile, screen), screen_(screen) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        screen_->check(url);
        return !screen_->delivered();
    }

private:
    YandexAuthScreen *screen_;
};

// Emits done() once: when the screen finishes or when it is destroyed first.
class ScreenWatch : public QObject {
    Q_OBJECT
public:
    explicit ScreenWatch(YandexAuthScreen *screen)
    {
        connect(screen, &YandexAuthScreen::finished, this, [this](const QString &token) {
            finish(token.isEmpty() ? std::nullopt : std::optional<QString>(token));
        });
        connect(screen, &QObject::destroyed, this, [this] { finish(std::nullopt); });
    }
    bool finished = false;
    std::optional<QString> token;
Q_SIGNALS:
    void done();

private:
    void finish(std::optional<QString> t)
    {
        if (finished)
            return;
        finished = true;
        token = std::move(t);
        Q_EMIT done();
    }
};

} // namespace

YandexAuthScreen::YandexAuthScreen(YandexOAuthSettings settings, QWidget *parent)
    : QWidget(parent), settings_(std::move(settings))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new TopBar(AppL10n::of().cloudYandex(), this);
    bar->addNavigation(QString());
    connect(bar, &TopBar::navigationClicked, this, [this] { finish(QString()); });
    layout->addWidget(bar);
    layout->addWidget(makeDivider(Qt::Horizontal, this));

    if (!settings_.configured()) {
        auto *message = new QLabel(YandexOAuthSettings::notConfiguredText(), this);
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignCenter);
        message->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(message, 1);
        return;
    }
    auto *profile = new QWebEngineProfile(this); // off the record: no cookies kept on disk
    // Until the first page has loaded, a spinner on the window's own colour stands in for the
    // view: an empty view is white, which flashes in a dark window. The page itself keeps the
    // browser's default white under its content, as every site is designed against.
    pages_ = new QStackedWidget(this);
    placeholder_ = new QWidget(pages_);
    placeholder_->setObjectName(QStringLiteral("signInLoading"));
    auto *placeholderLayout = new QVBoxLayout(placeholder_);
    placeholderLayout->setAlignment(Qt::AlignCenter);
    placeholderLayout->addWidget(new ProgressRing(40, 4, placeholder_));
    pages_->addWidget(placeholder_);
    view_ = new QWebEngineView(pages_);
    auto *page = new SignInPage(profile, this);
    view_->setPage(page);
    connect(page, &QWebEnginePage::urlChanged, this, &YandexAuthScreen::check);
    connect(page, &QWebEnginePage::loadStarted, this, [this, page] { check(page->requestedUrl()); });
    // A failed load shows too: the view's own error page says what went wrong.
    connect(view_, &QWebEngineView::loadFinished, this, [this] { pages_->setCurrentWidget(view_); });
    pages_->addWidget(view_);
    layout->addWidget(pages_, 1);
    view_->load(settings_.authorizationUrl());
}

bool YandexAuthScreen::showingPage() const { return pages_ && pages_->currentWidget() == view_; }

void YandexAuthScreen::check(const QUrl &url)
{
    if (delivered_ || done_)
        return;
    const std::optional<QString> token = settings_.tokenFrom(url);
    if (!token)
        return;
    delivered_ = true;
    finish(*token);
}

void YandexAuthScreen::finish(const QString &token)
{
    if (done_)
        return;
    done_ = true;
    token_ = token;
    if (view_)
        view_->page()->triggerAction(QWebEnginePage::Stop);
    Q_EMIT finished(token);
}

QCoro::Task<std::optional<QString>> YandexAuthScreen::result(QPointer<YandexAuthScreen> screen)
{
    if (!screen)
        co_return std::nullopt;
    if (screen->done_)
        co_return screen->token_.isEmpty() ? std::nullopt : std::optional<QString>(screen->token_);
    // The watch emits the signal that resumes this coroutine, possibly from the screen's
    // destruction: it is deleted from the event loop, and the caller resumes only after that
    // destruction has ended.
    auto *watch = new ScreenWatch(screen);
    co_await qCoro(watch, &ScreenWatch::done);
    std::optional<QString> token = watch->token;
    watch->deleteLater();
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return token;
}

} // namespace quillon

#include "yandex_auth_screen.moc"
