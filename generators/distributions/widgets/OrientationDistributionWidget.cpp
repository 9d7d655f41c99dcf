#include "generators/distributions/widgets/OrientationDistributionWidget.h"

#include "generators/distributions/widgets/OrientationDistributionDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tessaro {

OrientationDistributionWidget::OrientationDistributionWidget(const QString& name, int offered)
    : mask(offered)
{
    editButton = new QToolButton;
    editButton->setText(QStringLiteral("Edit ..."));
    editButton->setToolTip(QStringLiteral("Edit the distribution"));
    nameLabel = new QLabel(name);
    summaryLine = new QLineEdit;

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(0, 100);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(summaryLine, 0, 1);
    grid->addWidget(editButton, 0, 2);
    connect(editButton, &QToolButton::clicked, this, &OrientationDistributionWidget::startDialog);
}

void OrientationDistributionWidget::setDistribution(const OrientationDistribution& d)
{
    distribution = d;
    static const char* const summaries[] = {"<Isotropic>", "<Anisotropic Direction>", "<Anisotropic Orientation>",
                                            "<Given Direction>", "<In XY-Plane>"};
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
    setDistribution(distribution);
}

}  // namespace tessaro
