#pragma once

#include "structure/mesh/STLmesh.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessaro {

template <typename T>
class STMesh;
template <typename T>
class IDX_mesh;
template <class T>
class VGBase;

// Records of the half-edge mesh. They refer to each other by signed 64-bit
// indices into the owner's arrays, -1 meaning none, and reach those arrays
// through the owner pointer, which never owns.

template <typename T>
struct ST_Point
{
    explicit ST_Point(STMesh<T>* owner_) : owner(owner_) {}
    ST_Point(const Vec3<T>& p, STMesh<T>* owner_) : owner(owner_), pos(p) {}
    ST_Point(const Vec3<T>& p, std::int64_t e, STMesh<T>* owner_) : owner(owner_), edge(e), pos(p) {}
    ST_Point(const ST_Point&) = default;
    // Keeps the target's normal.
    ST_Point& operator=(const ST_Point& other);

    void setEdge(std::int64_t e) { edge = e; }
    // The edges around the point in their order; with outgoingOnly only those
    // that start here.
    std::vector<std::int64_t> edgeStar(bool outgoingOnly) const;
    // Searches of the full star: an edge starting or ending at q; the first
    // edge ending at q; the first edge starting or ending at q (-1: none).
    bool isLinkedTo(std::int64_t q) const;
    std::int64_t edgeTo(std::int64_t q) const;
    std::int64_t edgeWith(std::int64_t q) const;

    STMesh<T>* owner = nullptr;
    std::int64_t edge = -1;
    Vec3<T> pos;
    std::int32_t tag = 0;
    Vec3<T> normal;
};

template <typename T>
struct ST_Edge
{
    explicit ST_Edge(STMesh<T>* owner_) : owner(owner_) {}
    ST_Edge(std::int64_t s, STMesh<T>* owner_) : owner(owner_), start(s) {}
    ST_Edge(std::int64_t s, std::int64_t f, STMesh<T>* owner_) : owner(owner_), start(s), face(f) {}
    ST_Edge(const ST_Edge&) = default;
    // Copies every field but the owner.
    ST_Edge& operator=(const ST_Edge& other);

    // Start of the next edge, else start of the twin, else -1.
    std::int64_t endPoint() const;
    std::int64_t prev() const;
    std::int64_t twinFace() const;

    std::int64_t& startPoint() { return start; }
    // The twin's side normal; zero without a twin.
    Vec3<T> twinSideNormal() const;
    bool hasPoint(std::int64_t p) const { return p == start || p == endPoint(); }
    // The end for the start and the start for the end; otherwise -1 with
    // " point not on edge" on the standard error stream.
    std::int64_t otherPoint(std::int64_t p) const;
    // The face for the twin face and the twin face for the face; otherwise -1
    // with " face not at edge" on the standard error stream.
    std::int64_t otherFace(std::int64_t f) const;
    bool isBorder() const { return face == -1 || twinFace() == -1; }
    // Start to end, in T.
    T length() const;
    // The record then runs the other way: start is the former end and the
    // side normal the twin's; next, twin and face stay.
    void reverse();
    // face becomes newFace when it was oldFace.
    bool replaceFace(std::int64_t oldFace, std::int64_t newFace);

    STMesh<T>* owner = nullptr;
    std::int64_t start = -1;
    std::int64_t next = -1;
    std::int64_t twin = -1;
    std::int64_t face = -1;
    std::int32_t tag = 0;
    Vec3<T> sideNormal;
};

template <typename T>
struct ST_Face
{
    explicit ST_Face(STMesh<T>* owner_) : owner(owner_) {}
    ST_Face(std::int64_t e1, std::int64_t e2, std::int64_t e3, STMesh<T>* owner_)
        : owner(owner_), edge1(e1), edge2(e2), edge3(e3)
    {
    }

    // Start points of edge1, edge2 and edge3; -1 for an empty edge slot.
    std::int64_t point1() const;
    std::int64_t point2() const;
    std::int64_t point3() const;
    // The first of edge1, edge2, edge3 that does not touch point p; -1 when all do.
    std::int64_t findoppEd(std::int64_t p) const;
    // The corner opposite edge e of this face; -1 (logged) when e is none of
    // its edges.
    std::int64_t findoppPt(std::int64_t e) const;
    // No interior angle above pi/2.
    bool isNotObtuse() const;
    // The edge joining points a and b, either way round; other points log
    // "ERROR: Unkown Points for this Edge" and throw Error.
    std::int64_t GetEdge(std::int64_t a, std::int64_t b) const;
    // The longest side; of equal ones the earlier slot.
    std::int64_t longestEdge() const;
    // |P1 - P2| over the shortest side (1e10 when that is 0).
    T sideRatio() const;
    // The first slot holding oldEdge takes newEdge.
    bool replaceEdge(std::int64_t oldEdge, std::int64_t newEdge);
    // Positions of point3, point1, point2, in this order.
    void corners(Vec3<T>& a, Vec3<T>& b, Vec3<T>& c) const;
    // Interior angle at corner p, in radians.
    T angleAt(std::int64_t p) const;
    // Half the length of (P3 - P1) x (P2 - P1); stored in area.
    T computeArea();
    // Unit (P2 - P1) x (P3 - P1), the zero vector for a degenerate face.
    void computeNormal();
    // Each edge's side normal: the stored normal (not recomputed) crossed with
    // the edge's end minus start, normalized; zero without a positive length.
    void computeSideNormals();

    STMesh<T>* owner = nullptr;
    std::int64_t edge1 = -1;
    std::int64_t edge2 = -1;
    std::int64_t edge3 = -1;
    std::int32_t mark = 0;
    std::int32_t tag = 0;
    T area = T(0);
    Vec3<T> normal;
};

// Half-edge triangle mesh: shared points, three directed edges per face linked
// by next, opposite edges of neighbouring faces linked as twins. Instances
// exist for float and double.
template <typename T>
class STMesh
{
public:
    // Face label meaning "no label".
    static constexpr std::uint16_t noLabel = 65535;

    STMesh() = default;
    // Same records, box, labels and material, every owner set to the copy;
    // the derived arrays (components, face groups, curvature, quality) start
    // empty and are recomputed on the copy when needed.
    STMesh(const STMesh& other);
    // Builds with the orientation check and the automatic tolerance.
    explicit STMesh(const STLmesh<T>& soup);
    // From the other coordinate type: the records field by field (indices,
    // tags and labels unchanged, coordinates rounded to nearest), box,
    // labels and material as the copy keeps them; point normals zero, face
    // marks 0.
    template <typename U>
        requires(!std::is_same_v<U, T>)
    explicit STMesh(const STMesh<U>& other);
    STMesh& operator=(const STMesh&) = delete;
    ~STMesh() = default;

    // Checked access: an index beyond the array logs "index out of bound when
    // accessing ST_Points" (ST_Edges, ST_Faces) and yields null.
    ST_Point<T>* point(std::uint64_t i);
    const ST_Point<T>* point(std::uint64_t i) const;
    ST_Edge<T>* edge(std::uint64_t i);
    const ST_Edge<T>* edge(std::uint64_t i) const;
    ST_Face<T>* face(std::uint64_t i);
    const ST_Face<T>* face(std::uint64_t i) const;

    std::size_t pointCount() const { return points.size(); }
    std::size_t edgeCount() const { return edges.size(); }
    std::size_t faceCount() const { return faces.size(); }
    Vec3<T> getMin() const { return bbMin; }
    Vec3<T> getMax() const { return bbMax; }

    // Appends the edge and returns its index; its start point takes it as its
    // outgoing edge unless that point already has one without a twin.
    std::int64_t addEdge(const ST_Edge<T>& e);
    // Appends a point and widens the box; a NaN coordinate throws Error
    // "Error in ST_Mesh. Point cannot be NaN" and changes nothing.
    std::int64_t addPoint(const Vec3<T>& p);
    // The face over the edges a, b, c in this cyclic order, linked by next;
    // accepted silently when it exists. An edge that already bounds another
    // face throws Error "Error in ST_Mesh. Surface not simpel." (after
    // dumping the mesh to "error.stl" in the working folder when it is a).
    void addFace(std::int64_t a, std::int64_t b, std::int64_t c, std::uint16_t label);
    // Computes the record's area and appends it (and the label when the mesh
    // has labels); sets no links.
    void appendFace(const ST_Face<T>& f, std::uint16_t label);
    // Welds another mesh in: coinciding points (within the mesh tolerance)
    // become one, a directed edge that exists is shared, opposite edges are
    // twinned. An unlabelled source gives labelled targets noLabel faces.
    // Derived normals of new elements stay zero until updateNormals.
    void merge(const STMesh& other);
    // Adds the soup's triangles as faces the same way; sets the shared
    // coordinate range from the soup's and the mesh's boxes first. After
    // either merge maxLabel is the highest label in use.
    void merge(const STLmesh<T>& soup);

    // Builds into an empty mesh. checkOrientation merges corners within the
    // tolerance (negative: automatic) and keeps each triangle's winding;
    // otherwise only exactly equal corners merge. True unless a NaN merge
    // tolerance is refused (the mesh then stays empty).
    bool build(const STLmesh<T>& soup, bool checkOrientation, double tolerance);
    // The topology of an indexed mesh: its points in order, three linked edges
    // per face, twins paired, derived geometry computed.
    void createFromIDX(const IDX_mesh<T>& idx);
    // The first edge from a to b in index order; -1 when there is none.
    std::int64_t findEdge(std::int64_t a, std::int64_t b) const;
    // A directed edge a to b in face f, linked into the face and to its twin
    // through the stars of a and b; unchecked.
    std::uint32_t insertEdge(std::int64_t f, std::int32_t a, std::int32_t b);
    // One label n for every face; the mesh is then one label group.
    void setAllLabels(std::uint16_t n);
    // The export's face labelling: every face carries the label, which is
    // then the highest; the mesh's own label is set apart by the callers.
    void labelFaces(std::uint16_t label);
    void setMaterial(std::uint16_t m) { material = m; }
    bool labelsInUse() const { return hasLabels; }
    std::uint16_t getMaxLabel() const { return maxLabel; }
    // Label values 0..maxLabel.
    std::uint32_t labelValueCount() const { return std::uint32_t(maxLabel) + 1u; }
    // noLabel when the mesh has no labels.
    std::uint16_t getLabel(std::size_t face) const { return hasLabels ? labels[face] : noLabel; }
    std::uint16_t getMaterial() const { return material; }
    // The "Typ STL" dump of points, edges (start, end, left and right face)
    // and faces; nothing is written when the file cannot be opened.
    bool writeDebugFile(const QString& path) const;
    // The indexed mesh's box and material, and with link its topology.
    // Always true.
    bool buildFromIDX(const IDX_mesh<T>& idx, bool link);
    // The lowest point whose coordinates each agree with p within the mesh
    // tolerance (isEqual); -1 when none does. A linear scan.
    std::int64_t findPoint(const Vec3<T>& p) const;
    // The lowest point whose coordinates each differ from p by less than
    // 1e-9; -1 when none does.
    std::int64_t findPointCoarse(const Vec3<T>& p) const;
    // Reads an STL file and, with build, indexes it (merge: corners within
    // the tolerance, negative automatic; otherwise exactly equal corners).
    bool readSTL(const QString& path, bool build, bool merge, double tolerance);
    // The faces as a triangle list with normals.
    STLmesh<T> toSTLmesh() const;
    // The points in their order, per face the indices point3, point1, point2
    // with the stored normal, the labels and the material.
    std::unique_ptr<IDX_mesh<T>> toIDX_mesh() const;
    // Positions of point3, point1, point2 of face i; i must be valid.
    void getTriangle(std::size_t i, Vec3<T>& a, Vec3<T>& b, Vec3<T>& c) const;
    // No points, no faces or no edges.
    bool isEmpty() const { return points.empty() || faces.empty() || edges.empty(); }
    // Reverses the winding of every face by rebuilding through the indexed
    // form; face order, labels (one per face) and material stay, every face
    // normal turns round.
    void flipOrientation();
    // Twin, face, next and previous links of every edge, and points that
    // nearly coincide without being one; counts go to the debug log.
    bool check() const;
    // The linkage check of the mesh-check action: counts edges without twin
    // (or twinned to themselves), left face, next and previous edge. With
    // any count above zero it logs the point pairs that nearly coincide (all
    // ordered pairs: quadratic), writes the mesh to "NonClosed.stl" in the
    // working folder and returns false.
    bool checkConsistency() const;

    // A copy in the other coordinate type: records, links, tags, labels, box
    // and material as the copy constructor keeps them, coordinates rounded to
    // nearest; the point normals come out zero and the face marks 0.
    static std::unique_ptr<STMesh<double>> convertFromFloat(const STMesh<float>& mesh);
    static std::unique_ptr<STMesh<float>> convertFromDouble(const STMesh<double>& mesh);

    // Appends 4*sqrt(3)*area / (sum of squared sides) of every face to
    // faceQuality: 1 equilateral, 0 degenerate. Earlier entries stay, so
    // face i's first value stays at index i; clear the list for fresh ones.
    void computeFaceQuality();
    // The faces across edge1, edge2, edge3 that exist, in this order, written
    // to out (room for three); returns how many.
    int faceNeighbours(std::int64_t face, std::int64_t* out) const;
    // Union-find over faces joined across twinned edges: componentLabels[i]
    // becomes the smallest face index of face i's component. Returns the
    // number of components.
    std::uint32_t labelComponents();
    // faceGroups: one list of face indices per component, ordered by the
    // component's smallest face.
    void groupFacesByComponent();
    // faceGroups: one list per label value 0..maxLabel, in that order, each in
    // face order; groups of unused values stay empty. Faces whose label has no
    // group (noLabel, or above maxLabel) are left out and counted on the
    // debug log. Nothing happens without labels.
    void groupFacesByLabel();
    // Discrete curvature of every point (cotangent mean-curvature normal and
    // angle deficit over the mixed area). Points whose neighbourhood is open,
    // degenerate or of poor triangles are marked invalid; the counts and a
    // summary go to the debug log. Replaces the results of an earlier run.
    void computePointCurvature();
    // Mean curvature of every face from a weighted quadratic height fit over
    // the points its corners' outgoing edges reach, in the face's frame (e3
    // the face normal): a sphere with outward faces gives -1/radius. Faces
    // with fewer than six such points, a corner without valid point
    // curvature, a singular or ill-conditioned fit (condition above 1e9) or a
    // non-finite result are marked invalid. Needs computePointCurvature.
    void computeFaceCurvature();
    // One pass of averaging: each valid point's mean curvature becomes the
    // area-weighted mean over itself and its valid outgoing neighbours.
    void smoothPointCurvature();
    // The point file: counts, area-weighted means of H and K over the valid
    // points, one line per point with every curvature quantity, then per face
    // its corners and neighbouring points. Needs computePointCurvature.
    bool writePointCurvatureData(const QString& path) const;
    // Area-weighted mean face curvature, then per face curvature, area and
    // their product ("0.0 0.0" for an invalid face). Needs computeFaceCurvature.
    bool writeFaceCurvatureData(const QString& path) const;
    // Area-weighted histogram (64 bins over mu -/+ 9 sigma) of the face
    // curvature or of minus the point mean curvature: "<prefix>_prob.csv",
    // "<prefix>_dens.csv" (cumulative) and "<prefix>_distr.txt" (mu, sigma).
    // True without samples (no file); false when a file cannot be opened.
    bool writeCurvatureDistribution(const QString& prefix, bool faces) const;
    bool writePointCurvatureDistribution(const QString& prefix) const { return writeCurvatureDistribution(prefix, false); }
    bool writeFaceCurvatureDistribution(const QString& prefix) const { return writeCurvatureDistribution(prefix, true); }
    bool faceCurvatureIsValid(std::size_t i) const { return i < faceCurvatureValid.size() && faceCurvatureValid[i]; }
    // Single entries of the curvature and quality results; the index is not
    // checked.
    T getPointArea(std::size_t i) const { return pointArea[i]; }
    const Vec3<T>& getCurvatureNormal(std::size_t i) const { return curvatureNormal[i]; }
    T getGaussCurvature(std::size_t i) const { return gaussCurvature[i]; }
    T getPrincipalCurvature1(std::size_t i) const { return principalCurvature1[i]; }
    T getPrincipalCurvature2(std::size_t i) const { return principalCurvature2[i]; }
    const Vec3<T>& getPrincipalDirection1(std::size_t i) const { return principalDirection1[i]; }
    const Vec3<T>& getPrincipalDirection2(std::size_t i) const { return principalDirection2[i]; }
    T getFaceQuality(std::size_t i) const { return faceQuality[i]; }
    T getFaceCurvature(std::size_t i) const { return faceCurvature[i]; }
    T getFaceArea(std::size_t i) const { return faceArea[i]; }

    void computeFaceAreas();
    // Needs current face normals.
    void computeSideNormals();
    void computePointNormals();
    // Only faces carrying label count; a mesh without labels gives every
    // point the zero normal.
    void computePointNormals(int label);
    // Per axis, box corners included (not swapped for a negative factor);
    // normals and areas stay as they were.
    void scale(const Vec3<T>& f);
    // Moves the points only: box, normals and areas stay.
    void translate(const Vec3<T>& d);
    // Face normals from the corners, then side normals and point normals.
    void updateNormals();

    // Signed distances (negative inside) from face f to the voxel points
    // o + h (i, j, k) within 2h of it, with the kind of the nearest feature
    // (0 face, 1 edge, 2 corner). A voxel takes the value only when it is
    // strictly nearer than the one stored, so of two equal distances the first
    // face keeps it. Arrays are x fastest over the grid's extents, distances
    // starting at the largest T and kinds at -1. Needs current face, side and
    // point normals.
    void faceDistanceBand(std::int64_t f, const VGBase<unsigned char>& grid, T* distance, std::int8_t* kind,
                          T h, const Vec3<T>& o) const;
    // Writes 1 (inside: a negative band distance) or 0 into every voxel,
    // carrying the last band class along x on the first line, along y on the
    // first plane and along z through the volume. A grid without band values
    // is left untouched.
    static void fillInsideOutside(int nx, int ny, int nz, const T* distance, const std::int8_t* kind,
                                  VGBase<unsigned char>& grid);

    // One OBJ object block: "o", "usemtl", the scaled points and the faces
    // with 1-based point numbers after indexOffset earlier points.
    void writeOBJ(std::FILE* file, std::uint64_t indexOffset, T scale) const;
    // ASCII: one solid (face normals recomputed) ending in "endsolid %u %s"
    // with text; binary: the 50-byte records of all faces, without header.
    // Corners go out as point3, point1, point2, the last two exchanged for a
    // face whose normal points against that order.
    void writeSTL(std::FILE* file, std::uint32_t solidNumber, bool ascii, T scale, const std::string& text);

    // One VRML 2.0 Shape with an IndexedFaceSet of the scaled points. The
    // stream is flushed; false when it reports an error.
    bool writeVRML(std::FILE* file, double r, double g, double b, double scale);
    bool writeVrml(std::FILE* file, double r, double g, double b, double scale)
    {
        return writeVRML(file, r, g, b, scale);
    }

    std::vector<ST_Point<T>> points;
    std::vector<ST_Edge<T>> edges;
    std::vector<ST_Face<T>> faces;
    Vec3<T> bbMin{std::numeric_limits<T>::max(), std::numeric_limits<T>::max(),
                  std::numeric_limits<T>::max()};
    Vec3<T> bbMax{-std::numeric_limits<T>::max(), -std::numeric_limits<T>::max(),
                  -std::numeric_limits<T>::max()};
    bool hasLabels = false;
    std::uint16_t maxLabel = 0;
    std::vector<std::uint16_t> labels;
    std::uint16_t material = 0;
    // One entry per face: its component (labelComponents), its quality
    // (computeFaceQuality).
    std::vector<std::int32_t> componentLabels;
    std::vector<T> faceQuality;
    // Face indices per component (groupFacesByComponent).
    std::vector<std::vector<std::int32_t>> faceGroups;
    // One entry per point, filled by a curvature estimate; a point without
    // an entry, or with valid 0, has no curvature.
    std::vector<T> meanCurvature;
    std::vector<std::uint8_t> curvatureValid;
    std::vector<Vec3<T>> curvatureNormal;
    std::vector<T> gaussCurvature;
    std::vector<T> principalCurvature1;
    std::vector<T> principalCurvature2;
    // Left zero by the estimate.
    std::vector<Vec3<T>> principalDirection1;
    std::vector<Vec3<T>> principalDirection2;
    // The mixed area each point's curvature is taken over (unscaled: see
    // computePointCurvature).
    std::vector<T> pointArea;
    // One entry per face, filled by computeFaceCurvature; curvature and area
    // are defined only where the flag is 1.
    std::vector<T> faceCurvature;
    std::vector<T> faceArea;
    std::vector<std::uint8_t> faceCurvatureValid;
    // Face sides the last construction left unpaired because the reversed
    // side was already paired.
    std::uint64_t repeatedEdgeCount = 0;
};

// One entry of a plain triangle list: the first nine coordinates are the three
// corners; the vector beside them is carried by the callers, not used here.
struct TriangleListEntry
{
    std::vector<double> coordinates;
    Vec3<double> extra;
};

// A new mesh of the listed triangles, corners merged with the automatic
// tolerance; the list is consumed. Every entry holds at least nine values.
template <typename T>
std::unique_ptr<STMesh<T>> createSTMesh(std::vector<TriangleListEntry> triangles);

// The eigenvector (x, 1, 0) of the larger eigenvalue of [[a, b], [b, c]];
// (0, 1, 0) when b is 0.
template <typename T>
Vec3<T> eigenVector2x2(T a, T b, T c)
{
    if (b == T(0))
        return Vec3<T>(T(0), T(1), T(0));
    return Vec3<T>(((a - c) + std::sqrt((c - a) * (c - a) + T(4) * b * b)) / (T(2) * b), T(1), T(0));
}

// FNV-1a over the eight bytes of each index from the lowest up, each folded
// with its upper half; the key (a, b) differs from (b, a).
std::uint64_t edgeKeyHash(std::int64_t start, std::int64_t end);

struct EdgeKeyHash
{
    std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& key) const
    {
        return static_cast<std::size_t>(edgeKeyHash(key.first, key.second));
    }
};

// Directed edge (start point, end point) to an edge index.
using EdgeKeyMap = std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::int64_t, EdgeKeyHash>;

extern template struct ST_Point<float>;
extern template struct ST_Point<double>;
extern template struct ST_Edge<float>;
extern template struct ST_Edge<double>;
extern template struct ST_Face<float>;
extern template struct ST_Face<double>;
extern template class STMesh<float>;
extern template class STMesh<double>;

}  // namespace tessaro
