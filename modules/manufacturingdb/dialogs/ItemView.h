#pragma once

#include <QGroupBox>

class QTextEdit;
class QTreeView;

namespace tessaro {

class TreeModel;

// Shows one item model: its description above its rows. Leaving the
// description puts the text into the model's map; hidden while no model is
// shown.
class ItemView : public QGroupBox
{
    Q_OBJECT

public:
    explicit ItemView(QWidget* page);

    // With writeBack the model shown so far is saved first.
    void setModel(TreeModel* model, bool writeBack);
    TreeModel* model() const { return m_model; }
    QTextEdit* descriptionField() const { return m_description; }
    QTreeView* tree() const { return m_tree; }

    bool eventFilter(QObject* object, QEvent* event) override;

private:
    TreeModel* m_model = nullptr;
    QTextEdit* m_description = nullptr;
    QTreeView* m_tree = nullptr;
};

}  // namespace tessaro
