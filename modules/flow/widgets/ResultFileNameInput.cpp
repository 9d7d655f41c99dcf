/*
 * Stores the text of a line edit in the settings map under one key and loads it back, with a
 * separate label placed beside it in the caller's grid.
 */
#include "modules/flow/widgets/ResultFileNameInput.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

#include <QGridLayout>
#include <QLabel>

namespace tessaro {

ResultFileNameInput::ResultFileNameInput(QWidget* parent)
    : QLineEdit(parent)
    , m_label(new QLabel(QStringLiteral("Result File Name (*.tsr)")))
{
}

// The label is not a child of the edit, so one that was never laid out has to be deleted here.
ResultFileNameInput::~ResultFileNameInput()
{
    deleteUnplacedPart(m_label);
}

void ResultFileNameInput::write(SettingsMap& map)
{
    map.put(keys::FileName, text());
}

void ResultFileNameInput::read(SettingsMap& map)
{
    setText(map.getString(keys::FileName));
}

void ResultFileNameInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(m_label, row, column);
    grid->addWidget(this, row, column + 1);
}

}  // namespace tessaro
