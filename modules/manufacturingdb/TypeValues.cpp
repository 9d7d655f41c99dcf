/*
 * Holds a list of parameters and moves it between memory and settings maps. readType reads
 * definitions such as unit, range and value kind, while readValues reads only names and values;
 * the write methods are split the same way. Blocks are numbered from 1 in the map and from 0 in
 * the list. The methods navigate by pushing and popping prefixes, so every push needs its pop on
 * each way out. A list can also be built in code: define sets the size, then setParameter or
 * setValue fills it at a cursor that moves on by itself.
 */
#include "modules/manufacturingdb/TypeValues.h"

#include "core/results/FileHeader.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/text/TextFormat.h"
#include "modules/manufacturingdb/ItemKind.h"
#include "modules/manufacturingdb/SettingsText.h"

#include <algorithm>

namespace tessaro {

using detail::textOrEmpty;

namespace {

// The position is the ValueKind number: valueKindText indexes with it and parseValueKind casts it
// back, so reordering the texts changes what existing files mean.
const char* const valueKindTexts[] = {"CONTINUOUS", "ORDINAL", "BOOLEAN"};

// Every parameter has keys of its own, so a count above the map's key count
// comes from a damaged file: it reads as no count instead of sizing the list.
int count(SettingsMap& map)
{
    bool ok = false;
    const int n = textOrEmpty(map, QStringLiteral("ParamCount")).trimmed().toInt(&ok);
    // With 40 keys a count of 12 is taken and a count of 5000 reads as 0. A negative number passes
    // here and is rejected by the n <= 0 test in readType and readValues.
    return ok && n <= map.keys(false).size() ? n : 0;
}

// The definition blocks are written with exactly two digits.
QString definitionBlock(int i)
{
    // Gives "Parameter01" for 1 and "Parameter12" for 12.
    return QStringLiteral("Parameter") + QString::number(i).rightJustified(2, QLatin1Char('0'), true);
}

}  // namespace

// A number outside 0 to 2 gives an empty text instead of reading past the array.
QString valueKindText(int kind)
{
    return kind >= 0 && kind < 3 ? QString::fromLatin1(valueKindTexts[kind]) : QString();
}

// An unknown or empty text leaves kind as it was, so the caller's earlier value acts as the
// default. The comparison is exact, including case.
void parseValueKind(const QString& text, ValueKind& kind)
{
    for (int i = 0; i < 3; ++i) {
        if (text == QLatin1String(valueKindTexts[i])) {
            kind = static_cast<ValueKind>(i);
            return;
        }
    }
}

void TypeValues::setKind(int newKind, int object)
{
    kind = newKind;
    isObject = object;
    // Kind 1 keeps the name key, prefix and folder already set; readMachineType sets these itself.
    if (kind == 1)
        return;
    key4ItemName = QStringLiteral("Name");
    mainPrefix = object ? QStringLiteral("Material") : QStringLiteral("MaterialType");
    _dirForWriting = object ? QStringLiteral("Materials") : QStringLiteral("MaterialTypes");
}

// Keeps nParam and the list length in step, which the loops up to nParam depend on. Entries below
// the new size keep their content, so values survive when readType follows readValues. A negative
// count gives an empty list.
void TypeValues::resize(int n)
{
    nParam = n;
    parameters.resize(static_cast<std::size_t>(std::max(0, n)));
}

// Sizes the list but does not move the cursor, so filling goes on from wherever the cursor stands.
void TypeValues::define(const QString& name, const QString& description, int n, const QString& prefix,
                        const QString& nameKey)
{
    _itemName = name;
    itemTypeDescription = description;
    mainPrefix = prefix;
    key4ItemName = nameKey;
    resize(n);
}

int TypeValues::setParameter(const QString& name, const QString& description, const QString& rangeMin,
                             const QString& rangeMax, const QString& typicalValue, ValueKind valueKind,
                             const QString& unit)
{
    // Replaces the whole entry, with an empty value at its end; a value set earlier at this
    // position is lost.
    parameter(cursor) = ItemParameter{name, unit, description, rangeMin, rangeMax, typicalValue, valueKind, QString()};
    highestIndex = std::max(highestIndex, cursor);
    return ++cursor;
}

// Changes only the value and keeps the definition at the cursor. The result is the new cursor
// position, one past the entry written.
int TypeValues::setValue(const QString& value)
{
    parameter(cursor).value = value;
    highestIndex = std::max(highestIndex, cursor);
    return ++cursor;
}

// Steps back first and then reads: with the cursor at 3 it returns entry 2 and leaves the cursor
// at 2. At 0 it returns entry 0 and stays there.
ItemParameter TypeValues::previousParameter()
{
    if (cursor < 1)
        return parameter(0);
    return parameter(--cursor);
}

// The cursor then stands on the last entry, not behind it, so a following previousParameter
// returns the last but one. An empty list gives -1.
int TypeValues::moveCursorToLast()
{
    cursor = nParam - 1;
    return cursor;
}

void TypeValues::copyDefinition(const TypeValues& other)
{
    // The assignment overwrites the name as well, so it is saved first and put back. Values are
    // taken over along with the definitions.
    const QString name = _itemName;
    *this = other;
    _itemName = name;
}

// Reads names from the prefix block and the parameters from the section inside it, or from the
// prefix block itself when section is empty. On failure the prefix is restored, but the names, and
// possibly the new size and the first entries, have already changed.
bool TypeValues::readType(SettingsMap& map, const QString& nameKey, const QString& prefix, const QString& section)
{
    map.push(prefix);
    _itemName = textOrEmpty(map, nameKey);
    if (prefix == QLatin1String("MaterialType"))
        machineTypeName = textOrEmpty(map, QStringLiteral("MachineTypeName"));
    itemTypeDescription = textOrEmpty(map, QStringLiteral("Description"));
    if (!section.isEmpty())
        map.push(section);
    // Number of levels to pop on leaving, as the section is pushed only when there is one.
    const int pushed = section.isEmpty() ? 1 : 2;

    // Has to run after the pushes, because it looks up ParamCount below the current prefix.
    const int n = count(map);
    if (n <= 0) {
        messageBoxCritical(nullptr, QStringLiteral("Read type parameters"),
                           QStringLiteral("The file corresponding to type ") + _itemName +
                               QStringLiteral(" seems to be corrupt\nType ") + _itemName +
                               QStringLiteral(" does not contain any parameters "),
                           MsgOk, MsgOk);
        map.pop(pushed);
        return false;
    }
    resize(n);
    for (int i = 1; i <= n; ++i) {
        ItemParameter& p = parameter(i - 1);
        map.push(definitionBlock(i));
        p.description = textOrEmpty(map, QStringLiteral("Description"));
        p.name = textOrEmpty(map, QStringLiteral("Name"));
        if (p.name.isEmpty()) {
            // One more than pushed, as the block of this parameter is still open.
            map.pop(1 + pushed);
            showInformation(QStringLiteral("The file corresponding to type ") + _itemName +
                            QStringLiteral(" seems to be corrupt\nThe parameter with the index ") +
                            QString::number(i) + QStringLiteral(" does not contain a parameter name\n"));
            return false;
        }
        p.unit = textOrEmpty(map, QStringLiteral("Unit"));
        const QString rangeKey = QStringLiteral("Range");
        const QStringList range = map.contains(rangeKey) ? map.getStringList(rangeKey) : QStringList();
        // Only a list of exactly two texts counts as a range; anything else clears both limits, so
        // none remain from an earlier read.
        p.rangeMin = range.size() == 2 ? range[0] : QString();
        p.rangeMax = range.size() == 2 ? range[1] : QString();
        p.typicalValue = textOrEmpty(map, QStringLiteral("TypicalValue"));
        parseValueKind(textOrEmpty(map, QStringLiteral("ValType")), p.valueKind);
        map.pop(1);
    }
    map.pop(pushed);
    return true;
}

// The caller pushes the section first and pops it afterwards, also when this returns false. Unit,
// range and the other definitions of existing entries stay.
bool TypeValues::readValues(SettingsMap& map)
{
    const int n = count(map);
    if (n <= 0) {
        showInformation(QStringLiteral("Type ") + _itemName + QStringLiteral(" does not contain any parameters "));
        return false;
    }
    resize(n);
    for (int i = 1; i <= n; ++i) {
        ItemParameter& p = parameter(i - 1);
        map.push(QStringLiteral("Parameter") + twoDigitNumber(i));
        p.name = textOrEmpty(map, QStringLiteral("Name"));
        p.value = textOrEmpty(map, QStringLiteral("Value"));
        // A missing value is only logged and the entry stays with an empty text, so a partly
        // filled file still loads.
        if (p.value.isEmpty())
            logDebug("%s",
                     (QStringLiteral("Parameter ") + p.name + QStringLiteral("had no Value\n")).toUtf8().constData());
        map.pop(1);
    }
    return true;
}

// Sets the prefix, folder and name key before reading, so they hold even when readType fails.
bool TypeValues::readMachineType(SettingsMap& map)
{
    mainPrefix = QStringLiteral("MachineType");
    _dirForWriting = QStringLiteral("MachineTypes");
    key4ItemName = QStringLiteral("Name");
    return readType(map, QStringLiteral("Name"), QStringLiteral("MachineType"), QString());
}

// This and the structural variant fill the same list, so one object holds the parameters of
// whichever was read last.
bool TypeValues::readMaterialTypeFunctional(SettingsMap& map)
{
    return readType(map, QStringLiteral("Name"), QStringLiteral("MaterialType"), QStringLiteral("FunctionalParameters"));
}

bool TypeValues::readMaterialTypeStructural(SettingsMap& map)
{
    return readType(map, QStringLiteral("Name"), QStringLiteral("MaterialType"), QStringLiteral("StructuralParameters"));
}

// Writes a header block and a type block from the root of the map. The prefix is reset at both
// ends, so a caller's own prefix is not kept. Name and description come from the arguments and not
// from the members.
void TypeValues::writeTypeFile(SettingsMap& map, int fileKind, const QString& name, const QString& description) const
{
    map.resetPrefix();
    map.push(QStringLiteral("Header"));
    map.put(QStringLiteral("Release"), QString::fromStdString(releaseName(PresentRelease)), QString());
    map.put(QStringLiteral("Creator"), QStringLiteral("Orvantis GmbH"), QString());
    map.put(QStringLiteral("Revision"), FileHeader().getRevision(), QString());
    map.pop(1);
    // Here 1 selects the machine type and any other number the material type. This differs from
    // ItemKind, where 1 is MaterialTypeKind.
    const QString block = fileKind == 1 ? QStringLiteral("MachineType") : QStringLiteral("MaterialType");
    const QString nameKey = fileKind == 1 ? QStringLiteral("Name") : QStringLiteral("MaterialTypeName");
    map.push(block);
    map.put(QStringLiteral("Description"), description, QString());
    map.put(nameKey, name, QString());
    map.put(QStringLiteral("ParamCount"), nParam, QString());
    for (int i = 1; i <= nParam; ++i) {
        const ItemParameter& p = parameter(i - 1);
        map.push(definitionBlock(i));
        map.put(QStringLiteral("Name"), p.name, QString());
        map.put(QStringLiteral("Description"), p.description, QString());
        map.put(QStringLiteral("Unit"), p.unit, QString());
        map.put(QStringLiteral("ValType"), valueKindText(p.valueKind), QString());
        map.put(QStringLiteral("Range"), p.rangeMin + QLatin1Char(',') + p.rangeMax, QString());
        map.put(QStringLiteral("TypicalValue"), p.typicalValue, QString());
        map.pop(1);
    }
    map.resetPrefix();
}

// Writes below the caller's prefix and restores it, unlike writeTypeFile, so several sections can
// go into one block. Values are not written; writeValues does that.
void TypeValues::writeDefinitions(SettingsMap& map, const QString& section) const
{
    map.push(section);
    map.put(QStringLiteral("ParamCount"), nParam, QString());
    for (int i = 1; i <= nParam; ++i) {
        const ItemParameter& p = parameter(i - 1);
        map.push(definitionBlock(i));
        map.put(QStringLiteral("Name"), p.name, QString());
        map.put(QStringLiteral("Description"), p.description, QString());
        map.put(QStringLiteral("ValType"), valueKindText(p.valueKind), QString());
        map.put(QStringLiteral("Unit"), p.unit, QString());
        // Both limits go into one text, so "0" and "10" become "0,10", which readType takes apart
        // again as a list.
        map.put(QStringLiteral("Range"), p.rangeMin + QLatin1Char(',') + p.rangeMax, QString());
        map.put(QStringLiteral("TypicalValue"), p.typicalValue, QString());
        map.pop(1);
    }
    map.pop(1);
}

void TypeValues::writeFunctionalParameters(SettingsMap& map) const
{
    writeDefinitions(map, QStringLiteral("FunctionalParameters"));
}

void TypeValues::writeStructuralParameters(SettingsMap& map) const
{
    writeDefinitions(map, QStringLiteral("StructuralParameters"));
}

void TypeValues::writeValues(SettingsMap& map, const QString& section) const
{
    map.push(section);
    map.put(QStringLiteral("ParamCount"), nParam, QString());
    for (int i = 1; i <= nParam; ++i) {
        const ItemParameter& p = parameter(i - 1);
        map.push(QStringLiteral("Parameter") + twoDigitNumber(i));
        map.put(QStringLiteral("Name"), p.name, QString());
        // The unit is handed over together with the value, where the other keys pass an empty
        // text.
        map.put(QStringLiteral("Value"), p.value, p.unit);
        map.pop(1);
    }
    map.pop(1);
}

// The limits come from the arguments, and only the value and its kind from the item. Both limits
// belong to the range: with 1 and 5, the values 1 and 5 pass and 6 does not.
bool TypeValues::isValueInRange(const QString& minimum, const QString& maximum, int index, const TypeValues& item)
{
    const ItemParameter& p = item.parameter(index);
    if (p.valueKind == Ordinal || p.valueKind == Boolean) {
        // Text that is no integer converts to 0, so an empty value passes for limits 0 and 1 but
        // not for 1 and 5.
        const int low = minimum.toInt();
        const int high = maximum.toInt();
        const int value = p.value.toInt();
        return low <= value && value <= high;
    }
    const double low = minimum.toDouble();
    const double high = maximum.toDouble();
    const double value = p.value.toDouble();
    // A comparison with NaN never rejects.
    return !(low > value || value > high);
}

QString TypeValues::placeholderText() const
{
    return QString();
}

bool TypeValues::placeholderCheck(const QString&, const QString&) const
{
    return false;
}

void TypeValues::showContents() const
{
    QString t = QStringLiteral("_itemName = ") + _itemName + QLatin1Char('\n') + QStringLiteral("itemTypeDescription = ") +
                itemTypeDescription + QLatin1Char('\n') + QStringLiteral("mainPrefix = ") + mainPrefix +
                QLatin1Char('\n') + QStringLiteral("key4ItemName = ") + key4ItemName + QLatin1Char('\n') +
                QStringLiteral("_dirForWriting = ") + _dirForWriting + QLatin1Char('\n') + QStringLiteral("nParam = ") +
                QString::number(nParam) + QLatin1Char('\n');
    for (const ItemParameter& p : parameters) {
        // For a Boolean the fixed choice is shown and the stored limits are left out.
        if (p.valueKind == Boolean)
            t += p.name + QStringLiteral("Boolean : 0 or 1 \n");
        else
            t += p.name + QStringLiteral(" range = ") + p.rangeMin + QLatin1Char(',') + p.rangeMax + QLatin1Char('\n');
    }
    showInformation(t);
}

}  // namespace tessaro
