#include "app/generalcommands/LoadParticlesCmd.h"

#include "app/core/ProjectPath.h"
#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/startup/Config.h"

#include <QFileInfo>

namespace tessaro {

namespace {

ParticleLoadHost* installedHost = nullptr;

}  // namespace

ParticleLoadHost* ParticleLoadHost::instance()
{
    return installedHost;
}

void ParticleLoadHost::install(ParticleLoadHost* host)
{
    installedHost = host;
}

QString expandFileMask(const QString& mask, std::int32_t value)
{
    // Every run takes the same number, padded to the count of all '#' of the
    // mask, so "run#_part##" with 7 names run007_part007.
    const int width = int(mask.count(QLatin1Char('#')));
    const QString number = QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
    QString out;
    for (qsizetype i = 0; i < mask.size();) {
        if (mask[i] != QLatin1Char('#')) {
            out += mask[i++];
            continue;
        }
        while (i < mask.size() && mask[i] == QLatin1Char('#'))
            ++i;
        out += number;
    }
    return out;
}

QStringList fileNamesFromMask(const QString& mask, const std::vector<std::int32_t>& values)
{
    if (!mask.contains(QLatin1Char('#')))
        return {mask};
    QStringList list;
    for (std::int32_t value : values)
        list << expandFileMask(mask, value);
    return list;
}

bool LoadParticlesCmd::readParameters(SettingsMap& map)
{
    const auto has = [&map](const char* key) { return map.contains(QString::fromLatin1(key)); };
    // A conversion error of this read fails it; errors the map held before are not ours.
    const qsizetype errorsBefore = map.errorText().size();
    batchOffset = has("BatchOffset") ? map.getInt(QStringLiteral("BatchOffset")) : 0;
    flowDirection = has("FlowDirection") ? map.getInt(QStringLiteral("FlowDirection")) : 0;
    // Sets from before the mask existed have no mode and are all lists.
    mode = getRelease() < Release2015 ? QStringLiteral("FileList")
                                      : (has("Mode") ? map.getString(QStringLiteral("Mode")) : QString());
    if (mode == QLatin1String("FileList")) {
        fileNames = has("FileNames") ? map.getStringList(QStringLiteral("FileNames")) : QStringList();
    } else if (mode == QLatin1String("FileMask")) {
        fileMask = has("FileMask") ? map.getString(QStringLiteral("FileMask")) : QString();
        valueList = has("ValueList") ? map.getIntVector(QStringLiteral("ValueList")) : std::vector<std::int32_t>();
        fileNames = fileNamesFromMask(fileMask, valueList);
    }
    return map.errorText().size() == errorsBefore;
}

bool LoadParticlesCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("BatchOffset"), batchOffset);
    map.put(QStringLiteral("FlowDirection"), flowDirection);
    map.put(QStringLiteral("Mode"), mode);
    if (mode == QLatin1String("FileList")) {
        map.put(QStringLiteral("FileNames"), fileNames);
    } else if (mode == QLatin1String("FileMask")) {
        // The derived names are not written: reading mask and values gives them again.
        map.put(QStringLiteral("FileMask"), fileMask);
        map.put(QStringLiteral("ValueList"), valueList);
    }
    return true;
}

bool LoadParticlesCmd::adjustParameters()
{
    // Reported as nothing adjusted: the relative names are no change the user must confirm.
    for (QString& file : fileNames)
        toProjectRelativePath(file);
    return true;
}

bool LoadParticlesCmd::checkParameters()
{
    if (!Config::instance().gui) {
        m_errorMessage = QStringLiteral("LoadParticles command not available in command line mode.");
        return false;
    }
    if (mode == QLatin1String("FileList") || mode == QLatin1String("FileMask"))
        return true;
    m_errorMessage = QStringLiteral("The 'Mode' must be 'FileList' or 'FileMask'.");
    return false;
}

bool LoadParticlesCmd::checkPreconditions()
{
    for (const QString& file : fileNames)
        if (!QFileInfo::exists(file)) {
            m_errorMessage = QStringLiteral("File '") + file + QStringLiteral("' does not exist.");
            return false;
        }
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("You need a structure in memory to do this.");
        return false;
    }
    return true;
}

bool LoadParticlesCmd::run()
{
    ParticleLoadHost* host = ParticleLoadHost::instance();
    if (!host) {
        m_errorMessage = QStringLiteral("There is no particle display to load the particles into.");
        return false;
    }
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("Reading particle batches"), fileNames.size());
    try {
        host->clear();
        host->setBatchOffset(batchOffset);
        for (int i = 0; i < fileNames.size(); ++i) {
            progress.setValue(i);
            host->loadFile(fileNames[i]);
        }
        host->setFlowDirection(flowDirection);
        host->finishLoading();
        host->showAnimationView();
    } catch (...) {
        // The batches read so far stay; the level must not outlive the run.
        progress.finish();
        progress.pop();
        throw;
    }
    progress.finish();
    progress.pop();
    return true;
}

}  // namespace tessaro
