#include "view/video/commands/KeyFrameVideoCMD.h"

#include "view/video/InterpolationDescription.h"
#include "view/video/Interpolators.h"

#include "app/commands/CmdQueue.h"
#include "app/macros/MacroFile.h"
#include "app/macros/MacroRecorder.h"
#include "app/viewcommands/ViewHost.h"
#include "app/viewcommands/ViewImageCmds.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "view/scene/Quaternion.h"
#include "view/vars/Vars.h"
#include "view/video/commands/ExportMPGCmd.h"
#include "view/video/commands/LoadForVideoCMD.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

namespace tessaro {

namespace {

const QString interpolationMapKey = QStringLiteral("KeyFrameVideoCMD:InterpolationMap:Current");
const QString rendererData = QStringLiteral("RendererData");

QString withoutNonWord(QString text)
{
    static const QRegularExpression nonWord(QStringLiteral("\\W"));
    return text.remove(nonWord);
}

std::unique_ptr<SettingsMap> interpolationMap()
{
    SettingsMap& current = SettingsStore::instance().current;
    current.resetPrefix();
    current.push(interpolationMapKey);
    std::unique_ptr<SettingsMap> copy = current.makeSubMap();
    current.pop(3);
    return copy;
}

// The complete present state of the 3D view; empty without views.
SettingsMap currentViewState()
{
    SettingsMap state;
    if (ViewHost* host = ViewHost::instance())
        host->writeViewState(true, state, true);
    return state;
}

// Every variable the frame macro may declare besides the frame number: each
// component of each entry that is not a map. Entries that neither the view
// nor a key frame holds are left out later, so this is an upper bound.
qint64 interpolatedVariableCount()
{
    std::unique_ptr<SettingsMap> descriptions = interpolationMap();
    qint64 count = 0;
    for (const QString& key : descriptions->keys(false)) {
        const InterpolationDescription description(descriptions->getString(key), key);
        if (description.dataType != 5)
            count += std::max(1, description.componentCount);
    }
    return count;
}

QString text(SettingsMap& map, const QString& key)
{
    bool found = false;
    const QString value = map.valueText(key, found);
    return found ? value : QString();
}

}  // namespace

bool KeyFrameVideoCMD::heldByViewOrKeyFrame(const QString& key, SettingsMap& view) const
{
    if (view.contains(rendererData + QLatin1Char(':') + key))
        return true;
    for (const auto& frame : keyFrames)
        if (frame->contains(key))
            return true;
    return false;
}

KeyFrameVideoCMD::KeyFrameVideoCMD() = default;
KeyFrameVideoCMD::~KeyFrameVideoCMD() = default;

bool KeyFrameVideoCMD::checkPreconditions()
{
    if (fileName.isEmpty()) {
        m_errorMessage += QStringLiteral("Missing Filename");
        return false;
    }
    return true;
}

bool KeyFrameVideoCMD::keyFrameCountFits(int keyFrameCount, const QVector<int>& frameCounts, QString& error)
{
    // One frame count per segment, so the list bounds the key frames; each
    // key frame costs a map, and a macro line can ask for billions.
    const qint64 allowed = qint64(frameCounts.size()) + 1;
    if (keyFrameCount < 0 || keyFrameCount > allowed) {
        error = QStringLiteral("NumKeyFrames %1 is out of range: 'Frames' has %2 entries, so at most %3 key frames "
                               "can be read.")
                    .arg(keyFrameCount)
                    .arg(frameCounts.size())
                    .arg(allowed);
        return false;
    }
    return true;
}

bool KeyFrameVideoCMD::frameCountsFit(int keyFrameCount, const QVector<int>& frameCounts, int repeat, QString& error)
{
    qint64 total = 0;
    for (int i = 0; i + 1 < keyFrameCount && i < frameCounts.size(); ++i) {
        if (frameCounts[i] < 0) {
            error = QStringLiteral("Frames entry %1 is %2; the frame count of a segment must not be negative.")
                        .arg(i + 1)
                        .arg(frameCounts[i]);
            return false;
        }
        total += frameCounts[i];
    }
    if (total > maxVideoFrames) {
        error = QStringLiteral("Frames asks for %1 frames; a video holds at most %2 (the six-digit numbers of its "
                               "frame files).")
                    .arg(total)
                    .arg(maxVideoFrames);
        return false;
    }
    if (repeat < 1 || total * qint64(repeat) > maxVideoFrames) {
        const qint64 most = std::max<qint64>(1, maxVideoFrames / std::max<qint64>(1, total));
        error = QStringLiteral("RepeatFrames %1 is out of range: for %2 images it must lie between 1 and %3 (a video "
                               "holds at most %4 frames).")
                    .arg(repeat)
                    .arg(total)
                    .arg(most)
                    .arg(maxVideoFrames);
        return false;
    }
    return true;
}

bool KeyFrameVideoCMD::segmentsFitInMemory(const QVector<int>& frameCounts, int segments, qint64 variables,
                                           quint64 availableBytes, QString& error)
{
    for (int k = 0; k < segments; ++k) {
        const quint64 needed = quint64(std::max(0, frameCounts.value(k))) * quint64(variables + 1) * bytesPerValue;
        if (needed <= availableBytes)
            continue;
        const quint64 most = availableBytes / (quint64(variables + 1) * bytesPerValue);
        error = QStringLiteral("Frames entry %1 (%2 frames) needs about %3 MiB for the values of its %4 variables; "
                               "the available memory holds at most %5 frames a segment.")
                    .arg(k + 1)
                    .arg(frameCounts.value(k))
                    .arg(needed >> 20)
                    .arg(variables + 1)
                    .arg(most);
        return false;
    }
    return true;
}

bool KeyFrameVideoCMD::readParameters(SettingsMap& map)
{
    fileName = map.getString(QStringLiteral("FileName"));
    numKeyFrames = map.getInt(QStringLiteral("NumKeyFrames"));
    // The counts are checked before the key frames are allocated.
    frames = map.getIntQVector(QStringLiteral("Frames"));
    keyFrames.clear();
    // Each key frame is a block of keys; more frames than the settings hold
    // keys come from a damaged file and would only allocate empty maps.
    if (!keyFrameCountFits(numKeyFrames, frames, m_errorMessage)) {
        numKeyFrames = 0;
        return false;
    }
    const qsizetype keyCount = map.keys(false).size();
    if (numKeyFrames > keyCount) {
        m_errorMessage = QStringLiteral("NumKeyFrames %1 is out of range: the settings hold %2 keys, too few for "
                                        "%1 key frames.")
                             .arg(numKeyFrames)
                             .arg(keyCount);
        numKeyFrames = 0;
        return false;
    }
    for (int n = 0; n < numKeyFrames; ++n) {
        const QString block = QStringLiteral("KeyFrame") + QString::number(n);
        if (map.contains(block)) {
            map.push(block);
            keyFrames.push_back(map.makeSubMap());
            map.pop(1);
        } else {
            keyFrames.push_back(std::make_unique<SettingsMap>());
        }
    }
    resolution = std::make_unique<ResolutionSettings>();
    resolution->read(map);
    videoQuality = map.getInt(QStringLiteral("VideoQuality"));
    qualityPattern = map.getString(QStringLiteral("QualityPattern"));
    repeatFrames = map.getInt(QStringLiteral("RepeatFrames"));
    keepImages = map.getBool(QStringLiteral("KeepImages"));
    return true;
}

bool KeyFrameVideoCMD::checkParameters()
{
    return frameCountsFit(int(keyFrames.size()), frames, repeatFrames, m_errorMessage);
}

bool KeyFrameVideoCMD::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    map.put(QStringLiteral("NumKeyFrames"), numKeyFrames);
    for (std::size_t n = 0; n < keyFrames.size(); ++n) {
        SettingsMap& frame = *keyFrames[n];
        frame.resetPrefix();
        map.push(QStringLiteral("KeyFrame") + QString::number(n));
        if (n == 0) {
            map.merge(&frame);
        } else {
            // Only what differs from the key frame before; reading completes it.
            SettingsMap& before = *keyFrames[n - 1];
            before.resetPrefix();
            for (const QString& key : frame.keys(false)) {
                const QString value = text(frame, key);
                if (!before.contains(key) || text(before, key) != value)
                    map.put(key, value);
            }
        }
        map.pop(1);
    }
    if (resolution)
        resolution->write(map);
    map.put(QStringLiteral("Frames"), frames);
    map.put(QStringLiteral("VideoQuality"), videoQuality);
    map.put(QStringLiteral("QualityPattern"), qualityPattern);
    map.put(QStringLiteral("RepeatFrames"), repeatFrames);
    map.put(QStringLiteral("KeepImages"), keepImages);
    return true;
}

QString KeyFrameVideoCMD::variableTypeName(const InterpolationDescription& description)
{
    switch (description.dataType) {
    case 3:
        return QStringLiteral("bool");
    case 4:
        return QStringLiteral("double");
    case 0:
        return QStringLiteral("uint");
    default:
        return QStringLiteral("qstring");
    }
}

int KeyFrameVideoCMD::frameDigits(int total)
{
    // The logarithm of nothing has no digits; one keeps the names valid.
    if (total <= 0)
        return 1;
    return int(std::trunc(std::log(double(total)) / std::log(10.0) + 1.0));
}

void KeyFrameVideoCMD::completeKeyFrames()
{
    for (std::size_t i = 0; i + 1 < keyFrames.size(); ++i) {
        SettingsMap& from = *keyFrames[i];
        SettingsMap& to = *keyFrames[i + 1];
        from.resetPrefix();
        to.resetPrefix();
        if (!from.contains(rendererData))
            continue;
        from.push(rendererData);
        to.push(rendererData);
        for (const QString& key : from.keys(false))
            if (!to.contains(key))
                to.put(key, text(from, key));
        from.pop(1);
        to.pop(1);
    }
}

void KeyFrameVideoCMD::writeFrameMacro(const QString& includeFile, const ResolutionSettings& res, int total)
{
    std::unique_ptr<SettingsMap> descriptions = interpolationMap();
    SettingsMap setView = currentViewState();
    SettingsMap held = currentViewState();
    QString variables = QStringLiteral("\n\n<Variables>\n  NumberOfVariables %NUM_VAR%\n"
                                       "<Variable1>\n Name Number\n Type qstring\n</Variable1>\n");
    int count = 1;
    auto declare = [&](const QString& name, const QString& type) {
        ++count;
        const QString number = QString::number(count);
        variables += QStringLiteral("  <Variable") + number + QStringLiteral(">\n    Name ") + name
                     + QStringLiteral("\n    Type ") + type + QStringLiteral("\n  </Variable") + number
                     + QStringLiteral(">\n");
    };
    setView.resetPrefix();
    setView.push(rendererData);
    for (const QString& key : descriptions->keys(false)) {
        const InterpolationDescription description(descriptions->getString(key), key);
        if (description.dataType == 5)
            continue;
        if (description.dataType != 6 && !heldByViewOrKeyFrame(key, held))
            continue;
        const QString type = variableTypeName(description);
        const bool file = description.dataType == 6;
        if (description.componentCount < 2) {
            const QString name = withoutNonWord(key);
            if (!file)
                setView.put(key, QLatin1Char('%') + name + QLatin1Char('%'));
            declare(name, type);
        } else {
            QStringList placeholders;
            for (int c = 0; c < description.componentCount; ++c) {
                const QString name = withoutNonWord(key + QLatin1Char('_') + QString::number(c));
                declare(name, type);
                placeholders << QLatin1Char('%') + name + QLatin1Char('%');
            }
            if (!file)
                setView.put(key, placeholders.join(QStringLiteral(", ")));
        }
    }
    setView.pop(1);
    variables += QStringLiteral("</Variables>\n");
    variables.replace(QStringLiteral("%NUM_VAR%"), QString::number(count));

    SettingsMap save;
    save.put(QStringLiteral("FileName"), QStringLiteral("Frame%%IntToStr(%Number%,") + QString::number(frameDigits(total))
                                             + QStringLiteral(").png"));
    save.put(QStringLiteral("IncludeTransparency"), QStringLiteral("false"));
    res.write(save);

    SettingsMap load;
    load.put(QStringLiteral("TstFile"), QStringLiteral("%FileTstFile%"));
    load.put(QStringLiteral("TstStackFile"), QString());
    load.put(QStringLiteral("TufFile"), QStringLiteral("%FileTufFile%"));
    load.put(QStringLiteral("TufStackFile"), QString());

    CmdQueue queue;
    queue.addCommand(LoadForVideoCMD().name(), load, 0);
    queue.addCommand(Set3dViewStatus().name(), setView, 0);
    queue.addCommand(Save3dImageCmd().name(), save, 0);
    MacroRecorder::writeMacroFile(queue, includeFile, true, false, variables);
}

std::unique_ptr<SettingsMap> KeyFrameVideoCMD::buildSegmentVaryMap(int k, const QStringList& frameModes,
                                                                   const QString& includeFile, int& frameCounter)
{
    logDebug("%s\n", qPrintable(frameModes.value(k)));
    std::unique_ptr<SettingsMap> descriptions = interpolationMap();
    SettingsMap view = currentViewState();
    SettingsMap& from = *keyFrames[std::size_t(k)];
    SettingsMap& to = *keyFrames[std::size_t(k + 1)];
    const int F = frames.value(k);

    std::vector<std::unique_ptr<Interpolator>> interpolators;
    std::map<QString, std::unique_ptr<FileStack>> stacks;
    for (const QString& key : descriptions->keys(false)) {
        const InterpolationDescription d(descriptions->getString(key), key);
        if (d.dataType == 5)
            continue;
        // The frame macro declares no variable for it either.
        if (d.dataType != 6 && !heldByViewOrKeyFrame(key, view))
            continue;
        if (d.dataType == 6) {
            from.pop(1);
            from.push(QStringLiteral("File"));
            if (key.contains(QLatin1String("StackFile"))) {
                if (k == 0) {
                    auto stack = std::make_unique<FileStack>();
                    const QString folder = from.getString(QStringLiteral("FolderName"));
                    // The folder's listing by name, ignoring case: the file system's own
                    // order would show the slices of a stack scrambled.
                    if (!folder.isEmpty())
                        for (const QFileInfo& entry :
                             QDir(folder).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase))
                            stack->files << entry.filePath();
                    stack->Start = from.getInt(QStringLiteral("Start"));
                    stack->End = from.getInt(QStringLiteral("End"));
                    stacks[key] = std::move(stack);
                }
                int before = 0;
                for (int i = 0; i + 1 < frames.size(); ++i)
                    before += frames[i];
                auto found = stacks.find(key);
                interpolators.push_back(std::make_unique<StackInterpolator>(
                    key, found == stacks.end() ? nullptr : found->second.get(), before, F));
            } else {
                interpolators.push_back(std::make_unique<NOInterpolator>(key, from.getString(key)));
            }
            from.pop(1);
            from.push(rendererData);
            continue;
        }
        if (!from.contains(key)) {
            const QString value = view.getString(rendererData + QLatin1Char(':') + key);
            if (d.componentCount == 1) {
                interpolators.push_back(std::make_unique<NOInterpolator>(key, value));
            } else if (d.componentCount > 1) {
                const QStringList parts = value.split(QLatin1Char(','));
                for (int i = 0; i < d.componentCount; ++i)
                    interpolators.push_back(
                        std::make_unique<NOInterpolator>(key + QLatin1Char('_') + QString::number(i), parts.value(i)));
            }
            continue;
        }
        const bool constant = d.interpolation == 0 || d.dataType == 1 || d.dataType == 2 || d.dataType == 3;
        if (constant) {
            if (d.componentCount <= 1) {
                interpolators.push_back(std::make_unique<NOInterpolator>(key, from.getString(key)));
            } else {
                const QStringList items = to.getString(key).split(QLatin1Char(','));
                for (int i = 0; i < items.size(); ++i)
                    interpolators.push_back(
                        std::make_unique<NOInterpolator>(key + QLatin1Char('_') + QString::number(i), items[i]));
            }
        } else if (d.dataType == 0 && d.interpolation == 2) {
            const std::vector<std::int32_t> start = from.getIntVector(key);
            const std::vector<std::int32_t> end = to.getIntVector(key);
            // A component the next key frame lacks keeps its start value.
            auto endAt = [&](std::size_t i) { return i < end.size() ? end[i] : start[i]; };
            if (d.componentCount == 1 && !start.empty())
                interpolators.push_back(std::make_unique<INTInterpolater>(key, start[0], endAt(0)));
            else if (d.componentCount != 1)
                for (std::size_t i = 0; i < start.size(); ++i)
                    interpolators.push_back(std::make_unique<INTInterpolater>(
                        key + QLatin1Char('_') + QString::number(i), start[i], endAt(i)));
        } else if (d.dataType == 4) {
            const std::vector<double> start = from.getDoubleVector(key);
            const std::vector<double> end = to.getDoubleVector(key);
            auto endAt = [&](std::size_t i) { return i < end.size() ? end[i] : start[i]; };
            if (d.componentCount == 1 && !start.empty())
                interpolators.push_back(std::make_unique<DOUBLEInterpolater>(key, start[0], endAt(0)));
            else if (d.componentCount != 1)
                for (std::size_t i = 0; i < start.size(); ++i)
                    interpolators.push_back(std::make_unique<DOUBLEInterpolater>(
                        key + QLatin1Char('_') + QString::number(i), start[i], endAt(i)));
        }
        // An integer with rotation interpolation gets no values: the
        // variation macro then names the undeclared variable.
    }

    auto map = std::make_unique<SettingsMap>();
    map->put(QStringLiteral("FileName"), includeFile);
    map->put(QStringLiteral("ContinueOnError"), 0);
    map->push(makeIdentifierFromFileName(includeFile));
    map->push(QStringLiteral("Number"));
    map->put(QStringLiteral("Variation"), QStringLiteral("VARY"));
    QStringList numbers;
    for (int j = 0; j < F; ++j)
        numbers << QString::number(frameCounter++);
    map->put(QStringLiteral("ValueList"), numbers.join(QStringLiteral(", ")));
    map->pop(1);
    for (const auto& interpolator : interpolators) {
        QStringList values;
        for (int j = 0; j < F; ++j)
            values << interpolator->interpolate(double(j) / double(F));
        map->push(withoutNonWord(interpolator->name()));
        map->put(QStringLiteral("Variation"), QStringLiteral("Number"));
        map->put(QStringLiteral("ValueList"), values.join(QStringLiteral(", ")));
        map->pop(1);
    }
    if (k + 1 < frameModes.size() && frameModes[k + 1] != QLatin1String("Standard"))
        addPredefinedRotation(*map, k, frameModes);
    map->pop(1);
    return map;
}

void KeyFrameVideoCMD::addPredefinedRotation(SettingsMap& map, int k, const QStringList& frameModes)
{
    SettingsMap& frame = *keyFrames[std::size_t(k)];
    const double degree = M_PI / 180.0;
    const Quaternion q = Quaternion::fromEuler(frame.getDouble(QStringLiteral("Camera:HDG")) * degree,
                                               frame.getDouble(QStringLiteral("Camera:ATT")) * degree,
                                               frame.getDouble(QStringLiteral("Camera:BNK")) * degree);
    double axis[3] = {0, 0, 1};
    const QString mode = frameModes.value(k + 1);
    if (mode == QLatin1String("XRotation"))
        axis[0] = 1, axis[2] = 0;
    else if (mode == QLatin1String("YRotation"))
        axis[1] = 1, axis[2] = 0;
    const int F = frames.value(k);
    QStringList headings;
    QStringList attitudes;
    QStringList banks;
    for (int i = 0; i < F; ++i) {
        // A turn of one frame has no step; it shows the start orientation.
        const float alpha =
            F > 1 ? float(double(float(i)) * 2.0 * M_PI / double(float(F) - 1.0f)) : 0.0f;
        const double s = std::sin(alpha / 2.0);
        const Quaternion r{std::cos(alpha / 2.0), axis[0] * s, axis[1] * s, axis[2] * s};
        const Quaternion p = quaternionMultiply(q, r);
        double heading = 0;
        double attitude = 0;
        double bank = 0;
        Quaternion::toEuler(p, heading, attitude, bank);
        headings << QString::number(heading * 180.0 / M_PI, 'g', 6);
        attitudes << QString::number(attitude * 180.0 / M_PI, 'g', 6);
        banks << QString::number(bank * 180.0 / M_PI, 'g', 6);
    }
    const std::pair<const char*, QStringList*> blocks[] = {
        {"CameraATT", &attitudes}, {"CameraBNK", &banks}, {"CameraHDG", &headings}};
    for (const auto& [name, values] : blocks) {
        map.push(QString::fromLatin1(name));
        map.put(QStringLiteral("Variation"), QStringLiteral("Number"));
        map.put(QStringLiteral("ValueList"), values->join(QLatin1Char(',')));
        map.pop(1);
    }
}

bool KeyFrameVideoCMD::run()
{
    // Every renderer's block takes part while the video is made; reading a
    // frame's view state sets the flag and applying it clears it, so the
    // value of before the run comes back however the run ends.
    struct WriteAllKeysDuringRun
    {
        const bool saved = writeAllViewKeys;
        WriteAllKeysDuringRun() { writeAllViewKeys = true; }
        ~WriteAllKeysDuringRun() { writeAllViewKeys = saved; }
    } writeAllKeys;
    const int N = int(keyFrames.size());
    if (N < 2) {
        m_errorMessage = QStringLiteral("A key-frame video needs at least two key frames.");
        return false;
    }
    if (frames.size() < N - 1) {
        m_errorMessage = QStringLiteral("'Frames' needs one frame count per pair of key frames.");
        return false;
    }
    int total = 0;
    for (int i = 0; i + 1 < N; ++i)
        total += frames[i];
    // A segment's value lists are built whole before its first frame is drawn.
    if (const quint64 available = quint64(availableMemoryKB()) * 1024u;
        available > 0 && !segmentsFitInMemory(frames, N - 1, interpolatedVariableCount(), available, m_errorMessage))
        return false;

    const QFileInfo video(fileName);
    const QString videoPath = video.absoluteFilePath();
    const QString base = video.completeBaseName();
    const QDir project = QDir::current();
    const QString includeFile = project.absoluteFilePath(base + QStringLiteral("_frame.inc"));
    const QString imageFolder = base + QStringLiteral("_images");

    CmdQueue queue;
    try {
        SettingsMap create;
        create.put(QStringLiteral("FolderName"), imageFolder);
        queue.addCommand(QStringLiteral("Tessaro:CreateProjectFolder"), create, 2);
        completeKeyFrames();
        QStringList modes;
        for (int j = 0; j < N; ++j) {
            SettingsMap& frame = *keyFrames[std::size_t(j)];
            const bool own = frame.contains(QStringLiteral("FrameMode"));
            const QString text = own ? frame.getString(QStringLiteral("FrameMode")) : QString();
            // The line shows what the key frame holds, the list what it runs with.
            logDebug("%d.) Frame Mode: %s.\n", j + 1, qPrintable(text));
            modes << (own ? text : (j > 0 ? modes.last() : QStringLiteral("Standard")));
        }
        for (auto& frame : keyFrames)
            frame->push(rendererData);
        try {
            writeFrameMacro(includeFile, *resolution, total);
            // The first frame of this video loads its files even when an
            // earlier video ended on the same ones.
            LoadForVideoCMD::resetLoadedFiles();
            int counter = 0;
            for (int k = 0; k + 1 < N; ++k) {
                std::unique_ptr<SettingsMap> vary = buildSegmentVaryMap(k, modes, includeFile, counter);
                queue.addCommand(QStringLiteral("Tessaro:VaryMacro"), *vary, 2);
            }
        } catch (...) {
            for (auto& frame : keyFrames)
                frame->resetPrefix();
            throw;
        }
        for (auto& frame : keyFrames)
            frame->resetPrefix();
        // The image folder is the project folder by now, hence ".".
        SettingsMap encode;
        encode.put(QStringLiteral("VideoMode"), QStringLiteral("1"));
        encode.put(QStringLiteral("FileName"), videoPath);
        encode.put(QStringLiteral("VideoQuality"), videoQuality);
        encode.put(QStringLiteral("QualityPattern"), qualityPattern);
        encode.put(QStringLiteral("RepeatFrames"), repeatFrames);
        encode.put(QStringLiteral("KeepImages"), keepImages);
        encode.put(QStringLiteral("DirName"), QStringLiteral("."));
        queue.addCommand(ExportMPGCmd().name(), encode, 2);
        SettingsMap change;
        change.put(QStringLiteral("FolderName"), QStringLiteral(".."));
        change.put(QStringLiteral("CreateIfNotPresent"), QStringLiteral("0"));
        queue.addCommand(QStringLiteral("Tessaro:ChangeProjectFolder"), change, 2);
    } catch (const CmdError& e) {
        messageBoxCritical(nullptr, QStringLiteral("Movie Creation Error"), e.getMessage());
        m_errorMessage = e.getMessage();
        return false;
    }
    // A video that was not made is a failure of this command, so a macro
    // that runs it stops here.
    try {
        queue.executeAll(QStringLiteral("Creating Movie ..."));
    } catch (const CmdError& e) {
        messageBoxCritical(nullptr, QStringLiteral("Movie Error"), e.getMessage());
        m_errorMessage = e.getMessage();
        return false;
    }
    return true;
}

}  // namespace tessaro
