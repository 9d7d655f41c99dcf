#pragma once

#include <QLabel>
#include <QScrollArea>

namespace tessaro {

class ImageScrollArea;

// Shows the picture of the 2D view inside its scroll area.
class ImageLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ImageLabel(ImageScrollArea* area);
    void setMode(int mode) { m_mode = mode; }

private:
    ImageScrollArea* m_area;
    int m_mode = 0;
};

// The 2D view of the main window: a scroll area around the slice picture of
// the 2D renderer, refreshed whenever the renderer asks for a new image.
class ImageScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit ImageScrollArea(QWidget* parent = nullptr);
    ~ImageScrollArea() override;

    // The main window's 2D view, created on first use with the main window
    // as parent; null outside window mode.
    static ImageScrollArea* instance();

    // 0 navigation, 1 voxel selection, 2 object selection, 3 painting.
    int mode() const { return m_mode; }
    void setMode(int mode);
    ImageLabel* label() const { return m_label; }
    // The picture shown matches the renderer's state.
    bool isImageCurrent() const { return m_imageCurrent; }

public slots:
    // Renders the current picture and shows it; a hidden view only notes
    // that its picture is out of date.
    void slotImageChanged();
    void updatePixmap();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ImageLabel* m_label = nullptr;
    int m_mode = 0;
    bool m_imageCurrent = false;
};

}  // namespace tessaro
