/*
 * Lets the user continue from an earlier result file: the check box switches the name edit and the
 * browse button on and off, and the state travels to and from the settings map as a flag and a
 * name. check() looks at the file itself before a run may use it.
 */
#include "modules/flow/widgets/RestartFileBox.h"

#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/startup/FileDialogs.h"
#include "modules/flow/widgets/ResultFileNameInput.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace tessaro {

RestartFileBox::RestartFileBox(const QString& extension, ResultFileNameInput* resultName, QObject* parent)
    : QObject(parent)
    , m_extension(extension)
    , m_resultName(resultName)
    , m_check(new QCheckBox(QStringLiteral("Restart from .") + extension + QStringLiteral(" File")))
    , m_edit(new QLineEdit)
    , m_browse(new QPushButton(QStringLiteral("Browse")))
{
    connect(m_check, &QCheckBox::toggled, this, &RestartFileBox::toggleRestart);
    connect(m_browse, &QPushButton::clicked, this, &RestartFileBox::browseRestart);
    // A new check box is unchecked and has emitted nothing yet, so the edit and button are
    // disabled here to match it.
    toggleRestart(false);
}

// The parts start without a parent and get one when they are laid out. The QPointer members turn
// null if the page has deleted its widgets first.
RestartFileBox::~RestartFileBox()
{
    deleteUnplacedPart(m_check);
    deleteUnplacedPart(m_edit);
    deleteUnplacedPart(m_browse);
}

void RestartFileBox::toggleRestart(bool on)
{
    m_edit->setEnabled(on);
    m_browse->setEnabled(on);
}

void RestartFileBox::browseRestart()
{
    const QString fileName = selectFile(QStringLiteral("RestartFiles"),
                                        QStringLiteral("Restart File (*.") + m_extension + QStringLiteral(")"));
    // An empty name leaves the previous text in place.
    if (!fileName.isEmpty())
        m_edit->setText(fileName);
}

void RestartFileBox::write(SettingsMap& map)
{
    const bool on = m_check->isChecked();
    map.put(keys::Restart, on ? 1 : 0);
    // With the restart off the typed name is not kept: the map gets an empty one, and a later
    // read() clears the edit.
    map.put(keys::RestartFileName, on ? m_edit->text() : QString());
}

void RestartFileBox::read(SettingsMap& map)
{
    m_check->setChecked(map.getBool(keys::Restart));
    m_edit->setText(map.getString(keys::RestartFileName));
    // setChecked() emits toggled only on a change, so the enabled state is set explicitly.
    toggleRestart(m_check->isChecked());
}

bool RestartFileBox::check(QString& message)
{
    // A name left in the edit does not matter while the restart is off.
    if (!m_check->isChecked())
        return true;
    const QString fileName = m_edit->text();
    if (!QFileInfo::exists(fileName)) {
        message = QStringLiteral("Chosen restart .tsr file does not exist.");
        return false;
    }
    // Both names are made absolute before they are compared. With the working directory /data,
    // "run.tsr" and "/data/run.tsr" count as the same file.
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    if (!ResultInfo(absolute).isValid()) {
        message = QStringLiteral("Could not read restart .tsr file.");
        return false;
    }
    // m_resultName is null when none was given or when that widget is gone; the comparison is then
    // skipped.
    if (m_resultName && QFileInfo(m_resultName->getText()).absoluteFilePath() == absolute) {
        message = QStringLiteral("Result .tsr File Name cannot be the same with Restart .tsr File Name. Please change!");
        return false;
    }
    return true;
}

void RestartFileBox::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(m_check, row, column);
    grid->addWidget(m_edit, row, column + 1);
    grid->addWidget(m_browse, row, column + 2);
}

}  // namespace tessaro
