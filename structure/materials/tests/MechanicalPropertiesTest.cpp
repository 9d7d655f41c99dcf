/*
 * Exercises a list of material laws together with its current index: lookup by name, validation,
 * and reading and writing through a settings map. The index is zero-based in memory but one-based
 * in messages and in the "Current" key, so many expected values differ by one. Reading and writing
 * come in two forms, a plain one that handles "Current" and a data-base one that does not.
 * Expected texts are compared exactly, so key order, units and spacing are part of what is tested.
 */
#include "structure/materials/MechanicalProperties.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace {

// Uses EXPECT rather than ASSERT because a fatal assertion needs a function returning void; a
// parse error is recorded as a failure and the map is still returned.
SettingsMap mapOf(const QString& text)
{
    SettingsMap map;
    EXPECT_TRUE(map.readString(text)) << map.errorText().toStdString();
    return map;
}

// Fills just the first slot of each triple. With thermal expansion off, the block written for such
// a law holds only its name, type, expansion flag, modulus and ratio.
MaterialLaw isotropic(const QString& name, double e, double nu)
{
    MaterialLaw law;
    law.setName(name);
    law.setAllowThermalExpansion(false);
    law.setYoungsModuli({e, 0, 0});
    law.setPoissonRatios({nu, 0, 0});
    return law;
}

TEST(MechanicalPropertiesTest, FindOrAddAppendsMissingLawAsNotDefined)
{
    MechanicalProperties laws;
    EXPECT_FALSE(laws.isDefined());
    EXPECT_EQ(MechanicalProperties::entryKey(), QStringLiteral("MaterialLaw"));

    MaterialLaw& first = laws.findOrAdd(QString());
    EXPECT_EQ(first.name(), QStringLiteral("Undefined"));
    EXPECT_EQ(first.state(), PropertyState::NotDefined);
    // The list counts as defined as soon as it holds a law, even when that law's own state is
    // NotDefined.
    EXPECT_TRUE(laws.isDefined());
    EXPECT_EQ(laws.currentIndex(), 0);

    laws.findOrAdd(QStringLiteral("Steel"));
    EXPECT_EQ(laws.count(), 2);
    EXPECT_EQ(laws.currentIndex(), 1);
    // A match leaves the current index alone; names compare with case.
    laws.findOrAdd(QStringLiteral("Undefined")).setYoungsModuli({1, 0, 0});
    EXPECT_EQ(laws.currentIndex(), 1);
    EXPECT_EQ(laws.entry(0).youngsModuli()[0], 1.0);
    laws.findOrAdd(QStringLiteral("steel"));
    EXPECT_EQ(laws.count(), 3);
}

TEST(MechanicalPropertiesTest, CheckNeedsValidIndexAndValidLaws)
{
    QString message;
    MechanicalProperties empty;
    EXPECT_FALSE(empty.check(message));
    // Index 0 is reported as 1 and the upper bound is the number of laws, so an empty list yields
    // the impossible range [1 , 0].
    EXPECT_EQ(message, QStringLiteral("The current property index 1 is out of the allowed range [1 , 0]."));

    MechanicalProperties laws;
    laws.add(isotropic(QStringLiteral("Soft"), -1.0, 0.3));
    laws.add(isotropic(QStringLiteral("Steel"), 210.0, 0.3));
    laws.setCurrentIndex(-1);
    EXPECT_FALSE(laws.check(message));
    EXPECT_EQ(message, QStringLiteral("The current property index 0 is out of the allowed range [1 , 2]."));

    // Index 1 selects the valid Steel law, yet the check fails because of Soft at index 0: the
    // laws that are not current are validated too.
    laws.setCurrentIndex(1);
    message = QStringLiteral("untouched");
    EXPECT_FALSE(laws.check(message));
    EXPECT_EQ(message, QStringLiteral("The Young's Modulus is not allowed to be negative."));
    // Every failing law replaces the message: the last one is reported.
    laws.add(isotropic(QStringLiteral("Rubber"), 0.01, 0.5));
    EXPECT_FALSE(laws.check(message));
    EXPECT_EQ(message, QStringLiteral("The Poisson ratio must be in ]-1,0.5[."));

    MechanicalProperties good;
    good.add(isotropic(QStringLiteral("Steel"), 210.0, 0.3));
    // A passing check must not write to the message, so callers can't rely on it being cleared.
    message = QStringLiteral("untouched");
    EXPECT_TRUE(good.check(message));
    EXPECT_EQ(message, QStringLiteral("untouched"));
}

TEST(MechanicalPropertiesTest, ListFormEndsAtFirstMissingNumber)
{
    // Laws are numbered 1 and 3. The list reader counts up from 1 and stops at the missing 2, so
    // law C is left out without any error.
    const QString text = QStringLiteral("M:MaterialLaw1:Name A\nM:MaterialLaw1:Type Isotropic\n"
                                        "M:MaterialLaw1:YoungsModulus 1\nM:MaterialLaw3:Name C\n"
                                        "M:MaterialLaw3:Type Isotropic\n");
    SettingsMap map = mapOf(text);
    MechanicalProperties laws;
    laws.read(map, 5, QStringLiteral("M"));
    ASSERT_EQ(laws.count(), 1);
    EXPECT_EQ(laws.entry(0).name(), QStringLiteral("A"));
    EXPECT_EQ(laws.entry(0).youngsModuli()[0], 1.0);
    EXPECT_TRUE(laws.isDefined());
    // Without "Current" the index is -1 and the check names index 0.
    EXPECT_EQ(laws.currentIndex(), -1);
    QString message;
    EXPECT_FALSE(laws.check(message));
    EXPECT_EQ(message, QStringLiteral("The current property index 0 is out of the allowed range [1 , 1]."));

    // The data-base form starts at the first law whatever "Current" says.
    SettingsMap dbMap = mapOf(text + QStringLiteral("M:Current 7\nM:MaterialLaw2:Type Orthotropic\n"));
    MechanicalProperties db;
    db.readDataBase(dbMap, 5, QStringLiteral("M"));
    ASSERT_EQ(db.count(), 3);
    EXPECT_EQ(db.currentIndex(), 0);
    EXPECT_EQ(db.entry(1).type(), MaterialLawType::Orthotropic);
    EXPECT_EQ(db.entry(2).name(), QStringLiteral("C"));
}

TEST(MechanicalPropertiesTest, SingleFormReadsOneLawAtPrefix)
{
    // There is no numbered MaterialLaw key here; the fields sit directly under the prefix, and the
    // reader then takes them as one law.
    SettingsMap map = mapOf(QStringLiteral("Material02:MechanicalProperties:Name Glass\n"
                                           "Material02:MechanicalProperties:Type Isotropic\n"
                                           "Material02:MechanicalProperties:AllowThermalExpansion false\n"
                                           "Material02:MechanicalProperties:YoungsModulus 70\n"
                                           "Material02:MechanicalProperties:PoissonsRatio 0.22\n"));
    MechanicalProperties laws;
    laws.add(isotropic(QStringLiteral("Old"), 9.0, 0.1));
    laws.add(isotropic(QStringLiteral("Older"), 9.0, 0.1));
    // A non-zero index is set beforehand so that an index left alone can be told from one reset to
    // 0.
    laws.setCurrentIndex(1);
    laws.read(map, 5, QStringLiteral("Material02:MechanicalProperties"));
    ASSERT_EQ(laws.count(), 1);
    EXPECT_EQ(laws.entry(0).name(), QStringLiteral("Glass"));
    EXPECT_EQ(laws.entry(0).youngsModuli()[0], 70.0);
    // The text names no state; reading constant values for an isotropic law yields FixedTemp.
    EXPECT_EQ(laws.entry(0).state(), PropertyState::FixedTemp);
    // The index is not touched, so this single law is out of range.
    EXPECT_EQ(laws.currentIndex(), 1);
}

TEST(MechanicalPropertiesTest, UndefinedListWritesNothing)
{
    SettingsMap map = mapOf(QStringLiteral("M:MaterialLaw1:Type Isotropic\n"));
    const std::string before = map.toText(false, false).toStdString();
    MechanicalProperties laws;
    // Writing an undefined list is a no-op in both forms, not an erasure: the law already stored
    // under the prefix must survive.
    laws.write(map, QStringLiteral("M"));
    laws.writeDataBase(map, QStringLiteral("M"));
    EXPECT_EQ(map.toText(false, false).toStdString(), before);
}

TEST(MechanicalPropertiesTest, WriteReplacesWholeBlock)
{
    // The old block has more laws than the new one, plus a stray key. If the writer only overwrote
    // matching keys, MaterialLaw3 and Stray would remain and a later read would find three laws.
    // Keep lies outside the prefix and must stay.
    SettingsMap map = mapOf(QStringLiteral("M:Current 3\nM:MaterialLaw1:Type Isotropic\nM:MaterialLaw2:Type UMAT\n"
                                           "M:MaterialLaw3:Type Isotropic\nM:Stray 1\nKeep 1\n"));
    MechanicalProperties laws;
    laws.add(isotropic(QStringLiteral("Steel"), 210.0, 0.3));
    MaterialLaw fluid;
    fluid.setName(QStringLiteral("Water"));
    fluid.setType(MaterialLawType::CompressibleFluid);
    fluid.setAllowThermalExpansion(false);
    fluid.setBulkModulus(2.2);
    laws.add(fluid);
    laws.setCurrentIndex(1);

    laws.write(map, QStringLiteral("M"));
    // The writer must leave no prefix set on the map, since the caller goes on using the same
    // object.
    EXPECT_TRUE(map.currentPrefix().isEmpty());
    // Index 1 is written as "Current 2". The fluid law writes its bulk modulus but no Young's
    // modulus or Poisson ratio, and the new block takes the place of the old one ahead of Keep.
    EXPECT_EQ(map.toText(false, false).toStdString(),
              std::string("M:Current 2\n"
                          "M:MaterialLaw1:Name Steel\nM:MaterialLaw1:Type Isotropic\n"
                          "M:MaterialLaw1:AllowThermalExpansion false\nM:MaterialLaw1:YoungsModulus 210 [GPa]\n"
                          "M:MaterialLaw1:PoissonsRatio 0.3 [1]\n"
                          "M:MaterialLaw2:Name Water\nM:MaterialLaw2:Type CompressibleFluid\n"
                          "M:MaterialLaw2:AllowThermalExpansion false\nM:MaterialLaw2:BulkModulus 2.2 [GPa]\n"
                          "Keep 1\n"));

    MechanicalProperties back;
    // Reading back undoes the shift, from "Current 2" to index 1, and keeps the law order.
    back.read(map, 5, QStringLiteral("M"));
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.currentIndex(), 1);
    EXPECT_EQ(back.entry(1).type(), MaterialLawType::CompressibleFluid);
    EXPECT_EQ(back.entry(1).bulkModulus(), 2.2);

    // The data-base form writes no "Current".
    SettingsMap db;
    laws.writeDataBase(db, QStringLiteral("Material1:MechanicalProperties"));
    EXPECT_FALSE(db.contains(QStringLiteral("Material1:MechanicalProperties:Current")));
    MechanicalProperties dbBack;
    dbBack.readDataBase(db, 5, QStringLiteral("Material1:MechanicalProperties"));
    ASSERT_EQ(dbBack.count(), 2);
    // The source list had index 1, but that is lost in this form, so the reader starts at the
    // first law.
    EXPECT_EQ(dbBack.currentIndex(), 0);
    EXPECT_EQ(dbBack.entry(0).name(), QStringLiteral("Steel"));
    EXPECT_EQ(dbBack.entry(0).poissonRatios()[0], 0.3);
}

TEST(MechanicalPropertiesTest, ContainsAnEqualLaw)
{
    MechanicalProperties laws;
    MaterialLaw soft;
    soft.setYoungsModuli({1, 0, 0});
    MaterialLaw stiff;
    stiff.setYoungsModuli({200, 0, 0});
    laws.add(soft);
    laws.add(stiff);
    // The name takes no part in the comparison, so a renamed copy still counts as contained. Since
    // the match is the second law, the search has to go past the first entry.
    MaterialLaw renamed = stiff;
    renamed.setName(QStringLiteral("other name"));
    EXPECT_TRUE(laws.contains(renamed));
    MaterialLaw other = stiff;
    // One differing ratio is enough to make the laws unequal, although the modulus of 200 agrees.
    other.setPoissonRatios({0.3, 0, 0});
    EXPECT_FALSE(laws.contains(other));
    EXPECT_FALSE(MechanicalProperties().contains(soft));
}

}  // namespace
}  // namespace tessaro
