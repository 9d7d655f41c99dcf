#pragma once

#include <QString>

namespace tessaro {

class ComboBoxInputWithWidgets;
class InputGroup;

// The material choice of the analysis commands under "AnalyzeMode", with a
// material input ("Material") and an ID-set input ("MaterialIDs") shown for
// their modes. All three inputs join the group; every mode writes all keys.
ComboBoxInputWithWidgets* createAnalyzeMaterialInput(InputGroup* group, const QString& label, bool withPoreSpace);

}  // namespace tessaro
