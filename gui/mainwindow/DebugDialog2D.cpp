/*
 * Draws the polygon, triangle and point lists and lets the mouse move and scale the view. canvas()
 * renders the lists into a pixmap that paintEvent() copies to the dialog; the mouse and wheel
 * handlers only change scale and offset and ask for a repaint. Independently of the drawing, the
 * Execute button leads through two file dialogs to roundTrip().
 */
#include "gui/mainwindow/DebugDialog2D.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/startup/FileDialogs.h"
#include "structure/mesh/STLmesh.h"
#include "structure/mesh/STMesh.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tessaro {

DebugDialog2D::DebugDialog2D(QWidget* parent) : TDialog(parent, Qt::WindowFlags(), false, false)
{
    setWindowTitle(QStringLiteral("dbg"));
    createButtons();
}

QLayout* DebugDialog2D::buildWidgets()
{
    auto* grid = new QGridLayout;
    for (int row = 0; row < 3; ++row) {
        fields[row] = new QLineEdit(QStringLiteral("1"));
        grid->addWidget(fields[row], row, 0);
    }
    executeButton = new QPushButton(QStringLiteral("Execute"));
    grid->addWidget(executeButton, 3, 0);
    connect(executeButton, &QPushButton::clicked, this, &DebugDialog2D::ExecuteTest);
    scale = 1.0f;
    offsetX = 0.0f;
    offsetY = 0.0f;
    return grid;
}

bool DebugDialog2D::roundTrip(const QString& input, const QString& output)
{
    logDebug("Load A\n");
    STMesh<float> mesh;
    if (!mesh.readSTL(input, true, false, -1.0))
        logDebug("t1 nicht geladen\n");
    logDebug("Merge\n");
    logDebug("Save\n");
    return mesh.toSTLmesh().writeSTL(output, false, 1.0, QStringLiteral("written by Tessaro"));
}

void DebugDialog2D::ExecuteTest()
{
    // An empty name means the file dialog was cancelled; both names are needed before anything is
    // read or written.
    const QString input = selectFile(QStringLiteral("STL"), QStringLiteral("STL File (*.stl)"), nullptr, this);
    if (input.isEmpty())
        return;
    const QString output = selectSaveFileName(QStringLiteral("STL"), QStringLiteral("STL File (*.stl)"), this);
    if (output.isEmpty())
        return;
    if (!roundTrip(input, output))
        logMessage("Could not write %s\n", output.toUtf8().constData());
}

QPixmap DebugDialog2D::canvas() const
{
    QPixmap pixmap(size());
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    for (const std::vector<PointF>& polygon : polygons) {
        if (polygon.empty())
            continue;
        std::vector<Vec3<float>> corners;
        corners.reserve(polygon.size());
        for (const PointF& p : polygon)
            corners.push_back({p.x, p.y, 0.0f});
        // The colour shows the winding: black for counter-clockwise polygons, red for the others.
        painter.setPen(isCounterClockwise(corners) ? Qt::black : Qt::red);
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const PointF& a = polygon[i];
            // The modulo closes the outline: with three corners the edges are 0-1, 1-2 and 2-0.
            const PointF& b = polygon[(i + 1) % polygon.size()];
            painter.drawLine(QPointF(8.0 * a.x, 8.0 * a.y), QPointF(8.0 * b.x, 8.0 * b.y));
        }
    }
    auto screen = [this](double x, double y) {
        return QPoint(static_cast<int>(std::lround(scale * x + offsetX)),
                      static_cast<int>(std::lround(scale * y + offsetY)));
    };
    // One or two points left over at the end are ignored: 7 points give two triangles. Adding 2 to
    // i, rather than subtracting it from the unsigned size, also keeps an empty list from wrapping
    // round.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const QPoint c[3] = {screen(triangles[i].x, triangles[i].y), screen(triangles[i + 1].x, triangles[i + 1].y),
                             screen(triangles[i + 2].x, triangles[i + 2].y)};
        painter.setPen(Qt::black);
        for (int k = 0; k < 3; ++k)
            painter.drawLine(c[k], c[(k + 1) % 3]);
        painter.setPen(Qt::red);
        for (const QPoint& corner : c)
            painter.drawRect(QRect(corner, QSize(1, 1)));
    }
    painter.setPen(Qt::green);
    painter.setBrush(Qt::green);
    // Drawn last, so the points stay visible on top of the triangles and polygons.
    for (const PointF& p : points) {
        const QPoint at = screen(p.x, p.y);
        painter.drawRect(QRect(QPoint(at.x() - 1, at.y() - 1), QPoint(at.x() + 1, at.y() + 1)));
    }
    return pixmap;
}

void DebugDialog2D::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, canvas());
}

void DebugDialog2D::mousePressEvent(QMouseEvent* event)
{
    m_dragging = true;
    // The anchor is kept in pixels times scale, the same measure mouseMoveEvent() uses before it
    // divides by scale.
    m_anchorX = scale * static_cast<float>(event->position().x());
    m_anchorY = scale * static_cast<float>(event->position().y());
    update();
}

void DebugDialog2D::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        const float x = scale * static_cast<float>(event->position().x());
        const float y = scale * static_cast<float>(event->position().y());
        // At scale 2 a move from pixel 100 to 110 gives (220 - 200) / 2 = 10, so the drawing
        // follows the pointer pixel by pixel. The anchor then moves along, so the next event adds
        // only its own step.
        offsetX += (x - m_anchorX) / scale;
        offsetY += (y - m_anchorY) / scale;
        m_anchorX = x;
        m_anchorY = y;
    }
    update();
}

void DebugDialog2D::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
    update();
}

void DebugDialog2D::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch of 120 changes the scale by 1.2. From 1.0 one notch back would give
    // -0.2, which is held at 0.1. The offset stays, so zooming is centred on the world origin, not
    // on the pointer.
    scale = std::max(minimumScale, scale + static_cast<float>(event->angleDelta().y()) / 100.0f);
    update();
}

}  // namespace tessaro
