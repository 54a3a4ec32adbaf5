// JSON texture files among the others: in a game folder every .wal_json (loose, then in the paks
// in order) comes before every .wal, and the keys a .wal_json leaves out come from the .wal of
// the same folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texture_fixtures.h"
#include "textures/textures.h"

namespace pelmory {
namespace {

using testing::CheckFind;
using testing::In;
using testing::InJson;
using testing::N;
using testing::PakBytes;
using testing::PakOf;
using testing::WalBytes;

// Both files answer to the texture name e1u1/sky1, so a row can set them against each other loose,
// in one pak or across several.
const std::string kWal = "textures/e1u1/sky1.wal";
const std::string kJson = "textures/e1u1/sky1.wal_json";

// N(n) ties its three numbers together; here each is chosen alone, so that a row can expect one
// number from the .wal_json and the next from the .wal.
TextureNumbers Numbers(std::uint32_t contents, std::uint32_t surfaceFlags, std::uint32_t value) {
    return {.contents = contents, .surfaceFlags = surfaceFlags, .value = value};
}

// A pak of files given byte by byte.
std::string PakOfFiles(const std::vector<std::pair<std::string, std::string>>& files) {
    // PakOf makes .wal entries out of numbers. Here the bytes go in as given, so an entry can hold
    // JSON text, broken text or a .wal made by WalBytes. The entries keep the order of the list,
    // which matters where two of them bear the same name.
    std::vector<testing::PakEntrySpec> entries;
    for (const auto& [name, bytes] : files) entries.push_back({name, bytes});
    return PakBytes(entries);
}

TEST(JsonTextureFiles, ComeBeforeTheWalAndTakeItsMissingKeys) {
    // The three numbers differ from each other and from the values in the JSON texts below, so
    // each number of an answer tells which file it came from.
    const TextureNumbers wal = N(1);  // contents 1, flags 0x101, value 0x10001
    // A row holds its title, the files to write, the texture to look up, the answer and, where
    // there are any, the bad files to be named. Names in a list are joined by their bits: warp 0x8
    // and trans33 0x10 give 0x18. The folder and pak of an answer are those of the .wal_json, even
    // when numbers come from elsewhere: with the .wal_json in pak1 and the .wal in pak0, the
    // answer says pak 1 but holds contents 2 and value 0x10002 from pak0.
    const std::vector<testing::FindRow> rows = {
        {"alone beside a .png",
         {{"a/" + kJson, R"({"contents": "water", "flags": ["warp", "trans33"], "value": 7})"},
          {"a/textures/e1u1/sky1.png", "not read"}},
         "e1u1/sky1", InJson(0, -1, Numbers(0x20, 0x18, 7))},
        {"its keys replace the .wal's, the others stay",
         {{"a/" + kJson, R"({"flags": "SKY"})"}, {"a/" + kWal, WalBytes(wal)}}, "e1u1/sky1",
         InJson(0, -1, Numbers(1, 0x4, 0x10001))},
        {"no keys: the .wal's numbers", {{"a/" + kJson, "{}"}, {"a/" + kWal, WalBytes(wal)}}, "e1u1/sky1",
         InJson(0, -1, wal)},
        {"a key of 0 replaces too", {{"a/" + kJson, R"({"value": 0, "contents": []})"}, {"a/" + kWal, WalBytes(wal)}},
         "e1u1/sky1", InJson(0, -1, Numbers(0, 0x101, 0))},
        {"without a .wal the missing keys are 0", {{"a/" + kJson, R"({"value": 3})"}}, "e1u1/sky1",
         InJson(0, -1, Numbers(0, 0, 3))},
        {"the .wal of a later game folder gives no keys",
         {{"a/" + kJson, R"({"value": 3})"}, {"b/" + kWal, WalBytes(N(2))}}, "e1u1/sky1",
         InJson(0, -1, Numbers(0, 0, 3))},
        {"a .wal_json of a later game folder comes after the .wal of an earlier one",
         {{"a/" + kWal, WalBytes(wal)}, {"b/" + kJson, R"({"value": 3})"}}, "e1u1/sky1", In(0, -1, wal)},
        {"in a pak", {{"a/pak0.pak", PakOfFiles({{kJson, R"({"flags": 4})"}})}}, "e1u1/sky1",
         InJson(0, 0, Numbers(0, 4, 0))},
        {"an entry in capitals with backslashes",
         {{"a/pak0.pak", PakOfFiles({{"TEXTURES\\E1U1\\SKY1.WAL_JSON", R"({"flags": 4})"}})}}, "e1u1/sky1",
         InJson(0, 0, Numbers(0, 4, 0))},
        {"in pak1, before the .wal loose and in pak0",
         {{"a/" + kWal, WalBytes(wal)},
          {"a/pak0.pak", PakOf({{kWal, N(2)}})},
          {"a/pak1.pak", PakOfFiles({{kJson, R"({"flags": 4})"}})}},
         "e1u1/sky1", InJson(0, 1, Numbers(1, 4, 0x10001))},
        {"in pak1, its missing keys from the .wal in pak0",
         {{"a/pak0.pak", PakOf({{kWal, N(2)}})}, {"a/pak1.pak", PakOfFiles({{kJson, R"({"flags": 4})"}})}},
         "e1u1/sky1", InJson(0, 1, Numbers(2, 4, 0x10002))},
        {"loose before in a pak",
         {{"a/" + kJson, R"({"value": 1})"}, {"a/pak0.pak", PakOfFiles({{kJson, R"({"value": 2})"}})}}, "e1u1/sky1",
         InJson(0, -1, Numbers(0, 0, 1))},
        {"pak0 before pak1",
         {{"a/pak0.pak", PakOfFiles({{kJson, R"({"value": 1})"}})},
          {"a/pak1.pak", PakOfFiles({{kJson, R"({"value": 2})"}})}},
         "e1u1/sky1", InJson(0, 0, Numbers(0, 0, 1))},
        {"one that holds every key: the .wal is not read", {{"a/" + kJson, R"({"contents": 1, "flags": 2, "value": 3})"},
                                                           {"a/" + kWal, "short"}},
         "e1u1/sky1", InJson(0, -1, Numbers(1, 2, 3))},
        {"a bad .wal on the way to the missing keys is named and passed over",
         {{"a/" + kJson, R"({"flags": 4})"}, {"a/" + kWal, "short"}, {"a/pak0.pak", PakOf({{kWal, N(2)}})}},
         "e1u1/sky1", InJson(0, -1, Numbers(2, 4, 0x10002)), {{"a/" + kWal, "shorter than a texture file's header"}}},
    };
    for (const testing::FindRow& row : rows) CheckFind(row);
}

// A .wal_json that breaks the rules is named and passed over: the search goes on to the next
// .wal_json, and then to the .wal.
TEST(JsonTextureFiles, PassesOverBadOnesAndNamesThem) {
    // JSON allows blanks after the value, so the padding leaves the text valid and its size is the
    // one thing wrong with it. 65537 is 64 * 1024 + 1.
    std::string tooLarge = R"({"value": 9})";
    tooLarge.resize(65537, ' ');
    // Exactly 64 KiB, the largest size still read. Together with the text above it pins the limit
    // to the byte.
    std::string largest = R"({"value": 3})";
    largest.resize(65536, ' ');
    // A row whose .wal_json is refused expects the plain In with all three numbers of the .wal: a
    // bad file gives none of its keys, not even those that could be read, as with the flags before
    // the stray comma. 4294967296 is 2 to the power of 32, the first number that does not fit, and
    // as that row has no other file its answer is empty. A bad loose file is named by its path, a
    // bad entry by the pak's path, a colon and the entry's name.
    const std::vector<testing::FindRow> rows = {
        {"bad JSON, then the .wal", {{"a/" + kJson, R"({"flags": 4,})"}, {"a/" + kWal, WalBytes(N(1))}}, "e1u1/sky1",
         In(0, -1, N(1)), {{"a/" + kJson, "not valid JSON"}}},
        {"not an object", {{"a/" + kJson, "[4]"}, {"a/" + kWal, WalBytes(N(1))}}, "e1u1/sky1", In(0, -1, N(1)),
         {{"a/" + kJson, "not a JSON object"}}},
        {"a fraction", {{"a/" + kJson, R"({"value": 2.5})"}, {"a/" + kWal, WalBytes(N(1))}}, "e1u1/sky1",
         In(0, -1, N(1)), {{"a/" + kJson, "\"value\" holds 2.5, a fraction"}}},
        {"an unknown name", {{"a/" + kJson, R"({"flags": ["sky", "shiny"]})"}, {"a/" + kWal, WalBytes(N(1))}},
         "e1u1/sky1", In(0, -1, N(1)), {{"a/" + kJson, "\"flags\" holds \"shiny\", no name of surface flags"}}},
        {"outside 32 bits", {{"a/" + kJson, R"({"contents": 4294967296})"}}, "e1u1/sky1", {},
         {{"a/" + kJson, "\"contents\" holds 4294967296, outside 32 bits"}}},
        {"64 KiB and one byte more is not read", {{"a/" + kJson, tooLarge}, {"a/" + kWal, WalBytes(N(1))}},
         "e1u1/sky1", In(0, -1, N(1)), {{"a/" + kJson, "larger than 64 KiB"}}},
        {"64 KiB is read", {{"a/" + kJson, largest}}, "e1u1/sky1", InJson(0, -1, Numbers(0, 0, 3))},
        {"a bad loose one, then one in a pak",
         {{"a/" + kJson, "{"}, {"a/pak0.pak", PakOfFiles({{kJson, R"({"value": 2})"}})}}, "e1u1/sky1",
         InJson(0, 0, Numbers(0, 0, 2)), {{"a/" + kJson, "not valid JSON"}}},
        {"a bad entry, then the next of that name",
         {{"a/pak0.pak", PakOfFiles({{kJson, "{"}, {kJson, R"({"value": 2})"}})}}, "e1u1/sky1",
         InJson(0, 0, Numbers(0, 0, 2)), {{"a/pak0.pak: " + kJson, "not valid JSON"}}},
        {"a bad entry of 64 KiB and one byte, then the .wal in the pak",
         {{"a/pak0.pak", PakOfFiles({{kJson, tooLarge}, {kWal, WalBytes(N(2))}})}}, "e1u1/sky1", In(0, 0, N(2)),
         {{"a/pak0.pak: " + kJson, "larger than 64 KiB"}}},
    };
    for (const testing::FindRow& row : rows) CheckFind(row);
}

// The report's hints know the textures of .wal_json files too.
TEST(JsonTextureFiles, AreAmongTheTextureNames) {
    const testing::GameFolder scratch;
    // Each place, loose and pak, gets one file of either kind, so a name missing from the list
    // points to the place and the ending that were left out.
    scratch.Write("a/textures/e1u1/sky1.wal_json", "{}");
    scratch.Write("a/textures/e1u1/wall.wal", WalBytes(N(1)));
    scratch.Write("a/pak0.pak", PakOfFiles({{"textures/e2u1/lava.wal_json", "{}"}, {"textures/e2u1/floor.wal", WalBytes(N(2))}}));
    TextureFiles files;
    // TextureNames is given no folders, so a look-up has to come first to tell the object where to
    // search. No file answers to x, which takes the look-up through the whole folder without an
    // answer.
    EXPECT_EQ(files.Find({scratch.File("a")}, "x"), TextureFound{});
    // The names come without textures/ and without their ending, in name order over all sources:
    // floor stands before lava although the pak holds them the other way round.
    EXPECT_EQ(files.TextureNames(100),
              (std::vector<std::string>{"e1u1/sky1", "e1u1/wall", "e2u1/floor", "e2u1/lava"}));
}

}  // namespace
}  // namespace pelmory
