/*
 * Reads a triangle mesh from a file and hands it to the installed mesh display. The module word
 * given at construction fixes the command name, and run later derives the colouring from that
 * name.
 */
#include "modules/statistics/commands/LoadOrientationArrowsCmd.h"

#include "core/startup/Config.h"
#include "modules/statistics/commands/MeshDisplayHost.h"
#include "structure/mesh/STMesh.h"

#include <QFileInfo>

namespace tessaro {

namespace {

// Serves both as the command name and as the test in run that turns on label colours.
const QString kFibreName = QStringLiteral("Filomant:LoadOrientationArrows");

}  // namespace

LoadOrientationArrowsCmd::LoadOrientationArrowsCmd(const QString& moduleWord)
{
    if (moduleWord == QLatin1String("Filomant"))
        m_commandName = kFibreName;
    else if (moduleWord == QLatin1String("Tensivar"))
        m_commandName = QStringLiteral("Tensivar:LoadPMA");
}

bool LoadOrientationArrowsCmd::readParameters(SettingsMap& map)
{
    m_fileName = map.getString(QStringLiteral("FileName"), QString());
    return true;
}

bool LoadOrientationArrowsCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), m_fileName);
    return true;
}

bool LoadOrientationArrowsCmd::checkPreconditions()
{
    if (!QFileInfo::exists(m_fileName)) {
        m_errorMessage = QStringLiteral("File \"") + m_fileName + QStringLiteral("\"does not exist.");
        return false;
    }
    return true;
}

bool LoadOrientationArrowsCmd::run()
{
    // The mesh is drawn in the 3D view only.
    MeshDisplayHost* display = MeshDisplayHost::instance();
    // Without a GUI or an installed host the command fails before it reads the file, and sets no
    // error message.
    if (!Config::instance().gui || !display)
        return false;
    auto mesh = std::make_unique<STMesh<float>>();
    // A file that is not STL gives an empty mesh, shown all the same.
    mesh->readSTL(m_fileName, true, true, -1.0);
    // Ownership of the mesh passes to the display.
    display->showMesh(std::move(mesh), m_commandName == kFibreName);
    return true;
}

}  // namespace tessaro
