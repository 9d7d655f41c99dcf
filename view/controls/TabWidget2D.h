#pragma once

#include <QTabWidget>

namespace tessaro {

class ImageScrollArea;
class ViewControl2D;

// The control pages of the 2D view: the view control, then the result field
// ("Result"), the arrows ("Arrows") and the tensor glyphs ("Tensors"), the
// first page selected.
class TabWidget2D : public QTabWidget
{
    Q_OBJECT

public:
    // area: the 2D view the first page follows; null takes the window's.
    explicit TabWidget2D(ImageScrollArea* area = nullptr, QWidget* parent = nullptr);

    ViewControl2D* viewControl() const { return m_control; }

private:
    ViewControl2D* m_control;
};

}  // namespace tessaro
