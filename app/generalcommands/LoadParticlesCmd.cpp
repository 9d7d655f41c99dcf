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

QStringList LoadParticlesCmd::files() const
{
    if (mode != QLatin1String("FileMask"))
        return fileNames;
    if (!fileMask.contains(QLatin1Char('#')))
        return {fileMask};
    QStringList list;
    for (std::int32_t value : valueList)
        list << expandFileMask(fileMask, value);
    return list;
}

bool LoadParticlesCmd::readParameters(SettingsMap& map)
{
    const auto has = [&map](const char* key) { return map.contains(QString::fromLatin1(key)); };
    mode = getRelease() < Release2015 ? QStringLiteral("FileList")
                                      : (has("Mode") ? map.getString(QStringLiteral("Mode")) : QString());
    batchOffset = has("BatchOffset") ? map.getInt(QStringLiteral("BatchOffset")) : 1;
    fileNames = has("FileNames") ? map.getStringList(QStringLiteral("FileNames")) : QStringList();
    fileMask = has("FileMask") ? map.getString(QStringLiteral("FileMask")) : QString();
    valueList.clear();
    if (has("ValueList"))
        for (std::uint32_t v : map.getUIntVector(QStringLiteral("ValueList")))
            valueList.push_back(static_cast<std::int32_t>(v));
    flowDirection = has("FlowDirection") ? map.getInt(QStringLiteral("FlowDirection")) : 2;
    return true;
}

bool LoadParticlesCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Mode"), mode);
    map.put(QStringLiteral("BatchOffset"), batchOffset);
    map.put(QStringLiteral("FileNames"), fileNames);
    map.put(QStringLiteral("FileMask"), fileMask);
    map.put(QStringLiteral("ValueList"), valueList);
    map.put(QStringLiteral("FlowDirection"), flowDirection);
    return true;
}

bool LoadParticlesCmd::adjustParameters()
{
    for (QString& file : fileNames)
        toProjectRelativePath(file);
    if (!fileMask.isEmpty())
        toProjectRelativePath(fileMask);
    return true;
}

bool LoadParticlesCmd::checkParameters()
{
    if (mode == QLatin1String("FileList") || mode == QLatin1String("FileMask"))
        return true;
    m_errorMessage = QStringLiteral("The 'Mode' must be 'FileList' or 'FileMask'.");
    return false;
}

bool LoadParticlesCmd::checkPreconditions()
{
    if (!Config::instance().gui) {
        m_errorMessage = QStringLiteral("LoadParticles command not available in command line mode.");
        return false;
    }
    if (!checkParameters())
        return false;
    for (const QString& file : files())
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
    const QStringList list = files();
    host->clear();
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("Reading particle batches"), list.size());
    host->setBatchOffset(batchOffset);
    try {
        for (int i = 0; i < list.size(); ++i) {
            host->loadFile(list[i]);
            progress.setValue(i + 1);
        }
    } catch (...) {
        progress.finish();
        progress.pop();
        throw;
    }
    host->setFlowDirection(flowDirection);
    host->finishLoading();
    progress.finish();
    progress.pop();
    host->showAnimationView();
    return true;
}

}  // namespace tessaro
