/*
 * Checks how game frames are paired and blended: FrameMatch::setup sorts a workload's projections
 * into perspective and orthographic groups, matchFrame pairs one slot's world transforms,
 * projections, texture tiles and look-at vectors with the record of the previous game frame, and
 * the interpolate stages write blended copies at a weight between the two frames. The helper
 * structs alternate between two workload slots and two FrameMatch records, so each frame is
 * matched against the other slot's record, with an empty record for the first frame. Matching has
 * to run before any interpolation stage reads the record. A last test covers LightAccumulator.
 */
#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "lumira/interp/interpolation_stages.h"

namespace Lumira {
namespace {

// Each case builds three projections: a perspective one in the first framebuffer pair, a second
// one in a new pair whose view is shifted along x by viewDifference, and an orthographic one. The
// expected counts show that views 1e-6 apart still share a group while views 2e-6 apart split, and
// that a different depth image splits the group only when the second pair reads depth.
TEST(FrameMatchSetupTest, GroupsProjectionsByImageViewAndProjection) {
    struct Case {
        const char *name;
        float viewDifference;      // summed over the elements
        // 0x200000 is the value the cases treat as the first pair's depth image: with it the views
        // share a group, with 0x300000 they split once depth is read.
        uint32_t secondDepth;      // depth image of the second pair
        bool secondUsesDepth;
        ProjectionType secondType;
        // Expected number of perspective groups; in every case the orthographic projection is
        // expected to form exactly one group of its own.
        size_t perspectiveGroups;
    };
    const Case cases[] = {
        {"equal views", 0.0f, 0x200000, true, ProjectionType::Perspective, 1},
        {"views 1e-6 apart", 1e-6f, 0x200000, true, ProjectionType::Perspective, 1},
        {"views 2e-6 apart", 2e-6f, 0x200000, true, ProjectionType::Perspective, 2},
        {"other depth image in use", 0.0f, 0x300000, true, ProjectionType::Perspective, 2},
        {"other depth image unused", 0.0f, 0x300000, false, ProjectionType::Perspective, 1},
        {"rectangle", 0.0f, 0x200000, true, ProjectionType::Rectangle, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        Workload &w = f[0];
        // One preset light, so the lightCount checks below can tell projections that receive the
        // presets (1) from those that do not (0).
        w.drawData.presetLights.push_back({});
        addProjection(w, ProjectionType::Perspective, float4x4::identity());
        w.currentFramebufferPair().depthWrite = true;
        w.currentFramebufferPair().drawCallCount = 1;
        w.addFramebufferPair(0x100000, 0, 2, 320, c.secondDepth);
        float4x4 view = float4x4::identity();
        // Row 3 holds the translation in these row-vector matrices, so this shifts the view along
        // x by the case's difference.
        view[3][0] = c.viewDifference;
        addProjection(w, c.secondType, view);
        // Whether the second pair reads its depth image decides if a differing depth image keeps
        // the projections apart.
        w.currentFramebufferPair().depthRead = c.secondUsesDepth;
        addProjection(w, ProjectionType::Orthographic, float4x4::identity());

        FrameMatch match;
        const uint32_t slot = 0;
        // Only slot 0 is set up; the slot is passed as a one-element array of slot indices.
        match.setup(f.slots, &slot, 1);
        EXPECT_EQ(match.perspectiveGroups.size(), c.perspectiveGroups);
        ASSERT_EQ(match.orthographicGroups.size(), 1u);
        EXPECT_EQ(match.workloadMatches.size(), 4u);
        // setup alone leaves the record unmatched; pairing happens in a later match call.
        EXPECT_FALSE(match.matched);
        // Perspective projections get the preset lights, orthographic ones do not.
        EXPECT_EQ(w.fbPairs[0].projections[0].lightCount, 1u);
        // fbPairs[1] holds the second and the third projection, so index 1 is the orthographic
        // one.
        EXPECT_EQ(w.fbPairs[1].projections[1].lightCount, 0u);
    }
}

// Frames of one transform per matrix group id in two workload slots.
struct IdFrames {
    FrameFixture f;
    FrameMatch first;
    FrameMatch second;
    // Empty record passed as the previous frame when slot 0 is matched, since that game frame has
    // no predecessor.
    FrameMatch none;

    // Adds a matrix group with the given id and modes to the slot, then one world transform
    // translated by x inside it, and returns the transform's index; every call makes a new group,
    // so equal ids meet only through matching.
    uint32_t add(uint32_t slot, uint32_t id, float x, uint8_t modes = ModeBlend) {
        return addWorld(f[slot], translated(x), addGroup(f[slot], groupWithId(id, modes)));
    }
    // Matches slot 0 against nothing, then slot 1 against slot 0's record; the result of the
    // second pairing is returned.
    MatchResult run() {
        matchFrame(f, first, none, 0);
        return matchFrame(f, second, first, 1);
    }
    // Blends every world transform of slot 1 at weight t, passing t as both the current and the
    // previous weight, and reads back one interpolated matrix.
    float4x4 at(uint32_t transform, float t) {
        interpolateWorldTransforms({f.slots, second, &first, t, t});
        return f[1].drawData.interpolatedWorldTransforms[transform];
    }
};

// Previous frame (slot 0) and current frame (slot 1) by id: 5 moves from 0 to 2, 6 stays at 10, 9
// disappears, 8 appears, 7 has two earlier and three current transforms, and 10 turns blending
// off. Equal ids pair in the order they were added, so the third current 7 has no partner.
TEST(FrameMatchTest, WorldTransformsPairById) {
    IdFrames frames;
    frames.add(0, 5, 0.0f);
    const uint32_t keptBefore = frames.add(0, 6, 10.0f);
    const uint32_t removed = frames.add(0, 9, 50.0f);
    const uint32_t sevens[] = {frames.add(0, 7, 20.0f), frames.add(0, 7, 30.0f)};
    frames.add(0, 10, 0.0f);

    const uint32_t moved = frames.add(1, 5, 2.0f);
    const uint32_t added = frames.add(1, 8, 40.0f);
    const uint32_t kept = frames.add(1, 6, 10.0f);
    const uint32_t currentSevens[] = {frames.add(1, 7, 22.0f), frames.add(1, 7, 32.0f), frames.add(1, 7, 42.0f)};
    // ModeOff in this group's modes keeps the transform at the current frame's 8 in every
    // in-between frame.
    const uint32_t frozen = frames.add(1, 10, 8.0f, ModeOff);
    frames.run();

    const WorkloadMatch &m = frames.second.workloadMatches[1];
    ASSERT_TRUE(m.valid);
    EXPECT_EQ(m.previousWorkload, 0u);
    EXPECT_TRUE(m.worldMatches[moved].matched);
    EXPECT_TRUE(m.worldMatches[kept].matched);
    EXPECT_EQ(m.worldMatches[kept].previousIndex, keptBefore);
    EXPECT_FALSE(m.worldMatches[added].matched);
    EXPECT_FALSE(m.previousWorldUsed[removed]);
    EXPECT_EQ(m.worldMatches[currentSevens[0]].previousIndex, sevens[0]);
    EXPECT_EQ(m.worldMatches[currentSevens[1]].previousIndex, sevens[1]);
    EXPECT_FALSE(m.worldMatches[currentSevens[2]].matched);
    EXPECT_FALSE(m.worldMatches[0].matched); // the default record is never paired by id

    // In-between frames: moved objects lie between their game-frame positions, the others
    // stay where the current frame has them.
    EXPECT_NEAR(frames.at(moved, 0.5f)[3][0], 1.0f, 1e-5f);
    // Moved by 2 units: weight 0.5 gives 0 + 0.5 * 2 = 1, weight 0.25 gives 0.5, and weight 1
    // lands on the current 2.
    EXPECT_NEAR(frames.at(moved, 0.25f)[3][0], 0.5f, 1e-5f);
    EXPECT_NEAR(frames.at(moved, 1.0f)[3][0], 2.0f, 1e-5f);
    EXPECT_EQ(frames.at(kept, 0.5f)[3][0], 10.0f);
    EXPECT_EQ(frames.at(added, 0.5f)[3][0], 40.0f);
    EXPECT_EQ(frames.at(frozen, 0.5f)[3][0], 8.0f); // the group turns blending off
    // The second 7 pairs 30 with 32, so the midpoint is 31.
    EXPECT_NEAR(frames.at(currentSevens[1], 0.5f)[3][0], 31.0f, 1e-5f);

    const DrawData &d = frames.f[1].drawData;
    // With the previous weight also 0.5, the previous-frame matrix equals the current blend at x =
    // 1, and the inverse transpose of a translation by 1 carries -1 in element [0][3].
    frames.at(moved, 0.5f);
    EXPECT_NEAR(d.prevWorldTransforms[moved][3][0], 1.0f, 1e-5f);
    EXPECT_NEAR(d.invTWorldTransforms[moved][0][3], -1.0f, 1e-5f);
}

// With no earlier record the workload match is invalid and nothing is uploaded; interpolating
// without a previous record leaves the interpolated and previous arrays empty but still fills one
// inverse transpose per world transform, here -4 for the translation by 4.
TEST(FrameMatchTest, UnpairedFramesKeepTheirMatrices) {
    IdFrames frames;
    const uint32_t t = frames.add(0, 5, 4.0f);
    FrameMatch none;
    const MatchResult r = matchFrame(frames.f, frames.first, none, 0);
    EXPECT_FALSE(r.uploaded);
    EXPECT_FALSE(frames.first.workloadMatches[0].valid);
    interpolateWorldTransforms({frames.f.slots, frames.first, nullptr, 0.5f, 0.5f});
    const DrawData &d = frames.f[0].drawData;
    EXPECT_TRUE(d.interpolatedWorldTransforms.empty());
    EXPECT_TRUE(d.prevWorldTransforms.empty());
    ASSERT_EQ(d.invTWorldTransforms.size(), d.worldTransforms.size());
    EXPECT_EQ(d.invTWorldTransforms[t][0][3], -4.0f);
}

// Each case varies the group's vert and tc flags, the vertex counts of the two frames, the vertex
// movement dx, a shift ds added to every current s coordinate, and the wrap period. From the
// expectations: vert 1 yields position deltas, tc 1 yields texcoord deltas, tc 2 yields texcoord
// deltas that stay zero while the vertices move, and a changed vertex count yields neither flag.
TEST(FrameMatchTest, VertexAndTextureCoordinateDeltas) {
    struct Case {
        const char *name;
        uint8_t vert, tc;
        uint32_t previousCount, currentCount;
        float dx;       // movement of the vertices
        float ds;       // change of s
        float wrap;     // texture-coordinate period
        bool positions; // expected flags
        bool texcoords;
        float expectedDx, expectedDs;
    };
    // With period 8 the texcoord delta is folded by whole periods: 7.5 becomes 7.5 - 8 = -0.5, -12
    // becomes -12 + 16 = 4, and exactly half a period, 4, is kept as 4.
    const Case cases[] = {
        {"still", 1, 0, 4, 4, 0, 0, 0, false, false, 0, 0},
        {"moved", 1, 0, 4, 4, 3, 0, 0, true, false, 3, 0},
        {"moved, not differenced", 0, 0, 4, 4, 3, 0, 0, false, false, 0, 0},
        {"vertex count changed", 1, 1, 4, 5, 3, 1, 0, false, false, 0, 0},
        {"texcoords unchanged", 0, 1, 4, 4, 0, 0, 0, false, true, 0, 0},
        {"texcoords scrolled", 0, 1, 4, 4, 0, 2, 0, false, true, 0, 2},
        {"only while still, moving", 1, 2, 4, 4, 1, 2, 0, true, true, 1, 0},
        {"wrapped forwards", 0, 1, 4, 4, 0, 7.5f, 8, false, true, 0, -0.5f},
        {"half a period", 0, 1, 4, 4, 0, 4, 8, false, true, 0, 4},
        {"wrapped backwards", 0, 1, 4, 4, 0, -12, 8, false, true, 0, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IdFrames frames;
        // Group id 3 in both frames makes the single transforms pair by id.
        MatrixGroup g = groupWithId(3);
        g.vert = c.vert;
        g.tc = c.tc;
        addWorld(frames.f[0], translated(0), addGroup(frames.f[0], g), c.previousCount);
        const uint32_t t = addWorld(frames.f[1], translated(c.dx), addGroup(frames.f[1], g), c.currentCount);
        DrawData &d = frames.f[1].drawData;
        // Same period for s and t; it is 0 in the cases where no folding is expected.
        d.texcoordWrap = {c.wrap, c.wrap};
        const uint32_t start = d.worldVertexStarts[t];
        // Shifts s of every current vertex of the object, starting at its first vertex in the
        // shared arrays.
        for (uint32_t k = 0; k < c.currentCount; k++) {
            d.tcVector[start + k][0] += c.ds;
        }
        const MatchResult r = frames.run();
        EXPECT_EQ(r.changed[1].positions, c.positions);
        EXPECT_EQ(r.changed[1].texcoords, c.texcoords);
        // Something is uploaded exactly when one of the two delta kinds changed.
        EXPECT_EQ(r.uploaded, c.positions || c.texcoords);
        EXPECT_TRUE(frames.second.workloadMatches[1].worldMatches[t].matched);
        // Vertex 1 of the object is read; the expected value is dx for the position and the folded
        // ds for s.
        EXPECT_FLOAT_EQ(d.velVector[start + 1][0], c.expectedDx);
        EXPECT_FLOAT_EQ(d.tcVelVector[start + 1][0], c.expectedDs);
    }
}

// Previous frame: perspective groups translated by 3, by 0, and by 0 with a scale of 3. Current
// frame: two groups at translation 0 that differ only in their colour image. Both are equally
// close to the unscaled one, so the assertions show the first current group taking it and the
// second falling back to the next closest, the group translated by 3.
TEST(FrameMatchTest, ProjectionGroupsPairWithTheClosest) {
    FrameFixture f;
    addProjection(f[0], ProjectionType::Perspective, translated(3.0f));
    const uint32_t same = addProjection(f[0], ProjectionType::Perspective, translated(0.0f)).transformIndex;
    addProjection(f[0], ProjectionType::Perspective, translated(0.0f), scaleMatrix(3, 3, 3));
    // Two current groups, apart only by their colour images, equally close to one group.
    // Indices, not references: adding projections moves the records.
    const uint32_t a = addProjection(f[1], ProjectionType::Perspective, translated(0.0f)).transformIndex;
    f[1].currentFramebufferPair().drawCallCount = 1;
    // A second pair with another colour image puts b in its own perspective group.
    f[1].addFramebufferPair(0x180000, 0, 2, 320, 0x200000);
    const uint32_t b = addProjection(f[1], ProjectionType::Perspective, translated(0.0f)).transformIndex;
    FrameMatch none, first, second;
    matchFrame(f, first, none, 0);
    matchFrame(f, second, first, 1);
    ASSERT_EQ(first.perspectiveGroups.size(), 3u);
    ASSERT_EQ(second.perspectiveGroups.size(), 2u);
    const WorkloadMatch &m = second.workloadMatches[1];
    // The first generated takes the equal view, the other the next closest (3 away; the
    // scaled projection is 6 away).
    EXPECT_TRUE(m.viewMatches[a].matched);
    EXPECT_EQ(m.viewMatches[a].previousIndex, same);
    // 1u is the transformIndex expected for the first previous projection, the one translated by
    // 3.
    EXPECT_EQ(m.viewMatches[b].previousIndex, 1u);
}

TEST(FrameMatchTest, CameraCutIsNotBlended) {
    // The camera moves steadily by one unit per game frame, cuts far away and moves on.
    const float positions[] = {0, 1, 2, 3, 100, 101};
    // Frame 0 has no predecessor; frame 1 is the first move after standing; frames 2 and 3
    // continue a steady step of 1; frame 4 jumps by 97; frame 5 is expected to blend again.
    const bool blended[] = {false, false, true, true, false, true};
    FrameFixture f;
    FrameMatch records[2];
    for (size_t i = 0; i < std::size(positions); i++) {
        const uint32_t slot = uint32_t(i % 2);
        // Each slot is reset, so it holds only the current game frame's projection when it is
        // reused two frames later.
        f[slot].reset();
        // ModeAutomatic leaves it to the matching to decide whether the camera motion is blended.
        MatrixGroup g = groupWithId(3, ModeAutomatic);
        const Projection &p = addProjection(f[slot], ProjectionType::Perspective, translated(positions[i]),
                                            float4x4::identity(), addGroup(f[slot], g));
        FrameMatch &current = records[i % 2];
        const FrameMatch &previous = records[(i + 1) % 2];
        matchFrame(f, current, previous, slot);
        // Weight 0.5 for the current frame and 0.25 for the previous one; the first frame passes
        // no previous record.
        interpolateViewProjections({f.slots, current, i == 0 ? nullptr : &previous, 0.5f, 0.25f});
        const float x = f[slot].drawData.interpolatedViewTransforms[p.transformIndex][3][0];
        // A blended frame sits halfway between the last two positions, e.g. frame 2 at (1 + 2) / 2
        // = 1.5; an unblended one stays at the current position.
        const float expected = blended[i] ? (positions[i - 1] + positions[i]) / 2 : positions[i];
        EXPECT_NEAR(x, expected, 1e-5f) << "frame " << i;
    }
}

// Previous transforms at 9.5, 0.5 and 5; current ones at 0, 10 and a mirrored one at 5. The first
// two draw calls are alike on both sides, so within them the closest translations pair across the
// order: 0 with 0.5 and 10 with 9.5. The third draw calls (faceCount 7) match each other, yet the
// mirrored transform's only candidate has the opposite handedness.
TEST(FrameMatchTest, DefaultGroupTransformsPairInsideMatchingDrawCalls) {
    FrameFixture f;
    const MatrixGroup byOrder; // the default group pairs by order
    float4x4 mirrored = translated(5.0f);
    // A negative x scale flips handedness while keeping translation 5.
    mirrored[0][0] = -1.0f;
    // Two identical draw calls on each side, and a mirrored transform with one candidate.
    const uint32_t p0 = addWorld(f[0], translated(9.5f), addGroup(f[0], byOrder));
    const uint32_t p1 = addWorld(f[0], translated(0.5f), 1);
    addWorld(f[0], translated(5.0f), 1);
    const uint32_t c0 = addWorld(f[1], translated(0.0f), addGroup(f[1], byOrder));
    const uint32_t c1 = addWorld(f[1], translated(10.0f), 1);
    const uint32_t c2 = addWorld(f[1], mirrored, 1);
    for (uint32_t slot : {0u, 1u}) {
        Workload &w = f[slot];
        addProjection(w, ProjectionType::Perspective, float4x4::identity());
        for (uint32_t t = 1; t <= 2; t++) {
            w.currentFramebufferPair().addDrawCall(drawOf(t, t));
        }
        DrawCall other = drawOf(3, 3);
        // faceCount 7 sets the third draw call apart from the first two on both sides.
        other.faceCount = 7;
        w.currentFramebufferPair().addDrawCall(other);
    }
    FrameMatch none, first, second;
    matchFrame(f, first, none, 0);
    matchFrame(f, second, first, 1);
    const WorkloadMatch &m = second.workloadMatches[1];
    EXPECT_EQ(m.worldMatches[c0].previousIndex, p1);
    EXPECT_EQ(m.worldMatches[c1].previousIndex, p0);
    EXPECT_TRUE(m.worldMatches[c0].matched && m.worldMatches[c1].matched);
    EXPECT_FALSE(m.worldMatches[c2].matched); // opposite handedness
}

TEST(FrameMatchTest, DrawCallReferencesStayWholeInLargeGroups) {
    // More group members than the 1024 a packed reference could tell apart: every draw
    // call still proposes its own transforms.
    constexpr uint32_t Members = 1100;
    FrameFixture f;
    for (uint32_t slot : {0u, 1u}) {
        Workload &w = f[slot];
        addGroup(w, MatrixGroup());
        for (uint32_t k = 0; k < Members; k++) {
            // Current translations are 0.25 off the previous ones, so each transform is still
            // nearest to the one with the same index.
            addWorld(w, translated(float(k) + (slot == 0 ? 0.0f : 0.25f)), 1);
            // One identity projection per member; they all end up in a single perspective group.
            addProjection(w, ProjectionType::Perspective, float4x4::identity());
            w.currentFramebufferPair().addDrawCall(drawOf(k + 1, k + 1, k + 1));
        }
    }
    FrameMatch none, first, second;
    matchFrame(f, first, none, 0);
    matchFrame(f, second, first, 1);
    ASSERT_EQ(second.perspectiveGroups.size(), 1u);
    const WorkloadMatch &m = second.workloadMatches[1];
    for (uint32_t k = 1; k <= Members; k++) {
        ASSERT_TRUE(m.worldMatches[k].matched) << k;
        // Each of the 1100 transforms is expected to pair with the transform of the same index.
        ASSERT_EQ(m.worldMatches[k].previousIndex, k);
    }
}

// One draw call with one tile per frame; the tile's group pairs tiles at equal positions.
struct TileFrames {
    FrameFixture f;
    FrameMatch records[2];
    FrameMatch none;
    // Number of game frames run so far; its parity picks the slot and the record.
    size_t frame = 0;

    // Resets the next slot, adds a group with tile set to 1, one world transform, one projection
    // and one draw call using tile 0, then matches against the other record, or against the empty
    // one on the first frame.
    MatchResult next(RDPTile tile) {
        const uint32_t slot = uint32_t(frame % 2);
        Workload &w = f[slot];
        w.reset();
        MatrixGroup g;
        g.tile = 1;
        addWorld(w, translated(0), addGroup(w, g));
        addProjection(w, ProjectionType::Perspective, float4x4::identity());
        DrawCall d = drawOf(1, 1);
        d.tileIndex = 0;
        d.tileCount = 1;
        w.currentFramebufferPair().addDrawCall(d);
        w.drawData.rdpTiles.push_back(tile);
        // A texture tile entry alongside the RDP tile at index 0.
        w.drawData.textureTiles.push_back({});
        const FrameMatch &previous = frame == 0 ? none : records[(frame + 1) % 2];
        return matchFrame(f, records[frame++ % 2], previous, slot);
    }
    // The tile match of the latest frame, read from its record at its own slot; it needs next to
    // have run at least once, since frame - 1 would otherwise wrap.
    const TileMatch &match() const {
        const uint32_t slot = uint32_t((frame - 1) % 2);
        return records[(frame - 1) % 2].workloadMatches[slot].tileMatches[0];
    }
};

// Tile with just the s offset, s mask and s clamp mode set; all other fields keep their defaults.
RDPTile tileAt(float uls, uint32_t masks, uint32_t cms) {
    RDPTile t;
    t.uls = uls;
    t.masks = masks;
    t.cms = cms;
    return t;
}

// Two frames per case, the tile's uls going from `from` to `to`. With mask 32 the step from 0 to 8
// is expected as offset 8, clamped or not; without a mask the offset stays 0; the jump from 120 to
// 4 under mask 32 also leaves offset 0, and an unchanged tile reports no movement.
TEST(FrameMatchTest, TilesTrackTheirScrollRate) {
    struct Case {
        const char *name;
        uint32_t masks, cms;
        float from, to;
        float offset, delta;
        bool moved;
    };
    const Case cases[] = {
        {"wrapped jump keeps the rate", 32, 0, 120, 4, 0, 4, true},
        {"small step becomes the rate", 32, 0, 0, 8, 8, 8, true},
        {"clamped", 32, 2, 0, 8, 8, 8, true},
        {"no mask never takes a rate", 0, 0, 0, 8, 0, 8, true},
        {"still", 32, 0, 5, 5, 0, 5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TileFrames frames;
        frames.next(tileAt(c.from, c.masks, c.cms));
        const MatchResult r = frames.next(tileAt(c.to, c.masks, c.cms));
        const TileMatch &m = frames.match();
        EXPECT_TRUE(m.matched);
        EXPECT_EQ(m.offset[0], c.offset);
        EXPECT_EQ(m.delta[0], c.delta);
        EXPECT_EQ(r.tilesMoved, c.moved);
    }
    // A tile of another format is not paired.
    TileFrames frames;
    frames.next(tileAt(0, 32, 0));
    RDPTile other = tileAt(0, 32, 0);
    // Same position and mask, but another format.
    other.fmt = 2;
    frames.next(other);
    EXPECT_FALSE(frames.match().matched);
}

// uls steps 0, 8, 16. The third frame lands in records[0] and slot 0, the second in records[1].
// The blended uls is expected at 16 - 8 * (1 - t): 12 at t = 0.5, 8 at 0 and 16 at 1.
TEST(FrameMatchTest, SteadyScrollBlendsFromTheRate) {
    TileFrames frames;
    frames.next(tileAt(0, 32, 0));
    frames.next(tileAt(8, 32, 0));
    frames.next(tileAt(16, 32, 0));
    const TileMatch &m = frames.match();
    EXPECT_EQ(m.offset[0], 8.0f);
    EXPECT_EQ(m.delta[0], 8.0f);
    const FrameMatch &current = frames.records[0];
    Workload &w = frames.f[0];
    for (const auto &[t, expected] : {std::pair{0.5f, 12.0f}, {0.0f, 8.0f}, {1.0f, 16.0f}}) {
        interpolateTiles({frames.f.slots, current, &frames.records[1], t, t});
        EXPECT_EQ(w.drawData.interpolatedRdpTiles[0].uls, expected);
    }
}

// One world transform with three vertices in each slot, and a look-at pair at index 1 whose first
// vector's x goes from 0 to 0.5. The test expects entry 1 paired with deltaX 0.5, entry 0
// unpaired, and at weight 0.25 an interpolated x of 0 + 0.25 * 0.5 = 0.125, while entry 0 stays
// zero.
TEST(FrameMatchTest, LookAtsOfLitTextureGeneratedDraws) {
    FrameFixture f;
    const float xs[] = {0.0f, 0.5f};
    for (uint32_t slot : {0u, 1u}) {
        Workload &w = f[slot];
        addWorld(w, translated(0), 0, 3);
        w.drawData.lookAtIndices[0] = 1 << 2;
        w.drawData.rspLookAtVector = {{}, {{xs[slot], 1, 0}, {0, 0, 1}}};
        w.drawData.faceIndices = {0, 1, 2};
        addProjection(w, ProjectionType::Perspective, float4x4::identity());
        DrawCall d = drawOf(1, 1);
        d.geometryMode = 0x60000;
        w.currentFramebufferPair().addDrawCall(d);
    }
    FrameMatch none, first, second;
    matchFrame(f, first, none, 0);
    const MatchResult r = matchFrame(f, second, first, 1);
    EXPECT_TRUE(r.lookAtsMatched);
    const LookAtMatch &m = second.workloadMatches[1].lookAtMatches[1];
    ASSERT_TRUE(m.matched);
    EXPECT_EQ(m.deltaX, (float4{0.5f, 0, 0, 0}));
    EXPECT_FALSE(second.workloadMatches[1].lookAtMatches[0].matched);
    // Current weight 0.25, previous weight 0.
    interpolateLookAts({f.slots, second, &first, 0.25f, 0.0f});
    EXPECT_FLOAT_EQ(f[1].drawData.interpolatedLookAtVector[1].x[0], 0.125f);
    EXPECT_EQ(f[1].drawData.interpolatedLookAtVector[0].x, (float3{}));
}

// Group aspect 0 widens only when the viewport covers the screen and the origin value is 2048; 1
// never widens and 2 always does. A widened identity projection has [0][0] = 1 / (4/3) = 0.75.
TEST(InterpolationStagesTest, WideOutputsWidenProjectionsByGroupMode) {
    struct Case {
        const char *name;
        uint8_t aspect;
        bool narrowViewport;
        uint16_t origin;
        bool widened;
    };
    const Case cases[] = {
        {"automatic, full screen", 0, false, 2048, true},
        {"automatic, narrow viewport", 0, true, 2048, false},
        {"automatic, with origin", 0, false, 0, false},
        {"always", 2, true, 2048, true},
        {"never", 1, false, 2048, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        Workload &w = f[0];
        MatrixGroup g;
        g.aspect = c.aspect;
        const Projection &p = addProjection(w, ProjectionType::Perspective, float4x4::identity(),
                                            float4x4::identity(), addGroup(w, g));
        const uint32_t i = p.transformIndex;
        w.drawData.viewportOriginVector[i] = c.origin;
        if (c.narrowViewport) {
            // A viewport narrower than the screen, which makes the automatic mode keep the
            // projection as it is.
            w.drawData.rspViewportVector[i] = {{40, 120, 511}, {160, 120, 511}};
        }
        FrameMatch none, current;
        matchFrame(f, current, none, 0);
        // No previous record, both weights 1, and an output aspect of 4/3.
        interpolateViewProjections({f.slots, current, nullptr, 1.0f, 1.0f, 4.0f / 3.0f});
        EXPECT_FLOAT_EQ(w.drawData.interpolatedProjTransforms[i][0][0], c.widened ? 0.75f : 1.0f);
        // The view is identity, so the view-projection equals the projection.
        EXPECT_EQ(w.drawData.interpolatedViewProjTransforms[i], w.drawData.interpolatedProjTransforms[i]);
        // Without a previous frame, the previous projection is the same matrix.
        EXPECT_EQ(w.drawData.prevProjTransforms[i], w.drawData.interpolatedProjTransforms[i]);
    }
}

TEST(LightAccumulatorTest, EstimatesTheStrongestDirection) {
    const auto light = [](uint8_t r, uint8_t g, uint8_t b, int8_t x, int8_t y, int8_t z, uint8_t point = 0) {
        LightAccumulator::ConsoleLight l{};
        l[0] = r;
        l[1] = g;
        l[2] = b;
        l[3] = point;
        l[8] = uint8_t(x);
        l[9] = uint8_t(y);
        l[10] = uint8_t(z);
        return l;
    };
    LightAccumulator a;
    a.addDirectionalLight(light(255, 0, 0, 0, 127, 0), false);
    a.addDirectionalLight(light(0, 0, 255, 0, 127, 0), false);
    a.addDirectionalLight(light(200, 200, 200, 127, 0, 0, 1), true); // a point light
    a.addDirectionalLight(light(100, 100, 100, 127, 0, 0), false);
    ASSERT_EQ(a.directions.size(), 2u);
    const LightDescription l = a.estimateLight(2.0f, 1000.0f);
    EXPECT_EQ(l.direction, (float3{0, 1, 0}));
    EXPECT_FLOAT_EQ(l.position[1], 1000.0f);
    EXPECT_FLOAT_EQ(l.diffuseColor[0], 1.0f);
    EXPECT_FLOAT_EQ(l.diffuseColor[2], 1.0f);
    EXPECT_FLOAT_EQ(l.specularColor[0], 0.5f);
    EXPECT_EQ(l.groupBits, 1u);

    LightAccumulator black;
    black.addDirectionalLight(light(0, 0, 0, 127, 0, 0), false);
    const LightDescription fallback = black.estimateLight(1.0f, 10.0f);
    EXPECT_EQ(fallback.direction, (float3{0.5f, 1.0f, 0.0f}));
    EXPECT_FLOAT_EQ(fallback.diffuseColor[0], 0.8f);
}

} // namespace
} // namespace Lumira
