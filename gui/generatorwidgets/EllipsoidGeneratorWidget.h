/*
 * Declares the ellipsoid settings widget, which adds only its constructor and its choice of
 * generator to the compact-shape base.
 */
#pragma once

#include "gui/generatorwidgets/CompactShapeGeneratorWidget.h"

namespace tessaro {

// Ellipsoids: three diameters.
class EllipsoidGeneratorWidget : public CompactShapeGeneratorWidget
{
    Q_OBJECT

public:
    explicit EllipsoidGeneratorWidget(int objectListMode);

protected:
    std::unique_ptr<CompactShapeGenerator> makeGenerator() const override;
};

}  // namespace tessaro
