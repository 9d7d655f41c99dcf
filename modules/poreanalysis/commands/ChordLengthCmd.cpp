#include "modules/poreanalysis/commands/ChordLengthCmd.h"

#include "app/commands/UnbuiltSteps.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

#include <cmath>

namespace tessaro {

namespace {

const int kSteps[ChordLengthCmd::directionCount][3] = {
    {1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 0},  {-1, 1, 0}, {1, 0, 1},  {-1, 0, 1},
    {0, 1, 1},  {0, -1, 1}, {1, 1, 1},  {-1, 1, 1}, {1, -1, 1}, {1, 1, -1},
};

}  // namespace

ChordLengthCmd::ChordLengthCmd()
{
    const char letters[3] = {'X', 'Y', 'Z'};
    for (int i = 0; i < directionCount; ++i) {
        const int* d = kSteps[i];
        const int nonZero = (d[0] != 0) + (d[1] != 0) + (d[2] != 0);
        QString text;
        for (int axis = 0; axis < 3; ++axis) {
            if (d[axis] == 0)
                continue;
            if (nonZero > 1)
                text += QLatin1Char(d[axis] > 0 ? '+' : '-');
            text += QLatin1Char(letters[axis]);
        }
        m_directionName[std::size_t(i)] = text;
        m_stepFactor[std::size_t(i)] = std::sqrt(double(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    }
}

const std::array<const char*, ChordLengthCmd::directionCount>& ChordLengthCmd::plotFlagKeys()
{
    static const std::array<const char*, directionCount> keys = {
        "DirectionX", "DirectionY",   "DirectionZ",   "FacePXPY",     "FacePXPZ",     "FacePYPZ",    "FaceMXPY",
        "FaceMXPZ",   "FaceMYPZ",     "VolumePXPYPZ", "VolumePXPYMZ", "VolumePXMYPZ", "VolumeMXPYPZ",
    };
    return keys;
}

const std::array<int, ChordLengthCmd::directionCount>& ChordLengthCmd::plotFlagDirections()
{
    // +X+Y, +X+Z, +Y+Z, -X+Y, -X+Z, -Y+Z, +X+Y+Z, +X+Y-Z, +X-Y+Z, -X+Y+Z.
    static const std::array<int, directionCount> directions = {0, 1, 2, 3, 5, 7, 4, 6, 8, 9, 12, 11, 10};
    return directions;
}

bool ChordLengthCmd::readPostProcessingParameters(SettingsMap& map)
{
    setPostProcessingFile(map.getString(keys::PostProcessingFile, QString()));
    m_plotQuantity = map.getString(QStringLiteral("YAxis"), QString());
    for (int flag = 0; flag < directionCount; ++flag)
        m_plotFlags[std::size_t(flag)] = map.getBool(QLatin1String(plotFlagKeys()[std::size_t(flag)]), false);
    return true;
}

bool ChordLengthCmd::writePostProcessingParameters(SettingsMap& map)
{
    map.put(keys::PostProcessingFile, getPostProcessingFile());
    map.put(QStringLiteral("YAxis"), m_plotQuantity);
    for (int flag = 0; flag < directionCount; ++flag)
        map.put(QLatin1String(plotFlagKeys()[std::size_t(flag)]), m_plotFlags[std::size_t(flag)]);
    return true;
}

bool ChordLengthCmd::postProcess(SettingsMap&, SettingsMap&, QString&)
{
    return refuseUnbuiltPostProcessing(name(), m_errorMessage);
}

bool ChordLengthCmd::run()
{
    return refuseUnbuiltRun(name(), m_errorMessage);
}

bool ChordLengthCmd::readParameters(SettingsMap& map)
{
    keepParameters(map, m_parameters);
    return true;
}

bool ChordLengthCmd::writeParameters(SettingsMap& map)
{
    restoreParameters(m_parameters, map);
    return true;
}

}  // namespace tessaro
