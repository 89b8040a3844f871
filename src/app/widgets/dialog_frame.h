#pragma once
// The one frame of every dialog. Over a window it is a Material 3 card (surface-container-high,
// 28 px corners, a soft shadow) centred on a scrim that covers the whole window: a click on the
// scrim and Escape reject, Tab stays inside the card, and the window's shortcuts do not act
// behind it. Without a window it is a plain modal window of its own (tests, early errors).
// Subclasses put their content into card() and may choose the card's width.
#include <QDialog>

class QLabel;
class QVBoxLayout;

#include <memory>

namespace quillon {

class DialogFrame : public QDialog {
    Q_OBJECT
public:
    // The dialog covers the window of `context`; over another dialog it covers that one.
    explicit DialogFrame(QWidget *context);
    ~DialogFrame() override;

    // Where the content goes: the card over a window, the dialog itself otherwise.
    QWidget *card() const { return card_; }
    bool isOverlay() const { return overlay_; }
    // Lays the card out as the usual column: 24 px margins (20 below), `spacing` px between
    // rows, and, when `title` is given, the dialog's title on top (plain text, wrapped, named
    // "dialogTitle" for the theme). Call once, before adding the content.
    QVBoxLayout *cardColumn(const QString &title = {}, int spacing = 16);
    // The title cardColumn made, if any.
    QLabel *titleLabel() const { return title_; }
    // Cleared when the dialog is destroyed before it answered.
    std::shared_ptr<bool> alive() const { return alive_; }

    void done(int result) override;

protected:
    // The card's width when `room` px are free across the window (the window less its margins).
    // The default fits the content's size hint between 360 and 560 px.
    virtual int cardWidth(int room) const;
    // The card's height at `width` when `room` px are free down the window. The default is
    // what the content asks for, within the room.
    virtual int cardHeight(int width, int room) const;
    // The widget that takes the focus when the dialog opens (none: the card's first).
    virtual QWidget *initialFocus() const { return nullptr; }
    // Lays the card out again (after its content changed size).
    void placeCard();

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *event) override;

    static constexpr int kMinWidth = 280;
    static constexpr int kPreferredMinWidth = 360;
    static constexpr int kMaxWidth = 560;
    static constexpr int kWindowMargin = 24;

private:
    bool overlay_;
    QWidget *card_;
    QLabel *title_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool answered_ = false;
};

} // namespace quillon
