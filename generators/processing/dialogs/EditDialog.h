#pragma once

#include <QDialog>

#include <functional>

class QRadioButton;

namespace tessaro {

class ComboInput;
class MaterialIDInput;
class UintInput;

// The brush of the paint mode: shape, size in voxels, material ID, edit mode
// and drawing style. Every change goes at once into the current settings
// under "Tessaro:Edit" (the parameters of the edit command the 2D view runs)
// and, for what the outline needs, to the view through the brush sink. The
// dialog keeps no state beyond its widgets; the main window owns one.
class EditDialog : public QDialog
{
    Q_OBJECT

public:
    // continuous drawing, sizes x, y, z, shape (0 box, 1 sphere).
    using BrushSink = std::function<void(bool, int, int, int, int)>;

    explicit EditDialog(QWidget* parent);

    // The main window installs the 2D view's brush here.
    void setBrushSink(BrushSink sink) { m_sink = std::move(sink); }
    // Hands the brush to the view; called when the paint mode is switched on.
    void updateBrush();

    ComboInput* shapeInput() const { return m_shape; }
    UintInput* sizeInput(int axis) const { return m_size[axis]; }
    MaterialIDInput* materialInput() const { return m_material; }
    ComboInput* modeInput() const { return m_mode; }
    QRadioButton* continuousButton() const { return m_continuous; }
    QRadioButton* singleClickButton() const { return m_singleClick; }

signals:
    void editFinished();

public slots:
    void brushSizeX(int n);
    void brushSizeY(int n);
    void brushSizeZ(int n);
    void changeBrushMode(int i);
    void changeBrushShape(int i);
    void changeMaterialID(int i);
    void setContinous();
    void closeClicked();

private:
    ComboInput* m_shape = nullptr;
    UintInput* m_size[3] = {nullptr, nullptr, nullptr};
    MaterialIDInput* m_material = nullptr;
    ComboInput* m_mode = nullptr;
    QRadioButton* m_continuous = nullptr;
    QRadioButton* m_singleClick = nullptr;
    BrushSink m_sink;
};

}  // namespace tessaro
