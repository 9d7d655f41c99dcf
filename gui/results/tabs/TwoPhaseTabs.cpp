/*
 * Builds the two tabs for two-phase results, where a combo box lists the saved saturation states
 * and buttons load the structure or field of the chosen one. Structures are loaded by writing the
 * file name into the shared settings and running the load command. The first tab also pairs each
 * listed step with its pressure and, after its field has been loaded, sets up the volume
 * renderer's clipping so that the process can be replayed. The second tab loads structure and
 * field of a state together, finding both by a common base name.
 */
#include "gui/results/tabs/TwoPhaseTabs.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "app/generalcommands/LoadFileCmd.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "structure/fields/VolumeField.h"
#include "structure/fields/widgets/LoadVolumeFieldInteractively.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/raycast/RcScalarKernel.h"
#include "view/viewers/raycast/drawable/RcInterface.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>

#include <cstdint>

namespace tessaro {

namespace {

// The command takes its file name from the shared settings, so these must be filled before it
// runs. Resetting the prefix keeps later full keys, such as the one in loadTufFile(), from being
// written below it.
void loadStructure(const QString& file)
{
    SettingsMap& map = SettingsStore::instance().current;
    map.setPrefix(QStringLiteral("Tessaro:LoadFile"));
    map.put(QStringLiteral("FileName"), file);
    map.resetPrefix();
    LoadFileCmd load;
    Cmd::runInGui(load, true, QString());
}

}  // namespace

// Takes the six characters in front of a four-character extension: "Drainage_012.50.tst" has 19
// characters, so six are read from index 9, giving "012.50". Names shorter than ten characters
// give an empty token, which does not parse as a number.
QString ImbuvarVTab::stepToken(const QString& file)
{
    if (file.size() < 10)
        return QString();
    return file.mid(file.size() - 10, 6);
}

ImbuvarVTab::ImbuvarVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    solutionLabel = new QLabel(QStringLiteral("Solution File: unavailable"));
    steps = new QComboBox;
    loadTstButton = new QPushButton(QStringLiteral("Load tst"));
    const QString solutionKey = QStringLiteral("SolutionFile");
    const bool hasSolution = resultPage.resultFolderExists && resultMap.contains(solutionKey);
    QString solution;
    if (hasSolution) {
        const QString value = resultMap.getString(solutionKey);
        solution = resultFile(value);
        // The label changes only if the file is really there; otherwise it keeps the text
        // "unavailable".
        if (isExistingFile(solution))
            solutionLabel->setText(QStringLiteral("Solution File: ") + value);
        SettingsMap& input = resultPage.inputMap;
        // Modes up to 2, and a missing mode, list "Imbibition_*.tst"; higher ones list
        // "Drainage_*.tst".
        const int mode = input.contains(QStringLiteral("Mode")) ? input.getInt(QStringLiteral("Mode")) : 0;
        const QString pattern = (mode <= 2 ? QStringLiteral("Imbibition") : QStringLiteral("Drainage"))
                                + QStringLiteral("_*.tst");
        const QStringList files = QDir(resultPage.resultFolderPath).entryList({pattern}, QDir::Files, QDir::Name);
        if (files.isEmpty()) {
            steps->hide();
            loadTstButton->hide();
        } else {
            const QStringList pressures = resultMap.contains(QStringLiteral("Pressure"))
                                              ? resultMap.getStringList(QStringLiteral("Pressure"))
                                              : QStringList();
            const bool hasRadii = resultMap.contains(QStringLiteral("RadiusVoxel"));
            const QStringList radii =
                hasRadii ? resultMap.getStringList(QStringLiteral("RadiusVoxel")) : QStringList();
            const bool release2014 = resultPage.header.getReleaseText() == QLatin1String("2014");
            // Stopping at the shorter list keeps both pressures[i] and the mirrored index below in
            // range.
            const qsizetype count = std::min(files.size(), pressures.size());
            for (qsizetype i = 0; i < count; ++i) {
                const QString& file = files[i];
                QString pressure;
                if (release2014) {
                    // Drainage results of this release pair files and pressures in opposite order:
                    // with 5 pressures, file 0 gets pressures[4] and file 4 gets pressures[0].
                    pressure = mode <= 2 ? pressures[i] : pressures[pressures.size() - 1 - i];
                } else if (hasRadii) {
                    qsizetype j = 0;
                    bool ok = false;
                    // Names and radii are compared as numbers, since their texts may differ:
                    // "012.50" and "12.5" both parse to exactly 12.5.
                    const double token = stepToken(file).toDouble(&ok);
                    if (ok)
                        for (qsizetype k = 0; k < radii.size(); ++k)
                            if (radii[k].toDouble() == token) {
                                j = k;
                                break;
                            }
                    // The index comes from the radius list, which may be longer than the pressure
                    // list.
                    if (j < pressures.size())
                        pressure = pressures[j];
                }
                const QString text =
                    pressure.isEmpty() ? file : file + QStringLiteral(" Pressure: - ") + pressure + QStringLiteral(" Pa");
                // The shown text may carry the pressure, so the plain file name is stored as item
                // data, and loadTstFile() reads only that.
                steps->addItem(text, file);
            }
        }
    }
    loadResultsButton = makeLoadFieldButton(solution, resultPage, QStringLiteral("Load Results"));
    loadResultsButton->setToolTip(
        QStringLiteral("The .pas file contains pressure and saturation fields.\nBy moving the 'Clip' slider the "
                       "drainage or imbibition processcan be visualized."));
    auto* grid = new QGridLayout(this);
    grid->addWidget(solutionLabel, 0, 0);
    grid->addWidget(loadResultsButton, 0, 1);
    grid->addWidget(steps, 1, 0);
    grid->addWidget(loadTstButton, 1, 1);
    connect(loadTstButton, &QPushButton::clicked, this, &ImbuvarVTab::loadTstFile);
    // After the button's own loading, which was connected first.
    connect(loadResultsButton, &QPushButton::clicked, this, &ImbuvarVTab::loadFile);
}

// Runs on the same click as the button's own loading and repeats the folder, hash and file checks,
// so that the renderer is left alone when the results do not belong to the current structure.
void ImbuvarVTab::loadFile()
{
    if (!resultPage.resultFolderExists)
        return;
    if (resultPage.hash != static_cast<std::int32_t>(TS::instance().getStructureHash())) {
        messageBoxCritical(this, QStringLiteral("Tessaro"), QStringLiteral("Results do not fit to current geometry."),
                           MsgOk, MsgOk);
        return;
    }
    const QString solutionKey = QStringLiteral("SolutionFile");
    if (!resultMap.contains(solutionKey) || !isExistingFile(resultFile(resultMap.getString(solutionKey))))
        return;
    // Moving the volume renderer's clip slider then replays the process.
    RcScalarKernelState& volume = rcInterfaceVars();
    volume.colorField.set(QStringLiteral("Pressure"));
    const QString nonWetting = QStringLiteral("Saturation (NWP)");
    // Uses the non-wetting phase saturation if such a field is loaded, otherwise the plain
    // "Saturation" field.
    volume.clipField.set(TS::findVolumeFields(nonWetting, 1).empty() ? QStringLiteral("Saturation") : nonWetting);
    const bool imbibition = resultPage.subtitle.contains(QStringLiteral("Imbibition"));
    volume.clipMode.set(RcIsovalueKernel::clipModeTexts()[imbibition ? RcIsovalueKernel::GREATER_EQUAL
                                                                     : RcIsovalueKernel::SMALLER_EQUAL]);
    // Must follow clipField.set(), because the range comes from the field chosen there. With
    // saturations from 0 to 1, imbibition starts the slider at 1 and drainage at 0; without a
    // field the isovalue stays as it was.
    const std::vector<VolumeField*>& clip = volume.clipField.components();
    if (!clip.empty() && clip.front())
        volume.isovalue.set(double(imbibition ? clip.front()->max : clip.front()->min));
}

void ImbuvarVTab::loadTstFile()
{
    // Nothing to load without a listed step; the folder itself is no file.
    const QString file = steps->currentData().toString();
    if (file.isEmpty())
        return;
    loadStructure(resultFile(file));
    raiseTabWindow(this);
}

RelativePropVTab::RelativePropVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    // The suffix has to be known before the button text is put together. The four commands that
    // the dispatch sends here are all covered; a further one would need its own suffix.
    const QString& command = resultPage.commandName;
    if (command == QLatin1String("Imbuvar:RelativePermeability"))
        fieldSuffix = QStringLiteral(".vap");
    else if (command == QLatin1String("Imbuvar:RelativeDiffusivity")
             || command == QLatin1String("Imbuvar:RelativeConductivity")
             || command == QLatin1String("Imbuvar:RelativeElectricConductivity"))
        fieldSuffix = QStringLiteral(".hht");
    auto* grid = new QGridLayout(this);
    states = new QComboBox;
    loadButton = new QPushButton(QStringLiteral("Load .tst and ") + fieldSuffix);
    grid->addWidget(states, 1, 0);
    grid->addWidget(loadButton, 1, 1);
    if (resultPage.resultFolderExists) {
        const QStringList names =
            QDir(resultPage.resultFolderPath).entryList({QStringLiteral("*.tst")}, QDir::Files, QDir::Name);
        if (names.isEmpty()) {
            states->hide();
            loadButton->hide();
        }
        // Cutting off ".tst" leaves the base name shared by both files: "state1.tst" is listed as
        // "state1", from which "state1.tst" and "state1.vap" are formed.
        for (const QString& name : names)
            states->addItem(name.left(name.size() - 4));
    }
    connect(loadButton, &QPushButton::clicked, this, &RelativePropVTab::loadTstFile);
}

// Loads the structure first and then the field of the same state.
void RelativePropVTab::loadTstFile()
{
    if (!resultPage.resultFolderExists)
        return;
    loadStructure(resultFile(states->currentText() + QStringLiteral(".tst")));
    loadTufFile();
}

void RelativePropVTab::loadTufFile()
{
    const QString path = resultFile(states->currentText() + fieldSuffix);
    // A state without a field file is accepted: the structure stays loaded and no field is added.
    if (!isExistingFile(path))
        return;
    SettingsStore::instance().current.put(QStringLiteral("Tessaro:LoadVolumeField:FileName"), path);
    loadVolumeFieldInteractively();
}

}  // namespace tessaro
