#pragma once

#include <QBrush>
#include <QWidget>

#include <utility>
#include <vector>

namespace tessaro::Sonivar {

// A stack of layers drawn in an impedance tube closed by a rigid wall at the
// bottom; 100 mm fill the tube height. The first layer lies on the wall.
class KundtTubeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KundtTubeWidget(QWidget* parent = nullptr);

    void clear() { m_layers.clear(); }
    // Thickness in mm.
    void addLayer(double thickness, const QBrush& brush) { m_layers.emplace_back(thickness, brush); }
    const std::vector<std::pair<double, QBrush>>& layers() const { return m_layers; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::pair<double, QBrush>> m_layers;
};

}  // namespace tessaro::Sonivar
