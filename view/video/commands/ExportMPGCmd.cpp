#include "view/video/commands/ExportMPGCmd.h"

#include "app/viewcommands/ResolutionSettings.h"
#include "app/viewcommands/ViewHost.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "view/video/commands/VideoGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

namespace {

const char* const noViews = "No views are installed in this program.";

QString suffixOf(const QString& fileName)
{
    return QFileInfo(fileName).suffix().toLower();
}

// The size of the 3D view; 0, 0 without views.
void viewSize(ViewHost* host, int& w, int& h)
{
    w = h = 0;
    if (!host)
        return;
    const QRect viewport = host->viewport3d();
    w = viewport.width();
    h = viewport.height();
}

using Rotation = std::array<double, 4>;

// The Hamilton product a × b of quaternions w, x, y, z. The quaternion type
// of the views sits above this layer, so the two formulas the frames need
// are written here.
Rotation multiply(const Rotation& a, const Rotation& b)
{
    return {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
            a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
            a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
            a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
}

// Heading, attitude and bank in radians.
Rotation fromEuler(double heading, double attitude, double bank)
{
    const double c1 = std::cos(heading / 2.0), s1 = std::sin(heading / 2.0);
    const double c2 = std::cos(attitude / 2.0), s2 = std::sin(attitude / 2.0);
    const double c3 = std::cos(bank / 2.0), s3 = std::sin(bank / 2.0);
    return {c1 * c2 * c3 - s1 * s2 * s3, c1 * c2 * s3 + s1 * s2 * c3, s1 * c2 * c3 + c1 * s2 * s3,
            c1 * s2 * c3 - s1 * c2 * s3};
}

// Closes the frame loop's progress level on every way out.
struct FrameProgress
{
    FrameProgress(int total) { ProgressData::instance().push(QStringLiteral("Frame export"), total); }
    ~FrameProgress()
    {
        ProgressData::instance().finish();
        ProgressData::instance().pop();
    }
};

}  // namespace

ExportMPGCmd::ExportMPGCmd() = default;

std::vector<int> ExportMPGCmd::findReplaceMasks(const QString& imageName)
{
    std::vector<int> runs;
    QChar before;
    for (const QChar c : imageName) {
        if (c == QLatin1Char('#')) {
            if (before == QLatin1Char('#'))
                ++runs.back();
            else
                runs.push_back(1);
        }
        before = c;
    }
    return runs;
}

QString ExportMPGCmd::padNumber(const QString& number, int maskLength)
{
    QString padded = number;
    if (padded.startsWith(QLatin1Char('-'))) {
        const int zeros = maskLength + 1 - int(padded.size());
        if (zeros > 0)
            padded.insert(1, QString(zeros, QLatin1Char('0')));
    } else {
        const int zeros = maskLength - int(padded.size());
        if (zeros > 0)
            padded.insert(0, QString(zeros, QLatin1Char('0')));
    }
    return padded;
}

QString ExportMPGCmd::framePattern(int quality, const QString& pattern)
{
    switch (quality) {
    case 1:
        return QStringLiteral("IBP");
    case 2:
        return QStringLiteral("I");
    case 3:
        return pattern;
    default:
        return QStringLiteral("IBBPBBPBBPBBPBBPBB");
    }
}

std::array<double, 4> ExportMPGCmd::frameOrientation(int frame, int mode, const std::array<double, 4>& start,
                                                     const std::array<double, 3>& axis)
{
    // The angle passes through single precision, as the frames always did.
    const double a = double(float(frame * 2.0 * std::numbers::pi / 360.0));
    if (mode == 0)
        return fromEuler(a, a, a);
    const double h = a / 2.0;
    const double s = std::sin(h);
    return multiply(start, {std::cos(h), axis[0] * s, axis[1] * s, axis[2] * s});
}

QImage fitToMultiple(const QImage& image, int m, bool colorBarDrawn, bool statusBarDrawn)
{
    const int w = image.width();
    const int h = image.height();
    const int newW = colorBarDrawn ? (w + m - 1) / m * m : w / m * m;
    const int newH = statusBarDrawn ? (h + m - 1) / m * m : h / m * m;
    if (newW == w && newH == h)
        return image;
    QImage fitted(newW, newH, QImage::Format_RGB32);
    fitted.fill(Qt::black);
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < std::min(h, newH); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(fitted.scanLine(y));
        for (int x = 0; x < newW; ++x)
            out[x] = in[std::min(x, w - 1)];
    }
    // Where added rows meet added columns the pixels stay black.
    return fitted;
}

bool ExportMPGCmd::readParameters(SettingsMap& map)
{
    imageNames.clear();
    maskTypes.clear();
    maskValues.clear();
    mode2D = 0;
    mode3D = 0;
    const int release = getRelease();
    fileName = map.getString(QStringLiteral("FileName"));
    videoMode = map.getInt(QStringLiteral("VideoMode"));
    if (release < Release2012R2) {
        repeatFrames = 1;
        videoQuality = 0;
        qualityPattern.clear();
    } else {
        repeatFrames = map.getInt(QStringLiteral("RepeatFrames"));
        videoQuality = map.getInt(QStringLiteral("VideoQuality"));
        qualityPattern = map.getString(QStringLiteral("QualityPattern"));
    }
    ViewHost* host = ViewHost::instance();
    if (videoMode == 1)
        dirName = map.getString(QStringLiteral("DirName"));
    if (videoMode == 2) {
        if (release >= Release2012R2)
            mode2D = map.getInt(QStringLiteral("Mode2D"));
        if (host && !host->readViewState(false, map, release, m_errorMessage))
            return false;
    }
    if (is3D()) {
        rotationAxis = {0.0, 0.0, 0.0};
        if (release >= Release2012R2)
            mode3D = map.getInt(QStringLiteral("Mode3D"));
        if (release >= Release2013) {
            const Vec3<double> axis = map.getVec3(QStringLiteral("RotationAxis"));
            rotationAxis = {axis.x, axis.y, axis.z};
        }
        if (release >= Release2014) {
            width = map.getInt(QStringLiteral("Width"));
            height = map.getInt(QStringLiteral("Height"));
        } else {
            viewSize(host, width, height);
        }
        map.push(QStringLiteral("RendererData"));
        viewState.merge(&map);
        const bool read = !host || host->readViewState(true, map, release, m_errorMessage);
        map.pop(1);
        if (!read)
            return false;
    }
    if (videoMode == 0) {
        dirName = map.getString(QStringLiteral("DirName"));
        imageNames = map.getStringList(QStringLiteral("ImageNames"));
        for (int n = 1; n <= imageNames.size(); ++n) {
            const std::vector<int> masks = findReplaceMasks(imageNames[n - 1]);
            if (masks.empty()) {
                maskTypes.append(QString());
                maskValues.emplace_back();
                continue;
            }
            map.push(QStringLiteral("ReplaceMask") + QString::number(n));
            const QString type = map.getString(QStringLiteral("Type"));
            QStringList values;
            if (type == QLatin1String("int") || type == QLatin1String("uint")) {
                for (const int v : map.getIntVector(QStringLiteral("ValueList")))
                    values.append(padNumber(QString::number(v), masks.front()));
            } else {
                for (const double v : map.getDoubleVector(QStringLiteral("ValueList")))
                    values.append(padNumber(QString::number(static_cast<long long>(std::trunc(v))), masks.front()));
            }
            map.pop(1);
            maskTypes.append(type);
            maskValues.push_back(values);
        }
    }
    keepImages = (videoMode == 1 || videoMode == 2 || videoMode == 3) && release >= Release2014
                     ? map.getBool(QStringLiteral("KeepImages"))
                     : true;
    return true;
}

bool ExportMPGCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    map.put(QStringLiteral("VideoMode"), videoMode);
    map.put(QStringLiteral("RepeatFrames"), repeatFrames);
    map.put(QStringLiteral("VideoQuality"), videoQuality);
    map.put(QStringLiteral("QualityPattern"), qualityPattern);
    if (videoMode == 1) {
        map.put(QStringLiteral("DirName"), dirName);
        map.put(QStringLiteral("KeepImages"), keepImages);
    } else if (videoMode == 2) {
        map.put(QStringLiteral("Mode2D"), mode2D);
        map.put(QStringLiteral("KeepImages"), keepImages);
        if (ViewHost* host = ViewHost::instance())
            host->writeViewState(false, map, false);
    } else if (is3D()) {
        map.put(QStringLiteral("Mode3D"), mode3D);
        map.put(QStringLiteral("RotationAxis"), Vec3<double>(rotationAxis[0], rotationAxis[1], rotationAxis[2]));
        map.put(QStringLiteral("Width"), width);
        map.put(QStringLiteral("Height"), height);
        map.put(QStringLiteral("KeepImages"), keepImages);
        map.push(QStringLiteral("RendererData"));
        map.merge(&viewState);
        map.pop(1);
    } else {
        map.put(QStringLiteral("DirName"), dirName);
        map.put(QStringLiteral("ImageNames"), imageNames);
        for (int n = 1; n <= imageNames.size(); ++n) {
            if (!imageNames[n - 1].contains(QLatin1Char('#')))
                continue;
            map.push(QStringLiteral("ReplaceMask") + QString::number(n));
            map.put(QStringLiteral("Type"), n - 1 < maskTypes.size() ? maskTypes[n - 1] : QString());
            map.put(QStringLiteral("ValueList"),
                    std::size_t(n - 1) < maskValues.size() ? maskValues[std::size_t(n - 1)] : QStringList());
            map.pop(1);
        }
    }
    return true;
}

bool ExportMPGCmd::checkPreconditions()
{
    if (fileName.isEmpty()) {
        m_errorMessage = QStringLiteral("No file name given.");
        return false;
    }
    if (videoQuality == 3 && qualityPattern.isEmpty()) {
        m_errorMessage = QStringLiteral("Quality pattern for the movie is empty!");
        return false;
    }
    if (videoMode == 2 && mode2D != 0 && mode2D != 1) {
        m_errorMessage = QStringLiteral("The mode for the 2D video must be 0 or 1.");
        return false;
    }
    const QString suffix = suffixOf(fileName);
    if (videoMode == 3) {
        if (mode3D < 0 || mode3D > 4) {
            m_errorMessage = QStringLiteral("The mode for the 3D video must be in the range from 0 to 4.");
            return false;
        }
        // A zero axis would scale the camera's quaternion instead of turning
        // it, and no repeat at all encodes no frame.
        if (mode3D == 4 && std::hypot(rotationAxis[0], rotationAxis[1], rotationAxis[2]) == 0.0) {
            m_errorMessage = QStringLiteral("The rotation axis (RotationAxis) of the 3D video must not be zero.");
            return false;
        }
        if (repeatFrames < 1) {
            m_errorMessage = QStringLiteral("The repeat count (RepeatFrames) of the 3D video must be at least 1.");
            return false;
        }
        if (width < 1 || height < 1) {
            m_errorMessage = QStringLiteral("The resolution for the 3D video must be larger than 0.");
            return false;
        }
        if ((width % 8 != 0 || height % 8 != 0) && (suffix == QLatin1String("mp4") || suffix == QLatin1String("mkv"))) {
            m_errorMessage = QStringLiteral("The resolution is not divisible by 8. (required for mp4/mkv export)");
            return false;
        }
        if ((width % 16 != 0 || height % 16 != 0) && suffix == QLatin1String("mpg")) {
            m_errorMessage = QStringLiteral("The resolution is not divisible by 16.(required for mpg export)");
            return false;
        }
    }
    recordedViewWidth = -1;
    recordedViewHeight = -1;
    ViewHost* host = ViewHost::instance();
    if (videoMode != 3 || !host)
        return true;
    int viewW = 0;
    int viewH = 0;
    viewSize(host, viewW, viewH);
    // A view without height has no aspect ratio to compare.
    if (viewH <= 0)
        return true;
    const int d = height * viewW / viewH - width;
    if (std::abs(d) > 1) {
        recordedViewWidth = viewW;
        recordedViewHeight = viewH;
        int mode = 0;
        if (host->aspectMode3d(mode))
            recordedAspectMode = mode;
        host->setAspectMode3d(0);
        host->setViewportSize3d(width, height);
    }
    return true;
}

bool ExportMPGCmd::videoFramesFit(long long images)
{
    if (images * repeatFrames <= VideoGenerator::maxFrames)
        return true;
    m_errorMessage = QStringLiteral("RepeatFrames %1 is out of range: for %2 images it must be at most %3 (a video "
                                    "holds at most %4 frames).")
                         .arg(repeatFrames)
                         .arg(images)
                         .arg(std::max(1LL, VideoGenerator::maxFrames / std::max(1LL, images)))
                         .arg(VideoGenerator::maxFrames);
    return false;
}

bool ExportMPGCmd::addFrame(VideoGenerator& generator, const QImage& image)
{
    if (generator.addFrame(image, repeatFrames))
        return true;
    m_errorMessage = generator.getErrorMessage();
    return false;
}

bool ExportMPGCmd::imageListFrames(std::unique_ptr<VideoGenerator>& generator)
{
    imagePaths.clear();
    for (int n = 1; n <= imageNames.size(); ++n) {
        const QString& name = imageNames[n - 1];
        const std::vector<int> masks = findReplaceMasks(name);
        if (masks.size() >= 2) {
            m_errorMessage = QStringLiteral("Only one replace mask allowed per file name..");
            return false;
        }
        if (masks.empty()) {
            imagePaths.append(name);
            continue;
        }
        const QString mask(masks.front(), QLatin1Char('#'));
        logDebug("FileMask %d: replace string %s.\n", n, mask.toLocal8Bit().constData());
        const int at = int(name.indexOf(mask));
        const QString before = name.left(at).trimmed();
        const QString after = name.mid(at + mask.size()).trimmed();
        const QStringList values = std::size_t(n - 1) < maskValues.size() ? maskValues[std::size_t(n - 1)] : QStringList();
        for (const QString& v : values)
            imagePaths.append(dirName + QLatin1Char('/') + before + v + after);
    }
    if (!videoFramesFit(imagePaths.size()))
        return false;
    generator = std::make_unique<VideoGenerator>(fileName, int(imagePaths.size()) * repeatFrames,
                                                 framePattern(videoQuality, qualityPattern), true);
    for (const QString& path : imagePaths) {
        const QImage image(path);
        if (image.isNull()) {
            m_errorMessage = QStringLiteral("Error reading image : ") + path;
            return false;
        }
        if (!addFrame(*generator, image))
            return false;
    }
    return true;
}

bool ExportMPGCmd::imageFolderFrames(std::unique_ptr<VideoGenerator>& generator)
{
    const QDir folder(dirName, QStringLiteral("*.png"));
    const QStringList entries = folder.entryList();
    if (!videoFramesFit(entries.size()))
        return false;
    generator = std::make_unique<VideoGenerator>(fileName, int(entries.size()) * repeatFrames,
                                                 framePattern(videoQuality, qualityPattern), false);
    for (const QString& entry : entries) {
        const QString path = dirName + QLatin1Char('/') + entry;
        logDebug("Image Name: %s.\n", path.toLocal8Bit().constData());
        if (!addFrame(*generator, QImage(path)))
            return false;
        if (!keepImages && !QFile::remove(path)) {
            m_errorMessage = QStringLiteral("Error deleting image file : ") + path;
            return false;
        }
    }
    return true;
}

bool ExportMPGCmd::sliceFrames(ViewHost& host, std::unique_ptr<VideoGenerator>& generator, bool& cancelled)
{
    const int n = host.sliceCount2d();
    if (!videoFramesFit(mode2D == 1 ? 2LL * n : n))
        return false;
    generator = std::make_unique<VideoGenerator>(fileName, n * repeatFrames,
                                                 framePattern(videoQuality, qualityPattern), keepImages);
    FrameProgress progress(mode2D == 1 ? 2 * n : n);
    ProgressData& data = ProgressData::instance();
    const int m = suffixOf(fileName) == QLatin1String("mpg") ? 16 : 8;
    const auto frame = [&](int slice, int step) {
        host.setSlice2d(slice);
        const QImage* image = host.image2d();
        if (!image) {
            logMessage("MainWnd::SaveMpg() - no image available\n");
            return false;
        }
        if (!addFrame(*generator, fitToMultiple(*image, m, host.drawsColorBar2d(), host.statusBarDrawn2d())))
            return false;
        data.setValue(step);
        return true;
    };
    for (int i = 1; i <= n; ++i) {
        if (!frame(i, i))
            return false;
        if (data.isCancelled()) {
            cancelled = true;
            return true;
        }
    }
    if (mode2D == 1 && n >= 1) {
        // Back again: the last slice shows twice in a row.
        for (int j = n, step = n; j >= 1; --j, ++step) {
            if (!frame(j, step))
                return false;
            if (data.isCancelled()) {
                cancelled = true;
                return true;
            }
        }
    }
    return true;
}

bool ExportMPGCmd::turnFrames(ViewHost& host, std::unique_ptr<VideoGenerator>& generator, bool& cancelled)
{
    host.switchView(true);
    QString message;
    if (!host.readViewState(true, viewState, getRelease(), message)) {
        m_errorMessage = message;
        return false;
    }
    QCoreApplication::processEvents();
    if (!videoFramesFit(360))
        return false;
    generator = std::make_unique<VideoGenerator>(fileName, 360 * repeatFrames,
                                                 framePattern(videoQuality, qualityPattern), keepImages);
    FrameProgress progress(360);
    ProgressData& data = ProgressData::instance();
    std::array<double, 4> start{1.0, 0.0, 0.0, 0.0};
    host.cameraOrientation3d(start);
    // The camera turns back whatever ends the loop.
    struct Restore
    {
        ViewHost& host;
        const std::array<double, 4>& start;
        ~Restore() { host.setCameraOrientation3d(start); }
    } restore{host, start};

    std::array<double, 3> axis{0.0, 0.0, 0.0};
    if (mode3D == 1)
        axis = {1.0, 0.0, 0.0};
    else if (mode3D == 2)
        axis = {0.0, 1.0, 0.0};
    else if (mode3D == 3)
        axis = {0.0, 0.0, 1.0};
    else {
        axis = rotationAxis;
        const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        if (length > 0.0)
            for (double& c : axis)
                c /= length;
        logDebug("The given rotation-axis is (%lf,%lf,%lf).\n", axis[0], axis[1], axis[2]);
    }
    ResolutionSettings size;
    size.mode = ResolutionSettings::Fixed;
    size.fixedWidth = width;
    size.fixedHeight = height;
    for (int i = 1; i <= 360; ++i) {
        host.setCameraOrientation3d(frameOrientation(i, mode3D, start, axis));
        if (!addFrame(*generator, host.renderImage3d(size, false)))
            return false;
        data.setValue(i);
        if (data.isCancelled()) {
            cancelled = true;
            break;
        }
    }
    return true;
}

bool ExportMPGCmd::run()
{
    ViewHost* host = ViewHost::instance();
    const bool threeD = is3D();
    if ((threeD || videoMode == 2) && !host) {
        m_errorMessage = QLatin1String(noViews);
        return false;
    }
    // The 3D view renders at the video's size meanwhile and is put back on
    // every way out.
    struct ViewPreparation
    {
        ViewHost* host = nullptr;
        int width = 0;
        int height = 0;
        int aspectMode = 0;
        ~ViewPreparation()
        {
            if (!host)
                return;
            host->setViewportSize3d(width, height);
            host->setAspectMode3d(aspectMode);
        }
    } preparation;
    if (threeD) {
        viewSize(host, preparation.width, preparation.height);
        host->aspectMode3d(preparation.aspectMode);
        // The check may have given the view the video's size already: the
        // view gets back what the check found, not that size.
        if (recordedViewWidth != -1) {
            preparation.width = recordedViewWidth;
            preparation.height = recordedViewHeight;
            preparation.aspectMode = recordedAspectMode;
        }
        host->setAspectMode3d(0);
        host->setViewportSize3d(width, height);
        preparation.host = host;
    }
    std::unique_ptr<VideoGenerator> generator;
    bool cancelled = false;
    bool framed = false;
    if (videoMode == 0)
        framed = imageListFrames(generator);
    else if (videoMode == 1)
        framed = imageFolderFrames(generator);
    else if (videoMode == 2)
        framed = sliceFrames(*host, generator, cancelled);
    else
        framed = turnFrames(*host, generator, cancelled);
    QCoreApplication::processEvents();
    if (!framed)
        return false;
    // A cancelled export makes no video; its frames stay in the frame folder.
    if (cancelled)
        return true;
    if (!generator->generate()) {
        m_errorMessage = generator->getErrorMessage();
        return false;
    }
    return true;
}

}  // namespace tessaro
