/*
 * Builds a row with an optional help button, Record and Run, and keeps the labels, tool tips and
 * enabled state in step with macro recording. All state changes go through enableRecordOnly: the
 * constructor calls it with the recorder's current state, the window's signal calls it on later
 * changes, and setButtonText calls it to rebuild the label. Clicks leave the box as the clicked
 * signal.
 */
#include "solverrun/widgets/ComputationBox.h"

#include "app/macros/MacroRecorder.h"
#include "gui/widgets/HelpButton.h"
#include "gui/windowhost/WindowHost.h"

#include <QGridLayout>
#include <QPushButton>

namespace tessaro {

ComputationBox::ComputationBox(const QString& helpKey)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    if (!helpKey.isEmpty()) {
        m_help = new HelpButton(helpKey, this);
        grid->addWidget(m_help, 0, 0, 1, 1);
    }
    m_record = new QPushButton(QStringLiteral("Record"), this);
    m_run = new QPushButton(this);
    grid->addWidget(m_record, 0, 1, 1, 2);
    grid->addWidget(m_run, 0, 3, 1, 3);

    if (WindowHost* window = WindowHost::instance())
        connect(window, &WindowHost::MacroRecording, this, &ComputationBox::enableRecordOnly);
    connect(m_run, &QPushButton::clicked, this, &ComputationBox::runClicked);
    connect(m_record, &QPushButton::clicked, this, &ComputationBox::recordClicked);
    // Comes last because it writes to both buttons. The signal connected above reports only later
    // changes, so the present state is read once here.
    enableRecordOnly(MacroRecorder::isRecording());
}

void ComputationBox::setButtonText(const QString& text)
{
    m_runText = text;
    enableRecordOnly(m_recording);
}

void ComputationBox::runClicked()
{
    emit clicked(true);
}

void ComputationBox::recordClicked()
{
    emit clicked(false);
}

void ComputationBox::enableRecordOnly(bool enabled)
{
    m_recording = enabled;
    if (enabled) {
        // A doubled ampersand shows as a single one in a button text, while a lone one would mark
        // a shortcut key.
        m_run->setText(m_runText + QStringLiteral(" && Record"));
        m_run->setToolTip(QStringLiteral("Record the macro and start the solver or the generator."));
        m_record->setEnabled(true);
        m_record->setToolTip(QStringLiteral("Record the macro, but do not start the solver or the generator."));
    } else {
        m_run->setText(m_runText);
        m_run->setToolTip(QStringLiteral("Start the solver or the generator."));
        m_record->setEnabled(false);
        m_record->setToolTip(QStringLiteral("This button is only active while a macro is being recorded."));
    }
}

}  // namespace tessaro
