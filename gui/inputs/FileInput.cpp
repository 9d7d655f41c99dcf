/*
 * Turns a list of file extensions into label patterns and dialog filters, and fills the path field
 * from a file chooser. The extensions are split before the label is built, and browse later uses
 * the same list through filterText. A button click starts browse, which looks at openMode at that
 * moment to pick the open or the save dialog.
 */
#include "gui/inputs/FileInput.h"

#include "core/startup/FileDialogs.h"

#include <QLabel>
#include <QPushButton>

namespace tessaro {

FileInput::FileInput(InputGroup* group, const QString& label, const QString& keyStr, const QString& extensionText,
                     const QString& toolTip, const QString&)
    : BrowserInput(group, keyStr, toolTip)
{
    init(label, extensionText, toolTip);
}

FileInput::FileInput(const QString& label, const QString& keyStr, const QString& extensionText,
                     const QString& toolTip, const QString&)
    : BrowserInput(nullptr, keyStr, toolTip)
{
    init(label, extensionText, toolTip);
}

void FileInput::init(const QString& labelStr, const QString& extensionText, const QString& toolTip)
{
    // Empty parts are kept, so an empty text gives one empty extension, shown as "*.*" in the
    // label.
    extensions = extensionText.split(QLatin1Char(';'));
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + (extension.isEmpty() ? QStringLiteral("*") : extension);
    // The label "Scan" with "tst;raw" reads "Scan (*.tst; *.raw)".
    setLabelWidget(new QLabel(labelStr + QStringLiteral(" (") + patterns.join(QStringLiteral("; "))
                              + QStringLiteral(")")));
    label->setToolTip(toolTip);
    connect(button, &QPushButton::clicked, this, &FileInput::browse);
}

QString FileInput::filterText() const
{
    QStringList filters;
    for (const QString& extension : extensions)
        filters << extension.toUpper() + QStringLiteral(" file (*.") + extension + QStringLiteral(")");
    // Qt's file dialogs expect ";;" between filters.
    return filters.join(QStringLiteral(";;"));
}

void FileInput::browse()
{
    // Including the key gives inputs bound to different keys different names here.
    const QString rememberKey = QStringLiteral("FileInput") + key;
    const QString chosen =
        openMode == 1 ? selectFile(rememberKey, filterText()) : selectSaveFileName(rememberKey, filterText());
    // A cancelled chooser gives an empty name; the field keeps its text.
    if (!chosen.isEmpty())
        setText(chosen);
}

}  // namespace tessaro
