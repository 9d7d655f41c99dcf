#pragma once

#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace tessaro {

class FiberProfile;
class FiniteFiberTAD;
class InfiniteFiberTAD;
class VG;
class Voxelizer;
class VoxelStacks;

// Working copy of an analytic geometry: a domain, objects and one material ID
// per object. Everything handed in is cloned, so edits never touch the
// caller's objects.
class TadGeometry
{
public:
    TadGeometry();
    TadGeometry(const Domain& domain, std::vector<int> materialIds, const std::vector<const BaseTAD*>& objects);
    TadGeometry(const Domain& domain, std::vector<int> materialIds,
                const std::vector<std::unique_ptr<BaseTAD>>& objects);
    ~TadGeometry();
    TadGeometry(const TadGeometry&) = delete;
    TadGeometry& operator=(const TadGeometry&) = delete;

    const std::vector<std::unique_ptr<BaseTAD>>& getObjects() const { return objects; }
    const std::vector<int>& getMaterialIds() const { return materialIds; }

    // Installs clones of the objects, the IDs and a copy of the domain in the
    // core with the given object state, without voxelizing, after clearing the
    // core's objects; state 2 (none) leaves the core without objects. The
    // statistics, when given, go to the core.
    void setAsCurrent(int state, std::unique_ptr<VoxelStacks> statistics) const;
    // Voxelizes the objects and installs grid, objects, IDs, domain and
    // statistics in the core with the state Matching. Without add a new grid
    // of the domain's counts replaces the structure; with add the objects go
    // into the structure in memory and follow the core's objects. A failure
    // (cancel, an object that cannot be written) leaves the core's objects as
    // they were and says why in errorText.
    bool voxelizeAsCurrent(bool add, QString& errorText);
    // Writes every object with its ID and number i + 1 into grid, by the
    // domain's OverlapMode, then the hollow objects' cavities; the object
    // statistics go to stats. False with "Cancelled." on a cancel.
    bool addObjectsToVG(VG& grid, VoxelStacks& stats, QString& errorText) const;
    // Drops the objects with these 0-based indices.
    void removeObjects(const std::set<std::uint64_t>& indices);
    void removeObjectsWithId(int materialId);
    // Exact type names, as typeName() gives them.
    void removeObjectsOfType(const QString& typeName);
    // Drops every object whose ID carries this material in the structure in
    // memory.
    void removeObjectsOfMaterial(const ConstituentMaterial& material);
    // Every oldId becomes newId. A newId outside 0..15 changes nothing and
    // gives "The material must be in the range from 0 to 15.".
    bool changeMaterial(int oldId, int newId, QString& errorText);
    // Appends clones with their IDs.
    void addObjects(const std::vector<int>& ids, const std::vector<const BaseTAD*>& source);
    void setDomain(const Domain& d) { domain = std::make_unique<Domain>(d); }
    void setObjects(const std::vector<const BaseTAD*>& source);
    void setMaterialIds(std::vector<int> ids) { materialIds = std::move(ids); }
    // Asks every object now; does not store the answer.
    bool checkAllResizable() const;

    // Each needs allResizable; otherwise nothing changes and the message is
    // appended to errorText.
    bool translate(const Vec3<double>& v, QString& errorText);
    // Every point p goes to c + R (p - c), c the domain centre and
    // R = Rz(phi) Rx(theta) Rz(psi); angles in degrees.
    bool rotate(double psi, double theta, double phi, QString& errorText);
    // Sizes times factor about each object's own position.
    bool scale(double factor, QString& errorText);
    // Voxel layers before and after each axis; the origin moves back by the
    // layers before. Objects stay where they are.
    void enlargeDomain(int beforeX, int afterX, int beforeY, int afterY, int beforeZ, int afterZ);

    // Replaces the content by the file's objects and IDs. The domain is the
    // file's when useFileDomain is set, else a copy of the given one. On false
    // the geometry is left empty.
    bool importTadFile(const QString& fileName, int release, QString& errorText, bool& hasMaterials,
                       std::array<ConstituentMaterial, 16>& materials, bool useFileDomain,
                       const Domain* givenDomain);
    // Objects numbered from 1. Removal wins; otherwise an object is replaced
    // by the last replacement given for it and takes the last new ID given for
    // it, modulo 16 into 0..15. Unknown numbers are ignored; recolour and
    // replacement lists pair with newIds and replacements by position.
    void edit(const std::vector<int>& remove, const std::vector<int>& recolour, const std::vector<int>& replace,
              const std::vector<int>& newIds, const std::vector<const BaseTAD*>& replacements);

    // Fills the cavities of the hollow objects in grid with the domain's
    // HollowMaterialID where voxels still hold 0; needs no geometry.
    static void addCavitiesToVG(VG& grid, const Domain& domain,
                                const std::vector<std::unique_ptr<BaseTAD>>& objects);

    // The core's object statistics in a record sized to the core domain's
    // voxel counts; null when the core has none.
    static std::unique_ptr<VoxelStacks> copyCoreStats();
    // The domain takes the voxel length h; every object is scaled by
    // f = h / old and moved so that its position scales about the coordinate
    // origin, keeping its place in voxel units. Needs allResizable and a
    // positive old and new length; otherwise nothing changes and
    // "Not all objects can be moved.\n" is appended to errorText.
    bool changeVoxelLength(double h, QString& errorText);

    // Replaces every fibre by its pieces between the planes of the domain
    // lattice, wrapped into the domain on periodic axes and dropped outside
    // it on the others; each piece keeps its source's ID. A combined object
    // of added fibre parts only has its parts cut so and becomes one new
    // combined object of the pieces left (gone when none is). Other objects
    // keep their place.
    void cutFibersToDomain();

    // Merges the joints of every curved and general fibre that all criteria in
    // force allow to go (a segment shorter than the length, a bending angle
    // below the angle, for general fibres a twist below the torsion; angles in
    // degrees), pass after pass until none goes. Other objects stay.
    void coarsenFibers(bool useLength, bool useAngle, bool useTorsion, double length, double angle,
                       double torsion);

    // The points where the segment from a to b crosses planes of the domain
    // lattice, in order from a, both ends excluded. The planes are cut
    // exactly rather than found by a walk along the segment, so the cost does
    // not grow with the segment's length.
    std::vector<Vec3<double>> boundaryCrossings(const Vec3<double>& a, const Vec3<double>& b) const;

    // A straight fibre through the domain from Q - t d to Q + t d, Q the
    // first point along the fibre strictly inside the box, t the largest
    // upper corner coordinate; flat ends, a copy of the profile.
    std::unique_ptr<FiniteFiberTAD> infiniteToFiniteFiber(const InfiniteFiberTAD& fibre) const;

    // Lattice cell of p; p is wrapped into the domain box.
    std::array<int, 3> periodicCell(Vec3<double>& p) const;

    // Makes what voxelizing the periodic domain shows explicit: every object
    // is moved into the domain along the periodic axes (its position in
    // [o, o + L)), followed by its images over the faces it reaches
    // (periodicImageOffsets of its enclosing sphere), all with its material
    // ID; then the domain's periodicity is switched off. Infinite fibres and
    // objects of no known size family stay without images, reported once each
    // in warnings. A domain periodic along no axis is left as it is.
    void exposePeriodicObjects(QString& warnings);
    // Appends copies of the whole geometry moved by d domain lengths, d = 1..c
    // per axis (x, then y over the x copies, then z), and multiplies the voxel
    // counts by c + 1. Needs allResizable, counts of at least 0 and
    // periodicity along every axis with a count; otherwise nothing changes and
    // the reason is appended to errorText.
    bool addPeriodicDomainCopies(int cx, int cy, int cz, QString& errorText);
    // exposePeriodicObjects (warnings dropped), then the domain loses x0, y0,
    // z0 voxel layers below and x1, y1, z1 above; objects stay where they are.
    void exposeAndCrop(int x0, int x1, int y0, int y1, int z0, int z1);
    // The shifts that carry a sphere of radius R about p to its images
    // touching the domain over a periodic face: -(i Lx, j Ly, k Lz) for every
    // combination of the periods the sphere reaches below (i < 0) and above
    // (i > 0) each periodic axis, x outermost, without the zero shift.
    std::vector<Vec3<double>> periodicImageOffsets(const Vec3<double>& p, double R) const;

    // Moves the objects apart on a voxel counting grid until the overlap
    // fraction reaches the target, stops shrinking, the run time or the
    // iteration limit is reached. Shifts are whole voxel offsets within a
    // sphere of shiftDistance voxels along the flagged axes; a given structure
    // counts as an obstacle where its voxels are not 0. The seed reseeds the
    // global generator. False only for an object that cannot grow by the
    // isolation distance and for a cancel; giving up is true with a message.
    bool removeOverlap(int seed, int maxIterations, int stagnationLimit, double targetFraction, double maxRunTime,
                       bool allowShift, int shiftDistance, int numberOfShifts, const std::array<bool, 3>& shiftAxes,
                       bool allowRotation, int numberOfRotations, bool allowDeformation, double maxAngle,
                       bool countStructure, const VG* structure, bool pollCancel, bool useIsolationDistance,
                       double isolationDistance, QString& errorText, QString& message, double& finalFraction);

    // Refills grid (sized to the domain) with the coverage of every object;
    // overlap = voxels covered 2 to 15 times, weighted = sum of coverage - 1
    // over them. With countStructure the non-zero voxels of structure count
    // once beforehand.
    void countOverlapVoxels(VG& grid, bool countStructure, const VG* structure, std::int64_t& overlap,
                            std::int64_t& weighted) const;
    // Straight finite fibres longer than two maximal radii become general
    // fibres of round(L / 2r) equal segments at the same place.
    void segmentStraightFibers();
    // The same split under the name the 3D view's fibre triangulation uses
    // after cutFibersToDomain: every finite fibre longer than two profile
    // radii becomes consecutive segments of about two radii.
    void segmentFiniteFibers() { segmentStraightFibers(); }
    // Fixes the current joint angles of every curved and general fibre as its
    // rest angles, with the largest allowed change maxAngle in degrees.
    void storeRestAngles(double maxAngle);

    // Images of the x, y and z axes under a rotation by a random angle of at
    // most one degree about a random axis.
    static void randomRotation(Vec3<double>& a1, Vec3<double>& a2, Vec3<double>& a3);
    // count directions perpendicular to t, distance multiples 1..S of the
    // voxel length each, directions outermost.
    std::vector<Vec3<double>> pointShiftVectors(Vec3<double> t, int distance, int count) const;
    // Bending energy of a curved or general fibre against its rest angles;
    // withinLimit is cleared when a joint moved past the maximal angle
    // change. Other objects: 0, withinLimit untouched.
    static double bendingEnergy(const BaseTAD& object, bool& withinLimit);

    std::unique_ptr<Domain> domain;
    std::vector<int> materialIds;
    std::vector<std::unique_ptr<BaseTAD>> objects;
    bool allResizable = true;

private:
    void takeClones(const std::vector<const BaseTAD*>& source);

    // A fibre as a chain of straight segments (a straight fibre is its own
    // one segment) with its two end types; no segments for other objects.
    // The segments belong to the fibre.
    struct FiberSegments
    {
        std::vector<const FiniteFiberTAD*> segments;
        int endType1 = 0;
        int endType2 = 0;
    };
    static FiberSegments fiberSegments(const BaseTAD& fibre);
    // An empty fibre of the source's kind with the end types and a copy of
    // the profile.
    static std::unique_ptr<BaseTAD> newFiberPiece(const BaseTAD& source, int endType1, int endType2,
                                                  const FiberProfile& profile);
    // The part from..to of the source segment: a further segment of a
    // polyline piece, the ends of a straight one.
    static void appendToFiberPiece(BaseTAD& piece, const Vec3<double>& from, const Vec3<double>& to,
                                   const FiniteFiberTAD& segment);
    // The pieces of one fibre (an infinite one made finite first) between
    // lattice planes, in the order they end; none for other objects.
    std::vector<std::unique_ptr<BaseTAD>> cutFiber(const BaseTAD& fibre) const;
    // Moves each piece into the domain along periodic axes and drops those
    // outside it along the others.
    void placeFiberPieces(std::vector<std::unique_ptr<BaseTAD>>& pieces) const;

    // One trial step of the overlap removal; see OverlapRemoval.cpp.
    struct Trial;
    void shiftObject(BaseTAD& object, Voxelizer& voxelizer, Trial& trial,
                     const std::vector<Vec3<double>>& shifts) const;
    void rotateObject(BaseTAD& object, Voxelizer& voxelizer, Trial& trial, int rotations) const;
    void shiftPoints(BaseTAD& object, Voxelizer& voxelizer, Trial& trial, int distance, int count) const;
};

// Writes the domain's HollowMaterialID into the still empty voxels enclosed by
// every hollow object's outer surface (keep-old-material overlap mode), so the
// walls and other objects inside keep their IDs. Nothing with a hollow ID 0.
void voxelizeCavities(VG& grid, const Domain& domain, const std::vector<std::unique_ptr<BaseTAD>>& objects);

} // namespace tessaro
