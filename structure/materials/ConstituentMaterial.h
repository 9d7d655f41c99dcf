#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tessaro {

class SettingsMap;

// What one material ID of a structure is made of: its type and the names of
// the solid and the fluid that fill it (a material data-base name, "Manual"
// when the values are given in the parameter block, or "Undefined"). The
// property values themselves live elsewhere.
class ConstituentMaterial {
public:
    // Type texts in type order: "Pore", "Solid", "Porous", "Undefined".
    static const QStringList& materialTypeNames();

    ConstituentMaterial();

    void makeSolid(const QString& name);
    void makeFluid(const QString& name);
    void setPore();
    void setManualSolid();
    void setManualFluid();
    void setManualPorous();

    // Never fails; an unknown type text gives an undefined material.
    void read(SettingsMap& map, int release, const QString& prefix);
    // Normalises the names to the flags first, so it changes the record.
    void write(SettingsMap& map, const QString& prefix);
    bool check(QString& message) const;

    QString displayName(bool detailed) const;
    QString name() const;
    QString phaseName() const;
    bool isManual() const;

    bool operator==(const ConstituentMaterial& other) const;
    bool operator!=(const ConstituentMaterial& other) const { return !(*this == other); }

    std::int32_t materialType;  // 0 pore, 1 solid, 2 porous, 3 undefined
    std::int32_t hasSolid;      // 1 when solidName is not "Undefined"
    std::int32_t hasFluid;      // 1 when fluidName is not "Undefined"
    QString solidName;
    QString fluidName;
    QString information;  // stands in for the name of a "Manual" material

private:
    void set(std::int32_t type, const QString& solid, const QString& fluid);
};

}  // namespace tessaro
