/*
 * Device-free tests of TextureMap: index handout and reuse, eviction after a wait that grows with
 * how long a texture was used, a hash added twice, and making room in a full map. Each dummy
 * texture's width holds its hash, so a test can tell which texture sits at an index.
 */
#include <gtest/gtest.h>

#include "lumira/texcache/texture_map.h"

namespace Lumira {
namespace {

std::unique_ptr<Texture> texture(uint32_t width) {
    auto t = std::make_unique<Texture>();
    t->width = width;
    t->height = 1;
    return t;
}

// `add` takes the pointer by reference. When the add is refused, the caller still owns the
// texture.
uint32_t add(TextureMap &map, uint64_t hash, uint64_t frame) {
    auto t = texture(uint32_t(hash));
    return map.add(hash, frame, t);
}

TEST(TextureMap, IndicesAreReusedLastInFirstOut) {
    TextureMap map(64);
    EXPECT_EQ(add(map, 10, 1), 0u);
    EXPECT_EQ(add(map, 11, 1), 1u);
    EXPECT_EQ(add(map, 12, 1), 2u);
    std::vector<uint64_t> evicted;
    uint32_t index = 0;
    // Only hash 12 is touched at frame 20. Hashes 10 and 11 were last used at frame 1, 19 frames
    // earlier, so both are evicted and free indices 0 and 1.
    ASSERT_TRUE(map.use(12, 20, index));
    EXPECT_EQ(index, 2u);
    EXPECT_TRUE(map.evict(20, evicted));
    EXPECT_EQ(evicted, (std::vector<uint64_t>{10, 11}));
    EXPECT_EQ(map.takeEvicted().size(), 2u);
    // Freed indices come back in reverse: the later-freed 1 first, then 0, which is why index 0
    // now holds hash 14.
    EXPECT_EQ(add(map, 13, 20), 1u);
    EXPECT_EQ(add(map, 14, 20), 0u);
    EXPECT_EQ(map.get(0)->width, 14u);
    EXPECT_FALSE(map.use(10, 20, index));
}

TEST(TextureMap, EvictionWaitsLongerForLongerUsedTextures) {
    struct Case {
        uint64_t created, lastUse, now;
        bool evicted;
    };
    const Case cases[] = {
        {1, 1, 8, false},      // unused for 7 frames: kept
        {1, 1, 9, true},       // 8 frames: the minimum
        {1, 50, 98, false},    // used for 49 frames: kept for 49
        {1, 50, 99, true},
        {1, 500, 627, false},  // at most 128 frames
        {1, 500, 628, true},
    };
    // A texture is evicted once now minus lastUse reaches lastUse minus created, clamped to 8
    // through 128. For example, lastUse 500 and created 1 give 499, clamped to 128, so it is kept
    // at 627 and evicted at 628.
    for (const Case &c : cases) {
        TextureMap map(8);
        add(map, 5, c.created);
        uint32_t index;
        map.use(5, c.lastUse, index);
        std::vector<uint64_t> evicted;
        EXPECT_EQ(map.evict(c.now, evicted), c.evicted) << c.lastUse << " " << c.now;
    }
}

TEST(TextureMap, AHashAddedTwiceKeepsItsNewerEntry) {
    TextureMap map(8);
    add(map, 7, 1);
    // The second add takes index 1, while index 0 still holds the older entry until it ages out.
    add(map, 7, 30);
    uint32_t index = 0;
    ASSERT_TRUE(map.use(7, 30, index));
    EXPECT_EQ(index, 1u);
    std::vector<uint64_t> evicted;
    // The older entry ages out; the hash still finds the newer one.
    EXPECT_TRUE(map.evict(30, evicted));
    EXPECT_EQ(map.liveCount(), 1u);
    ASSERT_TRUE(map.use(7, 31, index));
    EXPECT_EQ(index, 1u);
}

TEST(TextureMap, AFullMapMakesRoomFromOlderFramesOnly) {
    TextureMap map(2);
    add(map, 1, 1);
    add(map, 2, 2);
    EXPECT_EQ(add(map, 3, 3), 0u); // hash 1 was least recently used
    EXPECT_FALSE(map.contains(1));
    uint32_t index;
    // Hash 3 was added at frame 3 and hash 2 is now used at frame 3, so no entry is older than the
    // current frame and the next add must fail.
    map.use(2, 3, index);
    auto keep = texture(4);
    EXPECT_EQ(map.add(4, 3, keep), TextureMap::NoIndex);
    EXPECT_NE(keep, nullptr);
}

} // namespace
} // namespace Lumira
