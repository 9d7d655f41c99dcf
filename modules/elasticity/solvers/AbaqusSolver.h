#pragma once

#include "solverrun/solvers/Solver.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/materials/MechanicalPropertiesTable.h"
#include "structure/materials/elasticity/ElaTensor.h"

#include <QString>
#include <QStringList>

#include <array>
#include <iosfwd>
#include <vector>

class QTextStream;

namespace tessaro {

class VG;

// One element of the finite-element program's text output: 0 the element
// number; 1 + 6t .. 6 + 6t the strain of table slot t (t = 0..5, the t-th
// enabled load case), 37 + 6t .. 42 + 6t its stress, 73 the volume.
using ElementResult = std::array<double, 74>;

// The finite-element route of the effective stiffness: the structure file and
// the deck, the program run through the dispatcher ("abaqus"), the element
// tables of its ".dat" output, one field file per load case and the
// effective stiffness computed from their strains.
class AbaqusSolver : public Solver
{
    Q_OBJECT

public:
    AbaqusSolver();
    ~AbaqusSolver() override;

    // Throws CmdError or FileOpenError.
    void solve();
    // Reads the element tables of the text output into elements; fileName
    // names the output in messages. Throws CmdError.
    void parseOutput(QTextStream& stream, const QString& fileName);
    // One ZUR1 file per enabled load case, base + "_xx.zur" ...; the element
    // list must hold one element per voxel of the structure. Throws CmdError
    // (FileOpenError when a file cannot be opened).
    void writeFieldFiles(const QString& base) const;
    // The 6x6 stiffness from the strain images of the field files, row i the
    // mean stress of load case i per unit applied strain; also kept in
    // effectiveMatrix. Throws CmdError.
    ElaTensor computeEffectiveTensor();
    // The strain the deck applies: the displacement for periodic cases,
    // twice it for face loads (both faces move).
    double appliedStrain() const { return periodic ? displacement : 2.0 * displacement; }

    void setAbaqusOptions(double displacement, int solverType, int version, double accuracy, bool periodic,
                          bool discardTemporaryFiles, const std::array<bool, 6>& loadCases);
    // Index 0-15; another throws std::out_of_range.
    void setConstituentMaterial(int index, const ConstituentMaterial& material);

    MaterialTable constituentMaterials;
    MechanicalPropertiesTable mechanicalProperties;
    double displacement = 0.005;
    double accuracy = 1e-6;
    int solverType = 1;
    int abaqusVersion = 0;
    bool periodic = false;
    bool discardTemporaryFiles = false;
    std::array<bool, 6> loadCases{true, true, true, true, true, true};

    int elementCount = 0;
    std::vector<ElementResult> elements;
    int runTimeMs = 0;
    QStringList lastArguments;
    // The last effective stiffness, zeroed before each evaluation; after a
    // failed one it holds what was summed before the failure.
    double effectiveMatrix[6][6] = {};
};

// The effective stiffness from the strain image of the present files base +
// "_xx.zur" ... and the isotropic stiffness (C11, C12, G) of each voxel's
// material; row i is the mean stress of load case i divided by strain.
class ElastoZurAnalysor
{
public:
    virtual ~ElastoZurAnalysor() = default;
    void computeEffectiveTensor(const QString& base, const std::array<std::array<double, 4>, 16>& stiffness,
                                const VG& structure, double strain, double result[6][6]) const;
};

}  // namespace tessaro
