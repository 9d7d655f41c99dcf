/*
 * Gives the optional settings hooks empty bodies, so a widget overrides only those that concern
 * it.
 */
#include "gui/generatorwidgets/GeneratorSettingsWidget.h"

namespace tessaro {

void GeneratorSettingsWidget::setDiameterByDtex(bool) {}

void GeneratorSettingsWidget::setUnit(double, const QString&) {}

void GeneratorSettingsWidget::setSpecificWeight(double) {}

void GeneratorSettingsWidget::SetOCS(bool) {}

}  // namespace tessaro
