#pragma once

#include "app/commands/Cmd.h"

#include <QString>

#include "structure/objects/BaseTAD.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {
class Domain;
class TadFile;
class Voxelizer;
}  // namespace tessaro

namespace tessaro::Textavo {

// The older weave commands "Textavo:<Plain|Twill|Satin><Monofil|
// RanMultifil|RegMultifil|DutchWeave>": NumberSymCells repeats of one weft
// and one warp thread description, each thread (or filament) following a
// closed-form crimp and lateral shape, voxelized into a new non-periodic
// structure and optionally written to an analytic-object file. No result
// file. Lengths in metres.
class TextavoCmd : public Cmd
{
public:
    // weaveKind 0 plain, 1 twill, 2 satin; threadKind 0 Monofil,
    // 1 RanMultifil, 2 RegMultifil, 3 DutchWeave.
    TextavoCmd(int weaveKind, int threadKind);
    ~TextavoCmd() override;

    int modifiesStructure() override { return 2; }
    QString name() override;
    bool run() override;
    // Sizes, pitches, cells and shifts that would leave the geometry
    // undefined are refused.
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The crimp shape (height of a centre line over its phase x); sign +1
    // for a weft, -1 for a warp.
    double crimpShape(double x, double sign) const;
    // The lateral shape of thread threadIndex; weft true for a weft.
    double lateralShape(double x, bool weft) const;
    // Thread height of N filaments of diameter D in hexagonal rows across W.
    static double regularHeight(int n, double d, double w);
    double weftAmplitude() const;
    double warpAmplitude() const;
    double zMin() const;
    double zMax() const;

    // Made by the run: the domain goes to the core with the objects, the
    // voxelizer and the object file end with the run.
    std::unique_ptr<Domain> domain;
    std::unique_ptr<Voxelizer> voxelizer;
    std::unique_ptr<TadFile> tadFile;

private:
    struct Direction;
    Direction direction(bool weft) const;
    void buildSolidThread(bool weft, double position, double phase);
    void buildFilament(bool weft, double position, double phase, double rho, double theta, double frequency,
                       double psi);
    void randomPlace(double w, double h, double& rho, double& theta) const;
    void regularPlace(int k, int n, double w, double h, double d, double& rho, double& theta) const;
    void plateaus(double& p1, double& p2) const;
    void computeExtent();

    int weaveKind = 0;
    int threadKind = 0;
    int twillFactor1 = 1;
    int twillFactor2 = 1;
    int weftShift = 0;
    int warpFilamentNumber = 0;
    int weftFilamentNumber = 0;
    bool dutchReverse = false;
    bool latDeformationType2 = false;
    int threadShift = 0;
    int repeat = 2;
    int numberSymCells = 0;
    double warpPhaseOffset = 0.0;
    double warpPhaseStep = 0.0;
    double weftPhaseStep = 0.0;
    double warpFilamentDiameter = 0.0;
    double weftFilamentDiameter = 0.0;
    double warpFilamentRadius = 0.0;
    double weftFilamentRadius = 0.0;
    double warpThreadHeight = 0.0;
    double warpThreadWidth = 0.0;
    double weftThreadHeight = 0.0;
    double weftThreadWidth = 0.0;
    double weftPitch = 0.0;
    double warpPitch = 0.0;
    double warpAmplitudeLateral = 0.0;
    double weftAmplitudeLateral = 0.0;
    double warpLateralDeformation = 0.0;
    double weftLateralDeformation = 0.0;
    double warpBroadening = 0.0;
    double weftBroadening = 0.0;
    double wireOverlap = 0.0;
    double crimpFactor = 0.0;
    double stiffness = 0.0;
    double warpRotationPeriod = 0.0;
    double weftRotationPeriod = 0.0;
    double inflowRegion = 0.0;
    double outflowRegion = 0.0;
    double centreOffset = 0.0;
    int warpMaterial = 0;
    int weftMaterial = 0;
    int weftShear = 0;
    int warpShear = 0;
    int randomSeed = 0;
    std::int64_t nx = 0;
    std::int64_t ny = 0;
    std::int64_t nz = 0;
    double voxelLength = 0.0;
    QString fileName;
    bool saveAsTad = false;
    double extentMin = 0.0;
    double extentMax = 0.0;
    int threadIndex = 0;
    // The objects of the run, handed to the core at its end.
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<int> objectMaterialIDs;
};

}  // namespace tessaro::Textavo
