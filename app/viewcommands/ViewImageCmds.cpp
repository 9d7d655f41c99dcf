/*
 * Saves the 2D or 3D view as an image and restores recorded view states, all through the installed
 * ViewHost. The status commands hold their state in a snapshot: readParameters fills it from the
 * macro's map with the macro's release, and run writes it into a fresh map for the host to apply,
 * with the thresholds carried beside it. Save3dImageCmd may resize the view in checkPreconditions
 * and run undoes that after the save, so the two have to run in that order on the same object.
 */
#include "app/viewcommands/ViewImageCmds.h"

#include "app/core/TS.h"
#include "core/startup/Config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cstdlib>

namespace tessaro {

namespace {

const char* const noStructure = "You need a structure in memory to do this.";
const char* const noViews = "No views are installed in this program.";

// The status commands read and write the thresholds under these keys themselves, beside the
// snapshot. Each key serves both directions, so what writeParameters stores is what readParameters
// looks up.
const char* const contourLower = "ColorMaps:ContourView_ColorMap:LowerThreshold";
const char* const contourUpper = "ColorMaps:ContourView_ColorMap:UpperThreshold";
const char* const isosurfaceShownKey = "RendererData:IsosurfaceShown";
const char* const isosurfaceLower = "RendererData:ColorMaps:Isosurface_ColorMap:LowerThreshold";
const char* const isosurfaceUpper = "RendererData:ColorMaps:Isosurface_ColorMap:UpperThreshold";

QString suffixOf(const QString& fileName)
{
    // Takes the last three characters, not what follows the last dot: "shot.png" gives "PNG",
    // while "shot.jpeg" gives "PEG", which is not in the accepted list.
    return fileName.right(3).toUpper();
}

QString text(SettingsMap& map, const char* key)
{
    return map.getString(QLatin1String(key), QString());
}

// The installed views, or none with the error text set.
ViewHost* views(QString& message)
{
    ViewHost* host = ViewHost::instance();
    if (!host)
        message = QLatin1String(noViews);
    return host;
}

void switchView(bool threeD)
{
    // Sets no error text when there is no host, unlike views.
    if (ViewHost* host = ViewHost::instance())
        host->switchView(threeD);
}

// Makes the snapshot on first use, so that a command made before the views
// were installed still reads its state.
bool ensureSnapshot(std::unique_ptr<ViewHost::Snapshot>& model, bool threeD, QString& message)
{
    // An existing snapshot is kept, so the state filled by readParameters survives the later calls
    // from the checks and run.
    if (model)
        return true;
    ViewHost* host = views(message);
    if (!host)
        return false;
    model = threeD ? host->make3dSnapshot() : host->make2dSnapshot();
    return true;
}

}  // namespace

QString imageFormatOf(const QString& fileName)
{
    static const QStringList accepted = {QStringLiteral("XPM"), QStringLiteral("XBM"), QStringLiteral("BMP"),
                                         QStringLiteral("PGM"), QStringLiteral("PPM"), QStringLiteral("PNG"),
                                         QStringLiteral("PBM")};
    const QString suffix = suffixOf(fileName);
    // The suffix itself is returned because the save commands pass it on to QImage::save as the
    // format name.
    return accepted.contains(suffix) ? suffix : QString();
}

QString checkImageFileName(const QString& fileName)
{
    if (fileName.isEmpty())
        return QStringLiteral("No file name given.");
    if (imageFormatOf(fileName).isEmpty())
        return QStringLiteral("Unsupported file type ") + suffixOf(fileName);
    return QString();
}

bool Save2dImageCmd::readParameters(SettingsMap& map)
{
    fileName = text(map, "FileName");
    return true;
}

bool Save2dImageCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    return true;
}

bool Save2dImageCmd::checkPreconditions()
{
    if (TS::instance().getVG())
        return true;
    m_errorMessage = QLatin1String(noStructure);
    return false;
}

bool Save2dImageCmd::checkParameters()
{
    // A bare file name resolves against the working directory, so it is that directory which is
    // tested then.
    if (!QFileInfo(fileName).absoluteDir().exists()) {
        m_errorMessage = QStringLiteral("Chosen directory does not exist.");
        return false;
    }
    // The text is also the verdict: an empty one clears an earlier message and means success.
    m_errorMessage = checkImageFileName(fileName);
    return m_errorMessage.isEmpty();
}

bool Save2dImageCmd::run()
{
    ViewHost* host = views(m_errorMessage);
    if (!host)
        return false;
    const QImage* image = host->image2d();
    if (!image)
        return false;
    // The format is given explicitly, so QImage does not work it out from the name. The temporary
    // byte array behind constData lives until the end of the full expression and so outlasts the
    // save.
    if (!image->save(fileName, imageFormatOf(fileName).toLatin1().constData())) {
        m_errorMessage = QStringLiteral("Error saving file.");
        return false;
    }
    host->showSavedImage2d();
    return true;
}

bool Save3dImageCmd::readParameters(SettingsMap& map)
{
    fileName = text(map, "FileName");
    // Reset first, because read changes nothing when the map has no "Mode"; a command object read
    // twice would otherwise keep its earlier size.
    resolution = ResolutionSettings();
    resolution.read(map);
    // For a macro older than Release2015 the key is not looked up at all and transparency is off.
    includeTransparency =
        getRelease() >= Release2015 && map.getBool(QStringLiteral("IncludeTransparency"), false);
    return true;
}

bool Save3dImageCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    resolution.write(map);
    map.put(QStringLiteral("IncludeTransparency"), includeTransparency);
    return true;
}

bool Save3dImageCmd::checkParameters()
{
    if (!Config::instance().gui) {
        m_errorMessage =
            QStringLiteral("Tessaro requires option --enable-rendering to save 3D images from the command line.");
        return false;
    }
    m_errorMessage = checkImageFileName(fileName);
    if (!m_errorMessage.isEmpty())
        return false;
    return resolution.check(m_errorMessage);
}

// Besides testing, this prepares the view: a fixed size whose aspect ratio differs from the
// viewport's changes the render size here, and the old size is kept for run to put back. The saved
// size is cleared before the view is examined, so that values from an earlier use of the object
// are not restored.
bool Save3dImageCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QLatin1String(noStructure);
        return false;
    }
    savedWidth = -1;
    savedHeight = -1;
    ViewHost* host = views(m_errorMessage);
    if (!host)
        return false;
    const QRect viewport = host->viewport3d();
    // QRect::right is left + width - 1, so the added 1 gives the true width.
    const int w = viewport.right() - viewport.left() + 1;
    const int h = viewport.bottom() - viewport.top() + 1;
    // Compares the width that the view's ratio gives at the output height with the output width.
    // An 800 by 600 view saved at 1024 by 768 gives 800 * 768 / 600 = 1024 and d = 0; saved at
    // 1000 by 1000 it gives 1333 - 1000 = 333, and the view is resized.
    const int d = w * resolution.height(h) / h - resolution.width(w);
    // One pixel is allowed for integer division and rounding. The other modes never resize the
    // view; savedWidth then stays -1, which tells run to restore nothing.
    if (std::abs(d) <= 1 || resolution.mode != ResolutionSettings::Fixed)
        return true;
    // A fixed size of another aspect ratio: the view takes that ratio for the
    // render, the frame stops forcing its own.
    int mode = 0;
    if (host->aspectMode3d(mode)) {
        savedAspectMode = mode;
        host->setAspectMode3d(0);
    }
    // Pending events are handled before the render size is set. w and h were measured before the
    // aspect mode changed, so the size saved below is the original one.
    QCoreApplication::processEvents();
    savedWidth = w;
    savedHeight = h;
    host->setRenderSize3d(resolution.width(w), resolution.height(h));
    return true;
}

bool Save3dImageCmd::run()
{
    ViewHost* host = views(m_errorMessage);
    if (!host)
        return false;
    switchView(true);
    // Delivers events still queued, including those the switch may have posted, before the image
    // is rendered.
    QCoreApplication::processEvents();
    const QImage image = host->renderImage3d(resolution, includeTransparency);
    // A null image and a failed write both end in an exception, where the 2D command returns false
    // with a text.
    if (image.isNull() || !image.save(fileName, imageFormatOf(fileName).toLatin1().constData()))
        throw FileWriteError(QStringLiteral("Error while writing file '") + fileName + QStringLiteral("'."));
    if (savedWidth != -1) {
        host->setRenderSize3d(savedWidth, savedHeight);
        host->setAspectMode3d(savedAspectMode);
    }
    return true;
}

bool Set2dViewStatus::readParameters(SettingsMap& map)
{
    // The key depends on the release of the macro. The thresholds are read only for a shown
    // contour view; otherwise the members keep their values.
    contourShown = map.getBool(getRelease() < Release2015 ? QStringLiteral("ContourShown")
                                                          : QStringLiteral("ContourViewShown"),
                               false);
    if (contourShown) {
        lowerThreshold = map.getDouble(QLatin1String(contourLower), 0.0);
        upperThreshold = map.getDouble(QLatin1String(contourUpper), 0.0);
    }
    if (!ensureSnapshot(model, false, m_errorMessage))
        return false;
    model->read(map, getRelease());
    return true;
}

bool Set2dViewStatus::writeParameters(SettingsMap& map)
{
    if (!ensureSnapshot(model, false, m_errorMessage))
        return false;
    model->write(map);
    // Only the thresholds are added here, under the same condition as in readParameters; the shown
    // flag itself is not written by this method.
    if (contourShown) {
        map.put(QLatin1String(contourLower), lowerThreshold);
        map.put(QLatin1String(contourUpper), upperThreshold);
    }
    return true;
}

bool Set2dViewStatus::checkPreconditions()
{
    // The order matters: ensureSnapshot fills model or sets the error text, and && keeps a null
    // model from being used.
    return ensureSnapshot(model, false, m_errorMessage) && model->checkPreconditions(m_errorMessage);
}

bool Set2dViewStatus::checkParameters()
{
    return ensureSnapshot(model, false, m_errorMessage) && model->checkParameters(m_errorMessage);
}

bool Set2dViewStatus::run()
{
    // The snapshot writes in the present layout, so the renderer reads it as
    // such whatever release the macro had.
    if (!ensureSnapshot(model, false, m_errorMessage))
        return false;
    SettingsMap state;
    model->write(state);
    ViewHost::instance()->apply2dState(state, lowerThreshold, upperThreshold);
    switchView(false);
    return true;
}

std::unique_ptr<ViewHost::Snapshot> get2dRenderModel()
{
    ViewHost* host = ViewHost::instance();
    if (!host)
        return nullptr;
    SettingsMap state;
    // Asks for the 2D view, without the full variables of hidden renderers.
    host->writeViewState(false, state, false);
    // The snapshot has to look its keys up from the top, whatever prefix the host left behind. The
    // live view has just written the map, hence the present release in the read.
    state.resetPrefix();
    std::unique_ptr<ViewHost::Snapshot> model = host->make2dSnapshot();
    model->read(state, PresentRelease);
    return model;
}

bool Set3dViewStatus::readParameters(SettingsMap& map)
{
    // Unlike the contour flag of the 2D command, this key is the same for every release.
    isosurfaceShown = map.getBool(QLatin1String(isosurfaceShownKey), false);
    if (isosurfaceShown) {
        lowerThreshold = map.getDouble(QLatin1String(isosurfaceLower), 0.0);
        upperThreshold = map.getDouble(QLatin1String(isosurfaceUpper), 0.0);
    }
    if (!ensureSnapshot(model, true, m_errorMessage))
        return false;
    model->read(map, getRelease());
    return true;
}

bool Set3dViewStatus::writeParameters(SettingsMap& map)
{
    if (!ensureSnapshot(model, true, m_errorMessage))
        return false;
    model->write(map);
    if (isosurfaceShown) {
        map.put(QLatin1String(isosurfaceLower), lowerThreshold);
        map.put(QLatin1String(isosurfaceUpper), upperThreshold);
    }
    return true;
}

bool Set3dViewStatus::checkPreconditions()
{
    return ensureSnapshot(model, true, m_errorMessage) && model->checkPreconditions(m_errorMessage);
}

bool Set3dViewStatus::checkParameters()
{
    return ensureSnapshot(model, true, m_errorMessage) && model->checkParameters(m_errorMessage);
}

bool Set3dViewStatus::run()
{
    // Counts as success, so a macro containing this command does not fail on it when the gui flag
    // is off.
    if (!Config::instance().gui)
        return true;
    if (!ensureSnapshot(model, true, m_errorMessage))
        return false;
    // The 3D view is brought up and pending events handled before the state goes in; the 2D
    // command applies its state first and switches afterwards.
    switchView(true);
    QCoreApplication::processEvents();
    SettingsMap state;
    model->write(state);
    return ViewHost::instance()->apply3dState(state, lowerThreshold, upperThreshold, m_errorMessage);
}

}  // namespace tessaro
