#include "generators/distributions/widgets/DistributionLineLayout.h"

#include <algorithm>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

namespace tessaro {

QToolButton* makeEditButton(const QString& toolTip)
{
    auto* button = new QToolButton;
    button->setText(QStringLiteral("Edit ..."));
    button->setToolTip(toolTip);
    return button;
}

namespace {

// Smallest width at which the line shows its whole text, reckoned as the
// line edit reckons its own size hint.
int widthForText(const QLineEdit* line)
{
    const QMargins text = line->textMargins();
    const QMargins contents = line->contentsMargins();
    const int w = line->fontMetrics().horizontalAdvance(line->text()) + 4 + text.left() + text.right() +
                  contents.left() + contents.right();
    QStyleOptionFrame option;
    option.initFrom(line);
    option.lineWidth = line->hasFrame() ? line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, line) : 0;
    const QSize contentsSize(w, line->sizeHint().height());
    return line->style()->sizeFromContents(QStyle::CT_LineEdit, &option, contentsSize, line).width();
}

}  // namespace

void growToSummary(QLineEdit* summaryLine)
{
    QObject::connect(summaryLine, &QLineEdit::textChanged, summaryLine, [summaryLine] {
        summaryLine->setMinimumWidth(std::max(summaryLine->minimumWidth(), widthForText(summaryLine)));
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
