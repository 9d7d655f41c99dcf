/*
 * Shows an orientation distribution as one line and opens a modal dialog to edit it. The widget
 * holds the distribution by value and lends the dialog a pointer to that member, so edits land in
 * place and setDistribution then refreshes the summary.
 */
#include "generators/distributions/widgets/OrientationDistributionWidget.h"

#include "generators/distributions/widgets/DistributionLineLayout.h"
#include "generators/distributions/widgets/OrientationDistributionDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tessaro {

OrientationDistributionWidget::OrientationDistributionWidget(const QString& name, int offered)
    : mask(offered)
{
    editButton = makeEditButton(QStringLiteral("Edit the distribution"));
    nameLabel = new QLabel(name);
    summaryLine = new QLineEdit;

    layOutDistributionLine(this, nameLabel, summaryLine, editButton);
    connect(editButton, &QToolButton::clicked, this, &OrientationDistributionWidget::startDialog);
}

void OrientationDistributionWidget::setDistribution(const OrientationDistribution& d)
{
    distribution = d;
    static const char* const summaries[] = {"<Isotropic>", "<Anisotropic Direction>", "<Anisotropic Orientation>",
                                            "<Given Direction>", "<In XY-Plane>"};
    // A type outside 0 to 4 has no entry in the array and leaves the earlier summary text
    // standing; type 3 shows "<Given Direction>".
    if (distribution.type >= 0 && distribution.type < 5) {
        summaryLine->setText(QString::fromLatin1(summaries[distribution.type]));
        summaryLine->setReadOnly(true);
    }
}

OrientationDistribution OrientationDistributionWidget::getDistribution() const
{
    return distribution;
}

void OrientationDistributionWidget::startDialog()
{
    OrientationDistributionDialog dialog(&distribution, nameLabel->text(), mask);
    dialog.exec();
    // Passes the member to itself, so the copy is a self-assignment and the call serves to renew
    // the summary.
    setDistribution(distribution);
}

}  // namespace tessaro
