#pragma once
// The Yandex sign-in: Yandex's consent page in an embedded web view. Yandex sends the view to
// the registered redirect address with the access token in the fragment; the screen takes the
// token from there (and only from there) and closes with it. The back arrow closes it without
// one. The page runs in a private profile: nothing it stores outlives the screen.
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

#include "sync/yandex_disk_auth.h"

class QStackedWidget;
class QWebEngineView;
class QToolButton;

namespace quillon {

class YandexAuthScreen : public QWidget {
    Q_OBJECT
public:
    explicit YandexAuthScreen(YandexOAuthSettings settings = YandexOAuthSettings::fromConfig(),
                              QWidget *parent = nullptr);

    // Looks at an address the view reached; delivers its token once, when it has one and it is
    // on the redirect address.
    void check(const QUrl &url);
    bool delivered() const { return delivered_; }
    QWebEngineView *view() const { return view_; }
    // True once a page has loaded and the view has replaced the placeholder.
    bool showingPage() const;

    // Waits until the screen is done: its token, or none after the back arrow or when the
    // screen went away first (its window closed), so a waiting caller never hangs.
    static QCoro::Task<std::optional<QString>> result(QPointer<YandexAuthScreen> screen);

Q_SIGNALS:
    // Emitted once: the token, or an empty text when the user went back.
    void finished(const QString &token);

private:
    void finish(const QString &token);

    YandexOAuthSettings settings_;
    QWebEngineView *view_ = nullptr;
    QStackedWidget *pages_ = nullptr; // the placeholder, then the view once a page has loaded
    QWidget *placeholder_ = nullptr;
    bool delivered_ = false;
    bool done_ = false;
    QString token_;
};

} // namespace quillon
