#pragma once

#include <QString>

namespace tessaro {

// The three kinds of manufacturing data-base item; the value indexes the
// store's lists.
enum ItemKind : int
{
    MachineTypeKind = 0,
    MaterialTypeKind = 1,
    MaterialKind = 2
};

// "MachineTypes", "MaterialTypes", "Materials"; std::logic_error otherwise.
QString itemKindToDirectory(int kind);
// "MachineType", "MaterialType", "Material"; std::logic_error otherwise.
QString itemKindToPrefix(int kind);

// A plain modal box with the text; console text outside window mode.
void showInformation(const QString& text);

}  // namespace tessaro
