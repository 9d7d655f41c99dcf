/*
 * Adds a label and a folder chooser to the path field of BrowserInput. Both constructors end in
 * init, which creates the label and connects the button to browse; a confirmed choice replaces the
 * field's text.
 */
#include "gui/inputs/FolderInput.h"

#include "core/startup/FileDialogs.h"

#include <QLabel>
#include <QPushButton>

namespace tessaro {

FolderInput::FolderInput(InputGroup* group, const QString& label, const QString& keyStr, const QString& toolTip,
                         const QString&)
    : BrowserInput(group, keyStr, toolTip)
{
    init(label, toolTip);
}

FolderInput::FolderInput(const QString& label, const QString& keyStr, const QString& toolTip, const QString&)
    : BrowserInput(nullptr, keyStr, toolTip)
{
    init(label, toolTip);
}

void FolderInput::init(const QString& labelStr, const QString& toolTip)
{
    setLabelWidget(new QLabel(labelStr));
    // This must follow setLabelWidget, which is given the label that is used here.
    label->setToolTip(toolTip);
    connect(button, &QPushButton::clicked, this, &FolderInput::browse);
}

void FolderInput::browse()
{
    const QString chosen = selectFolder();
    // A cancelled chooser gives an empty name; the field keeps its text.
    if (!chosen.isEmpty())
        setText(chosen);
}

}  // namespace tessaro
