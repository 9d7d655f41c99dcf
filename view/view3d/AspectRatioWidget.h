#pragma once

#include <QFrame>

namespace tessaro {

// The frame around the 3D view that keeps it at a chosen aspect ratio:
// mode 0 fills the frame, 1 keeps 1:1, 2 keeps 4:3, 3 keeps 16:9.
class AspectRatioWidget : public QFrame
{
    Q_OBJECT

public:
    AspectRatioWidget(QWidget* parent, QWidget* view);

    // The main window's frame around the 3D view, created on first use;
    // null outside window mode.
    static AspectRatioWidget* instance();

    int getAspectMode() const { return m_mode; }
    void setAspectMode(int mode);
    // The child's rectangle for a frame of w x h with frame width fw.
    static QRect childRect(int mode, int w, int h, int fw);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutView();

    QWidget* m_view;
    int m_mode = 0;
};

}  // namespace tessaro
