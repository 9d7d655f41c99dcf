/*
 * Maps the type name of a text descriptor to a newly created input widget, testing the known names
 * in turn and passing on only the arguments that the chosen input accepts.
 */
#include "gui/dialogs/CreateDialogInput.h"

#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/IntInput.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"

namespace tessaro {

DialogInput* createDialogInput(InputGroup* group, const QString& label, const QString& key, const QString& typeName,
                               const QString& unit, const QString& toolTip, const QString& check)
{
    // Unit and check have no effect for "bool" and "qstring", whose inputs take neither.
    if (typeName == QLatin1String("bool"))
        return new BoolInput(group, label, key, toolTip);
    if (typeName == QLatin1String("double"))
        return new DoubleInput(group, label, key, unit, toolTip, check);
    if (typeName == QLatin1String("uint"))
        return new UintInput(group, label, key, unit, toolTip, check);
    if (typeName == QLatin1String("qstring"))
        return new TextInput(group, label, key, toolTip);
    if (typeName == QLatin1String("int"))
        return new IntInput(group, label, key, unit, toolTip, check);
    if (typeName == QLatin1String("filestring"))
        return new FileInput(group, label, key, unit, toolTip, check);
    // Callers must test for null, as a misspelt or differently capitalised type name ends here
    // without any message.
    return nullptr;
}

}  // namespace tessaro
