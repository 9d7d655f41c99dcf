/*
 * Maps an item kind number to the folder name and the block prefix used for it, and shows plain
 * information boxes. The parameters are plain ints, so a number outside the enum can arrive and
 * ends in an exception.
 */
#include "modules/manufacturingdb/ItemKind.h"

#include "core/startup/MessageBox.h"

#include <stdexcept>

namespace tessaro {

QString itemKindToDirectory(int kind)
{
    switch (kind) {
    case MachineTypeKind:
        return QStringLiteral("MachineTypes");
    case MaterialTypeKind:
        return QStringLiteral("MaterialTypes");
    case MaterialKind:
        return QStringLiteral("Materials");
    default:
        throw std::logic_error("Illegal enum value for conversion to directory string");
    }
}

QString itemKindToPrefix(int kind)
{
    switch (kind) {
    case MachineTypeKind:
        return QStringLiteral("MachineType");
    case MaterialTypeKind:
        return QStringLiteral("MaterialType");
    case MaterialKind:
        return QStringLiteral("Material");
    default:
        throw std::logic_error("Illegal enum value for conversion to prefix string");
    }
}

// The box has no parent window and an empty title.
void showInformation(const QString& text)
{
    messageBoxInformation(nullptr, QString(), text, MsgOk, MsgOk);
}

}  // namespace tessaro
