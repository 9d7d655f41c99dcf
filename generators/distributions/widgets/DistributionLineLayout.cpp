/*
 * Creates and arranges the parts of a one-line distribution widget. layOutDistributionLine places
 * the three parts in the owner's grid, which also makes the owner their parent, and ties the
 * summary line's minimum width to its text.
 */
#include "generators/distributions/widgets/DistributionLineLayout.h"

#include "gui/util/TextMetrics.h"

#include <algorithm>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tessaro {

QToolButton* makeEditButton(const QString& toolTip)
{
    auto* button = new QToolButton;
    button->setText(QStringLiteral("Edit ..."));
    button->setToolTip(toolTip);
    return button;
}

void growToSummary(QLineEdit* summaryLine)
{
    // The larger of the present minimum and the text's width is taken, so the line never shrinks
    // again after a long summary. A text set before this call has no effect until the next change.
    QObject::connect(summaryLine, &QLineEdit::textChanged, summaryLine, [summaryLine] {
        summaryLine->setMinimumWidth(std::max(summaryLine->minimumWidth(), lineEditWidthForText(summaryLine)));
    });
}

void layOutDistributionLine(QWidget* owner, QLabel* nameLabel, QLineEdit* summaryLine, QToolButton* editButton)
{
    auto* grid = new QGridLayout(owner);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(0, 100);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(summaryLine, 0, 1);
    grid->addWidget(editButton, 0, 2);
    growToSummary(summaryLine);
}

}  // namespace tessaro
