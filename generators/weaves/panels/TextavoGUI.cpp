/*
 * Builds the panel with one page per weave mode and turns its buttons into dialogs and commands.
 * The pages share two slots, which go by the current mode and not by the button that was clicked.
 * A change in the mode box updates that mode and the start-up settings at once. Modes 1 to 4 use
 * classes known here, while mode 5 gets its dialog and its command by name and has to cope with
 * getting neither.
 */
#include "generators/weaves/panels/TextavoGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "generators/weaves/commands/SimpleWeaveCmd.h"
#include "generators/weaves/commands/TextavoCmd2.h"
#include "generators/weaves/dialogs/SimpleWeaveDLG.h"
#include "generators/weaves/dialogs/WeaveDLG2.h"
#include "gui/dialogs/ModuleDialogs.h"
#include "gui/mainwindow/panels/PredefinedBox.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QGridLayout>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace tessaro::Textavo {

namespace {

const QString textavoWord = QStringLiteral("Textavo");
const QString weaveModeKey = QStringLiteral("Textavo:GUI:WeaveMode");
// The layered weave belongs to another module; it is reached by name only.
const QString layeredWeaveCommand = QStringLiteral("Textavo:NewWeave");

struct WeaveModeRow
{
    int key;
    const char* text;
    const char* structureName;
};

// The keys must run from 1 without gaps, because compute() takes the row at weaveMode - 1: mode 4
// reads row 3, "Textavo FreeWeave".
const WeaveModeRow weaveModeRows[] = {
    {1, "Plain Weave", "Textavo Plain"},
    {2, "Twill Weave", "Textavo Twill"},
    {3, "Satin Weave", "Textavo Satin"},
    {4, "Free Weave", "Textavo FreeWeave"},
    {5, "Free Weave2", "Textavo FreeWeave2"},
};

}  // namespace

TextavoGUI::TextavoGUI(QWidget* parent)
    : QGroupBox(textavoWord, parent)
{
    auto* grid = new QGridLayout(this);
    // The stored number is taken over unchecked, so edit() and compute() have to cope with values
    // that have no page.
    weaveMode = SettingsStore::instance().startupSettings.getInt(weaveModeKey, 0);

    modeBox = new GuiComboBox;
    modeBox->addEntry(0, QStringLiteral("Predefined Weaves"), new PredefinedBox(textavoWord));
    for (const WeaveModeRow& row : weaveModeRows) {
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        g->addWidget(new QLabel(QStringLiteral("Weave Options")), 2, 0);
        auto* edit = new QPushButton(QStringLiteral("Edit ..."));
        g->addWidget(edit, 2, 1);
        g->addWidget(new QLabel(QStringLiteral(" ")), 3, 0);
        g->setRowStretch(3, 1);
        auto* run = new ComputationBox(textavoWord);
        run->setButtonText(QStringLiteral("Generate"));
        g->addWidget(run, 4, 0, 1, 2);
        // The clicked page is the current one, so the slots need no sender and can rely on
        // weaveMode.
        connect(edit, &QPushButton::clicked, this, &TextavoGUI::edit);
        connect(run, &ComputationBox::clicked, this, &TextavoGUI::compute);
        m_editButtons[row.key] = edit;
        m_runBoxes[row.key] = run;
        modeBox->addEntry(row.key, QString::fromLatin1(row.text), page);
    }
    // Selected before the signal is connected, so restoring the mode does not write it back to the
    // settings.
    modeBox->selectKey(weaveMode);
    grid->addWidget(modeBox, 0, 0);
    connect(modeBox, &GuiComboBox::currentChanged, this, &TextavoGUI::changeWeaveMode);
}

// The maps only borrow their pointers; the widgets belong to Qt's parent chain and go with the
// panel.
TextavoGUI::~TextavoGUI() = default;

QPushButton* TextavoGUI::editButton(int mode) const
{
    // Mode 0 has no entry, so callers get a null pointer for it; find() also leaves the map as it
    // is.
    const auto it = m_editButtons.find(mode);
    return it == m_editButtons.end() ? nullptr : it->second;
}

ComputationBox* TextavoGUI::computationBox(int mode) const
{
    const auto it = m_runBoxes.find(mode);
    return it == m_runBoxes.end() ? nullptr : it->second;
}

void TextavoGUI::changeWeaveMode(int mode)
{
    weaveMode = mode;
    SettingsStore::instance().startupSettings.put(weaveModeKey, mode);
}

void TextavoGUI::edit()
{
    // The simple weaves count from 0 in their dialog and command: plain is 0, twill 1 and satin 2.
    if (weaveMode >= 1 && weaveMode <= 3) {
        SimpleWeaveDLG dialog(weaveMode - 1);
        dialog.exec();
    } else if (weaveMode == 4) {
        WeaveDLG2 dialog;
        dialog.exec();
    } else if (weaveMode == 5) {
        // The layered weave's dialog belongs to another module: by name.
        std::unique_ptr<QDialog> dialog = createModuleDialog(layeredWeaveCommand);
        // The pointer is empty when no dialog is registered under the name.
        if (!dialog) {
            messageBoxWarning(this, textavoWord,
                              QStringLiteral("The dialog of '") + layeredWeaveCommand +
                                  QStringLiteral("' is not available."));
            return;
        }
        dialog->exec();
    }
}

void TextavoGUI::compute(bool computeNow)
{
    // Besides the predefined page, this keeps a stray stored mode such as 9 from indexing past the
    // table below.
    if (weaveMode < 1 || weaveMode > 5)
        return;
    std::unique_ptr<Cmd> command;
    if (weaveMode <= 3)
        command = std::make_unique<SimpleWeaveCmd>(weaveMode - 1);
    else if (weaveMode == 4)
        command = std::make_unique<TextavoCmd2>();
    else
        command = createCmd(layeredWeaveCommand);
    // Only the lookup by name can leave the pointer empty, which is why the message names the
    // layered weave.
    if (!command) {
        messageBoxWarning(this, textavoWord,
                          QStringLiteral("The command '") + layeredWeaveCommand + QStringLiteral("' is not available."));
        return;
    }
    // Recording alone must not touch the structure's name. Generating sets it before the run, so a
    // command may still replace it.
    if (computeNow)
        TS::instance().setStructureFile(textavoWord,
                                        QString::fromLatin1(weaveModeRows[weaveMode - 1].structureName));
    Cmd::runInGui(*command, computeNow, textavoWord);
}

}  // namespace tessaro::Textavo
