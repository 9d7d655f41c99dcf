#include "modules/twophase/commands/RelativePropCmd.h"

#include "app/commands/UnbuiltSteps.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

namespace tessaro {

namespace {

const QStringList& unitNames()
{
    static const QStringList names = {QStringLiteral("ABSOLUTE"), QStringLiteral("RELATIVE"),
                                      QStringLiteral("INDEX")};
    return names;
}

}  // namespace

RelativePropCmd::RelativePropCmd(Property property)
    : m_property(std::move(property))
    , m_unitIndex(m_property.resistivityIndex ? 2 : 0)
    , m_phaseSelection(QStringLiteral("NWP"))
    , m_saturationUnit(QStringLiteral("1"))
{
}

void RelativePropCmd::getUnitChoices(QStringList& texts, QStringList& keywords) const
{
    texts << QStringLiteral("Absolute [") + m_property.displayUnit + QLatin1Char(']');
    keywords << unitNames()[0];
    if (m_property.normalizable) {
        texts << QStringLiteral("Relative [1]");
        keywords << unitNames()[1];
    }
    if (m_property.resistivityIndex) {
        texts << QStringLiteral("Index [1]");
        keywords << unitNames()[2];
    }
}

bool RelativePropCmd::readPostProcessingParameters(SettingsMap& map)
{
    setPostProcessingFile(map.getString(keys::PostProcessingFile, QString()));
    m_unitIndex = int(unitNames().indexOf(map.getString(getQuantity() + QStringLiteral("Unit"), QString())));
    m_graphType = map.getInt(QStringLiteral("GraphType"), 0);
    m_phaseSelection = map.getString(QStringLiteral("PhaseSelection"), QString());
    m_saturationUnit = map.getString(QStringLiteral("SaturationUnit"), QString());
    return true;
}

bool RelativePropCmd::writePostProcessingParameters(SettingsMap& map)
{
    map.put(keys::PostProcessingFile, getPostProcessingFile());
    map.put(getQuantity() + QStringLiteral("Unit"), unitNames().value(m_unitIndex));
    map.put(QStringLiteral("GraphType"), m_graphType);
    map.put(QStringLiteral("PhaseSelection"), m_phaseSelection);
    map.put(QStringLiteral("SaturationUnit"), m_saturationUnit);
    return true;
}

bool RelativePropCmd::checkPostProcessingParameters()
{
    if (m_unitIndex >= 0 && m_unitIndex <= 2)
        return true;
    m_errorMessage = QStringLiteral("Please choose one of the ") + getQuantity() + QStringLiteral("Units: ") +
                     unitNames().join(QStringLiteral(", ")) + QStringLiteral(" !");
    return false;
}

bool RelativePropCmd::postProcess(SettingsMap&, SettingsMap&, QString&)
{
    return refuseUnbuiltPostProcessing(name(), m_errorMessage);
}

bool RelativePropCmd::run()
{
    return refuseUnbuiltRun(name(), m_errorMessage);
}

bool RelativePropCmd::readParameters(SettingsMap& map)
{
    keepParameters(map, m_parameters);
    return true;
}

bool RelativePropCmd::writeParameters(SettingsMap& map)
{
    restoreParameters(m_parameters, map);
    return true;
}

}  // namespace tessaro
