/*
 * Offers the two foam operations as pages of one chooser and starts their dialog or command. The
 * pages are alike and share the slots, so mode alone tells edit and compute which operation is
 * meant. The chooser's change signal keeps mode and the stored start-up value in step.
 */
#include "gui/generatorwidgets/panels/SpumavoGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/generatorwidgets/panels/SpumavoDlg.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace tessaro {

namespace {

const QString& foamModeKey()
{
    static const QString key = QStringLiteral("Spumavo:GUI:FoamMode");
    return key;
}

}  // namespace

SpumavoGUI::SpumavoGUI(QWidget* parent) : QGroupBox(QStringLiteral("Spumavo"), parent)
{
    auto* grid = new QGridLayout(this);
    m_chooser = new GuiComboBox;
    const char* texts[] = {"Kelvin Structure", "Random Foam"};
    // The loop index is at once the chooser key, the mode value and the position in m_runBoxes, so
    // these have to stay aligned with texts.
    for (int key = 0; key < 2; ++key) {
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        g->addWidget(new QLabel(QStringLiteral("Foam Options")), 1, 0);
        auto* editButton = new QPushButton(QStringLiteral("Edit ..."));
        g->addWidget(editButton, 1, 1);
        g->addWidget(new QLabel(QStringLiteral(" ")), 2, 0);
        g->setRowStretch(2, 1);
        auto* run = new ComputationBox(QStringLiteral("Spumavo"));
        run->setButtonText(QStringLiteral("Generate"));
        g->addWidget(run, 3, 0, 1, 2);
        connect(editButton, &QPushButton::clicked, this, &SpumavoGUI::edit);
        connect(run, &ComputationBox::clicked, this, &SpumavoGUI::compute);
        m_runBoxes[key] = run;
        m_chooser->addEntry(key, QLatin1String(texts[key]), page);
    }
    grid->addWidget(m_chooser, 0, 0);
    mode = SettingsStore::instance().startupSettings.getInt(foamModeKey(), 0);
    m_chooser->selectKey(mode);
    // Connected only now, so that restoring the mode does not store it again.
    connect(m_chooser, &GuiComboBox::currentChanged, this, &SpumavoGUI::foamModeChanged);
}

void SpumavoGUI::foamModeChanged(int key)
{
    mode = key;
    SettingsStore::instance().startupSettings.put(foamModeKey(), key);
}

void SpumavoGUI::edit()
{
    SpumavoDlg dialog(mode != 0);
    dialog.exec();
}

void SpumavoGUI::compute(bool computeNow)
{
    // Through the factory by name: the panel links no command.
    const QString name = mode == 0 ? QStringLiteral("RuziriDevo:KelvinStructure") : QStringLiteral("RuziriDevo:RandomFoam");
    // A null result returns below before the seed is touched, so an unavailable command leaves the
    // settings as they were.
    std::unique_ptr<Cmd> command = createCmd(name);
    if (!command) {
        messageBoxWarning(this, QStringLiteral("Spumavo"),
                          QStringLiteral("The command '") + name + QStringLiteral("' is not available."));
        return;
    }
    // Advanced before the run, which then uses the new seed; also when the
    // run fails or is only recorded.
    SettingsMap& current = SettingsStore::instance().current;
    // The pushed name makes RandomSeed refer to this command's own block, where a seed of 41
    // becomes 42 and a missing one becomes 1. Without the reset afterwards, later accesses to the
    // shared map would still fall under this prefix.
    current.push(command->getName());
    current.put(QStringLiteral("RandomSeed"), current.getInt(QStringLiteral("RandomSeed"), 0) + 1);
    current.resetPrefix();
    Cmd::runInGui(*command, computeNow, QStringLiteral("Spumavo"));
}

}  // namespace tessaro
