#pragma once

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tessaro::Textavo::NewWeave {

class BindingMatrix;
class Visibility;

// The shared view state of one binding editor: the current matrix cell (its
// column is the current warp stack, its row, counted from the bottom, the
// current weft stack), vertical scrolling of the matrix and the two
// visibilities. GUI thread only.
class ViewModel : public QObject
{
    Q_OBJECT
public:
    explicit ViewModel(QObject* parent = nullptr);

    // Called once by the matrix view from its constructor.
    void setBindingMatrix(BindingMatrix* view);

    // -1 without a current cell.
    int currentColumn() const;
    int currentRow() const;
    std::size_t currentVisibleColumn() const;
    std::size_t currentVisibleRow() const;
    Visibility* warpVisibility() const { return m_warpVisibility; }
    Visibility* weftVisibility() const { return m_weftVisibility; }
    // (global coordinate of the centre, extent) in pixels; (0, 0) without one.
    std::pair<std::int64_t, std::int64_t> firstColumnGeometry() const;
    std::pair<std::int64_t, std::int64_t> bottomRowGeometry() const;

signals:
    void currentRowOrColumnChanged();
    void stackVisibilityChanged();
    void materialVisibilityChanged();
    void scrolled();

private:
    BindingMatrix* m_view = nullptr;
    Visibility* m_weftVisibility = nullptr;
    Visibility* m_warpVisibility = nullptr;
};

}  // namespace tessaro::Textavo::NewWeave
