/*
 * Shows a result's description in a plain-text editor with a save button below it. A click on the
 * button passes the editor's text through a check of ResultInfo and, if that finds nothing, into
 * the result file the widget was built for. A refused text and a failed write each end in a
 * message box, and the edited text stays in the editor.
 */
#include "gui/results/viewer/DescriptionWidget.h"

#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/ResultInfo.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTextEdit>

namespace tessaro {

DescriptionWidget::DescriptionWidget(const QString& resultFilePath, const QString& description)
    : m_resultFilePath(resultFilePath)
{
    auto* grid = new QGridLayout(this);
    m_editor = new QTextEdit;
    m_editor->setPlainText(description);
    grid->addWidget(m_editor, 0, 0, 1, 2);
    auto* save = new QPushButton(QStringLiteral("Save Description"));
    grid->addWidget(save, 1, 1);
    connect(save, &QPushButton::clicked, this, &DescriptionWidget::saveDesciption);
}

void DescriptionWidget::saveDesciption()
{
    logDebug("save description.\n");
    // An empty string means the text is acceptable; otherwise the reason is shown and the result
    // file is not touched.
    const QString problem = ResultInfo::descriptionProblem(m_editor->toPlainText());
    if (!problem.isEmpty()) {
        messageBoxWarning(this, QStringLiteral("Save Description"), problem + QStringLiteral("\nNothing was saved."),
                          MsgOk, MsgOk);
        return;
    }
    ResultInfo info;
    // Without this box a failed rewrite would look like a saved description.
    if (!info.updateDescription(m_resultFilePath, m_editor->toPlainText()))
        messageBoxWarning(this, QStringLiteral("Save Description"),
                          QStringLiteral("The description could not be saved in '") + m_resultFilePath
                              + QStringLiteral("'."),
                          MsgOk, MsgOk);
}

}  // namespace tessaro
