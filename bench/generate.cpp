// Writes the benchmark data set into one folder:
//   max.map            32767 faces, CR LF, the largest map the store holds
//   materials.txt      50 groups, 20,000 names, matching most of the maps' textures
//   small.map          2000 faces, for the runs that measure material files
//   batch/map000.map   200 maps of mixed sizes and editor styles, about 210 MB together
//   hostile/           the worst cases, each beside an ordinary file of about its size (maps,
//                      definitions, one name in many groups, long names lines, a pak of a
//                      million entries, definitions whose names share heads, patterns in
//                      bulk against a map of distinct textures)
//   game/              a game folder for the batch: maps/ (a link to ../batch), pak0.pak of
//                      2,000 and textures/ of 500 of the batch's textures, the most used first
// Usage: pelmory_bench_generate FOLDER [SEED]
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <iostream>
#include <string>
#include <vector>

#include "text/text.h"
#include "workload.h"

namespace {

using pelmory::bench::HostileDefinitions;
using pelmory::bench::HostileNames;
using pelmory::bench::MapShape;
using pelmory::bench::Palette;

struct Output {
    std::filesystem::path folder;
    bool ok = true;
    std::uint64_t bytes = 0;
    std::uint32_t files = 0;

    void Write(const std::string& name, const std::string& text) {
        const std::string path = (folder / name).string();
        if (!pelmory::bench::WriteFile(path, text)) {
            std::cerr << "cannot write " << path << "\n";
            ok = false;
        }
        bytes += text.size();
        ++files;
    }
};

// Sizes and editor styles vary as in a real map folder: every tenth map is as large as the store
// allows, most carry CR LF and editor comments, some leave out the trailing integers of faces
// that have no surface attributes, and some write coordinates with decimals.
// How often each texture (lower case) stands on a face line of a map.
void CountTextures(const std::string& map, std::map<std::string, std::uint32_t>& counts) {
    std::size_t start = 0;
    while (start < map.size()) {
        std::size_t end = map.find('\n', start);
        if (end == std::string::npos) end = map.size();
        const std::string_view line = std::string_view(map).substr(start, end - start);
        start = end + 1;
        if (!line.starts_with("(")) continue;
        std::size_t at = 0;
        for (int bracket = 0; bracket < 3 && at != std::string_view::npos; ++bracket) {
            at = line.find(')', at);
            if (at != std::string_view::npos) ++at;
        }
        if (at == std::string_view::npos) continue;
        at = line.find_first_not_of(' ', at);
        const std::size_t wordEnd = line.find(' ', at);
        if (at == std::string_view::npos || wordEnd == std::string_view::npos) continue;
        std::string texture(line.substr(at, wordEnd - at));
        for (char& c : texture) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        ++counts[texture];
    }
}

// The textures of the batch, the most used first (ties in name order).
std::vector<std::string> MostUsed(const std::map<std::string, std::uint32_t>& counts) {
    std::vector<std::pair<std::uint32_t, std::string>> ranked;
    for (const auto& [texture, count] : counts) ranked.emplace_back(count, texture);
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> textures;
    for (const auto& entry : ranked) textures.push_back(entry.second);
    return textures;
}

void WriteBatch(Output& out, const Palette& palette, std::uint64_t seed, std::map<std::string, std::uint32_t>& textures) {
    pelmory::bench::Random random(seed * 7 + 2020);
    for (std::int32_t n = 0; n < 200; ++n) {
        MapShape shape;
        shape.faces = n % 10 == 0 ? 32767u : static_cast<std::uint32_t>(random.Between(400, 12000));
        shape.crlf = random.Percent(80);
        shape.editorComments = random.Percent(70);
        shape.trailingIntegers = random.Percent(70);
        shape.decimalPoints = random.Percent(20);
        std::string name = pelmory::IntegerText(n);
        name = "batch/map" + std::string(3 - name.size(), '0') + name + ".map";
        const std::string map = pelmory::bench::OrdinaryMap(palette, shape, seed * 1000 + static_cast<std::uint64_t>(n));
        CountTextures(map, textures);
        out.Write(name, map);
    }
}

// The batch's game folder: of its most used textures, every fifth a loose file (500), the
// others entries of pak0.pak (2,000); the maps are reached as game/maps/NAME.map.
void WriteGameFolder(Output& out, const std::vector<std::string>& textures) {
    std::vector<std::string> inPak;
    for (std::size_t n = 0; n < textures.size() && n < 2500; ++n) {
        if (n % 5 == 0) {
            const std::filesystem::path file = out.folder / "game" / "textures" / (textures[n] + ".wal");
            std::error_code error;
            std::filesystem::create_directories(file.parent_path(), error);
            out.Write(std::filesystem::relative(file, out.folder).string(),
                      pelmory::bench::TextureFileBytes(static_cast<std::uint32_t>(n), 100));
        } else {
            inPak.push_back(textures[n]);
        }
    }
    out.Write("game/pak0.pak", pelmory::bench::PakFile(inPak, 100));
    std::error_code error;
    std::filesystem::create_directory_symlink("../batch", out.folder / "game" / "maps", error);
    if (error) {
        std::cerr << "cannot link game/maps: " << error.message() << "\n";
        out.ok = false;
    }
}

// A pak of a million entries (64 MB of directory) beside an ordinary pak of its size (2,000
// entries of 32 KB), each the game folder of the same map of 2,000 faces, a quarter of them
// without numbers; both paks hold that map's textures.
void WriteHostilePaks(Output& out, const Palette& palette, std::uint64_t seed) {
    MapShape shape;
    shape.faces = 2000;
    shape.trailingIntegers = false;
    const std::string map = pelmory::bench::OrdinaryMap(palette, shape, seed + 4);
    std::map<std::string, std::uint32_t> counts;
    CountTextures(map, counts);
    const std::vector<std::string> textures = MostUsed(counts);
    std::error_code error;
    std::filesystem::create_directories(out.folder / "hostile/pak_million/maps", error);
    std::filesystem::create_directories(out.folder / "hostile/pak_ordinary/maps", error);
    out.Write("hostile/pak_million/maps/hall.map", map);
    out.Write("hostile/pak_ordinary/maps/hall.map", map);
    constexpr std::uint32_t kEntries = 1000000;
    const std::string million = (out.folder / "hostile/pak_million/pak0.pak").string();
    if (!pelmory::bench::WriteManyEntryPak(million, textures, kEntries)) {
        std::cerr << "cannot write " << million << "\n";
        out.ok = false;
    }
    out.bytes += 12 + 1600 + std::uint64_t{kEntries} * 64;
    ++out.files;
    std::vector<std::string> names = textures;
    for (std::uint32_t n = 0; names.size() < 2000; ++n) names.push_back("filler/" + pelmory::IntegerText(static_cast<std::int32_t>(n)));
    const std::size_t entryBytes = (std::size_t{kEntries} * 64 + 1600) / names.size() - 64;
    out.Write("hostile/pak_ordinary/pak0.pak", pelmory::bench::PakFile(names, entryBytes));
}

void WriteHostile(Output& out, const Palette& palette, std::uint64_t seed) {
    MapShape rotations;
    rotations.hostileRotations = true;
    out.Write("hostile/rotations.map", pelmory::bench::OrdinaryMap(palette, rotations, seed));

    const std::string angles = pelmory::bench::AngleMap();
    out.Write("hostile/angles.map", angles);
    MapShape anglesReference;
    anglesReference.bytes = angles.size();
    out.Write("hostile/angles_reference.map", pelmory::bench::OrdinaryMap(palette, anglesReference, seed + 1));

    const std::string longItems = pelmory::bench::LongItemMap(3200000);
    out.Write("hostile/long_items.map", longItems);
    MapShape longItemsReference;
    longItemsReference.bytes = longItems.size();
    out.Write("hostile/long_items_reference.map",
              pelmory::bench::OrdinaryMap(palette, longItemsReference, seed + 2));

    constexpr std::size_t kCommentBytes = 200000000;
    const std::string comments = (out.folder / "hostile/comments.map").string();
    if (!pelmory::bench::WriteCommentMap(comments, kCommentBytes)) {
        std::cerr << "cannot write " << comments << "\n";
        out.ok = false;
    }
    out.bytes += kCommentBytes;
    ++out.files;

    const struct {
        const char* name;
        HostileDefinitions kind;
    } materials[] = {
        {"selfref", HostileDefinitions::SelfReferential},
        {"cyclic", HostileDefinitions::Cyclic},
        {"doubling", HostileDefinitions::Doubling},
        {"definitions", HostileDefinitions::TenThousand},
        {"cycle_at_end", HostileDefinitions::CycleAtTheEnd},
    };
    for (const auto& material : materials) {
        const std::string text = pelmory::bench::HostileMaterialFile(palette, material.kind);
        out.Write("hostile/" + std::string(material.name) + ".txt", text);
        out.Write("hostile/" + std::string(material.name) + "_reference.txt",
                  pelmory::bench::MaterialFile(palette, text.size()));
    }

    for (const auto& crafted : pelmory::bench::kCraftedDefinitionCases) {
        const std::string text = pelmory::bench::CraftedDefinitionFile(crafted.kind, crafted.bytes, crafted.lines);
        out.Write("hostile/" + std::string(crafted.name) + ".txt", text);
        out.Write("hostile/" + std::string(crafted.name) + "_reference.txt",
                  pelmory::bench::MaterialFile(palette, text.size()));
    }

    // Definitions whose names share heads, at two sizes.
    for (const std::size_t bytes : {std::size_t{49000}, std::size_t{784000}}) {
        const std::string text = pelmory::bench::SharedHeadDefinitionFile(bytes);
        const std::string name = "hostile/shared_heads_" + pelmory::UnsignedText(static_cast<std::uint32_t>(bytes / 1000)) + "k";
        out.Write(name + ".txt", text);
        out.Write(name + "_reference.txt", pelmory::bench::MaterialFile(palette, text.size()));
    }

    // Patterns in bulk: a map of 32,764 distinct textures with 20,000 exact names, the same names
    // as patterns, and patterns that share their literal parts.
    out.Write("hostile/distinct_textures.map", pelmory::bench::DistinctTextureMap());
    out.Write("hostile/bulk_exact.txt", pelmory::bench::BulkNameFile(pelmory::bench::BulkNames::Exact));
    out.Write("hostile/bulk_patterns.txt", pelmory::bench::BulkNameFile(pelmory::bench::BulkNames::Patterns));
    out.Write("hostile/bulk_hostile.txt", pelmory::bench::BulkNameFile(pelmory::bench::BulkNames::Hostile));

    // One name in 12,500, 30,000 and 100,000 groups (17 bytes a group), and 10 MB names lines.
    const struct {
        const char* name;
        HostileNames kind;
        std::size_t bytes;
    } names[] = {
        {"groups12500", HostileNames::ManyGroups, 12500 * 17},
        {"groups30000", HostileNames::ManyGroups, 30000 * 17},
        {"groups100000", HostileNames::ManyGroups, 100000 * 17},
        {"names_line", HostileNames::OneLongLine, 10000000},
        {"distinct_names", HostileNames::DistinctNames, 10000000},
    };
    for (const auto& file : names) {
        const std::string text = pelmory::bench::HostileNamesFile(file.kind, file.bytes);
        out.Write("hostile/" + std::string(file.name) + ".txt", text);
        out.Write("hostile/" + std::string(file.name) + "_reference.txt",
                  pelmory::bench::MaterialFile(palette, text.size()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: pelmory_bench_generate FOLDER [SEED]\n";
        return 2;
    }
    const std::uint64_t seed =
        argc == 3 ? static_cast<std::uint64_t>(pelmory::RoundToInt64(pelmory::ParseNumber(argv[2]))) : 1;
    Output out{argv[1]};
    std::error_code error;
    std::filesystem::create_directories(out.folder / "batch", error);
    std::filesystem::create_directories(out.folder / "hostile", error);
    if (error) {
        std::cerr << "cannot create " << out.folder.string() << ": " << error.message() << "\n";
        return 1;
    }

    const Palette palette = pelmory::bench::MakePalette();
    out.Write("max.map", pelmory::bench::OrdinaryMap(palette, MapShape{}, seed));
    out.Write("materials.txt", pelmory::bench::MaterialFile(palette));
    MapShape small;
    small.faces = 2000;
    out.Write("small.map", pelmory::bench::OrdinaryMap(palette, small, seed + 3));
    std::map<std::string, std::uint32_t> textures;
    WriteBatch(out, palette, seed, textures);
    WriteGameFolder(out, MostUsed(textures));
    WriteHostile(out, palette, seed);
    WriteHostilePaks(out, palette, seed);

    std::cout << "wrote " << pelmory::UnsignedText(out.files) << " files, "
              << pelmory::UnsignedText(static_cast<std::uint32_t>(out.bytes / 1000000)) << " MB, to "
              << out.folder.string() << "\n";
    return out.ok ? 0 : 1;
}
