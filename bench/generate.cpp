// Writes the benchmark data set into one folder:
//   max.map            32767 faces, CR LF, the largest map the store holds
//   materials.txt      50 groups, 20,000 names, matching most of the maps' textures
//   small.map          2000 faces, for the runs that measure material files
//   batch/map000.map   200 maps of mixed sizes and editor styles, about 210 MB together
//   hostile/           the worst cases, each beside an ordinary file of about its size (maps,
//                      definitions, one name in many groups, long names lines)
// Usage: pelmory_bench_generate FOLDER [SEED]
#include <cstdint>
#include <filesystem>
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
void WriteBatch(Output& out, const Palette& palette, std::uint64_t seed) {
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
        out.Write(name, pelmory::bench::OrdinaryMap(palette, shape, seed * 1000 + static_cast<std::uint64_t>(n)));
    }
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
    WriteBatch(out, palette, seed);
    WriteHostile(out, palette, seed);

    std::cout << "wrote " << pelmory::UnsignedText(out.files) << " files, "
              << pelmory::UnsignedText(static_cast<std::uint32_t>(out.bytes / 1000000)) << " MB, to "
              << out.folder.string() << "\n";
    return out.ok ? 0 : 1;
}
