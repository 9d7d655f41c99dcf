#include "modules/filtration/widgets/ParticleMotionUDFInput.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "gui/inputs/InputGroup.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QPushButton>

namespace tessaro {

ParticleMotionUDFInput::ParticleMotionUDFInput(InputGroup* group, const QString& label, const QString& toolTip)
{
    use = new QCheckBox(label);
    browser = new QPushButton(QStringLiteral("Browse..."));
    browser->setEnabled(false);
    setReadOnly(true);
    setToolTip(toolTip);
    use->setToolTip(toolTip);
    connect(use, &QCheckBox::toggled, browser, &QPushButton::setEnabled);
    connect(browser, &QPushButton::clicked, this, &ParticleMotionUDFInput::browse);
    if (group)
        group->add(this);
}

ParticleMotionUDFInput::~ParticleMotionUDFInput()
{
    deleteUnplacedPart(use);
    deleteUnplacedPart(browser);
}

void ParticleMotionUDFInput::write(SettingsMap& map)
{
    map.put("UseParticleMotionUDF", use->isChecked());
    map.put("ParticleMotionUDFFileName", text());
}

void ParticleMotionUDFInput::read(SettingsMap& map)
{
    use->setChecked(map.getBool("UseParticleMotionUDF", false));
    setText(map.getString("ParticleMotionUDFFileName", QString()));
}

bool ParticleMotionUDFInput::check(QString& message)
{
    if (!use->isChecked())
        return true;
    if (QFileInfo(text()).isFile())
        return true;
    message = QStringLiteral("UDF file '") + text() + QStringLiteral("' does not exist.");
    return false;
}

void ParticleMotionUDFInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(use), row, column);
    grid->addWidget(this, row, column + 1);
    grid->addWidget(browser, row, column + 2);
}

void ParticleMotionUDFInput::setEnabled(bool b)
{
    use->setEnabled(b);
    browser->setEnabled(b);
    QLineEdit::setEnabled(b);
}

void ParticleMotionUDFInput::browse()
{
    MessageBoxHost* host = MessageBoxHost::instance();
    QWidget* parent = host ? host->mainWindow() : nullptr;
    // UDFs are shared libraries on this platform.
    const QString filter = QStringLiteral("Runtime libraries (*.so)");
    QString selected = filter;
    const QString chosen =
        QFileDialog::getOpenFileName(parent, QStringLiteral("Select Particle Motion UDF"),
                                     Config::instance().getUdfFolder(), filter, &selected,
                                     QFileDialog::DontResolveSymlinks);
    if (!chosen.isEmpty())
        setText(chosen);
}

}  // namespace tessaro
