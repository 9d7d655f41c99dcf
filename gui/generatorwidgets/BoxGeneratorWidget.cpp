/*
 * Supplies the box labels and the default box generator to the shared three-size widget, which
 * does the reading, writing and coupling.
 */
#include "gui/generatorwidgets/BoxGeneratorWidget.h"

#include "generators/objectgenerators/BoxGenerator.h"

namespace tessaro {

BoxGeneratorWidget::BoxGeneratorWidget(int objectListMode)
    : CompactShapeGeneratorWidget(objectListMode, QStringLiteral("Length"), QStringLiteral("Couple Lengths"),
                                  QStringLiteral("Specify the orientation of Length1 with Anisotropy 1/2.\n"
                                                 "Specify the orientation of Length2 with the Angle To XY-Plane."))
{
    // Has to run here: it reaches the virtual makeGenerator(), which resolves to the box version
    // only after the base constructor has finished.
    finishConstruction();
}

std::unique_ptr<CompactShapeGenerator> BoxGeneratorWidget::makeGenerator() const
{
    // Corner mode 0 and radius 0.0 are the generator's defaults.
    return std::make_unique<BoxGenerator>(m_mode);
}

}  // namespace tessaro
