#pragma once

#include <QAbstractTableModel>
#include <QModelIndex>

#include <cstddef>

namespace tessaro::Textavo::NewWeave {

class BindingModel;
class MaterialColors;
class ViewModel;

// Presents the binding matrix to its table: one row per shown weft stack
// (the bottom row the lowest), one column per shown warp stack; cells show
// the entry on the colour of the warp shot, or of the highest shown weft shot
// of the row at or above the entry's level, lightened on the current cell's
// row and column. No cell is editable through the view: clicks change entries.
class BindingMatrixModelAdapter : public QAbstractTableModel
{
    Q_OBJECT
public:
    BindingMatrixModelAdapter(BindingModel* bindingModel, ViewModel* viewModel, MaterialColors* weftColors,
                              MaterialColors* warpColors, QObject* parent = nullptr);
    ~BindingMatrixModelAdapter() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The example pattern, display row 0 being the top row.
    void loadExampleData();

public slots:
    void currentChanged(QModelIndex current);
    void emitDataChanged();
    void emitHeaderDataChanged();
    void visibilityChanged();

private:
    std::size_t weftStack(int displayRow) const;
    std::size_t warpStack(int displayColumn) const;
    QColor cellColor(const QModelIndex& index) const;

    BindingModel* _bindingModel;
    ViewModel* _viewModel;
    MaterialColors* _weftColors;
    MaterialColors* _warpColors;
    QModelIndex _current;
};

}  // namespace tessaro::Textavo::NewWeave
