#pragma once

#include <QAbstractTableModel>

#include <cstdint>

namespace tessaro::Textavo::NewWeave {

class BindingModel;
class ModelBase;
class ViewModel;
class Visibility;

// A shot sequence as a table of layers against thread positions, one cell
// per shot, each cell a ShotInfo of the current binding-matrix cell (empty
// while there is none). Only the first repeat's shots take edits.
class SequenceModelAdapterBase : public QAbstractTableModel
{
    Q_OBJECT
public:
    SequenceModelAdapterBase(ViewModel* viewModel, ModelBase* model, Visibility* visibility, QObject* parent);

    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    virtual std::uint64_t layerOfIndex(const QModelIndex& index) const = 0;
    virtual std::uint64_t positionOfIndex(const QModelIndex& index) const = 0;

protected slots:
    void modelChanged();
    void emitDataChanged();
    // Derives the stack flags from the shown materials; a change of them
    // is announced as a layout change.
    virtual void updateVisibility() = 0;

protected:
    void announceStackChange(bool changed);
    // The connections every direction makes, then the first visibility pass.
    void connectModel();

    ModelBase* m_model;
    ViewModel* m_viewModel;
    Visibility* m_visibility;
};

class WarpSequenceModelAdapter : public SequenceModelAdapterBase
{
    Q_OBJECT
public:
    WarpSequenceModelAdapter(ViewModel* viewModel, BindingModel* bindingModel, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    std::uint64_t layerOfIndex(const QModelIndex& index) const override;
    std::uint64_t positionOfIndex(const QModelIndex& index) const override;

protected slots:
    void updateVisibility() override;
};

class WeftSequenceModelAdapter : public SequenceModelAdapterBase
{
    Q_OBJECT
public:
    WeftSequenceModelAdapter(ViewModel* viewModel, BindingModel* bindingModel, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    std::uint64_t layerOfIndex(const QModelIndex& index) const override;
    std::uint64_t positionOfIndex(const QModelIndex& index) const override;

protected slots:
    void updateVisibility() override;
};

}  // namespace tessaro::Textavo::NewWeave
