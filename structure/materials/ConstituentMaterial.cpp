#include "structure/materials/ConstituentMaterial.h"

#include "core/settings/SettingsMap.h"
#include "structure/materials/PropertyMapAccess.h"

namespace tessaro {

namespace {

constexpr QLatin1String undefined("Undefined");
constexpr QLatin1String manual("Manual");

}  // namespace

const QStringList& ConstituentMaterial::materialTypeNames()
{
    static const QStringList names{QStringLiteral("Pore"), QStringLiteral("Solid"), QStringLiteral("Porous"),
                                   QStringLiteral("Undefined")};
    return names;
}

ConstituentMaterial::ConstituentMaterial()
{
    set(3, undefined, undefined);
}

void ConstituentMaterial::set(std::int32_t type, const QString& solid, const QString& fluid)
{
    materialType = type;
    solidName = solid;
    fluidName = fluid;
    hasSolid = solidName != undefined ? 1 : 0;
    hasFluid = fluidName != undefined ? 1 : 0;
    information.clear();
}

void ConstituentMaterial::makeSolid(const QString& name)
{
    set(1, name, undefined);
}

void ConstituentMaterial::makeFluid(const QString& name)
{
    set(0, undefined, name);
}

void ConstituentMaterial::setPore()
{
    set(0, undefined, undefined);
}

void ConstituentMaterial::setManualSolid()
{
    set(1, manual, undefined);
}

void ConstituentMaterial::setManualFluid()
{
    set(0, undefined, manual);
}

void ConstituentMaterial::setManualPorous()
{
    set(2, manual, manual);
}

void ConstituentMaterial::read(SettingsMap& map, int release, const QString& prefix)
{
    using A = PropertyMapAccess;
    materialType = 3;
    solidName = undefined;
    fluidName = undefined;
    // Stale information of an earlier record must not survive into this one.
    information.clear();

    const QString type = A::text(map, A::key(prefix, QStringLiteral("Type")));
    const QString nameKey = A::key(prefix, QStringLiteral("Name"));
    bool known = true;
    if (type == QLatin1String("Pore")) {
        materialType = 0;
    } else if (type == QLatin1String("Solid")) {
        materialType = 1;
        solidName = A::text(map, nameKey);
    } else if (type == QLatin1String("Fluid")) {
        materialType = 0;
        fluidName = A::text(map, nameKey);
    } else if (type == QLatin1String("Porous")) {
        materialType = 2;
        solidName = A::text(map, nameKey);
        fluidName = A::text(map, A::key(prefix, QStringLiteral("Fluid")));
    } else {
        known = false;
    }
    // The information text exists from release 5 ("2017") on.
    if (known && release >= 5)
        information = A::text(map, A::key(prefix, QStringLiteral("Information")));

    hasSolid = solidName != undefined ? 1 : 0;
    hasFluid = fluidName != undefined ? 1 : 0;
}

void ConstituentMaterial::write(SettingsMap& map, const QString& prefix)
{
    using A = PropertyMapAccess;
    if (hasFluid == 0)
        fluidName = undefined;
    if (hasSolid == 0)
        solidName = undefined;

    const QString typeKey = A::key(prefix, QStringLiteral("Type"));
    const QString nameKey = A::key(prefix, QStringLiteral("Name"));
    const QString informationKey = A::key(prefix, QStringLiteral("Information"));
    // Types outside 0 to 2 have no text of their own and are written as undefined.
    if (materialType < 0 || materialType > 2) {
        map.put(typeKey, QString(undefined), QString());
        return;
    }
    if (materialType == 0 && fluidName == undefined) {
        map.put(typeKey, QStringLiteral("Pore"), QString());
        map.put(nameKey, QString(undefined), QString());
        map.put(informationKey, information, QString());
        return;
    }
    map.put(nameKey, materialType == 0 ? fluidName : solidName, QString());
    map.put(typeKey, materialType == 0 ? QStringLiteral("Fluid") : materialTypeNames()[materialType], QString());
    if (materialType == 2)
        map.put(A::key(prefix, QStringLiteral("Fluid")), fluidName, QString());
    map.put(informationKey, information, QString());
}

bool ConstituentMaterial::check(QString& message) const
{
    if (solidName.isEmpty()) {
        message = QStringLiteral("No 'Solid' material specified.");
        return false;
    }
    if (fluidName.isEmpty()) {
        message = QStringLiteral("No 'Fluid' material specified.");
        return false;
    }
    if (materialType == -1) {
        message = QStringLiteral("The 'MaterialType' must be in {") + materialTypeNames().join(QLatin1Char(',')) +
                  QStringLiteral("}");
        return false;
    }
    if (materialType == 1 && hasFluid == 1) {
        message = QStringLiteral("If the 'MaterialType' is 'Solid' the 'Fluid' must be 'Undefined'.");
        return false;
    }
    if (materialType == 0 && hasSolid == 1) {
        message = QStringLiteral("If the 'MaterialType' is 'Pore' the 'Solid' must be 'Undefined'.");
        return false;
    }
    return true;
}

QString ConstituentMaterial::displayName(bool detailed) const
{
    switch (materialType) {
    case 0:
        if (!detailed || fluidName == undefined)
            return QStringLiteral("Pore");
        return fluidName + QStringLiteral(" (Fluid)");
    case 1:
        if (solidName == undefined)
            return QStringLiteral("Solid");
        return solidName + QStringLiteral(" (Solid)");
    case 2:
        if (!detailed)
            return solidName + QStringLiteral(" (Porous)");
        if (solidName == undefined)
            return QStringLiteral("Porous");
        if (fluidName == undefined)
            return solidName + QStringLiteral(" (Porous)");
        return fluidName + QStringLiteral(" in ") + solidName + QStringLiteral(" (Porous)");
    default:
        return QString(undefined);
    }
}

QString ConstituentMaterial::name() const
{
    QString base;
    switch (materialType) {
    case 0:
        base = fluidName == undefined ? QStringLiteral("Pore") : fluidName;
        break;
    case 1:
        base = solidName == undefined ? QStringLiteral("Solid") : solidName;
        break;
    case 2:
        if (solidName == undefined || (fluidName == undefined && solidName == manual))
            base = QStringLiteral("Porous");
        else if (solidName == manual)
            base = fluidName + QStringLiteral(" in Porous");
        else
            base = fluidName + QStringLiteral(" in ") + solidName;
        break;
    default:
        base = undefined;
        break;
    }
    if (information.isEmpty())
        return base;
    if (base == manual)
        return information;
    return base + QStringLiteral(" [") + information + QStringLiteral("]");
}

QString ConstituentMaterial::phaseName() const
{
    if (materialType == 0)
        return QStringLiteral("Pore");
    if (materialType == 1 || materialType == 2)
        return solidName;
    return QString(undefined);
}

bool ConstituentMaterial::isManual() const
{
    return solidName == manual || fluidName == manual;
}

bool ConstituentMaterial::operator==(const ConstituentMaterial& other) const
{
    return materialType == other.materialType && hasSolid == other.hasSolid && hasFluid == other.hasFluid &&
           solidName == other.solidName && fluidName == other.fluidName && information == other.information;
}

}  // namespace tessaro
