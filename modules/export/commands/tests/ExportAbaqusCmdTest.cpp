/*
 * Checks that the Abaqus export refuses material laws it cannot use and that its mesh covers the
 * whole grid. The fixture gives an isotropic law to the two material IDs that occur in the grid, 0
 * and 3. The first test then spoils one property at a time and reads the error text without
 * writing a file. The second runs the command, lets meshio measure the mesh and ends with a path
 * that cannot be opened.
 */
#include "modules/export/commands/ExportAbaqusCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "modules/elasticity/solvers/CurrentLaw.h"
#include "structure/grid/VG.h"

#include <QFileInfo>
#include <QProcess>

namespace tessaro {
namespace {

class ExportAbaqusCmdTest : public testing::ProjectTest
{
protected:
    // Material 3 in three voxels of a 4 x 3 x 2 pore grid, voxel 0.5 um.
    void SetUp() override
    {
        ProjectTest::SetUp();
        auto vg = std::make_unique<VG>();
        vg->resize(4, 3, 2);
        vg->set(0, 0, 0, 3);
        vg->set(3, 2, 1, 3);
        vg->set(1, 2, 0, 3);
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 0.5e-6);
        cmd.fileName = project + QStringLiteral("/deck.inp");
        cmd.loadCases = {true, false, false, false, false, true};
        // ID 0 needs a law as well, because pore voxels become elements too: 21 of the 24 belong
        // to it. The law is held by reference, so the setters act on the command's law and not on
        // a copy.
        for (int id : {0, 3}) {
            cmd.materials[std::size_t(id)].makeSolid(QStringLiteral("Manual"));
            MaterialLaw& law = currentLaw(cmd.mechanical[id]);
            law.setYoungsModuli({70e9, 70e9, 70e9});
            law.setPoissonRatios({0.3, 0.3, 0.3});
        }
    }
    void TearDown() override { TS::instance().deleteVG(); }

    ExportAbaqusCmd cmd;
};

TEST_F(ExportAbaqusCmdTest, LawsOfTheMaterialsInUseMustBeIsotropicAndDefined)
{
    // An undefined law of an ID without voxels does not matter.
    currentLaw(cmd.mechanical[5]).setState(PropertyState::NotDefined);
    currentLaw(cmd.mechanical[5]).setType(MaterialLawType::Orthotropic);
    EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    EXPECT_TRUE(cmd.checkParameters());
    currentLaw(cmd.mechanical[3]).setType(MaterialLawType::Orthotropic);
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(),
              QStringLiteral("At the moment Abaqus started from Tessaro works only for isotropic materials."));
    // The type goes back to isotropic first, so that the undefined state is the only thing left to
    // complain about.
    currentLaw(cmd.mechanical[3]).setType(MaterialLawType::Isotropic);
    currentLaw(cmd.mechanical[3]).setState(PropertyState::NotDefined);
    // The message names a material by its solidName, not by its ID.
    cmd.materials[3].solidName = QStringLiteral("Glass");
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("The mechanical properties of material 'Glass' are not defined."));
    cmd.fileName.clear();
    EXPECT_FALSE(cmd.checkParameters());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("No file name given."));
    EXPECT_FALSE(QFileInfo::exists(project + "/deck.inp"));
}

// meshio reads the mesh: a node per lattice point, a hexahedron per voxel
// filling the box, one element set per material with its voxel count.
TEST_F(ExportAbaqusCmdTest, DeckMeshHoldsEveryVoxel)
{
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    QProcess p;
    p.setWorkingDirectory(project);
    // The run leaves the mesh in deck.msh. The script keeps the text before the first *NSET and
    // multiplies the three spans of each hexahedron, which gives its volume because voxels are
    // boxes along the axes. Without an *NSET, index raises an error, nothing is printed and the
    // comparison below fails.
    p.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QStringLiteral(R"(
import sys
try:
    import meshio, numpy as np
except ImportError:
    print('skip'); sys.exit(0)
text = open('deck.msh').read()
open('mesh.inp', 'w').write(text[:text.index('*NSET')])
m = meshio.read('mesh.inp', file_format='abaqus')
hexa = np.vstack([c.data for c in m.cells if c.type == 'hexahedron'])
span = m.points[hexa].max(axis=1) - m.points[hexa].min(axis=1)
sets = {k: sum(len(x) for x in v) for k, v in m.cell_sets.items() if k.startswith('elsetNr')}
print(len(m.points), len(hexa), '%.6e' % np.prod(span, axis=1).sum(), sorted(sets.items()))
)")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (out == "skip")
        GTEST_SKIP() << "meshio is not available to " << TESSARO_PYTHON;
    // 5 x 4 x 3 nodes, 24 voxels of (0.5e-6)^3.
    EXPECT_EQ(out, QStringLiteral("60 24 3.000000e-18 [('elsetNr0', 21), ('elsetNr3', 3)]"))
        << p.readAllStandardError().toStdString();

    cmd.fileName = project + QStringLiteral("/no/such/folder/deck.inp");
    EXPECT_FALSE(cmd.run());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("Could not write file '") + cmd.fileName + "'.");
}

}  // namespace
}  // namespace tessaro
