/*
 * Carries the frame that the result panels share: the layout with its Apply button and the way
 * from a click to a run. A click collects the inputs into a fresh map and gives it to the concrete
 * panel, which calls runTwin() with its module word. That method places the options in the global
 * settings under the command's name and starts the command.
 */
#include "gui/results/postprocessing/PostProcessingWidget.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro {

PostProcessingWidget::PostProcessingWidget(ResultPage page)
    : QWidget(nullptr)
{
    m_page = std::move(page);
}

void PostProcessingWidget::buildLayout()
{
    auto* grid = new QGridLayout;
    setLayout(grid);
    m_applyButton = new QPushButton(QStringLiteral("Apply ..."));
    // A virtual call, which is why the concrete constructor has to call buildLayout(): during the
    // base constructor the override could not be reached.
    grid->addLayout(createOptionsLayout(), 0, 0);
    grid->addWidget(m_applyButton, 1, 0);
    grid->addWidget(new QLabel(QString()), 2, 0);
    grid->setRowStretch(2, 1);
    connect(m_applyButton, &QPushButton::clicked, this, &PostProcessingWidget::_doPostProcessing);
}

void PostProcessingWidget::loadParameters(SettingsMap& map)
{
    map.push(QStringLiteral("Parameters"));
    readInputs(map);
    map.pop(1);
}

void PostProcessingWidget::saveParameters(SettingsMap& map)
{
    map.push(QStringLiteral("Parameters"));
    writeInputs(map);
    map.pop(1);
}

void PostProcessingWidget::_doPostProcessing()
{
    logDebug("Do post-processing..\n");
    SettingsMap options;
    // Written without the "Parameters" block that saveParameters() adds, so the options land
    // directly under the command's prefix.
    writeInputs(options);
    // The run may rebuild the viewer page that holds this panel; the page
    // deletes it later, and nothing below touches a member.
    runPostProcessing(options);
    logDebug("..done.\n");
}

void PostProcessingWidget::runTwin(SettingsMap& options, const QString& moduleWord)
{
    // Copied before anything runs, as the panel may go away with the run.
    const QString resultFile = m_page.resultFilePath;
    std::unique_ptr<Cmd> cmd = createCmd(m_page.commandName);
    if (!cmd) {
        messageBoxCritical(this, moduleWord,
                           QStringLiteral("The command '") + m_page.commandName +
                               QStringLiteral("' is not available, so its result cannot be post-processed."),
                           MsgOk, MsgOk);
        return;
    }
    // Set before getName() is asked, because the mode adds "PostProcessing" to the name used as
    // prefix, as in "Lacuvar:GeometricPSD:PostProcessing".
    cmd->setPostProcessingMode();
    SettingsMap& global = SettingsStore::instance().current;
    global.setPrefix(cmd->getName());
    global.put(keys::PostProcessingFile, resultFile);
    global.merge(&options);
    // The prefix must be back at the root before the command starts, since the settings object is
    // shared.
    global.resetPrefix();
    Cmd::runInGui(*cmd, true, moduleWord);
}

}  // namespace tessaro
