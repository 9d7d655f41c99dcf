#pragma once

#include <QModelIndex>
#include <QTableView>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tessaro::Textavo::NewWeave {

class BindingMatrixModelAdapter;
class ViewModel;

// The binding-matrix table of the binding page: a left click on the current
// cell raises its entry by one, a right click lowers it (the model keeps it
// within 0..W); a click on another cell only makes it current. The current
// cell is shared with the sequence tables and thread views through the view
// model, which also reads the geometry queries below.
class BindingMatrix : public QTableView
{
    Q_OBJECT
public:
    BindingMatrix(BindingMatrixModelAdapter* adapter, ViewModel* viewModel, QWidget* parent = nullptr);
    ~BindingMatrix() override;

    void changeEntry(std::size_t row, std::size_t col, int delta);
    void loadExampleData();

    // (global x of the leftmost column's centre, its width); (0, 0) without one.
    std::pair<std::int64_t, std::int64_t> firstColumnGeometry() const;
    // (global y of the bottom row's centre, its height); (0, 0) without one.
    std::pair<std::int64_t, std::int64_t> bottomRowGeometry() const;
    // -1 without a current cell; the row counted from the bottom.
    int currentColumn() const;
    int currentRow() const;

signals:
    void currentItemChanged(QModelIndex current);

public slots:
    // Makes the bottom-left cell current.
    void updateLayout();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // The second press of a double click is a press like any other.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

protected slots:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    BindingMatrixModelAdapter* _model;
    ViewModel* _viewModel;
};

}  // namespace tessaro::Textavo::NewWeave
