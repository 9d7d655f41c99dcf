#pragma once

#include "view/overlays/pages/RendererControl.h"

#include <functional>

class QDialog;
class QPushButton;

namespace tessaro {

class ContourViewState;
class LineRangeSlider;
class TVFColorSettings;

// The "Result" page of the 2D view: the colour and lines fields, the colour
// map, the isovalue window, the number of contour intervals, their
// steepness and the value numbers.
class ContourViewControl : public RendererControl
{
    Q_OBJECT

public:
    // Makes the colour-map dialog for a colour map; installed by the
    // subsystem that owns the dialog. Without one the button stays disabled.
    using ColorDialogFactory = std::function<QDialog*(TVFColorSettings& settings, QWidget* parent)>;
    static void setColorDialogFactory(ColorDialogFactory factory);
    static bool hasColorDialogFactory();

    ContourViewControl(ContourViewState& state, const QString& title, QTabWidget* tabs);

    QPushButton* colorMapButton() const { return m_colorMap; }
    LineRangeSlider* clipSlider() const { return m_clip; }

private slots:
    void openColorMap();

private:
    ContourViewState& m_state;
    QPushButton* m_colorMap;
    LineRangeSlider* m_clip;
};

}  // namespace tessaro
