#pragma once

#include "app/commands/Cmd.h"
#include "core/settings/Vec3.h"
#include "generators/weaves/layered/BindingModel.h"
#include "structure/materials/ConstituentMaterials.h"

#include <QString>

#include <memory>
#include <vector>

namespace tessaro {
class BaseTAD;
class Domain;
class VG;
class VoxelStacks;
}  // namespace tessaro

namespace tessaro::Textavo::NewWeave {

// "Textavo:NewWeave": generates the layered weave of its parameter block
// (the blocks "Weft", "Warp", "BindingMatrix", "GlobalSettings" and
// "SolverSettings" of the model), voxelizes the relaxed threads with the
// bitwise OR of the material IDs where they overlap (weft slots A..D give IDs
// 1..4, warp slots 5..8), writes a ".tad" and a ".tst" file and installs grid,
// objects and domain, periodic in x and y. With the solver's debug output
// every iteration's state is written as "iteration_<k>.tst". Without a result
// file the files are "NewWeave.tad" and "NewWeave.tst" in the project folder
// and no result file is written.
class NewWeaveCmd : public Cmd
{
public:
    NewWeaveCmd();
    ~NewWeaveCmd() override;

    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Textavo:NewWeave"); }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    const BindingModel& model() const { return m_model; }

    // Builds domain and grid of the objects over the extent, writes the
    // named files (an empty name writes none) and, with install, hands
    // everything to the core; otherwise everything is released. Throws
    // CmdError for a domain of no voxels or a file that cannot be written.
    void writeStructure(const Vec3<double>& extent, const QString& tadName, const QString& tstName, bool install,
                        std::vector<std::unique_ptr<BaseTAD>> objects, const std::vector<int>& ids);

private:
    std::unique_ptr<Domain> makeDomain(const Vec3<double>& extent, double h) const;
    void writeTadFile(const QString& tadName, const Domain& domain, const std::vector<std::unique_ptr<BaseTAD>>& objects,
                      const std::vector<int>& ids);
    // Bitwise OR of the IDs where objects overlap; the per-column object
    // intervals become the core's object statistics.
    std::unique_ptr<VoxelStacks> voxelize(VG& grid, const Domain& domain,
                                          const std::vector<std::unique_ptr<BaseTAD>>& objects,
                                          const std::vector<int>& ids) const;

    BindingModel m_model;
    // Selects overlap mode 0 of domain and voxelizer.
    QString m_overlapRule = QStringLiteral("BitwiseOR");
    // Never filled: every material ID of the structure file reads "Undefined".
    ConstituentMaterials m_materials;
};

}  // namespace tessaro::Textavo::NewWeave
