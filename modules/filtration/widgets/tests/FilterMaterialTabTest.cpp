/*
 * Checks the material tab against the structure held by the TS singleton: which materials get a
 * row, how solid and porous choices are read and written, and when the check refuses them. The tab
 * takes its rows from the structure, so the structure has to be set or deleted before the tab is
 * built. As the singleton outlives a test, the first test deletes any structure beforehand and the
 * second one afterwards.
 */
#include "modules/filtration/widgets/FilterMaterialTab.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

// A 4 x 4 x 4 grid of pore (0) with slabs of IDs 2, 5 and 14.
void setMaterialStructure()
{
    // Layer z = 0 stays pore, z = 1 is ID 2 and z = 2 is ID 5. In z = 3 only the column x = 0
    // holds ID 14. The statistics are gathered before the grid is moved into the singleton, since
    // vg is empty after that.
    auto vg = std::make_unique<VG>();
    vg->resize(4, 4, 4);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                vg->set(x, y, z, static_cast<unsigned char>(z == 1 ? 2 : z == 2 ? 5 : z == 3 && x == 0 ? 14 : 0));
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
}

TEST(FilterMaterialTab, WithoutStructureEveryMaterialIsWrittenSolid)
{
    TS::instance().deleteVG();
    FilterMaterialTab tab(nullptr);
    EXPECT_TRUE(tab.materialIDs().empty());
    SettingsMap map;
    EXPECT_TRUE(tab.writeToMap(map));
    for (int id = 1; id <= 13; ++id)
        EXPECT_EQ(map.getString(QStringLiteral("MaterialID%1").arg(id)), "0,0,0") << id;
    EXPECT_FALSE(map.contains("MaterialID14"));
    QString message;
    EXPECT_TRUE(tab.check(message));
}

TEST(FilterMaterialTab, ReadsWritesAndChecksThePresentMaterials)
{
    setMaterialStructure();
    FilterMaterialTab tab(nullptr);
    // Neither pore nor deposit gets a row.
    EXPECT_EQ(tab.materialIDs(), (std::vector<int>{2, 5}));
    EXPECT_FALSE(tab.isPorous(2));
    EXPECT_FALSE(tab.permeabilityEdit(2)->isEnabled());

    // The spy is created before the read so that it catches the signals the read sends. They come
    // in ascending order of ID.
    QSignalSpy solid(&tab, &FilterMaterialTab::SolidChanged);
    SettingsMap map;
    map.put("MaterialID2", std::vector<double>{2e-12, 1e-12, 1e-12});
    map.put("MaterialID5", std::vector<double>{0.0, 0.0, 0.0});
    map.put("MaterialID7", std::vector<double>{1e-9, 1e-9, 1e-9});  // absent from the structure
    tab.readFromMap(map);
    // Reading reports every present material once.
    ASSERT_EQ(solid.count(), 2);
    EXPECT_EQ(solid.at(0).at(0).toInt(), 2);
    EXPECT_TRUE(solid.at(0).at(1).toBool());
    EXPECT_EQ(solid.at(1).at(0).toInt(), 5);
    EXPECT_FALSE(solid.at(1).at(1).toBool());
    EXPECT_TRUE(tab.isPorous(2));
    EXPECT_TRUE(tab.porousButton(2)->isChecked());
    EXPECT_EQ(tab.permeabilityEdit(2)->text(), "2e-12");
    EXPECT_TRUE(tab.permeabilityEdit(2)->isEnabled());
    EXPECT_TRUE(tab.solidButton(5)->isChecked());

    SettingsMap written;
    tab.writeToMap(written);
    // The row has one field, so the first component stands for all axes: 2e-12, 1e-12, 1e-12 comes
    // back as three times 2e-12. ID 7 has no row and is written solid, whatever the map said.
    EXPECT_EQ(written.getDoubleVector("MaterialID2"), (std::vector<double>{2e-12, 2e-12, 2e-12}));
    EXPECT_EQ(written.getString("MaterialID5"), "0,0,0");
    EXPECT_EQ(written.getString("MaterialID7"), "0,0,0");
    QString message = QStringLiteral("earlier");
    EXPECT_TRUE(tab.check(message));

    // Porous without permeability is written as solid and refused.
    tab.porousButton(5)->setChecked(true);
    EXPECT_TRUE(tab.permeabilityEdit(5)->isEnabled());
    written = SettingsMap();
    tab.writeToMap(written);
    EXPECT_EQ(written.getString("MaterialID5"), "0,0,0");
    EXPECT_FALSE(tab.check(message));
    EXPECT_EQ(message, "Permeability has to be non-zero for permeable voxel.");

    // A solid material's leftover text is neither checked nor written.
    tab.permeabilityEdit(5)->setText("3e-11");
    tab.solidButton(5)->setChecked(true);
    tab.permeabilityEdit(2)->setText("0");
    tab.solidButton(2)->setChecked(true);
    written = SettingsMap();
    tab.writeToMap(written);
    EXPECT_EQ(written.getString("MaterialID5"), "0,0,0");
    EXPECT_EQ(written.getString("MaterialID2"), "0,0,0");
    EXPECT_TRUE(tab.check(message));
    TS::instance().deleteVG();
}

}  // namespace
}  // namespace tessaro
