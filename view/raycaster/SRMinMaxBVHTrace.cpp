/*
 * Walks the node array front to back for one ray, for packets of four and for eight rays as two
 * packets. A ray is first cut to the clip box, then descends from the record after the header,
 * taking the nearer child at once and stacking the farther one with its interval and value codes.
 * Leaves go to the derived class, which lowers the closest hit, and that hit then shortens or
 * discards stacked entries. After the walk the derived class shades the result, and a hit on the
 * box entry takes the face normal. Walk state is local to each call; the kernel is only read.
 */
#include "view/raycaster/SRMinMaxBVH.h"

#include <cmath>
#include <cstring>

namespace tessaro {

namespace {

// Internal nodes exist only at depths 0 to 29 and every entry comes from a
// distinct depth of the current path.
constexpr int kBvhStackDepth = 30;

// A postponed far child with the ray interval still to be searched in it. Nodes store only part of
// their children's codes, so the full pair has to travel with the entry; 13-bit codes reach at
// most 8191 and fit 16 bits.
struct TraversalEntry
{
    const MinMaxNode* node;
    float farDistance;
    float nearDistance;
    std::uint16_t lowerCode;
    std::uint16_t upperCode;
};

// The packet form: each lane has its own interval, but the four lanes visit the same node and so
// share one pair of codes.
struct TraversalEntry4
{
    float nearDistance[4];
    float farDistance[4];
    const MinMaxNode* node;
    std::uint32_t lowerCode;
    std::uint32_t upperCode;
};

// The codes of a node's first and second child from its own and the one
// minimum and one maximum it stores.
struct BvhChildCodes
{
    std::uint32_t lo[2];
    std::uint32_t hi[2];
};

// Only the child named by bit 4 (minimum) or bit 18 (maximum) has a stored code; its sibling
// inherits the parent's, so codes can be decoded only on the way down from the root. With lo 100,
// bit 4 set and 900 stored, the first child gets 100 and the second 900.
BvhChildCodes bvhChildCodes(std::uint32_t w, std::uint32_t lo, std::uint32_t hi)
{
    const std::uint32_t storedMin = (w >> 5) & 0x1FFFu;
    const std::uint32_t storedMax = (w >> 19) & 0x1FFFu;
    const std::uint32_t minChild = (w >> 4) & 1u;
    const std::uint32_t maxChild = (w >> 18) & 1u;
    BvhChildCodes c;
    c.lo[0] = minChild == 0 ? storedMin : lo;
    c.lo[1] = minChild == 1 ? storedMin : lo;
    c.hi[0] = maxChild == 0 ? storedMax : hi;
    c.hi[1] = maxChild == 1 ? storedMax : hi;
    return c;
}

// Gives the outward normal of the face the ray came in through, turned against the ray: entering
// on x with a positive direction (s 1) yields -1, 0, 0. Face 3 means that no box plane raised the
// entry above tNear, so the reversed view direction stands in. Only three components are written,
// which keeps the caller's w.
void bvhFaceNormal(int face, const int s[3], const float viewDirection[3], float n[3])
{
    for (int a = 0; a < 3; ++a)
        n[a] = face == 3 ? -viewDirection[a] : (a == face ? float(1 - 2 * s[a]) : 0.0f);
}

}  // namespace

// True when no value in the code range lo to hi can matter. A keep field of 0 turns its test on,
// any other value turns it off. With keepBelow 0 and a quantized threshold of 500.5, a subtree
// whose hi is 500 is skipped and one whose hi is 501 is walked; equality is kept in both tests.
bool SRMinMaxBVH::culled(std::uint32_t lo, std::uint32_t hi) const
{
    const bool below = keepBelow == 0;
    const bool above = keepAbove == 0;
    // Comparisons with NaN are false and would keep every subtree, so this case is decided
    // separately: everything is culled as soon as one of the tests is on.
    if (std::isnan(quantizedThreshold))
        return below || above;
    return (below && float(hi) < quantizedThreshold) || (above && quantizedThreshold < float(lo));
}

std::uint32_t SRMinMaxBVH::castRay(const SRRndr* ctx, const float viewDirection[3], const float origin[3],
                                   const float dir[3], float tNear, float& tFar, float* colour, float* hitNormal) const
{
    return traverse(ctx, viewDirection, origin, dir, tNear, tFar, colour, hitNormal) != 0 ? 0xFFFFFFFFu : 0u;
}

std::int32_t SRMinMaxBVH::traverse(const SRRndr*, const float viewDirection[3], const float o[3], const float d[3],
                                   float tNear, float& tFar, float* colour, float* hitNormal) const
{
    if (!nodes || nodeCount < 2)
        return 0;
    int s[3];
    float inv[3];
    for (int a = 0; a < 3; ++a) {
        // The sign bit is used rather than a comparison with zero so that -0 counts as negative
        // and agrees with its reciprocal, minus infinity. The choice of near and far planes below
        // depends on that agreement.
        s[a] = std::signbit(d[a]) ? 0 : 1;
        inv[a] = 1.0f / d[a];
    }
    float tEntry = tNear;
    int face = 3;
    for (int a = 0; a < 3; ++a) {
        const float t = ((s[a] ? clippedBounds[a] : clippedBounds[3 + a]) - o[a]) * inv[a];
        // An origin lying exactly on a plane with a zero direction component gives 0 times
        // infinity, a NaN. The comparison is then false and the axis leaves the interval alone.
        // The strict test also keeps the first axis when two planes are reached at the same
        // distance.
        if (t > tEntry) {
            tEntry = t;
            face = a;
        }
    }
    float tExit = tFar;
    for (int a = 0; a < 3; ++a) {
        const float t = ((s[a] ? clippedBounds[3 + a] : clippedBounds[a]) - o[a]) * inv[a];
        if (tExit > t)
            tExit = t;
    }
    if (tEntry > tExit)
        return 0;

    // t0 and t1 bound the part of the ray inside the current node and change with each step, while
    // tEntry and tExit stay fixed for the leaf and shading calls. tHit starts at the box exit, so
    // clamping against it is valid before anything is hit.
    float t0 = tEntry;
    float t1 = tExit;
    float tHit = tExit;
    std::int32_t best = -1;
    alignas(16) unsigned char scratch[16] = {};
    // The header record holds the root's own codes in the same bit positions that internal nodes
    // use for a child's; the root itself is the next record.
    std::uint32_t lo = (nodes[0].word0 >> 5) & 0x1FFFu;
    std::uint32_t hi = (nodes[0].word0 >> 19) & 0x1FFFu;
    const MinMaxNode* node = nodes + 1;
    TraversalEntry stack[kBvhStackDepth];
    int top = 0;
    for (;;) {
        const std::uint32_t w = node->word0;
        // Bit 2 prunes for any query, but the value codes are consulted only when the caller asks
        // for a normal.
        const bool skip = (w & 4u) || (hitNormal && culled(lo, hi));
        if (!skip && (w & 3u) != 3u) {
            const std::uint32_t axis = w & 3u;
            const BvhChildCodes c = bvhChildCodes(w, lo, hi);
            const float p0 = (node->word2 - o[axis]) * inv[axis];
            const float p1 = (node->word3 - o[axis]) * inv[axis];
            // A ray going up the split axis meets the first child first, one going down meets the
            // second. Visiting in that order lets a hit in the near child discard the far one when
            // it is popped.
            const int nearIdx = s[axis] ? 0 : 1;
            const float exitNear = s[axis] ? p0 : p1;
            const float entryFar = s[axis] ? p1 : p0;
            const MinMaxNode* nearNode = node + node->word1 + 1 + nearIdx;
            const MinMaxNode* farNode = node + node->word1 + 2 - nearIdx;
            const bool nearMissed = t0 > exitNear;
            const bool farMissed = entryFar > t1;
            // The two planes may leave a gap between the children. For origin 0, direction 1 and
            // planes at 4 and 6, an interval of 4.5 to 5.5 misses both, and the walk falls through
            // to the stack.
            if (!(nearMissed && farMissed)) {
                if (nearMissed) {
                    node = farNode;
                    lo = c.lo[1 - nearIdx];
                    hi = c.hi[1 - nearIdx];
                    if (entryFar > t0)
                        t0 = entryFar;
                } else {
                    // The far child is pushed before t1 is cut to the near child's exit, because
                    // its entry needs the far end of the parent's interval.
                    if (!farMissed)
                        stack[top++] = TraversalEntry{farNode, t1, entryFar > t0 ? entryFar : t0,
                                                      std::uint16_t(c.lo[1 - nearIdx]),
                                                      std::uint16_t(c.hi[1 - nearIdx])};
                    node = nearNode;
                    lo = c.lo[nearIdx];
                    hi = c.hi[nearIdx];
                    if (exitNear < t1)
                        t1 = exitNear;
                }
                continue;
            }
        } else if (!skip) {
            const float planes[2] = {node->word2, node->word3};
            for (int p = 0; p < 2; ++p) {
                const std::uint32_t axis = (w >> (3 + 3 * p)) & 3u;
                if (axis == 3)
                    break;
                // Side 0 is a lower and side 1 an upper plane. A ray going up the axis (s 1)
                // therefore enters through side 0, which raises t0, and leaves through side 1,
                // which lowers t1; going down, the roles swap.
                const int side = int((w >> (5 + 3 * p)) & 1u);
                const float t = (planes[p] - o[axis]) * inv[axis];
                if (side != s[axis]) {
                    if (!(t0 > t))
                        t0 = t;
                } else if (!(t > t1)) {
                    t1 = t;
                }
            }
            // Written as a negated comparison so that a NaN left by a plane in the ray's own plane
            // leads to testing the leaf instead of dropping it.
            if (!(t1 < t0)) {
                const std::int32_t r =
                    intersectLeaf(o, d, tEntry, tHit, hitNormal, colour, w >> 9, node->word1, scratch);
                if (r >= 0) {
                    if (!colour)
                        return -1;
                    // A later leaf may replace the earlier primitive without comparing distances,
                    // since intersectLeaf is handed the closest hit so far and reports against it.
                    best = r;
                }
            }
        }
        bool resumed = false;
        while (top > 0) {
            const TraversalEntry& e = stack[--top];
            // The entry was pushed before the near side was searched, so its far end is cut to the
            // closest hit now. An entry for 5 to 9 with a hit at 4 becomes the empty interval 5 to
            // 4 and is dropped.
            t1 = tHit < e.farDistance ? tHit : e.farDistance;
            t0 = e.nearDistance;
            if (t0 > t1)
                continue;
            node = e.node;
            lo = e.lowerCode;
            hi = e.upperCode;
            resumed = true;
            break;
        }
        if (!resumed)
            break;
    }
    if (best < 0)
        return 0;
    // tNear is tested first because a ray that starts inside the box has tEntry equal to tNear.
    // The value is set before shadeHit so that the derived class can read it.
    if (hitNormal)
        hitNormal[3] = tHit == tNear ? -1.0f : (tHit == tEntry ? 0.0f : 1.0f);
    const std::int32_t result = shadeHit(o, d, tHit, tExit, hitNormal, colour, best, scratch);
    // Uses tHit as shadeHit left it. The face normal replaces the x, y and z written during
    // shading, and tFar is updated only when a normal was requested.
    if (hitNormal) {
        tFar = tHit;
        if (tHit == tEntry)
            bvhFaceNormal(face, s, viewDirection, hitNormal);
    }
    return result;
}

void SRMinMaxBVH::castRay4(const SRRndr* ctx, const float viewDirection[3], const float origins[3][4],
                           const float dirs[3][4], const float tNear[4], float tFar[4], float (*colour)[4],
                           float (*hitNormal)[4], std::int32_t result[4]) const
{
    traverse4(ctx, viewDirection, origins, dirs, tNear, tFar, colour, hitNormal, result);
}

void SRMinMaxBVH::traverse4(const SRRndr* ctx, const float viewDirection[3], const float origins[3][4],
                            const float dirs[3][4], const float tNear[4], float tFar[4], float (*colour)[4],
                            float (*hitNormal)[4], std::int32_t result[4]) const
{
    for (int l = 0; l < 4; ++l)
        result[l] = 0;
    if (!nodes || nodeCount < 2)
        return;
    int s[3];
    bool mixed = false;
    for (int a = 0; a < 3; ++a) {
        int negative = 0;
        for (int l = 0; l < 4; ++l)
            negative += std::signbit(dirs[a][l]) ? 1 : 0;
        // A shared walk needs one near-to-far order per axis, so the count of negative lanes must
        // be 0 or 4. Signs of +, +, -, + give 1 and send the packet to the single-ray path.
        mixed = mixed || (negative != 0 && negative != 4);
        s[a] = negative == 0 ? 1 : 0;
    }
    if (mixed) {
        for (int j = 0; j < 4; ++j) {
            const float o[3] = {origins[0][j], origins[1][j], origins[2][j]};
            const float d[3] = {dirs[0][j], dirs[1][j], dirs[2][j]};
            float c[4];
            float n[4];
            // Current values are copied in first, so a lane that traverse leaves untouched gets
            // its old colour and normal back.
            for (int k = 0; k < 4; ++k) {
                c[k] = colour ? colour[k][j] : 0.0f;
                n[k] = hitNormal ? hitNormal[k][j] : 0.0f;
            }
            result[j] = traverse(ctx, viewDirection, o, d, tNear[j], tFar[j], colour ? c : nullptr,
                                 hitNormal ? n : nullptr);
            for (int k = 0; k < 4; ++k) {
                if (colour)
                    colour[k][j] = c[k];
                if (hitNormal)
                    hitNormal[k][j] = n[k];
            }
        }
        return;
    }

    float inv[3][4];
    float tEntry[4];
    float tExit[4];
    int face[4];
    bool a0[4];
    bool any = false;
    for (int l = 0; l < 4; ++l) {
        tEntry[l] = tNear[l];
        tExit[l] = tFar[l];
        face[l] = 3;
        for (int a = 0; a < 3; ++a) {
            inv[a][l] = 1.0f / dirs[a][l];
            const float te = ((s[a] ? clippedBounds[a] : clippedBounds[3 + a]) - origins[a][l]) * inv[a][l];
            if (te > tEntry[l]) {
                tEntry[l] = te;
                face[l] = a;
            }
            const float tx = ((s[a] ? clippedBounds[3 + a] : clippedBounds[a]) - origins[a][l]) * inv[a][l];
            if (tExit[l] > tx)
                tExit[l] = tx;
        }
        // Records which lanes meet the clip box at all. It stays fixed, whereas active follows the
        // current path and is rebuilt from it at each pop.
        a0[l] = tEntry[l] <= tExit[l];
        any = any || a0[l];
    }
    if (!any)
        return;

    float t0[4];
    float t1[4];
    float tHit[4];
    std::int32_t best[4] = {-1, -1, -1, -1};
    bool hit[4] = {false, false, false, false};
    bool active[4];
    for (int l = 0; l < 4; ++l) {
        t0[l] = tEntry[l];
        t1[l] = tExit[l];
        tHit[l] = tExit[l];
        active[l] = a0[l];
    }
    // Room for 16 bytes of scratch for each of the four lanes.
    alignas(16) unsigned char scratch[64] = {};
    std::uint32_t lo = (nodes[0].word0 >> 5) & 0x1FFFu;
    std::uint32_t hi = (nodes[0].word0 >> 19) & 0x1FFFu;
    const MinMaxNode* node = nodes + 1;
    TraversalEntry4 stack[kBvhStackDepth];
    int top = 0;
    for (;;) {
        const std::uint32_t w = node->word0;
        const bool skip = (w & 4u) || (hitNormal && culled(lo, hi));
        if (!skip && (w & 3u) != 3u) {
            const std::uint32_t axis = w & 3u;
            const BvhChildCodes c = bvhChildCodes(w, lo, hi);
            const int nearIdx = s[axis] ? 0 : 1;
            float exitNear[4];
            float entryFar[4];
            // Both flags start true and are cleared by the first active lane that reaches the
            // child, so a child is passed over only when all active lanes miss it. Inactive lanes
            // have no say.
            bool nearMissed = true;
            bool farMissed = true;
            for (int l = 0; l < 4; ++l) {
                const float p0 = (node->word2 - origins[axis][l]) * inv[axis][l];
                const float p1 = (node->word3 - origins[axis][l]) * inv[axis][l];
                exitNear[l] = s[axis] ? p0 : p1;
                entryFar[l] = s[axis] ? p1 : p0;
                if (active[l]) {
                    nearMissed = nearMissed && exitNear[l] < t0[l];
                    farMissed = farMissed && t1[l] < entryFar[l];
                }
            }
            const MinMaxNode* nearNode = node + node->word1 + 1 + nearIdx;
            const MinMaxNode* farNode = node + node->word1 + 2 - nearIdx;
            bool live = !(nearMissed && farMissed);
            if (live && nearMissed) {
                node = farNode;
                lo = c.lo[1 - nearIdx];
                hi = c.hi[1 - nearIdx];
                for (int l = 0; l < 4; ++l)
                    if (entryFar[l] > t0[l])
                        t0[l] = entryFar[l];
            } else if (live) {
                if (!farMissed) {
                    TraversalEntry4& e = stack[top++];
                    // Intervals are stored for all four lanes, including inactive ones. A lane
                    // whose interval is already empty stays empty here, since its start only rises
                    // and its end is unchanged.
                    for (int l = 0; l < 4; ++l) {
                        e.nearDistance[l] = entryFar[l] > t0[l] ? entryFar[l] : t0[l];
                        e.farDistance[l] = t1[l];
                    }
                    e.node = farNode;
                    e.lowerCode = c.lo[1 - nearIdx];
                    e.upperCode = c.hi[1 - nearIdx];
                }
                node = nearNode;
                lo = c.lo[nearIdx];
                hi = c.hi[nearIdx];
                bool anyActive = false;
                for (int l = 0; l < 4; ++l) {
                    if (exitNear[l] < t1[l])
                        t1[l] = exitNear[l];
                    // Lanes are dropped only when a far child was stacked; otherwise one with an
                    // empty interval may stay active, which costs work but is caught by the
                    // interval test at the leaf.
                    if (!farMissed)
                        active[l] = active[l] && t0[l] <= t1[l];
                    anyActive = anyActive || active[l];
                }
                live = anyActive;
            }
            if (live)
                continue;
        } else if (!skip) {
            float lt0[4];
            float lt1[4];
            std::memcpy(lt0, t0, sizeof lt0);
            std::memcpy(lt1, t1, sizeof lt1);
            const float planes[2] = {node->word2, node->word3};
            for (int p = 0; p < 2; ++p) {
                const std::uint32_t axis = (w >> (3 + 3 * p)) & 3u;
                if (axis == 3)
                    break;
                const int side = int((w >> (5 + 3 * p)) & 1u);
                for (int l = 0; l < 4; ++l) {
                    const float t = (planes[p] - origins[axis][l]) * inv[axis][l];
                    if (side != s[axis]) {
                        if (!(lt0[l] > t))
                            lt0[l] = t;
                    } else if (!(t > lt1[l])) {
                        lt1[l] = t;
                    }
                }
            }
            bool enters = false;
            for (int l = 0; l < 4; ++l)
                enters = enters || (active[l] && lt0[l] <= lt1[l]);
            if (enters) {
                std::int32_t r[4];
                // The call gets no lane mask, so lanes that do not enter this leaf are passed
                // along too. A lane answer of -1 means no hit.
                intersectLeaf4(origins, dirs, tEntry, tHit, hitNormal, colour, w >> 9, node->word1, scratch, r);
                for (int l = 0; l < 4; ++l)
                    if (r[l] != -1) {
                        hit[l] = true;
                        best[l] = r[l];
                    }
            }
        }
        bool resumed = false;
        while (top > 0) {
            const TraversalEntry4& e = stack[--top];
            bool anyActive = false;
            for (int l = 0; l < 4; ++l) {
                // Activity is rebuilt from the stored interval and the hits found since the push,
                // so a lane that left the near subtree can rejoin here. The entry is discarded
                // only when no lane has anything left in it.
                t1[l] = tHit[l] < e.farDistance[l] ? tHit[l] : e.farDistance[l];
                active[l] = a0[l] && e.nearDistance[l] <= t1[l];
                anyActive = anyActive || active[l];
            }
            if (!anyActive)
                continue;
            std::memcpy(t0, e.nearDistance, sizeof t0);
            node = e.node;
            lo = e.lowerCode;
            hi = e.upperCode;
            resumed = true;
            break;
        }
        if (!resumed)
            break;
    }
    // Unlike the single-ray walk, an occlusion packet does not stop at its first hit; the answers
    // are set once the whole walk is done, and tFar is left as it was.
    if (!colour) {
        for (int l = 0; l < 4; ++l)
            result[l] = hit[l] ? -1 : 0;
        return;
    }
    // Lanes without a hit keep their normal and depth.
    if (hitNormal)
        for (int l = 0; l < 4; ++l)
            if (hit[l])
                hitNormal[3][l] = tHit[l] == tNear[l] ? -1.0f : (tHit[l] == tEntry[l] ? 0.0f : 1.0f);
    std::uint32_t mask[4];
    // Called even when no lane hit anything; such lanes carry -1 in best, and the mask supplies
    // their answer.
    shadeHit4(origins, dirs, tHit, tExit, hitNormal, colour, best, scratch, mask);
    if (hitNormal) {
        for (int l = 0; l < 4; ++l) {
            if (hit[l])
                tFar[l] = tHit[l];
            if (tHit[l] == tEntry[l] && mask[l]) {
                float n[3];
                bvhFaceNormal(face[l], s, viewDirection, n);
                for (int a = 0; a < 3; ++a)
                    hitNormal[a][l] = n[a];
            }
        }
    }
    // The mask bits are passed on unchanged, so 0xFFFFFFFF reads as -1 in the signed result.
    for (int l = 0; l < 4; ++l)
        result[l] = std::int32_t(mask[l]);
}

// Rows are eight wide here and four wide in traverse4, so they are repacked for each half: lane 2
// of the second half is lane 6 of the input. The halves choose between shared and lane-by-lane
// tracing independently.
void SRMinMaxBVH::castRay8(const SRRndr* ctx, const float viewDirection[3], const float origins[3][8],
                           const float dirs[3][8], const float tNear[8], float tFar[8], float (*colour)[8],
                           float (*hitNormal)[8], std::int32_t result[8]) const
{
    for (int h = 0; h < 2; ++h) {
        float o[3][4];
        float d[3][4];
        float c[4][4];
        float n[4][4];
        for (int k = 0; k < 4; ++k)
            for (int l = 0; l < 4; ++l) {
                if (k < 3) {
                    o[k][l] = origins[k][4 * h + l];
                    d[k][l] = dirs[k][4 * h + l];
                }
                // Loaded beforehand because the copy back below writes all lanes, including those
                // the walk did not change.
                c[k][l] = colour ? colour[k][4 * h + l] : 0.0f;
                n[k][l] = hitNormal ? hitNormal[k][4 * h + l] : 0.0f;
            }
        // Depths and results are plain arrays, so an offset of four is enough and traverse4 writes
        // them in place.
        traverse4(ctx, viewDirection, o, d, tNear + 4 * h, tFar + 4 * h, colour ? c : nullptr,
                  hitNormal ? n : nullptr, result + 4 * h);
        for (int k = 0; k < 4; ++k)
            for (int l = 0; l < 4; ++l) {
                if (colour)
                    colour[k][4 * h + l] = c[k][l];
                if (hitNormal)
                    hitNormal[k][4 * h + l] = n[k][l];
            }
    }
}

}  // namespace tessaro
