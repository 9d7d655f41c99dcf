#include "view/viewers/colormaps/ColorBar.h"

#include "core/settings/SettingsMap.h"
#include "view/vars/TVFColorSettings.h"
#include "view/vars/VarField.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// A bar is dirty from its construction; the map and the field mark it and
// tell the host, its own settings only mark it.
TEST(ColorBarTest, MapAndFieldTellTheHostOwnSettingsOnlyMarkTheBar)
{
    TVFColorSettings colors(QStringLiteral("Tessaro:TestColors"));
    VarField field(QStringLiteral("Field"), 1);
    ColorBar bar(3, &colors, &field, 32);
    EXPECT_EQ(bar.kind(), 3);
    EXPECT_EQ(bar.steps(), 32);
    EXPECT_EQ(bar.colorSettings(), &colors);
    EXPECT_EQ(bar.field(), &field);
    EXPECT_TRUE(bar.isDirty());
    EXPECT_TRUE(bar.title().isEmpty());

    QSignalSpy host(&bar, qOverload<>(&VarBase::changed));
    bar.markRebuilt();
    emit colors.vfColorsChanged();
    EXPECT_TRUE(bar.isDirty());
    EXPECT_EQ(host.count(), 1);

    bar.markRebuilt();
    host.clear();
    field.set(QStringLiteral("Other"));
    EXPECT_TRUE(bar.isDirty());
    EXPECT_GE(host.count(), 1);

    bar.markRebuilt();
    host.clear();
    bar.slotUpdate();
    EXPECT_TRUE(bar.isDirty());
    EXPECT_EQ(host.count(), 0);
    bar.markRebuilt();
    bar.align.set(0);
    EXPECT_TRUE(bar.isDirty());
}

}  // namespace
}  // namespace tessaro
