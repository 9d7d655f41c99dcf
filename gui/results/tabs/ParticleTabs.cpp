#include "gui/results/tabs/ParticleTabs.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace tessaro {

FilterEffVTab::FilterEffVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    const char* const prefixes[4] = {"Flow Field: ", "Electrostatic Field: ", "Final Particle Positions:",
                                     "Trajectories:"};
    const char* const keys[4] = {"MomentsFile", "DErozuvFile", "ParticlesFile", "TrajectoriesFile"};
    std::array<QString, 4> files;
    for (int r = 0; r < 4; ++r) {
        const QString key = QString::fromLatin1(keys[r]);
        if (resultPage.dataFolderExists && resultMap.contains(key)) {
            const QString value = resultMap.getString(key);
            files[r] = QFileInfo(value).isAbsolute() ? value : resultFile(value);
        }
        const bool present = !files[r].isEmpty() && isExistingFile(files[r]);
        labels[r] = new QLabel(QString::fromLatin1(prefixes[r])
                               + (present ? QFileInfo(files[r]).fileName() : QStringLiteral("unavailable")));
    }
    flowButton = makeLoadFieldButton(files[0], resultPage, QStringLiteral("Load"));
    electrostaticButton = makeLoadFieldButton(files[1], resultPage, QStringLiteral("Load"));
    positionsButton = makeLoadParticlesButton({files[2]}, 2, 0, resultPage, QStringLiteral("Load"));
    trajectoriesButton = makeLoadParticlesButton({files[3]}, 2, 1, resultPage, QStringLiteral("Load"));
    QWidget* buttons[4] = {flowButton, electrostaticButton, positionsButton, trajectoriesButton};
    auto* grid = new QGridLayout(this);
    const bool electrostatic = resultMap.contains(QStringLiteral("DErozuvFile"));
    for (int r = 0; r < 4; ++r) {
        if (r == 1 && !electrostatic) {
            labels[r]->setParent(this);
            labels[r]->hide();
            grid->addWidget(buttons[r], r, 1);
            buttons[r]->hide();
            continue;
        }
        grid->addWidget(labels[r], r, 0);
        grid->addWidget(buttons[r], r, 1);
    }
}

StratavoVTab::StratavoVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    auto* grid = new QGridLayout(this);
    const bool folder = resultPage.dataFolderExists;
    const QString positionsKey = QStringLiteral("ParticlesFile");
    const QString trajectoriesKey = QStringLiteral("TrajectoriesFile");
    const auto presentValue = [&](const QString& key) {
        if (!folder || !resultMap.contains(key))
            return QString();
        const QString value = resultMap.getString(key);
        return isExistingFile(resultFile(value)) ? value : QString();
    };
    const QString positions = presentValue(positionsKey);
    const QString trajectories = presentValue(trajectoriesKey);
    positionsLabel = new QLabel(QStringLiteral("Final particle position file: ")
                                + (positions.isEmpty() ? QStringLiteral("unavailable") : positions));
    trajectoriesLabel = new QLabel(QStringLiteral("Particle trajectory file: ")
                                   + (trajectories.isEmpty() ? QStringLiteral("unavailable") : trajectories));
    grid->addWidget(positionsLabel, 0, 0);
    grid->addWidget(trajectoriesLabel, 1, 0);

    QStringList particleFiles;
    if (folder && resultMap.contains(positionsKey) && !trajectories.isEmpty())
        particleFiles << resultFile(trajectories);
    const int direction =
        resultMap.contains(QStringLiteral("FlowDirection")) ? resultMap.getInt(QStringLiteral("FlowDirection")) : 2;
    particlesButton = makeLoadParticlesButton(particleFiles, direction, 0, resultPage, QStringLiteral("Load Particles"));
    grid->addWidget(particlesButton, 0, 1, 2, 1);

    const auto fieldRow = [&](int row, const QStringList& patterns, const QString& buttonText,
                              const QString& unavailable, QComboBox*& combo, LoadFieldVTabButton*& button,
                              QLabel*& label) {
        combo = new QComboBox;
        if (folder)
            for (const QString& pattern : patterns)
                combo->addItems(QDir(resultPage.dataFolder).entryList({pattern}, QDir::Files));
        button = makeLoadFieldButton(QString(), resultPage, buttonText);
        grid->addWidget(combo, row, 0);
        grid->addWidget(button, row, 1);
        label = new QLabel(unavailable);
        grid->addWidget(label, row, 0);
        combo->setVisible(combo->count() > 0);
        label->setVisible(combo->count() == 0);
    };
    fieldRow(3, {QStringLiteral("moments*.bin"), QStringLiteral("moments*.vap")}, QStringLiteral("Load Flow Field"),
             QStringLiteral("Flow field: unavailable"), flowFields, flowButton, flowUnavailable);
    connect(flowFields, &QComboBox::currentIndexChanged, this, &StratavoVTab::flowFieldChanged);
    flowFieldChanged();
    fieldRow(4, {QStringLiteral("*.num")}, QStringLiteral("Load Concentration Field"),
             QStringLiteral("Concentration field: unavailable"), concentrationFields, concentrationButton,
             concentrationUnavailable);
    connect(concentrationFields, &QComboBox::currentIndexChanged, this, &StratavoVTab::conFieldChanged);
    conFieldChanged();
    grid->setRowStretch(5, 2);
}

void StratavoVTab::flowFieldChanged()
{
    if (flowFields->count() > 0)
        flowButton->setFieldFile(resultFile(flowFields->currentText()));
}

void StratavoVTab::conFieldChanged()
{
    if (concentrationFields->count() > 0)
        concentrationButton->setFieldFile(resultFile(concentrationFields->currentText()));
}

}  // namespace tessaro
