/*
 * Takes a MapData through its life: built empty, filled by hand, reset, released and reset again.
 * One helper defines what empty means, with zero counters, full capacities and zeroed records, and
 * the tests call it after construction, after a reset and after a reset that follows a release.
 */
#include <gtest/gtest.h>

#include "map/map.h"
#include "map_test_support.h"

namespace pelmory {
namespace {

void ExpectEmptyAtFullCapacity(const MapData& map) {
    EXPECT_TRUE(HasStorage(map));
    EXPECT_EQ(map.numEntities, 0u);
    EXPECT_EQ(map.numFields, 0u);
    EXPECT_EQ(map.numBrushes, 0u);
    EXPECT_EQ(map.numPlanes, 0u);
    EXPECT_EQ(map.maxEntities, 2048u);
    EXPECT_EQ(map.maxFields, 4096u);
    EXPECT_EQ(map.maxBrushes, 8192u);
    EXPECT_EQ(map.maxPlanes, 32767u);
    // Every record of every array reads back as zero: empty texts, zero numbers.
    for (std::uint32_t i = 0; i < map.maxEntities; ++i) ASSERT_EQ(map.entities[i], EntityRecord{});
    for (std::uint32_t i = 0; i < map.maxFields; ++i) ASSERT_EQ(map.fields[i], FieldRecord{});
    for (std::uint32_t i = 0; i < map.maxBrushes; ++i) ASSERT_EQ(map.brushes[i], BrushRecord{});
    for (std::uint32_t i = 0; i < map.maxPlanes; ++i) ASSERT_EQ(map.planes[i], PlaneRecord{});
}

TEST(MapStore, StartsEmptyAtFullCapacity) {
    MapData map;
    ExpectEmptyAtFullCapacity(map);
}

TEST(MapStore, ResetLeavesNothingOfThePreviousMap) {
    MapData map;
    map.numEntities = 1;
    map.entities[0].fieldCount = 1;
    map.numFields = 1;
    map.fields[0] = testing::Field("classname", "worldspawn");
    map.numBrushes = 1;
    map.brushes[0].planeCount = 1;
    map.numPlanes = 1;
    StoreText(map.planes[0].texture, "base/floor");
    map.textureAxesFaces = 1;

    ResetMapData(map);

    ExpectEmptyAtFullCapacity(map);
}

TEST(MapStore, ResetKeepsTheArraysAndClearsAsFarAsTheLastMapUsedThem) {
    MapData map;
    const PlaneRecord* const planes = map.planes.get();
    // The counter is raised together with the record because it tells how far the array is in use.
    // At 32767 the last record, index 32766, lies just inside that range and has to be cleared.
    map.numPlanes = map.maxPlanes;
    map.planes[map.maxPlanes - 1].contents = 7;
    ResetMapData(map);
    EXPECT_EQ(map.planes.get(), planes);
    EXPECT_EQ(map.planes[map.maxPlanes - 1], PlaneRecord{});
    EXPECT_EQ(map.textureAxesFaces, 0u);
}

TEST(MapStore, ReleaseDropsEverythingAndCanBeRepeated) {
    MapData map;
    map.numPlanes = 3;
    ReleaseMapData(map);
    ReleaseMapData(map);

    EXPECT_FALSE(HasStorage(map));
    EXPECT_EQ(map.entities, nullptr);
    EXPECT_EQ(map.fields, nullptr);
    EXPECT_EQ(map.brushes, nullptr);
    EXPECT_EQ(map.planes, nullptr);
    EXPECT_EQ(map.numEntities + map.numFields + map.numBrushes + map.numPlanes, 0u);
    EXPECT_EQ(map.maxEntities + map.maxFields + map.maxBrushes + map.maxPlanes, 0u);

    // A released map has no arrays, so this reset has to bring back the storage as well as the
    // empty state.
    ResetMapData(map);
    ExpectEmptyAtFullCapacity(map);
}

}  // namespace
}  // namespace pelmory
