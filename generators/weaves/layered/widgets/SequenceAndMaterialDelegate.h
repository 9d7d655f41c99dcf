#pragma once

#include <QImage>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

namespace tessaro::Textavo::NewWeave {

class BindingModel;
class MaterialColors;

// Draws a shot cell (material colour with a dark edge, place in the
// sequence, material letter, conflict mark; half-tone for copies, veiled when
// the material is hidden) and opens the popup editor on shots of the first
// repeat.
class SequenceAndMaterialDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    SequenceAndMaterialDelegate(BindingModel* model, QObject* parent, char directionLetter, MaterialColors* colors);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private slots:
    void runDeferred();

private:
    char m_letter;
    MaterialColors* m_colors;
    mutable std::vector<std::function<void()>> m_deferred;
    QImage m_conflictMarker;
};

}  // namespace tessaro::Textavo::NewWeave
