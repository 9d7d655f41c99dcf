/*
 * Pins down a table of law lists indexed by material id: each id starts with one valid law, ids
 * out of range throw, and assignment copies the lists deeply.
 */
#include "structure/materials/MechanicalPropertiesTable.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessaro {
namespace {

TEST(MechanicalPropertiesTableTest, EveryIdStartsWithOneDefaultLaw)
{
    const MechanicalPropertiesTable table;
    for (int id = 0; id < MechanicalPropertiesTable::materialCount; ++id) {
        ASSERT_EQ(table[id].count(), 1) << id;
        EXPECT_TRUE(table[id].isDefined()) << id;
        EXPECT_EQ(table[id].currentIndex(), 0) << id;
        EXPECT_EQ(table[id].entry(0).type(), MaterialLawType::Isotropic) << id;
        EXPECT_EQ(table[id].entry(0).state(), PropertyState::Manual) << id;
        QString message;
        EXPECT_TRUE(table[id].entry(0).check(message)) << id;
    }
    // Id 15 is used as valid in the next test, so 16 is the first id past the end.
    EXPECT_THROW(table[16], std::out_of_range);
    EXPECT_THROW(table[-1], std::out_of_range);
}

TEST(MechanicalPropertiesTableTest, AssignmentCopiesEveryEntry)
{
    MechanicalPropertiesTable source;
    source[3].findOrAdd(QStringLiteral("Steel")).setYoungsModuli({210, 0, 0});
    source[15].clear();
    // The index is stored even though the list is empty, and the copy must carry that state over
    // unchanged.
    source[15].setCurrentIndex(4);

    MechanicalPropertiesTable target;
    target = source;
    // Changing the source after the assignment proves the target owns its laws: it must still read
    // 210, not 1.
    source[3].entry(1).setYoungsModuli({1, 0, 0});

    ASSERT_EQ(target[3].count(), 2);
    EXPECT_EQ(target[3].currentIndex(), 1);
    EXPECT_EQ(target[3].entry(1).name(), QStringLiteral("Steel"));
    EXPECT_EQ(target[3].entry(1).youngsModuli()[0], 210.0);
    EXPECT_EQ(target[15].count(), 0);
    EXPECT_FALSE(target[15].isDefined());
    EXPECT_EQ(target[15].currentIndex(), 4);
    EXPECT_EQ(target[0].count(), 1);
}

}  // namespace
}  // namespace tessaro
