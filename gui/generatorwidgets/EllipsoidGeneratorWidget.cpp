/*
 * Sets up the ellipsoid settings by handing the mode, the labels and the orientation hint to the
 * base constructor; makeGenerator gives the base class a new EllipsoidGenerator for the same mode.
 */
#include "gui/generatorwidgets/EllipsoidGeneratorWidget.h"

#include "generators/objectgenerators/EllipsoidGenerator.h"

namespace tessaro {

EllipsoidGeneratorWidget::EllipsoidGeneratorWidget(int objectListMode)
    : CompactShapeGeneratorWidget(objectListMode, QStringLiteral("Diameter"), QStringLiteral("Couple Diameters"),
                                  QStringLiteral("Specify the orientation of Diameter1 with Anisotropy 1/2.\n"
                                                 "Specify the orientation of Diameter2 with the Angle To XY-Plane."))
{
    // Belongs in this body: a virtual call from the base constructor would not reach this class's
    // makeGenerator.
    finishConstruction();
}

std::unique_ptr<CompactShapeGenerator> EllipsoidGeneratorWidget::makeGenerator() const
{
    return std::make_unique<EllipsoidGenerator>(m_mode);
}

}  // namespace tessaro
