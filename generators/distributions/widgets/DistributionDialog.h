#pragma once

#include "gui/dialogs/TSDialog.h"

#include <QList>
#include <QString>

class QGridLayout;
class QRadioButton;

namespace tessaro {

// The frame of the distribution editors: a column of options as radio
// buttons, each followed by its page of inputs, which shows only while its
// option is selected. OK and Cancel only; OK is the subclass's.
class DistributionDialog : public TSDialog
{
    Q_OBJECT

public:
    explicit DistributionDialog(const QString& title);
    ~DistributionDialog() override;

    // page may be null (an option without inputs). The dialog takes the page.
    void addMode(const QString& text, int identifier, QLayout* page);
    // The first option with the identifier, else the first option.
    void selectMode(int identifier);
    bool isModeChecked(int identifier) const;

    QList<QRadioButton*> optionButtons;
    int nextRow = 0;
    QGridLayout* contentLayout = nullptr;
    QList<int> optionIds;
    QList<QWidget*> pages;

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
