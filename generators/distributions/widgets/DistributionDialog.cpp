/*
 * Builds a dialog from radio buttons with an optional page of inputs below each, and maps
 * caller-chosen identifiers to the buttons. A subclass adds its modes with addMode, then calls
 * selectMode once, and asks isModeChecked when it stores the result. buildWidgets must have run
 * before the first addMode, which writes into contentLayout.
 */
#include "generators/distributions/widgets/DistributionDialog.h"

#include <QGridLayout>
#include <QRadioButton>

namespace tessaro {

DistributionDialog::DistributionDialog(const QString& title)
    : TSDialog(nullptr, Qt::WindowFlags(), true, false)
{
    setWindowTitle(title);
    createButtons();
    setSaveButtonVisible(false);
    setLoadButtonVisible(false);
    setRestoreButtonVisible(false);
    setSetStartupButtonVisible(false);
    setRestoreStartupButtonVisible(false);
}

DistributionDialog::~DistributionDialog() = default;

QLayout* DistributionDialog::buildWidgets()
{
    contentLayout = new QGridLayout;
    return contentLayout;
}

void DistributionDialog::addMode(const QString& text, int identifier, QLayout* page)
{
    auto* button = new QRadioButton(text);
    optionButtons.append(button);
    contentLayout->addWidget(button, nextRow++, 0);
    // Identifiers and buttons are appended in pairs, so an index found in one list fits the other.
    // The pages list has no entry for an option without a page.
    optionIds.append(identifier);
    if (page) {
        auto* widget = new QWidget;
        pages.append(widget);
        widget->setLayout(page);
        contentLayout->addWidget(widget, nextRow++, 0);
        connect(button, &QRadioButton::toggled, widget, &QWidget::setVisible);
        // Hidden until the button is toggled on, so selectMode has to follow addMode for the
        // chosen page to appear.
        widget->hide();
    }
}

void DistributionDialog::selectMode(int identifier)
{
    if (optionButtons.isEmpty())
        return;
    // With identifiers 1, 4 and 8, asking for 2 gives index -1 and checks the first button.
    const qsizetype index = optionIds.indexOf(identifier);
    optionButtons[index < 0 ? 0 : index]->setChecked(true);
}

bool DistributionDialog::isModeChecked(int identifier) const
{
    const qsizetype index = optionIds.indexOf(identifier);
    return index >= 0 && optionButtons[index]->isChecked();
}

}  // namespace tessaro
