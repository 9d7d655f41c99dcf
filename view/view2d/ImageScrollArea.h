#pragma once

#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QScrollArea>

#include <array>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace tessaro {

class Renderer2D;

class ImageScrollArea;

// Reports the length of a line marked in the 2D view and offers to set the
// voxel length from it.
class LineMarkDialog : public QDialog
{
    Q_OBJECT

public:
    LineMarkDialog(const QString& title, double voxels, QWidget* parent = nullptr);

    bool setVoxelLengthChecked() const;
    QString lengthText() const;
    QCheckBox* checkBox() const { return m_check; }
    QLineEdit* lengthEdit() const { return m_edit; }

private:
    QCheckBox* m_check;
    QLineEdit* m_edit;
};

// Sets the voxel length so that a line of voxels voxels is text metres long;
// a text that is not a positive number changes nothing and gives false.
bool setVoxelLengthFromLine(double voxels, const QString& text);

// Shows the picture of the 2D view inside its scroll area and turns mouse
// actions into line marking, selections and painting.
class ImageLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ImageLabel(ImageScrollArea* area);
    void setMode(int mode) { m_mode = mode; }
    int mode() const { return m_mode; }
    void setEditParameters(bool stroke, int sizeX, int sizeY, int sizeZ, bool elliptic);

    // The structure voxel under a label position; false outside it.
    bool voxelAt(const QPoint& position, std::array<int, 3>& voxel) const;
    // Brush outline cells (h, v) around a position, as drawn.
    std::vector<QPoint> brushVoxels(const QPoint& position) const;
    const std::vector<QPoint>& strokePoints() const { return m_stroke; }
    // Writes the edit keys and runs "Tessaro:Edit"; nothing when any
    // position lies outside the slice picture. False when nothing was done.
    bool applyEdit(const std::vector<QPoint>& positions);

    // Length in voxels of a line of pixels pixels at the current zoom.
    static double lineVoxels(double pixels);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void selectVoxel(const QPoint& position, Qt::KeyboardModifiers modifiers);
    void selectObjects(const QPoint& position, Qt::KeyboardModifiers modifiers);
    void drawMeasuringLine();
    void paintMove(const QPoint& position);
    bool insidePicture(const QPoint& position) const;

    ImageScrollArea* m_area;
    QPoint m_lineStart;
    QPoint m_current;
    bool m_pressed = false;
    QPixmap m_saved;
    int m_mode = 0;
    bool m_strokeMode = true;
    std::array<int, 3> m_brush{0, 0, 0};
    bool m_elliptic = false;
    std::vector<QPoint> m_stroke;
};

// The 2D view of the main window: a scroll area around the slice picture of
// the 2D renderer, refreshed whenever the renderer asks for a new image.
class ImageScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    // Shows the pictures of the given 2D renderer, which it does not own.
    explicit ImageScrollArea(Renderer2D& renderer, QWidget* parent = nullptr);
    // The same on the program's 2D renderer.
    explicit ImageScrollArea(QWidget* parent = nullptr);
    ~ImageScrollArea() override;

    // The main window's 2D view, created on first use with the main window
    // as parent; null outside window mode.
    static ImageScrollArea* instance();
    // The main window's 2D view when it exists; never creates it.
    static ImageScrollArea* existingInstance();

    // 0 navigation, 1 voxel selection, 2 object selection, 3 painting.
    int mode() const { return m_mode; }
    void setMode(int mode);
    Renderer2D& renderer() const { return *m_renderer; }
    ImageLabel* label() const { return m_label; }
    // The picture shown matches the renderer's state.
    bool isImageCurrent() const { return m_imageCurrent; }
    // Painting parameters of the voxel-editing dialog; nothing before the
    // first picture.
    void setEditParameters(bool stroke, int sizeX, int sizeY, int sizeZ, bool elliptic);

    // The measuring line's colour and its reference angle in degrees, set
    // by the view options.
    QColor measuringColor() const { return m_measuringColor; }
    void setMeasuringColor(const QColor& color) { m_measuringColor = color; }
    double referenceAngle() const { return m_referenceAngle; }
    void setReferenceAngle(double degrees) { m_referenceAngle = degrees; }

    // Zoom in (left) or out (right) around a label position; navigation
    // mode only.
    void zoomByClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position);
    // The slice or depth step of a wheel turn; false when the turn does
    // nothing.
    static bool wheelStep(int delta, Qt::KeyboardModifiers modifiers, bool& depth, int& steps);

signals:
    void signal_scrollSlice(int delta);
    void signal_scrollDepth(int delta);

public slots:
    // Renders the current picture and shows it; a hidden view only notes
    // that its picture is out of date.
    void slotImageChanged();
    void updatePixmap();

protected:
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Renderer2D* m_renderer;
    ImageLabel* m_label = nullptr;
    int m_mode = 0;
    bool m_imageCurrent = false;
    QColor m_measuringColor = Qt::black;
    double m_referenceAngle = 0.0;
};

}  // namespace tessaro
