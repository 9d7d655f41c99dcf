/*
 * Combines a check box, a read-only name field and a browse button into one dialog input. The box
 * drives the other two through its toggled signal, so code that ticks it need not touch them. A
 * name comes in through browse() or read() and goes out through write(); check() tests that the
 * file exists only while the box is ticked.
 */
#include "solverrun/inputs/widgets/CheckedFileInput.h"

#include "core/startup/FileDialogs.h"
#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"

#include <QFileInfo>
#include <QGridLayout>

namespace tessaro {

CheckedFileInput::CheckedFileInput(InputGroup* group, const QString& label, const QString& keyStem,
                                   const QString& toolTip, const QString& filePattern)
    : useKey("Use" + keyStem + "File")
    , fileKey(keyStem + "FileName")
    , filter(keyStem + " File (" + filePattern + ")")
{
    setText(label);
    setToolTip(toolTip);
    setChecked(false);
    edit = new QLineEdit;
    edit->setReadOnly(true);
    // toggled fires only when the state changes, so both parts must start disabled to match the
    // unticked box.
    edit->setEnabled(false);
    button = new QPushButton("Browse...");
    button->setEnabled(false);
    connect(this, &QCheckBox::toggled, button, &QPushButton::setEnabled);
    connect(this, &QCheckBox::toggled, edit, &QLineEdit::setEnabled);
    connect(button, &QPushButton::clicked, this, &CheckedFileInput::browse);
    if (group)
        group->add(this);
}

CheckedFileInput::~CheckedFileInput()
{
    // The parts are created without a parent; the QPointers turn null if a parent widget has
    // deleted them first.
    deleteUnplacedPart(edit);
    deleteUnplacedPart(button);
}

void CheckedFileInput::write(SettingsMap& map)
{
    map.put(useKey, isChecked());
    // The name is kept even with the box off, so a later read() restores it.
    map.put(fileKey, edit->text());
}

void CheckedFileInput::read(SettingsMap& map)
{
    setChecked(map.getBool(useKey));
    edit->setText(map.getString(fileKey));
}

bool CheckedFileInput::check(QString& message)
{
    if (!isChecked())
        return true;
    const QString name = edit->text();
    if (name.isEmpty() || !QFileInfo::exists(name)) {
        message = "File '" + name + "' does not exist.";
        return false;
    }
    return true;
}

void CheckedFileInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(this), row, column);
    grid->addWidget(edit, row, column + 1);
    grid->addWidget(button, row, column + 2);
}

void CheckedFileInput::browse()
{
    // A cancelled dialog gives an empty path, which replaces the name too.
    edit->setText(selectFile(fileKey, filter));
}

}  // namespace tessaro
