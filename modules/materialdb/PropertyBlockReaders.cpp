/*
 * Turns the property blocks of one material entry into the property records of the structure code.
 * The flow, density, diffusion and permeability readers share one path: reset the record, check
 * that the block exists, enter it with a prefix scope, then store either one fixed value or a
 * table built from parallel lists. Conductivity and mechanics check for the block only and leave
 * its parsing to the readDataBase method of their record classes.
 */
#include "modules/materialdb/PropertyBlockReaders.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "structure/materials/ConductivityList.h"
#include "structure/materials/DensityProperty.h"
#include "structure/materials/DiffusivityProperty.h"
#include "structure/materials/FluidProperties.h"
#include "structure/materials/MechanicalProperties.h"
#include "structure/materials/PermeabilityProperty.h"
#include "structure/materials/PropertyMapAccess.h"

#include <array>
#include <vector>

namespace tessaro {

namespace {

using A = PropertyMapAccess;

// The value lists of a table block, all of the length of "Temperature";
// false when one differs.
template <std::size_t N>
bool readLists(SettingsMap& map, const std::array<QString, N>& keys, std::vector<double>& temperatures,
               std::array<std::vector<double>, N>& lists)
{
    // The temperatures set the row count that each value list must match. Lists that are all empty
    // match too and lead to a table without rows.
    temperatures = A::numberList(map, QStringLiteral("Temperature"));
    for (std::size_t i = 0; i < N; ++i) {
        lists[i] = A::numberList(map, keys[i]);
        // Three temperatures with two densities end here. The callers index all lists with one
        // counter up to the temperature count, so a shorter list would be read past its end.
        if (lists[i].size() != temperatures.size())
            return false;
    }
    return true;
}

bool isFixed(SettingsMap& map)
{
    // Only this exact text selects the single value; the benchmark files, for example, write
    // "Temperature" for a table.
    return A::text(map, keys::Parameter) == QLatin1String("None");
}

}  // namespace

bool readFlowFromDataBase(SettingsMap* entry, FluidProperties& fluid)
{
    // Comes before the checks, so that a missing entry or block leaves no values of the material
    // read before.
    fluid.reset();
    if (!entry || !entry->contains(QStringLiteral("Flow")))
        return false;
    SettingsMap& map = *entry;
    // Leaves the block again on every return below, so the next reader finds the entry's own
    // level.
    A::PrefixScope scope(map, QStringLiteral("Flow"));
    const std::array<QString, 2> keys{QStringLiteral("Density"), QStringLiteral("Viscosity")};
    if (isFixed(map)) {
        fluid.setState(PropertyState::FixedTemp);
        // The order density, viscosity is the same in keys, in setValues and in the table rows;
        // change it in all of them together.
        fluid.setValues(A::number(map, keys[0]), A::number(map, keys[1]));
        return true;
    }
    fluid.setState(PropertyState::TempRange);
    std::vector<double> t;
    std::array<std::vector<double>, 2> v;
    // A rejected block leaves the record in state TempRange with no table set after the reset, so
    // callers must look at the return value.
    if (!readLists(map, keys, t, v))
        return false;
    FluidProperties::Table rows;
    // Row i joins the i-th value of each list: temperatures 0,10 with densities 999.8,999.7 give a
    // second row of 10 with 999.7 and the second viscosity.
    for (std::size_t i = 0; i < t.size(); ++i)
        rows.push_back({t[i], {v[0][i], v[1][i]}});
    fluid.setTable(std::move(rows));
    return true;
}

namespace {

// Solid density and diffusion coefficient: one value per row.
template <typename Record>
bool readSingleValueBlock(SettingsMap* entry, Record& record, const QString& block, const QString& valueKey)
{
    // Record can be any class with reset, setState, setValue, setTable and a Table whose rows are
    // built from a temperature and one value.
    record.reset();
    if (!entry || !entry->contains(block))
        return false;
    SettingsMap& map = *entry;
    A::PrefixScope scope(map, block);
    if (isFixed(map)) {
        record.setState(PropertyState::FixedTemp);
        record.setValue(A::number(map, valueKey));
        return true;
    }
    record.setState(PropertyState::TempRange);
    std::vector<double> t;
    std::array<std::vector<double>, 1> v;
    if (!readLists(map, std::array<QString, 1>{valueKey}, t, v))
        return false;
    typename Record::Table rows;
    for (std::size_t i = 0; i < t.size(); ++i)
        rows.push_back({t[i], v[0][i]});
    record.setTable(std::move(rows));
    return true;
}

}  // namespace

bool readSolidDensityFromDataBase(SettingsMap* entry, DensityProperty& density)
{
    return readSingleValueBlock(entry, density, QStringLiteral("Solid"), QStringLiteral("Density"));
}

bool readDiffusionFromDataBase(SettingsMap* entry, DiffusivityProperty& diffusivity)
{
    return readSingleValueBlock(entry, diffusivity, QStringLiteral("DiffusionCoefficient"),
                                QStringLiteral("Diffusivity"));
}

bool readPermeabilityFromDataBase(SettingsMap* entry, PermeabilityProperty& permeability)
{
    permeability.reset();
    if (!entry || !entry->contains(QStringLiteral("Permeability")))
        return false;
    SettingsMap& map = *entry;
    A::PrefixScope scope(map, QStringLiteral("Permeability"));
    const bool fixed = isFixed(map);
    const QString type = A::text(map, keys::Type);
    permeability.setType(type);
    // Any type text other than "Anisotropic" takes the isotropic branches, which read the single
    // key "Permeability".
    const bool anisotropic = type == QLatin1String("Anisotropic");
    if (fixed) {
        permeability.setState(PropertyState::FixedTemp);
        if (anisotropic)
            permeability.setAnisotropic(A::number(map, QStringLiteral("PermeabilityX")),
                                        A::number(map, QStringLiteral("PermeabilityY")),
                                        A::number(map, QStringLiteral("PermeabilityZ")));
        else
            permeability.setIsotropic(A::number(map, QStringLiteral("Permeability")));
        return true;
    }
    permeability.setState(PropertyState::TempRange);
    std::vector<double> t;
    PermeabilityProperty::Table rows;
    if (anisotropic) {
        std::array<std::vector<double>, 3> v;
        const std::array<QString, 3> keys{QStringLiteral("PermeabilityX"), QStringLiteral("PermeabilityY"),
                                          QStringLiteral("PermeabilityZ")};
        if (!readLists(map, keys, t, v))
            return false;
        for (std::size_t i = 0; i < t.size(); ++i)
            rows.push_back({t[i], {v[0][i], v[1][i], v[2][i]}});
    } else {
        std::array<std::vector<double>, 1> v;
        if (!readLists(map, std::array<QString, 1>{QStringLiteral("Permeability")}, t, v))
            return false;
        // The table has three columns for either type, so the one isotropic value is repeated: 20
        // degrees with value 3 becomes the row 20, {3, 3, 3}.
        for (std::size_t i = 0; i < t.size(); ++i)
            rows.push_back({t[i], {v[0][i], v[0][i], v[0][i]}});
    }
    permeability.setTable(std::move(rows));
    return true;
}

bool readConductivityFromDataBase(const QString& blockName, SettingsMap* entry, ConductivityList& list,
                                  int release, const QString& materialType)
{
    if (!entry)
        return false;
    // From here on the old content is gone: an entry without the block returns false with an empty
    // list.
    list.clear();
    // An index kept from a longer list could lie beyond the end of the new one.
    list.setCurrentIndex(0);
    if (!entry->contains(blockName))
        return false;
    if (materialType == QLatin1String("Porous")) {
        // The entry is passed at its own level together with the block name, so no prefix scope is
        // opened here.
        list.readDataBase(*entry, release, blockName);
        return true;
    }
    // Other materials get a list of exactly one element, read into a fresh property first.
    ConductivityProperty property;
    property.readDataBase(*entry, release, blockName);
    list.add(property);
    return true;
}

bool readMechanicsFromDataBase(SettingsMap* entry, MechanicalProperties& mechanics)
{
    if (!entry || !entry->contains(QStringLiteral("Elasticity")))
        return false;
    // The release is fixed here, while the conductivity reader takes it from its caller.
    mechanics.readDataBase(*entry, 5, QStringLiteral("Elasticity"));
    return true;
}

}  // namespace tessaro
