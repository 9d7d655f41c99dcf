#pragma once

#include "app/commands/Cmd.h"

#include <cstdint>

namespace tessaro {

// "Ingrevo:Histogram": counts the grey values of a volume file (or a cut of
// it) and writes the bins (first grey value, voxel count) into the result
// file for plotting.
class HistogramCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return m_name; }
    bool checkPreconditions() override { return true; }
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    QString fileName;
    std::int32_t dimension[3] = {0, 0, 0};
    std::int32_t cutStart[3] = {0, 0, 0};  // 1-based
    std::int32_t cutLength[3] = {0, 0, 0};
    std::int32_t headerSize = 0;
    bool isRawFile = false;

private:
    QString m_name = QStringLiteral("Ingrevo:Histogram");
};

}  // namespace tessaro
