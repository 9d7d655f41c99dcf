#pragma once

#include "view/vars/TVFColorSettings.h"
#include "view/vars/VarField.h"
#include "view/vars/Vars.h"

#include <QImage>
#include <QRect>
#include <QRgb>

namespace tessaro {

// The settings of the contour view: a result field coloured through a colour
// map, optionally only inside an isovalue window, darkened along the
// contour lines of a second field.
class ContourViewState : public RenderVars
{
    Q_OBJECT

public:
    ContourViewState();

    Var<int> numberOfLines;
    Var<double> dropFactor;
    VarField colorField;
    VarField linesField;
    VarString colorMap;
    Var<double> lowerIsovalue;
    Var<double> upperIsovalue;
    VarBool useClipping;
    // Not part of the group: neither written nor read nor cloned.
    VarBool showNumbers;

    TVFColorSettings& colorSettings() { return m_colorSettings; }

    void write(SettingsMap& map) override;
    void read(SettingsMap& map, int version) override;
    bool checkValue(QString&) override { return true; }
    VarBase* clone() const override;
    void copyFrom(const VarBase& other) override;

    // The colour field has exactly one component.
    bool hasColorField() const { return colorField.componentCount() == 1; }

signals:
    void signalIsovalueRangeChanged(double lo, double hi);

public slots:
    void slotColorFieldChanged(QString name);

private:
    QString colorMapPrefix() const;

    TVFColorSettings m_colorSettings;
};

// Fills the slice pixels from the colour field (row 0 the highest vertical
// coordinate); false, touching nothing, without a one-component field.
class ContourViewRenderer : public ContourViewState
{
    Q_OBJECT

public:
    bool fillContourImage(QRgb* pixels, int direction, int slice);
};

// Writes the colour field's value ('g', 3 digits) centred into the cell of
// every pore voxel of the slice (1-based) inside rect; direct: the image rows
// follow the vertical axis upwards. Nothing without a structure or a
// one-component colour field.
void drawContourNumbers(ContourViewState& state, QImage& image, const QRect& rect, bool direct, int direction,
                        int slice);

}  // namespace tessaro
