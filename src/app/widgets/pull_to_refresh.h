#pragma once
// Pull-to-refresh around a scrolling view. While the view is scrolled to the top, dragging it
// down with the mouse (or a touch screen's emulated mouse), or scrolling further up with a
// wheel or trackpad, pulls an indicator down; letting go past the threshold runs the refresh
// action and keeps the indicator turning until the action's task ends. F5 runs it too.
// A drag that pulled never counts as a click on the row under it.
#include <QElapsedTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QAbstractScrollArea;

namespace quillon {

class ProgressRing;

class PullToRefresh : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThreshold = 72; // logical pixels of pull that trigger a refresh

    // Takes ownership of content, which must not yet be in a layout.
    explicit PullToRefresh(QAbstractScrollArea *content, QWidget *parent = nullptr);

    void setOnRefresh(std::function<QCoro::Task<void>()> action) { action_ = std::move(action); }
    bool isRefreshing() const { return refreshing_; }
    // Runs the action with the indicator shown; a second call while one runs does nothing.
    QCoro::Task<void> refresh();
    QAbstractScrollArea *content() const { return content_; }

Q_SIGNALS:
    void refreshFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool atTop() const;
    void setPull(qreal pull);
    void release();

    QAbstractScrollArea *content_;
    QWidget *indicatorArea_;
    ProgressRing *spinner_;
    std::function<QCoro::Task<void>()> action_;
    bool refreshing_ = false;
    bool pressed_ = false;
    bool pulledDuringPress_ = false;
    int pressY_ = 0;
    qreal pull_ = 0;
    QElapsedTimer wheelQuiet_;
};

} // namespace quillon
