/*
 * Tests a permeability record that holds a type, a state and a table of temperature points with
 * three components each. Setters, reset, validation, the settings text and the comparison with a
 * data-base record are covered, largely by tables of cases run through one loop. The type decides
 * how many components matter: an isotropic record is judged and written by its first one, an
 * anisotropic record by all three. Validation replaces the caller's message, whereas the data-base
 * comparison appends to it.
 */
#include "structure/materials/PermeabilityProperty.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <string>

#include <functional>

namespace tessaro {
namespace {

using Values = PermeabilityProperty::Values;

Values componentsOf(PermeabilityProperty& p)
{
    return {p.component(0), p.component(1), p.component(2)};
}

TEST(PermeabilityPropertyTest, SettersAndReset)
{
    PermeabilityProperty p;
    EXPECT_EQ(p.type(), QStringLiteral("Isotropic"));
    p.setAnisotropic(1e-12, 2e-12, 3e-12);
    EXPECT_EQ(p.type(), QStringLiteral("Anisotropic"));
    EXPECT_EQ(componentsOf(p), (Values{1e-12, 2e-12, 3e-12}));
    p.setIsotropic(4e-12);
    EXPECT_EQ(componentsOf(p), (Values{4e-12, 4e-12, 4e-12}));

    p.setState(PropertyState::TempRange);
    // The expected components lie halfway between the two points: at 20, midway from 0 to 40,
    // linear interpolation gives 1 + (3 - 1) * 20 / 40 = 2, and likewise 4 and 6.
    p.setTable({{0.0, {1.0, 2.0, 3.0}}, {40.0, {3.0, 6.0, 9.0}}});
    EXPECT_EQ(componentsOf(p), (Values{2.0, 4.0, 6.0}));
    p.reset();
    EXPECT_EQ(p.type(), QStringLiteral("Isotropic"));
    EXPECT_EQ(p.state(), PropertyState::Manual);
    // Reset drops both table points and leaves a single zero point at 20.
    EXPECT_EQ(p.table().getTable(), (PermeabilityProperty::Table{{20.0, {0.0, 0.0, 0.0}}}));
}

TEST(PermeabilityPropertyTest, CheckTestsComponentsOfItsType)
{
    const QString negative = QStringLiteral("A negative 'Permeability' is not allowed.");
    struct Case {
        const char* what;
        std::function<void(PermeabilityProperty&)> set;
        // Empty means that the check must pass and leave the caller's message as it was.
        QString message;
    };
    const Case cases[] = {
        {"default", [](PermeabilityProperty&) {}, QString()},
        {"not defined with bad type",
         [](PermeabilityProperty& p) {
             // The state NotDefined takes precedence: the same unknown type that fails in the next
             // case is accepted here.
             p.setType(QStringLiteral("Orthotropic"));
             p.setState(PropertyState::NotDefined);
         },
         QString()},
        {"bad type", [](PermeabilityProperty& p) { p.setType(QStringLiteral("Orthotropic")); },
         QStringLiteral("The type must be 'Isotropic' or 'Anisotropic'.")},
        {"anisotropic negative y", [](PermeabilityProperty& p) { p.setAnisotropic(1.0, -1.0, 1.0); }, negative},
        {"anisotropic negative z", [](PermeabilityProperty& p) { p.setAnisotropic(1.0, 1.0, -1.0); }, negative},
        // Only kx counts for an isotropic record.
        {"isotropic negative y",
         [](PermeabilityProperty& p) {
             // The order matters. setAnisotropic stores the negative y but also sets the type, so
             // the type has to be switched back afterwards; setIsotropic would overwrite y as
             // well.
             p.setAnisotropic(1.0, -1.0, 1.0);
             p.setType(QStringLiteral("Isotropic"));
         },
         QString()},
        {"isotropic negative", [](PermeabilityProperty& p) { p.setIsotropic(-1.0); }, negative},
    };
    for (const Case& c : cases) {
        PermeabilityProperty p;
        c.set(p);
        QString message = QStringLiteral("untouched");
        EXPECT_EQ(p.check(message), c.message.isEmpty()) << c.what;
        EXPECT_EQ(message, c.message.isEmpty() ? QStringLiteral("untouched") : c.message) << c.what;
    }
}

TEST(PermeabilityPropertyTest, ReadsAndWritesBlock)
{
    struct Case {
        // Serves as both input and expected output, so each text must match the writer's key
        // order, number format and units exactly.
        const char* text;
        PropertyState state;
        const char* type;
        Values values;
    };
    const Case cases[] = {
        {"P:Type Isotropic\nP:Permeability 2e-12 [m^2]\n", PropertyState::Manual, "Isotropic", {2e-12, 2e-12, 2e-12}},
        {"P:Type Anisotropic\nP:PermeabilityX 1 [m^2]\nP:PermeabilityY 2 [m^2]\nP:PermeabilityZ 3 [m^2]\n",
         PropertyState::Manual, "Anisotropic", {1.0, 2.0, 3.0}},
        {"P:Type NotDefined\n", PropertyState::NotDefined, "Isotropic", {0.0, 0.0, 0.0}},
        {"P:Type OutOfRange\n", PropertyState::OutOfRange, "Isotropic", {0.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        SettingsMap map;
        ASSERT_TRUE(map.readString(QString::fromLatin1(c.text)));
        PermeabilityProperty p;
        p.read(map, 5, QStringLiteral("P"));
        EXPECT_EQ(p.state(), c.state) << c.text;
        EXPECT_EQ(p.type(), QString::fromLatin1(c.type)) << c.text;
        // Constant values are held as one table point at 20, and a single isotropic number fills
        // all three components. For NotDefined and OutOfRange the "Type" line sets the state
        // instead, while the type stays Isotropic and the values zero.
        EXPECT_EQ(p.table().firstPoint(), (PermeabilityProperty::Table::value_type{20.0, c.values})) << c.text;

        SettingsMap out;
        p.write(out, QStringLiteral("P"));
        EXPECT_EQ(out.toText(false, false).toStdString(), std::string(c.text)) << c.text;
    }

    // An unknown type is kept as text (the check refuses it) and read as isotropic.
    SettingsMap map;
    // With no "Type" line the type comes back empty, yet the single value 5 still reaches all
    // three components.
    map.readString(QStringLiteral("P:Permeability 5\n"));
    PermeabilityProperty p;
    p.read(map, 5, QStringLiteral("P"));
    EXPECT_EQ(p.type(), QString());
    EXPECT_EQ(componentsOf(p), (Values{5.0, 5.0, 5.0}));
}

TEST(PermeabilityPropertyTest, DataBaseComparisonAppendsFirstDisagreement)
{
    auto isotropicOf = [](double k) {
        PermeabilityProperty p;
        p.setIsotropic(k);
        return p;
    };
    auto anisotropicOf = [](double kx, double ky, double kz) {
        PermeabilityProperty p;
        p.setAnisotropic(kx, ky, kz);
        return p;
    };
    const QString m2 = QStringLiteral(" m\u00B2)");
    // The material's value comes before this part and the data-base value after it, so the first
    // case reads 2e-10 against 1e-10.
    const QString tail = QStringLiteral(" for material 'Felt' does not match with your data-base (");
    struct Case {
        const char* what;
        PermeabilityProperty dataBase;
        PermeabilityProperty material;
        QString appended;  // empty: the records agree
    };
    // Values are compared with a tolerance: 1.0000001e-10 agrees with 1e-10. When x and z both
    // differ, only x is reported. Differing types are a mismatch even if all components are equal,
    // as with 1 against (1, 1, 1).
    const Case cases[] = {
        {"isotropic value", isotropicOf(1e-10), isotropicOf(2e-10),
         QStringLiteral("The 'Permeability' value (2e-10") + m2 + tail + QStringLiteral("1e-10") + m2 +
             QStringLiteral("!\n")},
        {"isotropic agrees", isotropicOf(1e-10), isotropicOf(1.0000001e-10), QString()},
        {"z only", anisotropicOf(1, 2, 3), anisotropicOf(1, 2, 4),
         QStringLiteral("The 'Permeability' value in z-direction (4") + m2 + tail + QStringLiteral("3") + m2 +
             QStringLiteral("!\n")},
        {"x before z", anisotropicOf(1, 2, 3), anisotropicOf(1.5, 2, 4),
         QStringLiteral("The 'Permeability' value in x-direction (1.5") + m2 + tail + QStringLiteral("1") + m2 +
             QStringLiteral("!\n")},
        {"types differ", isotropicOf(1), anisotropicOf(1, 1, 1),
         QStringLiteral("The type of the 'Permeability' for material 'Felt' does not match with your data-base!\n")},
    };
    for (const Case& c : cases) {
        // The cases are const, so the comparison is called on a local, modifiable copy.
        PermeabilityProperty dataBase = c.dataBase;
        // Text already in the message must survive in front of the new sentence, which lets a
        // caller collect the results of several comparisons in one string.
        QString message = QStringLiteral("before\n");
        EXPECT_EQ(dataBase.matchesDataBase(c.material, message, QStringLiteral("Felt")), c.appended.isEmpty())
            << c.what;
        EXPECT_EQ(message, QStringLiteral("before\n") + c.appended) << c.what;
    }
}

}  // namespace
}  // namespace tessaro
