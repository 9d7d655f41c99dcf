#pragma once

#include <QString>

namespace tessaro {

class DialogInput;
class InputGroup;

// Creates the input a text descriptor names and appends it to the group. The
// type names are compared exactly: "bool", "double", "uint", "qstring",
// "int", "filestring" (whose unit text is its extension list). Any other
// name creates nothing and gives null.
DialogInput* createDialogInput(InputGroup* group, const QString& label, const QString& key, const QString& typeName,
                               const QString& unit, const QString& toolTip, const QString& check);

}  // namespace tessaro
