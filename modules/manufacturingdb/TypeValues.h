#pragma once

#include <QString>

#include <vector>

namespace tessaro {

class SettingsMap;

// How the texts of a parameter compare.
enum ValueKind : int
{
    Continuous = 0,
    Ordinal = 1,
    Boolean = 2
};

// "CONTINUOUS", "ORDINAL", "BOOLEAN"; empty for any other value.
QString valueKindText(int kind);
// The first exact match sets kind; no match leaves it as it was.
void parseValueKind(const QString& text, ValueKind& kind);

// One parameter of an item. Numbers stay the texts the user typed or the
// file held; nothing converts them on the way in or out.
struct ItemParameter {
    QString name;
    QString unit;
    QString description;
    QString rangeMin;
    QString rangeMax;
    QString typicalValue;
    ValueKind valueKind = Continuous;
    QString value;
};

// A manufacturing data-base item in memory: a machine type or web type
// definition, or (through ObjectValues) a web or machine with its values.
// Readers read relative to the map's current prefix; after a failed read the
// prefix state is not meant to be used again.
class TypeValues
{
public:
    TypeValues() = default;
    virtual ~TypeValues() = default;
    TypeValues(const TypeValues&) = default;
    TypeValues& operator=(const TypeValues&) = default;

    // Kind 1 is the machine side; for the web side isObject tells a web (non-zero)
    // from a web type and sets prefix, name key and folder.
    void setKind(int kind, int isObject);
    void define(const QString& name, const QString& description, int count, const QString& mainPrefix,
                const QString& nameKey);
    // Write the parameter at the cursor and step on; the new cursor.
    int setParameter(const QString& name, const QString& description, const QString& rangeMin,
                     const QString& rangeMax, const QString& typicalValue, ValueKind valueKind, const QString& unit);
    int setValue(const QString& value);
    ItemParameter previousParameter();
    int moveCursorToLast();
    ItemParameter& parameter(int index) { return parameters[static_cast<std::size_t>(index)]; }
    const ItemParameter& parameter(int index) const { return parameters[static_cast<std::size_t>(index)]; }
    // Everything but the item name.
    void copyDefinition(const TypeValues& other);
    void setDescription(const QString& text) { itemTypeDescription = text; }
    void setMachineTypeName(const QString& text) { machineTypeName = text; }

    QString itemName() const { return _itemName; }
    QString description() const { return itemTypeDescription; }
    QString dirForWriting() const { return _dirForWriting; }
    QString getMachineTypeName() const { return machineTypeName; }
    int paramCount() const { return nParam; }
    int getCursor() const { return cursor; }
    int getKind() const { return kind; }

    bool readType(SettingsMap& map, const QString& nameKey, const QString& prefix, const QString& section);
    bool readValues(SettingsMap& map);
    bool readMachineType(SettingsMap& map);
    bool readMaterialTypeFunctional(SettingsMap& map);
    bool readMaterialTypeStructural(SettingsMap& map);

    // A whole type file: "Header", then the "MachineType" block (kind 1) or
    // "MaterialType" block with its parameters.
    void writeTypeFile(SettingsMap& map, int kind, const QString& name, const QString& description) const;
    void writeFunctionalParameters(SettingsMap& map) const;
    void writeStructuralParameters(SettingsMap& map) const;
    void writeValues(SettingsMap& map, const QString& section) const;

    // The value of parameter index of item within [minimum, maximum]:
    // integers for ordinal and boolean parameters, numbers otherwise.
    static bool isValueInRange(const QString& minimum, const QString& maximum, int index, const TypeValues& item);

    // Empty; nothing asks for it.
    virtual QString placeholderText() const;
    // The fields in a box.
    virtual void showContents() const;
    // False; nothing asks for it.
    virtual bool placeholderCheck(const QString& first, const QString& second) const;

protected:
    void resize(int count);
    void writeDefinitions(SettingsMap& map, const QString& section) const;

    int kind = 0;
    int isObject = 0;
    QString _itemName{QLatin1String("")};
    QString itemTypeDescription;
    QString mainPrefix;
    QString key4ItemName;
    QString _dirForWriting;
    QString machineTypeName;
    std::vector<ItemParameter> parameters;
    int nParam = 0;
    int cursor = 0;
    int highestIndex = 0;
};

}  // namespace tessaro
