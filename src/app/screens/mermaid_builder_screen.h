#pragma once
// The diagram builder: the user edits a flowchart's blocks and links and its direction,
// watches the preview, and inserts the result as a fenced mermaid block.
#include <QWidget>

#include <functional>
#include <optional>

#include "util/mermaid_builder_model.h"

class QComboBox;
class QVBoxLayout;

namespace quillon {

class MermaidBuilderScreen : public QWidget {
    Q_OBJECT
public:
    // `source`: Mermaid text to start from. `onDone` is called once: with `block` when the
    // user inserts, with nothing when the screen goes away otherwise.
    MermaidBuilderScreen(std::optional<QString> source, std::function<void(std::optional<QString>)> onDone,
                         QWidget *parent = nullptr);
    ~MermaidBuilderScreen() override;

    const diagram::Diagram &diagram() const { return diagram_; }
    QString mermaidText() const { return diagram::mermaid(diagram_); }
    void insert();
    void addBlock();
    void removeBlock(int id);
    void removeLink(qsizetype index);
    void setDirection(const QString &direction);
    QComboBox *directionBox() const { return direction_; }
    QWidget *preview() const { return preview_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void rebuildPreview();
    void editLabel(int id);
    void addLink();
    void finish(std::optional<QString> result);

    diagram::Diagram diagram_;
    std::function<void(std::optional<QString>)> onDone_;
    QVBoxLayout *previewBox_ = nullptr;
    QWidget *preview_ = nullptr;
    QString previewText_;
    QComboBox *direction_ = nullptr;
    QVBoxLayout *blockRows_ = nullptr;
    QVBoxLayout *linkRows_ = nullptr;
};

} // namespace quillon
