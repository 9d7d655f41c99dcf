/*
 * Builds a panel in which two combo boxes select one of nine prebuilt group boxes, each with an
 * edit button and a run box. A choice goes to the slot of its combo, which updates the mode,
 * writes it to the start-up settings and swaps the visible box. The buttons of all nine boxes lead
 * to the same two slots, which read the current modes, so a click acts on the pair last chosen.
 */
#include "generators/pleat/panels/RugavoGUI.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "generators/pleat/commands/RugavoCmd.h"
#include "generators/pleat/dialogs/RugavoDialog.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <utility>

namespace tessaro {

namespace {

const QString rugavoWord = QStringLiteral("Rugavo");
const QString innerModeKey = QStringLiteral("Rugavo:GUI:PleatModeInner");
const QString outerModeKey = QStringLiteral("Rugavo:GUI:PleatModeOuter");

}  // namespace

RugavoGUI::RugavoGUI(QWidget* parent)
    : QGroupBox(rugavoWord, parent)
{
    auto* grid = new QGridLayout(this);
    m_inner = new QComboBox;
    m_inner->addItems({QStringLiteral("Inner Netting"), QStringLiteral("Inner Weave"),
                       QStringLiteral("No Inner Support")});
    m_outer = new QComboBox;
    m_outer->addItems({QStringLiteral("Outer Netting"), QStringLiteral("Outer Weave"),
                       QStringLiteral("No Outer Support")});
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    // A stored mode the combo does not offer leaves it without an item:
    // the first one is taken then.
    for (auto [combo, key] : {std::pair{m_inner, innerModeKey}, std::pair{m_outer, outerModeKey}}) {
        combo->setCurrentIndex(startup.getInt(key));
        if (combo->currentIndex() < 0)
            combo->setCurrentIndex(0);
    }
    grid->addWidget(m_inner, 0, 0);
    grid->addWidget(m_outer, 1, 0);

    const char* innerTexts[] = {"Inner Netting", "Inner Weave", "None"};
    const char* outerTexts[] = {"Outer Netting", "Outer Weave", "None"};
    for (int i = 0; i < 3; ++i)
        for (int o = 0; o < 3; ++o) {
            auto* box = new QGroupBox(QString::fromLatin1(innerTexts[i]) + QStringLiteral(" - ")
                                      + QString::fromLatin1(outerTexts[o]));
            auto* g = new QGridLayout(box);
            g->addWidget(new QLabel(QStringLiteral("Pleat Options")), 1, 0);
            auto* edit = new QPushButton(QStringLiteral("Edit ..."));
            g->addWidget(edit, 1, 1);
            g->addWidget(new QLabel(QStringLiteral(" ")), 2, 0);
            // The blank row takes the spare height, which keeps the run box at the bottom.
            g->setRowStretch(2, 1);
            auto* run = new ComputationBox(rugavoWord);
            run->setButtonText(QStringLiteral("Generate"));
            g->addWidget(run, 3, 0, 1, 2);
            connect(edit, &QPushButton::clicked, this, &RugavoGUI::edit);
            connect(run, &ComputationBox::clicked, this, &RugavoGUI::compute);
            // The pair (1, 2) lands in slot 1 * 3 + 2 = 5.
            m_boxes[index(i, o)] = box;
            m_editButtons[index(i, o)] = edit;
            m_runBoxes[index(i, o)] = run;
            // All nine boxes share this cell and would overlap if more than one were shown.
            grid->addWidget(box, 2, 0);
        }
    connect(m_inner, &QComboBox::activated, this, &RugavoGUI::changePleatModeInner);
    connect(m_outer, &QComboBox::activated, this, &RugavoGUI::changePleatModeOuter);

    // No signal has fired yet, so the slots are called directly. They copy the restored indexes
    // into the modes and write a fallback to the first item back to the settings. The first call
    // still sees outerMode as 0; the second settles the pair.
    changePleatModeInner(m_inner->currentIndex());
    changePleatModeOuter(m_outer->currentIndex());
}

RugavoGUI::~RugavoGUI() = default;

void RugavoGUI::showCurrentPair()
{
    for (QGroupBox* box : m_boxes)
        box->hide();
    // Both modes must lie in 0 to 2: an outer mode of 3 with inner 0 would give slot 3, the box of
    // (1, 0).
    m_boxes[index(innerMode, outerMode)]->show();
}

void RugavoGUI::changePleatModeInner(int mode)
{
    innerMode = mode;
    SettingsStore::instance().startupSettings.put(innerModeKey, mode);
    showCurrentPair();
}

void RugavoGUI::changePleatModeOuter(int mode)
{
    outerMode = mode;
    SettingsStore::instance().startupSettings.put(outerModeKey, mode);
    showCurrentPair();
}

void RugavoGUI::edit()
{
    RugavoDialog dialog(innerMode, outerMode);
    dialog.exec();
}

void RugavoGUI::compute(bool computeNow)
{
    // Recording alone leaves the current structure and its name untouched.
    if (computeNow)
        TS::instance().setStructureFile(rugavoWord, QStringLiteral("Rugavo Pleat"));
    RugavoCmd command(innerMode, outerMode);
    Cmd::runInGui(command, computeNow, rugavoWord);
}

}  // namespace tessaro
