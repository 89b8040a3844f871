#pragma once
// The drawing screen: a white portrait sheet (1000 × 1400 sheet units) to draw on with a pen or
// an eraser (which paints white), five colours and a width from 1 to 12. It closes with the
// drawing as SVG text when saved and with nothing otherwise.
#include <QWidget>

#include <functional>
#include <optional>

#include "util/drawing_svg.h"

class QSlider;
class QToolButton;

namespace quillon {

// The sheet: paints the strokes and turns pointer drags (mouse or tablet) into strokes.
class DrawingSheet : public QWidget {
    Q_OBJECT
public:
    explicit DrawingSheet(QWidget *parent = nullptr);

    QList<Stroke> strokes;
    uint32_t penColor = 0xFF000000;
    double penWidth = 3.0;
    bool eraser = false;

    // Pointer position (sheet view's local coordinates) to sheet units; none before layout.
    std::optional<QPointF> toCanvas(const QPointF &local) const;
    void start(const QPointF &local);
    void extend(const QPointF &local);

Q_SIGNALS:
    void strokesChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void tabletEvent(QTabletEvent *event) override;

private:
    bool dragging_ = false;
};

class DrawingScreen : public QWidget {
    Q_OBJECT
public:
    static const uint32_t kPalette[5];

    // `svg`: an earlier drawing to go on with. `onDone` is called once, with the SVG text
    // when the user saves and with nothing when the screen goes away otherwise.
    DrawingScreen(std::optional<QString> svg, std::function<void(std::optional<QString>)> onDone,
                  QWidget *parent = nullptr);
    ~DrawingScreen() override;

    DrawingSheet *sheet() const { return sheet_; }
    QToolButton *undoButton() const { return undo_; }
    QToolButton *clearButton() const { return clear_; }
    QToolButton *saveButton() const { return save_; }
    QSlider *widthSlider() const { return slider_; }
    void undo();
    void clear();
    void saveDrawing();
    void setPenColor(uint32_t color);
    void setEraser(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void finish(std::optional<QString> result);
    void layoutSheet();

    std::function<void(std::optional<QString>)> onDone_;
    QWidget *sheetArea_ = nullptr;
    DrawingSheet *sheet_ = nullptr;
    QToolButton *undo_ = nullptr;
    QToolButton *clear_ = nullptr;
    QToolButton *save_ = nullptr;
    QToolButton *pen_ = nullptr;
    QToolButton *eraser_ = nullptr;
    QList<QToolButton *> swatches_;
    QSlider *slider_ = nullptr;
};

} // namespace quillon
