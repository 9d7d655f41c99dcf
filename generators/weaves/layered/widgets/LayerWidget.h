#pragma once

#include "generators/weaves/layered/ModelRecords.h"

#include <QGroupBox>
#include <QStyledItemDelegate>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tessaro::Textavo::NewWeave {

class ModelBase;

// Hands an editor's text to the model only when the editor's validator
// accepts it; otherwise the cell keeps its value.
class InputValidator : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// Whole numbers 1 .. 2147483647.
class PositiveIntDelegate : public InputValidator
{
    Q_OBJECT
public:
    using InputValidator::InputValidator;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Numbers from the smallest positive normal double up.
class PositiveDoubleDelegate : public InputValidator
{
    Q_OBJECT
public:
    using InputValidator::InputValidator;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The layer table of one thread system: one row per layer, the bottom row
// being layer 1. Only layer 1 takes a yarn count and a pick count; every
// other layer's follow from its density (yarn count y1 dk / d1, pick count
// dk p1 / d1). The layers reach the model only while layer 1's yarn count
// is a multiple of its density; otherwise the cells turn red and a message
// says why. Pick counts are shown per cm and distances in mm.
class LayerWidget : public QGroupBox
{
    Q_OBJECT
public:
    LayerWidget(const QString& title, ModelBase* model, QWidget* parent = nullptr);

    // Layer index 0 is the bottom row.
    double getValue(int layer, int column) const;
    void setValue(int layer, int column, double value);
    std::vector<Layer> getLayers() const;

    QTableWidget* table() const { return m_table; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* addButton() const { return m_add; }
    QLabel* messageLabel() const { return m_message; }

signals:
    void layersChanged(std::vector<tessaro::Textavo::NewWeave::Layer> layers);

public slots:
    void setLayers(std::vector<tessaro::Textavo::NewWeave::Layer> layers);
    void cellChanged();
    void addLayer();
    void delLayer();
    void updateTable();

private:
    int rowOfLayer(int layer) const;
    void styleCell(int row, int column);

    QTableWidget* m_table = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QLabel* m_message = nullptr;
};

}  // namespace tessaro::Textavo::NewWeave
