/*
 * Checks two functions that work on names as text. GameFoldersOf lists the map's own game folder
 * and then the named ones; SourceName words where in a game folder a texture was found.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textures/textures.h"

namespace pelmory {
namespace {

struct FolderRow {
    std::string mapFile;
    std::string gameFolder;
};

// The game folder is the parent of the folder that holds the map, found from the name alone.
TEST(GameFoldersOf, IsTheParentOfTheMapsFolderByName) {
    // Where the map's folder is empty, . or .., there is no name to drop, so the parent is written
    // with a further ..: ./x.map gives ./.. and not an empty text. The root is its own parent.
    const std::vector<FolderRow> rows = {
        {"maps/hall.map", "."},
        {"hall.map", ".."},
        {"/q2/baseq2/maps/x.map", "/q2/baseq2"},
        {"../maps/x.map", ".."},
        {"./x.map", "./.."},
        {"../x.map", "../.."},
        {"a/b/maps/x.map", "a/b"},
        {"a/b/maps//x.map", "a/b"},
        {"a//maps/x.map", "a"},
        {"a/./x.map", "a/./.."},
        {"/maps/x.map", "/"},
        {"/x.map", "/"},
    };
    for (const FolderRow& row : rows) {
        SCOPED_TRACE(row.mapFile);
        EXPECT_EQ(GameFoldersOf(row.mapFile, {}), std::vector<std::string>{row.gameFolder});
    }
}

TEST(GameFoldersOf, PutsTheNamedFoldersAfterTheMapsOwnInOrder) {
    // The folder . is both the map's own and the last one named, and stays in both places.
    EXPECT_EQ(GameFoldersOf("maps/hall.map", {"/q2/baseq2", "../mod", "."}),
              (std::vector<std::string>{".", "/q2/baseq2", "../mod", "."}));
}

struct SourceRow {
    std::string folder;
    std::int32_t pak;
    std::string name;
};

TEST(SourceName, NamesTheTexturesFolderOrThePakWithinTheGameFolder) {
    // Pak -1 means the loose files. The folder . adds no prefix, and a slash at the folder's end
    // is not doubled.
    const std::vector<SourceRow> rows = {
        {".", -1, "textures"},
        {".", 0, "pak0.pak"},
        {".", 12, "pak12.pak"},
        {"..", 1, "../pak1.pak"},
        {"/q2/baseq2", -1, "/q2/baseq2/textures"},
        {"/q2/baseq2/", 0, "/q2/baseq2/pak0.pak"},
        {"/", 0, "/pak0.pak"},
        {"./..", 0, "./../pak0.pak"},
    };
    for (const SourceRow& row : rows) {
        SCOPED_TRACE(row.folder + " " + std::to_string(row.pak));
        EXPECT_EQ(SourceName(row.folder, row.pak), row.name);
    }
}

}  // namespace
}  // namespace pelmory
