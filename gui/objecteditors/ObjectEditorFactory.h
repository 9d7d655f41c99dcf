#pragma once

#include <QString>

namespace tessaro {

class TadSettingsWidget;

// A new editor for an analytic-object type name (compared exactly), or null
// when the name has no editor. The caller places the editor and so owns it.
TadSettingsWidget* createObjectEditor(const QString& typeName, int id);

}  // namespace tessaro
