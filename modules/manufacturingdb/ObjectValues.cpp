/*
 * Reads the parameter values of an item from a settings map and adds the names of its type and
 * machine type. The methods differ in the blocks they push and in which names they take; the
 * parameter list itself is filled by readValues and readType of the base class. All of them fill
 * the same list, so a later read overwrites an earlier one by position. readMaterial relies on
 * this to combine values with the definitions of the embedded type.
 */
#include "modules/manufacturingdb/ObjectValues.h"

#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "modules/manufacturingdb/SettingsText.h"

#include <stdexcept>

namespace tessaro {

using detail::textOrEmpty;

// Sets the number directly and not through setKind, so the prefix, name key and folder are left as
// the base class has them.
ObjectValues::ObjectValues(int objectKind)
{
    kind = objectKind;
}

void ObjectValues::takeValues(const TypeValues& other)
{
    itemTypeDescription = other.description();
    // Compared before the loop, so a mismatch leaves the values as they were. Parameters are
    // matched by position and their names are not compared.
    if (nParam != other.paramCount()) {
        const QString message = QStringLiteral("Error for the item  ") + _itemName;
        messageBoxCritical(nullptr, QStringLiteral("Read manufacturing data base"), message, MsgOk, MsgOk);
        throw CmdError(message);
    }
    for (int i = 0; i < nParam; ++i)
        parameter(i).value = other.parameter(i).value;
}

// A false result means the block has no usable parameter count. An exception is thrown on as
// std::logic_error with the item name in front, so the message tells which item was being read.
bool ObjectValues::readMachine(SettingsMap& map)
{
    try {
        itemTypeDescription = textOrEmpty(map, QStringLiteral("Description"));
        machineTypeName = textOrEmpty(map, QStringLiteral("MachineTypeName"));
        m_typeName = textOrEmpty(map, QStringLiteral("MaterialTypeName"));
        _itemName = textOrEmpty(map, QStringLiteral("Name"));
        map.push(QStringLiteral("MachineParameters"));
        const bool ok = readValues(map);
        map.pop(1);
        return ok;
    } catch (const std::exception& e) {
        map.pop(1);
        throw std::logic_error((QStringLiteral("Read machine parameters:") + _itemName + QLatin1Char('\n')).toStdString() +
                               e.what());
    }
}

// Works below the prefix the caller has pushed and leaves that prefix as it was.
bool ObjectValues::readFunctionalValues(SettingsMap& map)
{
    machineTypeName = textOrEmpty(map, QStringLiteral("MachineTypeName"));
    m_typeName = textOrEmpty(map, QStringLiteral("MaterialTypeName"));
    map.push(QStringLiteral("FunctionalParameters"));
    const bool ok = readValues(map);
    map.pop(1);
    return ok;
}

bool ObjectValues::readStructuralValues(SettingsMap& map)
{
    machineTypeName = textOrEmpty(map, QStringLiteral("MachineTypeName"));
    m_typeName = textOrEmpty(map, QStringLiteral("MaterialTypeName"));
    map.push(QStringLiteral("StructuralParameters"));
    const bool ok = readValues(map);
    map.pop(1);
    return ok;
}

// Pushes "Material" itself, so it starts from the root, unlike readFunctionalValues. The item and
// type names are not touched.
bool ObjectValues::readMaterialFunctionalValues(SettingsMap& map)
{
    map.push(QStringLiteral("Material"));
    map.push(QStringLiteral("FunctionalParameters"));
    const bool ok = readValues(map);
    map.pop(2);
    return ok;
}

bool ObjectValues::readMaterialStructuralValues(SettingsMap& map)
{
    map.push(QStringLiteral("Material"));
    // These keys lie directly in the "Material" block and must be read before the parameter
    // section is pushed.
    itemTypeDescription = textOrEmpty(map, QStringLiteral("Description"));
    machineTypeName = textOrEmpty(map, QStringLiteral("MachineTypeName"));
    m_typeName = textOrEmpty(map, QStringLiteral("MaterialTypeName"));
    _itemName = textOrEmpty(map, QStringLiteral("Name"));
    _dirForWriting = QStringLiteral("Materials");
    map.push(QStringLiteral("StructuralParameters"));
    const bool ok = readValues(map);
    map.pop(2);
    return ok;
}

bool ObjectValues::readMaterial(SettingsMap& map)
{
    map.push(QStringLiteral("Material"));
    itemTypeDescription = textOrEmpty(map, QStringLiteral("Description"));
    m_typeName = textOrEmpty(map, QStringLiteral("MaterialTypeName"));
    _itemName = textOrEmpty(map, QStringLiteral("Name"));
    machineTypeName = textOrEmpty(map, QStringLiteral("MachineTypeName"));
    _dirForWriting = QStringLiteral("Materials");
    // All three run; the set ends with the structural values.
    const bool functional = readFunctionalValues(map);
    // Reuses the list filled by the functional values: it is resized to the structural count, and
    // name and value are overwritten from position 0.
    const bool structural = readStructuralValues(map);
    // Must come last. readType sets the unit, range and other definitions but leaves each value
    // alone, so the structural values just read get their definitions by position.
    const bool embedded = readEmbeddedType(map);
    return functional && structural && embedded;
}

// Looks below the current prefix. A material type is preferred when both blocks are present, and a
// file with neither gives false without a box.
bool ObjectValues::readEmbeddedType(SettingsMap& map)
{
    if (map.contains(QStringLiteral("MaterialType")))
        return readType(map, QStringLiteral("Name"), QStringLiteral("MaterialType"),
                        QStringLiteral("StructuralParameters"));
    if (map.contains(QStringLiteral("MachineType")))
        return readType(map, QStringLiteral("Name"), QStringLiteral("MachineType"), QString());
    return false;
}

}  // namespace tessaro
