/*
 * Relays the matrix's current cell, geometry and vertical scrolling, and the changes of both
 * visibilities, to whoever follows the editor. It stores no cell itself: each query asks the
 * matrix, so setBindingMatrix has to come before them.
 */
#include "generators/weaves/layered/widgets/ViewModel.h"

#include "generators/weaves/layered/widgets/BindingMatrix.h"
#include "generators/weaves/layered/widgets/Visibility.h"

#include <QScrollBar>

namespace tessaro::Textavo::NewWeave {

ViewModel::ViewModel(QObject* parent) : QObject(parent)
{
    m_weftVisibility = new Visibility(this);
    m_warpVisibility = new Visibility(this);
    for (Visibility* v : {m_weftVisibility, m_warpVisibility}) {
        connect(v, &Visibility::stackVisibilityChanged, this, &ViewModel::stackVisibilityChanged);
        connect(v, &Visibility::materialVisibilityChanged, this, &ViewModel::materialVisibilityChanged);
    }
}

void ViewModel::setBindingMatrix(BindingMatrix* view)
{
    m_view = view;
    // Signals are chained to signals, so followers need no access to the matrix. A second call
    // would add connections without removing the first ones.
    connect(view, &BindingMatrix::currentItemChanged, this, &ViewModel::currentRowOrColumnChanged);
    // Horizontal scrolling moves nothing that follows the matrix.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &ViewModel::scrolled);
}

int ViewModel::currentColumn() const
{
    return m_view->currentColumn();
}

int ViewModel::currentRow() const
{
    return m_view->currentRow();
}

std::size_t ViewModel::currentVisibleColumn() const
{
    // Hidden stacks before the current one are not counted: column 3 with only stack 1 hidden
    // gives 2.
    return m_warpVisibility->visibleIndex(std::size_t(currentColumn()));
}

std::size_t ViewModel::currentVisibleRow() const
{
    return m_weftVisibility->visibleIndex(std::size_t(currentRow()));
}

std::pair<std::int64_t, std::int64_t> ViewModel::firstColumnGeometry() const
{
    return m_view->firstColumnGeometry();
}

std::pair<std::int64_t, std::int64_t> ViewModel::bottomRowGeometry() const
{
    return m_view->bottomRowGeometry();
}

}  // namespace tessaro::Textavo::NewWeave
