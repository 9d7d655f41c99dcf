/*
 * Shows an integer distribution as one line of text and keeps the object behind it.
 * setDistribution turns the object into its summary, and getDistribution reads a typed constant
 * back from the line before handing out a copy. startDialog joins the two: it takes the typed text
 * first, lets the dialog edit the object in place and then renews the summary. The line stays
 * empty until setDistribution is called.
 */
#include "generators/distributions/widgets/IntValueDistributionWidget.h"

#include "generators/distributions/widgets/DistributionLineLayout.h"
#include "generators/distributions/widgets/IntValueDistributionDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tessaro {

IntValueDistributionWidget::IntValueDistributionWidget(const QString& name, int offered)
    : mask(offered)
{
    editButton = makeEditButton(QStringLiteral("Edit the count-distribution"));
    nameLabel = new QLabel(name);
    summaryLine = new QLineEdit;

    layOutDistributionLine(this, nameLabel, summaryLine, editButton);
    connect(editButton, &QToolButton::clicked, this, &IntValueDistributionWidget::startDialog);
}

void IntValueDistributionWidget::setDistribution(IntValueDistribution d)
{
    distribution = std::move(d);
    QString text;
    switch (distribution.type) {
    case IntValueDistribution::Constant:
        text = QString::number(distribution.value);
        break;
    case IntValueDistribution::Uniform:
        // Bounds 2 and 5 appear as "<Uniformly in [2,5]>".
        text = QStringLiteral("<Uniformly in [") + QString::number(distribution.lowerBound) + QLatin1Char(',')
               + QString::number(distribution.upperBound) + QStringLiteral("]>");
        break;
    case IntValueDistribution::Gaussian:
        text = QStringLiteral("<Gaussian>");
        break;
    default:
        text = QStringLiteral("<Probability Distribution>");
        break;
    }
    summaryLine->setText(text);
    // Only a constant is read back from the line, so the other summaries are locked against
    // typing.
    summaryLine->setReadOnly(distribution.type != IntValueDistribution::Constant);
}

IntValueDistribution IntValueDistributionWidget::getDistribution()
{
    if (distribution.type == IntValueDistribution::Constant) {
        bool ok = false;
        // Anything but a whole decimal number in int range counts as 0, including an empty line
        // and "3.5".
        const int typed = summaryLine->text().toInt(&ok, 10);
        distribution.value = ok ? typed : 0;
    }
    return distribution;
}

void IntValueDistributionWidget::setLabel(const QString& text)
{
    nameLabel->setText(text);
}

void IntValueDistributionWidget::startDialog()
{
    // Without this step the dialog would open with the constant from before the typing.
    distribution = getDistribution();
    IntValueDistributionDialog dialog(&distribution, nameLabel->text(), mask);
    dialog.exec();
    // Runs after Cancel as well, where it shows the typed constant as it was understood. The
    // argument is passed by value, so handing in the member itself does no harm.
    setDistribution(distribution);
}

}  // namespace tessaro
