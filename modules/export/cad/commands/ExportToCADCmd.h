#pragma once

#include "app/commands/Cmd.h"
#include "modules/export/cad/CadRecords.h"
#include "modules/export/cad/VoxelSurfaces.h"

#include "structure/mesh/MeshList.h"
#include "structure/mesh/STLmesh.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class VG32;
class ObjectSurfaceIntersector;

// "Emitrex:CAD": what is in memory as a triangulated surface file for CAD and
// meshing programs. The voxel structure becomes one closed surface per
// material ID in STL (ASCII or binary), OBJ with its material library or
// VRML 2.0; X_T, IGS, STP and SAT are made from the VRML file by the external
// converter "vodaziz" run through the dispatcher. Created for preview it shows
// the voxel surfaces in the 3D view instead of writing them. Coordinates are
// metres until written; the file's unit scales them.
class ExportToCADCmd : public Cmd
{
public:
    explicit ExportToCADCmd(bool preview = false);
    ~ExportToCADCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Emitrex:CAD"); }
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The factor of a metre in the unit: "m" 1, "mm" 1000, "micron" 1e6; any
    // other text becomes "m".
    static double getLengthUnit(QString& unit);
    // 0 "Unprocessed", 1 "CutToDomain", 2 "PartitionOfUnity"; any other text
    // is logged and gives 0.
    static int parseExportMode(const QString& text);
    void clearPreparedObjects();

    enum VoxelExportMode
    {
        ExportSolid = 0,
        ExportOne = 1,
        ExportAll = 2,
    };

    bool preview = false;
    QString fileFormat;
    bool writeASCII = false;
    QString unit;
    bool exportAnalytic = false;
    int analyticExportMode = 0;
    QString qualityMode;
    int fiberQuality1 = 0;
    int fiberQuality2 = 0;
    int ellipsoidQuality1 = 0;
    int ellipsoidQuality2 = 0;
    bool exportObjectNumber = false;
    unsigned tadStartNumber = 0;
    unsigned tadEndNumber = 0;
    bool onlyOneMaterialID = false;
    int analyticMaterialID = 0;
    bool exportVoxels = false;
    int stlMode = 0;
    int kernel = 0;
    int isovalue = 0;
    bool avoidRepeatingEdges = false;
    double stlShrinkOffset = 0.0;
    int voxelExportMode = ExportAll;
    // The voxel MaterialID of mode "ONE"; the voxel export sets it to each
    // material it exports.
    int voxelMaterialID = 0;
    bool withParticles = false;
    bool withTrajectories = false;
    QString trajectoryDiameterMode;
    double trajectoryDiameter = 0.0;
    bool withStreamlines = false;
    double streamlineDiameter = 0.0;
    int particleQuality = 0;
    int trajectoryQuality = 0;
    int streamlineQuality = 0;

    // Set at the start of every run.
    double _lengthScaling = 1.0;
    std::uint32_t nx = 0;
    std::uint32_t ny = 0;
    std::uint32_t nz = 0;
    double voxelLength = 0.0;
    // Smallest and largest object radius, for the size-dependent quality.
    double radiusMin = 0.0;
    double radiusMax = 0.0;

    std::vector<BaseTAD*> preparedObjects;
    std::vector<int> preparedMaterialIds;
    // What the steps could not export, shown in a box titled "Warning" at the end.
    QString warningText;

    // The objects to export as copies: the chosen number range, combined
    // objects of added parts split into their parts, infinite fibres cut 2r
    // beyond the domain and finite fibres divided into short segments.
    // False with "cancelled".
    bool prepareObjects();
    int getEllipsoidQuality(const BaseTAD& object) const;
    int getFiberQuality(const BaseTAD& object) const;
    // The surface of a copy moved into the periodic domain; empty when a
    // coordinate is not finite.
    FacetList triangulateObject(const BaseTAD& object, int quality) const;
    // Red, green, blue in 0..1 of the view's colour of the material, or of
    // the installed colour table without a view; red without either.
    static Vec3<double> getMaterialColor(int material);

    // The grid geometry of the structure in memory: nx, ny, nz and the voxel
    // length.
    void readStructureGrid();
    // The label grid of the structure (per voxel its material ID); count
    // becomes the number of labels, the length of the material list.
    std::unique_ptr<VG32> createLabelGrid(const std::vector<int>& materials, std::size_t& count) const;
    // The voxel value, or the code of the first bound broken: x >= nx -2,
    // y >= ny -3, z >= nz -4, x < 0 -5, y < 0 -6, z < 0 -7.
    static int labelAt(const VG32& grid, int x, int y, int z);
    // Whether the 2x2x2 voxel block around doubled-grid point (b, c, d) all
    // holds material; false beyond 2n - 2 of the command's counts.
    bool isUniformBlock(const VG32& grid, unsigned material, unsigned b, unsigned c, unsigned d) const;
    // Corner (a, b, c) of the doubled grid in metres, cells shrunk by
    // StlShrinkOffset.
    Vec3<double> shrunkCellCorner(int a, int b, int c) const;
    // The voxel surfaces of one material with the command's options; false
    // with "cancelled" when the user cancelled (the smooth one also without
    // a field, then without an error text).
    bool triangulateSquare(const VG32& grid, unsigned material, FacetList& facets);
    bool triangulateRound(const VG32& grid, unsigned material, FacetList& facets);
    bool triangulateSmooth(const VG32* grid, unsigned material, FacetList& facets);
    // The cube's material is loopMaterial, or in mode "ONE" the current voxel
    // MaterialID.
    bool triangulateMultiMaterial(const VG32& grid, unsigned material, FacetList& facets, int loopMaterial);
    // An object's surface cut into closed pieces at the faces of the domain
    // in memory, wrapped round on its periodic axes; every face labelled.
    std::vector<std::unique_ptr<STMesh<double>>> cutToDomain(const FacetList& facets, std::uint16_t label) const;
    // Hands the parts to the 3D view's mesh display, scaled by the voxel
    // length, instead of writing them; false without a view.
    bool previewMeshes(MeshList<double> meshes);
    // Copies of the soups, labels kept, in one STL file named after the
    // result: ASCII or binary by WriteASCII, scaled to the unit.
    bool writeStlFile(const std::vector<const STLmesh<double>*>& meshes);
    // One soup per facet group, labelled by the group's label (0xFFFF without
    // labels), written by writeStlFile; the groups are emptied.
    bool writeFacetGroupsSTL(FacetGroups& groups);

    // What the 3D view shows besides the structure, read through the
    // installed host: the particles as spheres, trajectories and streamlines
    // as tubes; ".obj" is refused. To VRML each step appends its items one
    // by one to the run's file after the structure's shapes (particles and
    // trajectories each after header lines of their own); to STL and in a
    // preview the items are gathered per colour and join the structure's
    // surfaces in the run's one output, since a file written per step would
    // replace the earlier steps' file. False with the error text when
    // refused, cancelled or not written.
    bool exportParticles(const QString& extension);
    bool exportTrajectories(const QString& extension);
    bool exportStreamlines(const QString& extension);

private:
    // Mode "Unprocessed": every object's own surface into objectMeshes, or
    // for VRML each object's own VRML straight into the file. Mode
    // "CutToDomain": the closed pieces of every surface cut at the domain box.
    // Mode "PartitionOfUnity": the surfaces cut against each other into
    // non-overlapping object and overlap regions, and the pore space of the
    // domain box. False on cancel.
    bool exportObjectsUnprocessed(const QString& extension) { return exportObjects(extension, 0); }
    bool exportObjectsCutToDomain(const QString& extension) { return exportObjects(extension, 1); }
    bool exportObjectsPartitionOfUnity(const QString& extension) { return exportObjects(extension, 2); }
    bool exportObjects(const QString& extension, int mode);
    // The object and overlap regions and, when the box allows it, the pore
    // space into objectMeshes; a pore space that cannot be built is reported
    // in a box and left out.
    void addPartitionPieces(ObjectSurfaceIntersector& intersector);
    bool writeResults(MeshList<double>& voxels);
    // The pair's quality of an object: q1, or in mode "SizeDependent" the
    // value between q1 and q2 that its radius takes in the radius range.
    int qualityFor(const BaseTAD& object, int q1, int q2) const;
    // By kind: spheres, hollow spheres and ellipsoids take the ellipsoid pair.
    int qualityOf(const BaseTAD& object) const;
    VoxelSurfaceOptions voxelSurfaceOptions() const;
    bool cancelledUnless(bool ok);
    bool exportVoxelSurfaces(MeshList<double>& meshes);
    // Writes the list in the chosen format under the result name; false with
    // the error text when a file could not be written.
    bool writeMeshList(MeshList<double>& meshes);
    bool runConverter(const QString& baseName);

    bool writesVrmlItems(const QString& extension) const
    {
        return extension == QLatin1String(".wrl") && !preview;
    }
    void addShownFacets(std::map<std::size_t, FacetList>& byColour);
    std::size_t shownColourIndex(const Vec3<double>& colour);

    // The object surfaces of this run, written with the voxel surfaces into
    // one file per format.
    MeshList<double> objectMeshes;
    // The unprocessed objects went straight into this VRML file.
    QString objectVrmlFile;
    // Spheres and tubes of this run; a part's material is its index into
    // shownColours until they join the objects' colour table.
    MeshList<double> shownMeshes;
    std::vector<Vec3<double>> shownColours;
    std::map<std::array<double, 3>, std::size_t> shownColourIds;
};

}  // namespace tessaro
