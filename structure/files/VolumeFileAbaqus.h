#pragma once

#include "structure/files/VolumeFile.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/materials/MechanicalPropertiesTable.h"

#include <array>
#include <cstdint>

namespace tessaro {

// Writes the structure as a finite-element input deck for linear-elastic
// homogenisation: every voxel one C3D8 element on a regular node lattice (z
// fastest, then y, then x), every present material ID an element set with an
// isotropic elastic material, and up to six load cases (tensions XX, YY, ZZ,
// shears YZ, XZ, XY) with periodic or face boundary conditions. The mesh goes
// into "<deck without its last four characters>.msh", which the deck includes.
class VolumeFileAbaqus : public VolumeFile
{
public:
    explicit VolumeFileAbaqus(const QString& fileName);

    // The settings of decks made for a file name alone.
    void useFactorySettings();

    void setPeriodic(bool periodic) { m_periodic = periodic; }
    void setAbaqusVersion(int index) { m_abaqusVersion = index; }
    void setAccuracy(double accuracy) { m_accuracy = accuracy; }
    void setDisplacement(double ratio) { m_displacement = ratio; }
    // 0 direct solver (one perturbation step), 1 iterative (a static step a case).
    void setSolverType(int type) { m_solverType = type; }
    // case 0 .. 5: XX, YY, ZZ, YZ, XZ, XY.
    void setLoadCaseEnabled(int loadCase, bool enabled) { m_loadCases.at(std::size_t(loadCase)) = enabled; }
    // The edge length of an element in metres; the base's voxel length is not used.
    void setMeshVoxelLength(double length) { m_meshVoxelLength = length; }
    void setMaterialNames(const MaterialTable& materials);
    void setMaterialLaws(const MechanicalPropertiesTable& laws) { m_laws = laws; }

    bool periodic() const { return m_periodic; }
    int abaqusVersion() const { return m_abaqusVersion; }
    double accuracy() const { return m_accuracy; }
    double displacement() const { return m_displacement; }
    int solverType() const { return m_solverType; }
    bool loadCaseEnabled(int loadCase) const { return m_loadCases.at(std::size_t(loadCase)); }
    double meshVoxelLength() const { return m_meshVoxelLength; }
    const QString& materialName(int id) const { return m_names.at(std::size_t(id)); }

    static QString meshFileName(const QString& deckName);

    bool readFileExtents(int&, int&, int&) override { return false; }
    bool hasMaterialIDs() const override { return false; }
    bool read() override;
    bool write() override;

private:
    bool m_periodic = true;
    int m_abaqusVersion = 0;
    double m_accuracy = 1e-6;
    double m_displacement = 0.005;
    int m_solverType = 1;
    std::array<bool, 6> m_loadCases{true, true, true, true, true, true};
    double m_meshVoxelLength = 2.8e-6;
    std::array<QString, 16> m_names;
    MechanicalPropertiesTable m_laws;
};

}  // namespace tessaro
