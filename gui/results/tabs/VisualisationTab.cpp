/*
 * Builds the load buttons of the result tabs and carries out their clicks. A click writes its file
 * names into the shared current settings under the key of a command and then runs that command, so
 * the settings must be filled first. By default the field and particle buttons go on only when the
 * hash of the structure in memory equals the result's, and they load the result's own structure to
 * reach that. Structure and object buttons load first and at most warn afterwards. The factory
 * functions look at the disk to decide whether a button is enabled, disabled or not made.
 */
#include "gui/results/tabs/VisualisationTab.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "app/generalcommands/DeleteCmd.h"
#include "app/generalcommands/LoadFileCmd.h"
#include "app/generalcommands/LoadParticlesCmd.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/commands/LoadTadCmd.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/windowhost/WindowHost.h"
#include "structure/fields/widgets/LoadVolumeFieldInteractively.h"
#include "view/viewers/particles/ParticlesState.h"

#include <QFileInfo>

namespace tessaro {

namespace {

SettingsMap& current()
{
    return SettingsStore::instance().current;
}

// Hashes are stored and compared as 32-bit signed values.
std::int32_t hashInMemory()
{
    // A hash above 2147483647 turns negative here, for instance 4294967295 becomes -1, so it still
    // equals an expected value that is kept in signed form.
    return static_cast<std::int32_t>(TS::instance().getStructureHash());
}

// A folder is no file: an empty name resolves to the result folder itself.
bool exists(const QString& file)
{
    return isExistingFile(file);
}

// The suffix of file picks the command, and letter case counts: "a.tst" goes to LoadFileCmd, while
// "a.TST", "a.tad" or a name without a dot goes to LoadTadCmd, which is given objectFile instead
// of file.
void loadStructureOrObjects(const QString& file, const QString& objectFile)
{
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && file.mid(dot + 1) == QLatin1String("tst")) {
        current().put(QStringLiteral("Tessaro:LoadFile:FileName"), file);
        LoadFileCmd load;
        Cmd::runInGui(load, true, QString());
    } else {
        current().put(QStringLiteral("Tessaro:LoadTadFile:TADFileName"), objectFile);
        LoadTadCmd load;
        Cmd::runInGui(load, true, QString());
    }
}

const QString hashWarning = QStringLiteral("Hash value does not match with the predefined hash value in the Tsr file.");
const QString doesNotFit = QStringLiteral("Results do not fit to current geometry.");

}  // namespace

// The map is copied from the member resultPage, not from the parameter, which is already moved
// from. This relies on resultPage being declared before resultMap.
VisualisationTab::VisualisationTab(ResultPage page)
    : QWidget(nullptr)
    , resultPage(std::move(page))
    , resultMap(resultPage.resultMap)
{
}

VisualisationTab::~VisualisationTab()
{
    logDebug("VisualisationTab destructor called.\n");
}

QString VisualisationTab::resultFile(const QString& name) const
{
    return resultPage.resultFolderPath + QLatin1Char('/') + name;
}

bool isExistingFile(const QString& file)
{
    return !file.isEmpty() && QFileInfo(file).isFile();
}

void raiseTabWindow(QWidget* widget)
{
    if (!widget)
        return;
    QWidget* window = widget->window();
    // With a window host the raising is left to it, and the direct calls below serve a program
    // that runs without one.
    if (WindowHost* host = WindowHost::instance()) {
        host->raiseAfterProgress(window);
        return;
    }
    window->raise();
    window->activateWindow();
}

LoadFieldVTabButton::LoadFieldVTabButton(const QString& text, const QString& fieldFile, ResultPage page)
    : QPushButton(text)
    , m_page(std::move(page))
    , m_fieldFile(fieldFile)
{
    connect(this, &QPushButton::clicked, this, &LoadFieldVTabButton::slotClicked);
}

void LoadFieldVTabButton::setFieldFile(const QString& file)
{
    m_fieldFile = file;
    setEnabled(false);
    logDebug("The new file name is: %s.\n", file.toLocal8Bit().constData());
    // The disk is looked at once, here. A file that appears later leaves the button disabled until
    // the next call.
    setEnabled(exists(file));
}

void LoadFieldVTabButton::setLoadStructureFirst(bool on, const QString& file)
{
    m_loadStructureFirst = on;
    // Naming a structure withdraws an earlier delete request. In the other order both flags stay
    // set, and slotClicked follows the delete request because it tests that one first.
    m_deleteStructureFirst = false;
    m_structureFile = file;
}

void LoadFieldVTabButton::setDeleteStructureFirst(bool on)
{
    m_deleteStructureFirst = on;
}

void LoadFieldVTabButton::loadStructureFile(const QString& file)
{
    loadStructureOrObjects(file, m_page.structureFilePath);
}

void LoadFieldVTabButton::slotClicked()
{
    if (m_deleteStructureFirst) {
        DeleteCmd remove;
        Cmd::runInGui(remove, true, QString());
    } else if (m_loadStructureFirst) {
        // The file is tested at the click, since it may have gone after the tab was built.
        // Stopping here keeps the field from being loaded onto whatever structure is in memory.
        if (!exists(m_structureFile)) {
            messageBoxCritical(this, QStringLiteral("Tessaro"),
                               QStringLiteral("The specified structure file does not exist."), MsgOk, MsgOk);
            return;
        }
        loadStructureFile(m_structureFile);
    } else {
        if (m_page.hash != hashInMemory())
            loadStructureFile(m_page.structureFilePath);
        // The hash is read again after the load, so a load that failed and one that brought
        // another structure both end in the box, before the field name reaches the settings.
        if (m_page.hash != hashInMemory()) {
            messageBoxCritical(this, QStringLiteral("Tessaro"), doesNotFit, MsgOk, MsgOk);
            return;
        }
    }
    current().put(QStringLiteral("Tessaro:LoadVolumeField:FileName"), m_fieldFile);
    loadVolumeFieldInteractively();
    raiseTabWindow(this);
}

LoadTstVTabButton::LoadTstVTabButton(const QString& text, const QString& file, bool checkHash,
                                     std::int32_t expectedHash)
    : QPushButton(text)
    , m_file(file)
    , m_checkHash(checkHash)
    , m_expectedHash(expectedHash)
{
    connect(this, &QPushButton::clicked, this, &LoadTstVTabButton::slotClicked);
}

void LoadTstVTabButton::slotClicked()
{
    current().put(QStringLiteral("Tessaro:LoadFile:FileName"), m_file);
    LoadFileCmd load;
    const bool ok = Cmd::runInGui(load, true, QString());
    // The warning needs a successful load and a structure in memory, as otherwise there is no
    // loaded hash to compare. The structure stays loaded either way.
    if (ok && TS::instance().getVG() && m_checkHash && hashInMemory() != m_expectedHash)
        messageBoxWarning(this, QStringLiteral("Warning"), hashWarning, MsgOk, MsgOk);
    raiseTabWindow(this);
}

LoadTadVTabButton::LoadTadVTabButton(const QString& text, const QString& file, std::int32_t expectedHash)
    : QPushButton(text)
    , m_file(file)
    , m_expectedHash(expectedHash)
{
    connect(this, &QPushButton::clicked, this, &LoadTadVTabButton::slotClicked);
}

void LoadTadVTabButton::slotClicked()
{
    current().put(QStringLiteral("Tessaro:LoadTadFile:TADFileName"), m_file);
    LoadTadCmd load;
    const bool ok = Cmd::runInGui(load, true, QString());
    if (ok && TS::instance().getVG() && hashInMemory() != m_expectedHash)
        messageBoxWarning(this, QStringLiteral("Warning"), hashWarning, MsgOk, MsgOk);
    raiseTabWindow(this);
}

LoadParticlesVTabButton::LoadParticlesVTabButton(const QString& text, const QStringList& files, int flowDirection,
                                                 int showOverlay, ResultPage page)
    : QPushButton(text)
    , m_page(std::move(page))
    , m_files(files)
    , m_flowDirection(flowDirection)
    , m_showOverlay(showOverlay)
{
    connect(this, &QPushButton::clicked, this, &LoadParticlesVTabButton::slotClicked);
}

void LoadParticlesVTabButton::loadResultStructure()
{
    loadStructureOrObjects(m_page.structureFilePath, m_page.structureFilePath);
}

void LoadParticlesVTabButton::slotClicked()
{
    if (m_page.hash != hashInMemory())
        loadResultStructure();
    if (m_page.hash != hashInMemory()) {
        messageBoxCritical(this, QStringLiteral("Tessaro"), doesNotFit, MsgOk, MsgOk);
        return;
    }
    // Missing files are dropped at the click: of a, b and c with b gone, the command gets a and c.
    QStringList present;
    for (const QString& file : m_files)
        if (exists(file))
            present << file;
    SettingsMap& map = current();
    map.setPrefix(QStringLiteral("Tessaro:LoadParticles"));
    map.put(QStringLiteral("Mode"), QStringLiteral("FileList"));
    map.put(QStringLiteral("FileNames"), present);
    map.put(QStringLiteral("FlowDirection"), m_flowDirection);
    map.put(QStringLiteral("BatchOffset"), 1);
    // The prefix must go before anything else uses the shared map, because the other buttons put
    // full keys such as "Tessaro:LoadFile:FileName".
    map.resetPrefix();
    LoadParticlesCmd load;
    Cmd::runInGui(load, true, QString());
    ParticleVis::ParticlesState::instance().setShowOverlay(m_showOverlay != 0);
    raiseTabWindow(this);
}

// The button has no parent yet, so the caller owns it until it is placed in a widget. A missing
// file gives a disabled button, not null.
LoadFieldVTabButton* makeLoadFieldButton(const QString& fieldFile, const ResultPage& page, const QString& text)
{
    auto* button = new LoadFieldVTabButton(text, fieldFile, page);
    button->setEnabled(false);
    button->setEnabled(exists(fieldFile));
    return button;
}

LoadTstVTabButton* makeLoadTstButton(const QString& file, bool checkHash, std::int32_t expectedHash,
                                     const QString& text)
{
    if (!file.endsWith(QLatin1String(".tst")) || !exists(file))
        return nullptr;
    return new LoadTstVTabButton(text, file, checkHash, expectedHash);
}

LoadTadVTabButton* makeLoadTadButton(const QString& file, std::int32_t expectedHash, const QString& text)
{
    if (!file.endsWith(QLatin1String(".tad")) || !exists(file))
        return nullptr;
    return new LoadTadVTabButton(text, file, expectedHash);
}

LoadParticlesVTabButton* makeLoadParticlesButton(const QStringList& files, int flowDirection, int showOverlay,
                                                 const ResultPage& page, const QString& text)
{
    auto* button = new LoadParticlesVTabButton(text, files, flowDirection, showOverlay, page);
    button->setEnabled(false);
    // One existing file is enough to enable the button, because the click filters the list again.
    for (const QString& file : files)
        if (exists(file)) {
            button->setEnabled(true);
            break;
        }
    return button;
}

}  // namespace tessaro
