#pragma once

#include "gui/dialogs/TDialog.h"

#include <vector>

class QLineEdit;
class QPushButton;

namespace tessaro {

// A canvas for trying the triangle-mesh code: test code fills the lists,
// the dialog draws them with panning (drag) and zooming (wheel). "Execute"
// runs the mesh round trip: STL file -> half-edge mesh -> triangle list ->
// binary STL file. Nothing of it is stored in the settings.
class DebugDialog2D : public TDialog
{
    Q_OBJECT

public:
    struct PointD
    {
        double x;
        double y;
    };
    struct PointF
    {
        float x;
        float y;
    };

    explicit DebugDialog2D(QWidget* parent);

    QString commandName() override { return QStringLiteral("DebugDialog2D"); }
    bool readFromMap(SettingsMap&) override { return true; }
    bool writeToMap(SettingsMap&) override { return true; }
    void clickedOk() override { accept(); }

    // Reads input into a mesh (no merging; an unreadable file leaves the mesh
    // empty and is logged) and writes its triangles to output as binary STL.
    // False when output could not be written.
    static bool roundTrip(const QString& input, const QString& output);

    // Three consecutive points per triangle.
    std::vector<PointD> triangles;
    std::vector<PointF> points;
    // Closed implicitly; drawn at eight times their coordinates, untransformed.
    std::vector<std::vector<PointF>> polygons;
    QLineEdit* fields[3] = {nullptr, nullptr, nullptr};
    QPushButton* executeButton = nullptr;

    // screen = scale * world + offset
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float scale = 1.0f;
    // Wheel steps never bring the scale below this: dragging divides by it.
    static constexpr float minimumScale = 0.1f;

    // The canvas as painted, at the dialog's size.
    QPixmap canvas() const;

public slots:
    // Asks for the input and output files, then runs the round trip.
    void ExecuteTest();
    void ExecuteTest2() {}
    void Convert() {}

protected:
    QLayout* buildWidgets() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool m_dragging = false;
    float m_anchorX = 0.0f;
    float m_anchorY = 0.0f;
};

}  // namespace tessaro
