/*
 * Offers the file types of one result folder for deletion or for packing and asks before anything
 * is deleted. The name of the result file leads to the folder: updateTable derives the folder and
 * hands the suffixes found there to the list. That name comes from the file input on each text
 * change, or from the settings map when the dialog has no such input. The pack mode switches the
 * list and the delete option together. OK runs the input check, then the question, then the base
 * class.
 */
#include "generators/processing/widgets/PackResultsDialog.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "generators/processing/ResultArchive.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/results/widgets/FileTypeList.h"

#include <QGridLayout>

namespace tessaro {

namespace {

const QString cleanUpTitle = QStringLiteral("Clean-Up Files in Result Folder");

}  // namespace

PackResultsDialog::PackResultsDialog(bool withResultFileInput, QWidget* parent)
    : TDialog(parent, Qt::WindowFlags(), true, false)
    , m_withResultFileInput(withResultFileInput)
{
    setWindowTitle(QStringLiteral("Clean-Up / Pack Results"));
    createButtons();
    loadCurrentSettings();
    // Without the file input no textChanged signal can fill the table, so it is filled here. It
    // must follow loadCurrentSettings, because m_resultFile gets its value in readFromMap and is
    // empty before.
    if (!m_withResultFileInput)
        updateTable(m_resultFile);
}

QLayout* PackResultsDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    group = new InputGroup(this);
    if (m_withResultFileInput) {
        resultFileInput = new FileInput(group, QStringLiteral("Result File"), QStringLiteral("TSRFileName"),
                                        QStringLiteral("tsr"), QString(), QString());
        resultFileInput->addToLayout(grid, 0, 0);
        connect(resultFileInput, &QLineEdit::textChanged, this, &PackResultsDialog::updateTable);
    }
    packMode = new ComboInput(
        group, QStringLiteral("Pack Mode"), QStringLiteral("PackResultsMode"), QStringLiteral("Clean-Up;Pack"),
        QStringLiteral("CleanUp;Pack"),
        QStringLiteral("Clean-Up: you can choose which files you want to remove from your result folder.\nPack: "
                       "creates a *.zip archive with the same name and content as the result folder next to the "
                       "result folder."));
    packMode->addToLayout(grid, 1, 0);
    fileTypes = new FileTypeList(group, cleanUpTitle);
    fileTypes->addToLayout(grid, 2, 0);
    deleteAfterPack = new BoolInput(group, QStringLiteral("Delete Original Results Folder after Packing"),
                                    QStringLiteral("DeleteAfterPack"),
                                    QStringLiteral("This options allows to delete the original result folder after "
                                                   "the packing step."));
    deleteAfterPack->addToLayout(grid, 3, 0);
    // Hidden fits Clean-Up, the entry at index 0. The state is set by hand because
    // currentIndexChanged fires only when the index changes.
    deleteAfterPack->setGUIMode(Hidden);
    // Connected last because packModeChanged uses both fileTypes and deleteAfterPack, which must
    // exist by then.
    connect(packMode, &QComboBox::currentIndexChanged, this, &PackResultsDialog::packModeChanged);
    return grid;
}

bool PackResultsDialog::readFromMap(SettingsMap& map)
{
    group->read(map);
    // With the file input, the group handles this key itself. Without it, a map lacking the key
    // empties the name, so no earlier result file stays in use.
    if (!m_withResultFileInput)
        m_resultFile = map.contains(QStringLiteral("TSRFileName")) ? map.getString(QStringLiteral("TSRFileName"))
                                                                   : QString();
    return true;
}

bool PackResultsDialog::writeToMap(SettingsMap& map)
{
    group->write(map);
    if (!m_withResultFileInput)
        map.put(QStringLiteral("TSRFileName"), m_resultFile);
    return true;
}

bool PackResultsDialog::checkInputs()
{
    // Cleared first so that clickedOk cannot show text left over from an earlier attempt.
    message.clear();
    return group->check(message);
}

void PackResultsDialog::packModeChanged(int index)
{
    if (index != 0) {
        fileTypes->setTitle(QStringLiteral("Pack Result Folder"));
        deleteAfterPack->setGUIMode(Active);
    } else {
        fileTypes->setTitle(cleanUpTitle);
        deleteAfterPack->setGUIMode(Hidden);
    }
    fileTypes->setPackMode(index != 0 ? FileTypeList::Pack : FileTypeList::CleanUp);
}

void PackResultsDialog::updateTable(const QString& resultFile)
{
    // The slot also runs while a name is being typed, so resultFile may be incomplete or empty
    // here.
    const QString folder = resultArchivePaths(resultFile).resultFolder;
    for (const QString& level : resultFolderLevels(folder))
        logDebug("In directory %s\n", level.toLocal8Bit().constData());
    fileTypes->setSuffixes(resultFolderSuffixes(folder));
}

void PackResultsDialog::clickedOk()
{
    if (!checkInputs()) {
        messageBoxWarning(this, QStringLiteral("Wrong Choice of Parameters"), message, MsgOk, MsgOk);
        // Returning before TDialog::clickedOk skips the base class handling of OK, so the user can
        // correct the input.
        return;
    }
    // One marked suffix or the checked delete option is enough to ask; with neither, OK goes
    // straight on.
    if (deleteAfterPack->isChecked() || !fileTypes->getSuffixesToDelete().isEmpty()) {
        const unsigned answer =
            messageBoxQuestion(this, QStringLiteral("Clean-Up / Pack Results"),
                               QStringLiteral("Do you want to permanently delete the chosen files?"), MsgYes | MsgNo,
                               MsgYes);
        if (answer == MsgNo)
            return;
    }
    TDialog::clickedOk();
}

}  // namespace tessaro
