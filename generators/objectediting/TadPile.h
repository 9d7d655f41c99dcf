#pragma once

#include "core/settings/Vec3.h"
#include "generators/objectediting/TADOverlapChecker.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class VG;
class Voxelizer;

// Lets analytic objects fall one at a time along the pile axis (towards
// increasing coordinates) onto a 4-bit grid that already holds the floor, in
// its last layer along that axis, and all material piled before; every
// non-zero voxel is occupied. Each object starts at a free place of the
// inflow plane (or its own or a given place), falls in voxel steps until it
// touches, slides and tumbles through random shift and rotation candidates,
// may look sideways for a stable resting place, may relax the bending of a
// polyline fibre, and is refused where it would overlap with the domain taken
// as periodic in all three directions. The engine never writes the grid: the
// caller voxelizes each returned object before the next call.
//
// All draws come from the program-wide generator, so a seeded run repeats;
// the overlap tests run in parallel and give the same answers on any thread
// count. Domain and grid are borrowed and must outlive the engine.
class TadPile
{
public:
    // isolationDistance in voxels: 0 no overlap, positive kept distance,
    // negative allowed overlap depth. Angles in degrees. initialMode: 0 inflow
    // plane, 1 inflow centre, 2 the object's own position, 3 given points,
    // which are taken over (startPoints is left empty).
    TadPile(const Domain& domain, VG& grid, double isolationDistance, int allAtOnce, int numberOfShifts,
            int numberOfRotations, double maxShiftAngle, double maxRotationAngle, unsigned maxTrials,
            int initialMode, std::vector<Vec3<double>>& startPoints, int pileAxis, int secondAxis, int thirdAxis);
    ~TadPile();

    TadPile(const TadPile&) = delete;
    TadPile& operator=(const TadPile&) = delete;

    // maxShift in length units.
    void setStabilityCheck(bool findStableMinimum, int directions, double maxShift);
    void setDeformation(bool enabled, std::uint64_t trialFactor);

    // The settled object (the given one or a replacement), or null. errorText
    // is replaced only by the engine's messages: null with the text unchanged
    // means that no free start position was found. moved tells whether a
    // relocation moved or turned the object.
    std::unique_ptr<BaseTAD> pileObject(std::unique_ptr<BaseTAD> object, QString& errorText, bool& moved);

    // Successive relocations of one object in one settling pass; with shifts
    // of up to 90 degrees an object could otherwise be moved sideways back and
    // forth without end.
    static constexpr int maxRelocations = 1000;

private:
    double objectSize(const BaseTAD& object) const;
    bool getInitialPosition(BaseTAD& object, unsigned& trials, QString& errorText);
    bool fallDown(BaseTAD& object, QString& errorText);
    std::unique_ptr<BaseTAD> relocate(std::unique_ptr<BaseTAD> object, double size, bool& moved);
    std::vector<Vec3<double>> findRelevantPoints(const BaseTAD& object, double size) const;
    ShiftCandidate drawShift() const;
    std::vector<RotationCandidate> drawRotations() const;
    bool minimumStabilityCheck(BaseTAD& object);
    bool periodicOverlapCheck(const BaseTAD& object) const;
    std::unique_ptr<BaseTAD> deformFibre(std::unique_ptr<BaseTAD> object);
    void perturbFibre(BaseTAD& fibre, const QString& prefix) const;
    void createOverlapChecker();
    // checkOverlap of the free-space voxelizer, and with allowed overlap also
    // clear of the floor layer.
    bool isFree(const BaseTAD& object);
    void configure(Voxelizer& voxelizer) const;

    std::unique_ptr<Voxelizer> m_freeSpace;
    const Domain& m_domain;
    std::unique_ptr<Domain> m_periodicDomain;
    VG& m_grid;
    double m_minimalSide = 0.0;
    double m_isolationDistance = 0.0;
    int m_allAtOnce = 0;
    int m_initialMode = 0;
    std::vector<Vec3<double>> m_startPoints;
    bool m_findStableMinimum = false;
    int m_stabilityDirections = 36;
    double m_maxStabilityShift = 0.0;
    bool m_deformation = false;
    std::uint64_t m_deformationTrialFactor = 100;
    int m_numberOfShifts = 0;
    int m_numberOfRotations = 0;
    unsigned m_maxTrials = 0;
    double m_maxShiftAngle = 0.0;
    double m_maxRotationAngle = 0.0;
    std::unique_ptr<TADOverlapChecker> m_checker;
    int m_pileAxis = 2;
    int m_secondAxis = 0;
    int m_thirdAxis = 1;
};

}  // namespace tessaro
