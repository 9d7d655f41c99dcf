#pragma once

#include "view/raycaster/SRKrnl.h"

#include <cstdint>

namespace tessaro {

class SRRndr;

// One 16-byte record of the hierarchy. Word 0, bits 0-1: the split axis of
// an internal node, 3 for a leaf; bit 2: nothing active below.
//   internal: bit 4 / bits 5-17 which child's minimum and its lower code,
//     bit 18 / bits 19-31 which child's maximum and its upper code (the
//     other child has the node's own); word 1 the child offset c (children
//     c + 1 and c + 2 records on); words 2, 3 the first child's upper and
//     the second child's lower bound on the split axis.
//   leaf: bits 3-5 and 6-8 two clip planes (axis + 4 x side, 3 none),
//     bits 9-31 the count; word 1 the first place in primOrder; words 2, 3
//     the plane positions.
struct alignas(16) MinMaxNode
{
    std::uint32_t word0;
    std::uint32_t word1;
    float word2;
    float word3;
};

// A primitive while the hierarchy is built: its index and box.
struct BuildPrim
{
    std::uint32_t index;
    float box[6];
};

// The render kernel of kind 4: a bounding-volume hierarchy (two children to
// each internal node, split at the middle of the longest axis) over
// primitives that a derived class supplies through primBounds, with 13-bit
// codes of the smallest and largest value below every node, so that rays
// skip subtrees that hold nothing active or whose values cannot reach the
// threshold. The derived class intersects its primitives (intersectLeaf)
// and finishes the closest hit (shadeHit).
//
// Order of use: buildHierarchy (count), updateValueRanges, setThreshold,
// then rays from any number of threads. The three build passes run on
// threadCount threads; rays only read the kernel.
//
// Nodes are stored header, root, then sibling pairs, each pair followed by
// the first child's subtree and then the second's; the block has room for
// six records per primitive, and a node that would need more becomes a
// leaf, so no build writes past it.
class SRMinMaxBVH : public SRKrnl
{
public:
    explicit SRMinMaxBVH(int kindCode = 4);
    SRMinMaxBVH(const SRMinMaxBVH& other);
    SRMinMaxBVH& operator=(const SRMinMaxBVH& other);
    ~SRMinMaxBVH() override;

    // Always 0. A failed allocation leaves no hierarchy (every ray misses).
    std::int32_t buildHierarchy(std::uint32_t count);
    // Activity, value codes and fitted boxes from the derived class; nothing
    // without a root.
    void updateValueRanges();
    void setThreshold(float value);

    std::uint32_t lowerCode(float v) const;
    std::uint32_t upperCode(float v) const;

    // One ray over [*tNear, *tFar]: all ones when traverse answers nonzero.
    std::uint32_t castRay(const SRRndr* ctx, const float viewDirection[3], const float origin[3], const float dir[3],
                          float tNear, float& tFar, float* colour, float* hitNormal) const;
    // 0 for no hit; -1 for a hit of an occlusion query (colour null, the walk
    // ends at the first leaf that reports one); else shadeHit's answer.
    // hitNormal is x, y, z, w: w -1 for a hit at tNear, 0 on the entry face
    // of the clip box, 1 elsewhere.
    std::int32_t traverse(const SRRndr* ctx, const float viewDirection[3], const float origin[3], const float dir[3],
                          float tNear, float& tFar, float* colour, float* hitNormal) const;
    // Four rays as rows of four lanes (x, y, z of origins and directions;
    // R, G, B, A of colour; x, y, z, w of the normal). Lanes agreeing in sign
    // share one walk; a mixed packet is traced lane by lane and gives the
    // raw single-ray answers.
    void castRay4(const SRRndr* ctx, const float viewDirection[3], const float origins[3][4], const float dirs[3][4],
                  const float tNear[4], float tFar[4], float (*colour)[4], float (*hitNormal)[4],
                  std::int32_t result[4]) const;
    void traverse4(const SRRndr* ctx, const float viewDirection[3], const float origins[3][4], const float dirs[3][4],
                   const float tNear[4], float tFar[4], float (*colour)[4], float (*hitNormal)[4],
                   std::int32_t result[4]) const;
    // Eight rays as two halves of four.
    void castRay8(const SRRndr* ctx, const float viewDirection[3], const float origins[3][8], const float dirs[3][8],
                  const float tNear[8], float tFar[8], float (*colour)[8], float (*hitNormal)[8],
                  std::int32_t result[8]) const;

    // The derived class's primitives. Leaf calls get the ray's entry into the
    // clip box and the closest hit so far (lowered on a hit), the leaf's
    // count and first place in primOrder (bit 31 of an entry marks the
    // primitive inactive), and 16 bytes of per-ray scratch zeroed once per
    // ray. They are called from several threads at once.
    virtual void intersectLeaf4(const float origins[3][4], const float dirs[3][4], const float tEntry[4],
                                float tHit[4], float (*hitNormal)[4], float (*colour)[4], std::uint32_t count,
                                std::uint32_t first, void* hitScratch, std::int32_t result[4]) const;
    virtual std::int32_t intersectLeaf(const float origin[3], const float dir[3], float tEntry, float& tHit,
                                       float* hitNormal, float* colour, std::uint32_t count, std::uint32_t first,
                                       void* hitScratch) const = 0;
    virtual void shadeHit4(const float origins[3][4], const float dirs[3][4], float tHit[4], const float tExit[4],
                           float (*hitNormal)[4], float (*colour)[4], const std::int32_t bestPrim[4],
                           void* hitScratch, std::uint32_t mask[4]) const;
    virtual std::int32_t shadeHit(const float origin[3], const float dir[3], float& tHit, float tExit,
                                  float* hitNormal, float* colour, std::int32_t bestPrim, void* hitScratch) const = 0;
    virtual bool isPrimActive(std::uint32_t) const { return true; }
    virtual void primBounds(std::uint32_t index, float out[6]) const;
    virtual float dataValueMin() const { return 0.0f; }
    virtual float primValueMin(std::uint32_t) const { return 0.0f; }
    virtual float dataValueMax() const { return 0.0f; }
    virtual float primValueMax(std::uint32_t) const { return 0.0f; }

    std::int32_t keepAbove = -1;
    std::int32_t keepBelow = -1;
    std::uint32_t* primOrder = nullptr;
    std::uint32_t primCount = 0;
    float valueMin = 0.0f;
    float valueMax = 0.0f;
    float valueScale = 0.0f;
    float threshold = 0.0f;
    float quantizedThreshold = 0.0f;
    MinMaxNode* nodes = nullptr;
    void* nodeBlock = nullptr;
    BuildPrim* buildPrims = nullptr;
    std::int32_t nodeCount = 0;

private:
    struct PrimBoundsTask
    {
        SRMinMaxBVH* kernel;
        std::int32_t threadIndex;
        std::int32_t threadCount;
        float box[6];
    };
    struct SubtreeTask
    {
        MinMaxNode* node;
        std::uint32_t count;
        std::uint32_t result;
        BuildPrim* prims;
        float box[6];
        std::int32_t depth;
        std::int32_t budget;
        std::uint64_t capacity;
        SRMinMaxBVH* kernel;
    };
    struct LeafPlanesTask
    {
        SRMinMaxBVH* kernel;
        MinMaxNode* node;
        std::uint32_t budget;
        float box[6];
    };
    struct ValueRangeTask
    {
        MinMaxNode* node;
        SRMinMaxBVH* kernel;
        float box[6];
        float range[2];
        std::int32_t budget;
    };

    static void* primBoundsThread(void* task);
    static void* buildSubtreeThread(void* task);
    static void* fitLeafPlanesThread(void* task);
    static void* valueRangeThread(void* task);

    void gatherPrimBounds(std::uint32_t begin, std::uint32_t end, float box[6]);
    std::uint32_t splitPrims(const float box[6], BuildPrim* prims, std::uint32_t n, std::uint32_t counts[2],
                             float planes[2]) const;
    // Records written below node; capacity is how many it may use.
    std::uint32_t buildSubtree(MinMaxNode* node, std::uint32_t n, BuildPrim* prims, const float box[6],
                               std::int32_t depth, std::int32_t budget, std::uint64_t capacity);
    void fitLeafPlanes(MinMaxNode* node, const float box[6], std::uint32_t budget);
    void updateValueSubtree(MinMaxNode* node, float box[6], float range[2], std::int32_t budget);
    bool copyHierarchy(const SRMinMaxBVH& other);
    std::int32_t resetHierarchy();
    void releaseHierarchy();
    bool culled(std::uint32_t lo, std::uint32_t hi) const;
};

}  // namespace tessaro
