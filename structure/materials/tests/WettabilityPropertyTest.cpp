/*
 * Checks how a two-way choice held as an index is read from and written to a settings map, where
 * it appears by name. Reading turns a name into 0 or 1, writing does the reverse, and -1 stands
 * for no valid choice.
 */
#include "structure/materials/WettabilityProperty.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(WettabilityPropertyTest, ReadsNamesExactly)
{
    struct Case {
        const char* text;
        int index;
    };
    const Case cases[] = {
        {"W:Wettability Wetting\n", 0},
        {"W:Wettability NonWetting\n", 1},
        {"W:Wettability wetting\n", -1},
        {"W:Other 1\n", -1},
    };
    for (const Case& c : cases) {
        SettingsMap map;
        // Ends the test on failure, since the checks below mean nothing without a parsed map.
        ASSERT_TRUE(map.readString(QString::fromLatin1(c.text)));
        WettabilityProperty w;
        // Starts from a valid index, so that -1 afterwards proves read() cleared it for an unknown
        // name or a missing key instead of keeping the old value.
        w.setIndex(0);
        w.read(map, 5, QStringLiteral("W"));
        EXPECT_EQ(w.index(), c.index) << c.text;
    }
}

TEST(WettabilityPropertyTest, WritesNameOrUndefined)
{
    struct Case {
        int index;
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {0, "Wetting", true},
        {1, "NonWetting", true},
        {-1, "Undefined", false},
        // Only -1 is refused by the check; an index beyond the list still has no name.
        {5, "Undefined", true},
    };
    for (const Case& c : cases) {
        WettabilityProperty w;
        w.setIndex(c.index);
        SettingsMap map;
        w.write(map, QStringLiteral("W"));
        EXPECT_EQ(map.getString(QStringLiteral("W:Wettability")), QString::fromLatin1(c.text)) << c.index;
        QString message;
        EXPECT_EQ(w.check(message), c.valid) << c.index;
        if (!c.valid) {
            EXPECT_EQ(message, QStringLiteral("Wettability must be Wetting or NonWetting."));
        }
    }
}

}  // namespace
}  // namespace tessaro
