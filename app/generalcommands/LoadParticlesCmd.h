#pragma once

#include "app/commands/Cmd.h"

#include <QStringList>

#include <cstdint>
#include <vector>

namespace tessaro {

// What the load command needs of the particle display: the view layer
// installs it in window mode.
class ParticleLoadHost
{
public:
    virtual ~ParticleLoadHost() = default;
    // Drops the loaded batches.
    virtual void clear() = 0;
    virtual void setBatchOffset(int offset) = 0;
    // Reads one file into a new batch; failures throw.
    virtual void loadFile(const QString& file) = 0;
    virtual void setFlowDirection(int direction) = 0;
    // After the last file: the display takes the batches.
    virtual void finishLoading() = 0;
    // Brings the 3D animation view forward.
    virtual void showAnimationView() = 0;

    static ParticleLoadHost* instance();
    static void install(ParticleLoadHost* host);
};

// "Tessaro:LoadParticles": particle or trajectory files into the particle
// display, either as a list or from a mask whose "#" runs take each number
// of a value list, zero-padded to the mask's count of "#".
class LoadParticlesCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    bool usesView() override { return true; }
    QString name() override { return QStringLiteral("Tessaro:LoadParticles"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool adjustParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString mode;
    std::int32_t batchOffset = 0;
    // What the checks and the run work on; in mode "FileMask" reading the
    // parameters derives it from the mask and the values.
    QStringList fileNames;
    QString fileMask;
    std::vector<std::int32_t> valueList;
    std::int32_t flowDirection = 0;
};

// Each run of "#" in mask replaced by value, zero-padded to the number of
// all "#" of the mask.
QString expandFileMask(const QString& mask, std::int32_t value);

// The files a mask names: the mask alone when it has no "#", else one file
// per value in the values' order.
QStringList fileNamesFromMask(const QString& mask, const std::vector<std::int32_t>& values);

}  // namespace tessaro
