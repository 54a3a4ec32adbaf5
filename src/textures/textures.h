// Texture files: the contents, surface flags and value that a map compiler gives a face whose
// line has none of the three trailing numbers. It takes them from the texture's own files, so a
// face read as 0 0 0 and written so would compile to another game (sky, clip and liquids lose
// their flags); a face without numbers therefore takes its texture file's numbers before the
// tidy pass and the materials act on it.
//
// A map's game folders are its own (the parent of the folder that holds the map) and then the
// folders named with "--textures=FOLDER", in that order. In each, a texture's files are looked
// for kind by kind: textures/TEXTURE.wal_json, then textures/TEXTURE.wal; each kind loose below
// the folder first, then as an entry of that name in pak0.pak, pak1.pak, ... (entry names
// compared without regard to letter case, "\" read as "/"). The paks end at the first number
// that cannot be opened. The first file found of the first kind found gives the texture its
// numbers; the numbers it does not hold (a .wal_json may leave keys out) come from the first
// file of the next kind in the same game folder, or are 0 where there is none.
//
// A .wal_json is a JSON object of at most 64 KiB whose keys "contents" and "flags" each hold a
// number, a flag name (letter case ignored, no prefix) or an array of numbers and names ORed
// together, and whose key "value" holds a whole number; other keys are not ours. A number is
// taken when its value is whole (1.0 and 1e2 are whole) and from -2^31 to 2^32 - 1: a .wal
// holds 32-bit words, and a negative number is the word of its two's complement, so "value": -1
// is the word a .wal would hold for -1.
//
// A file that is not what it should be (too short, an entry or directory past the end, a
// .wal_json that breaks the rules above) is not a texture file: the search goes on, and the file
// is named in the report, as is a pak that cannot be opened for another reason than that it is
// not there.
//
// TextureFiles is shared by the workers of a run: each texture is looked up once per game folder
// and run, and a pak's directory is read once per run, never its whole file. A run keeps a few
// paks open at most and opens them again when it needs them. Nothing here prints or throws but
// std::bad_alloc, which TakeTextureNumbers gives back as a result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "map/map_records.h"
#include "map/map_text.h"
#include "text/results.h"
#include "text/text.h"

namespace pelmory {

// The kinds of texture file, in the order a game folder is searched for them.
enum class TextureFileKind : std::uint8_t { WalJson, Wal };

struct TextureNumbers {
    std::uint32_t contents = 0;
    std::uint32_t surfaceFlags = 0;
    std::uint32_t value = 0;
    bool operator==(const TextureNumbers&) const = default;
};

// Where a texture's file was found: the game folder (its index among the map's), the loose
// textures folder (pak -1) or a pak file's number, and the kind of the file that gave the
// numbers first.
struct TextureFound {
    bool found = false;
    TextureNumbers numbers;
    std::uint32_t folder = 0;
    std::int32_t pak = -1;
    TextureFileKind kind = TextureFileKind::Wal;
    bool operator==(const TextureFound&) const = default;
};

// The game folders of a map, in search order: its own, then extraFolders.
std::vector<std::string> GameFoldersOf(const std::string& mapFile, const std::vector<std::string>& extraFolders);

// The name of where a texture was found, as the report gives it: "FOLDER/textures" or
// "FOLDER/pakN.pak" (without "./" for the current folder).
std::string SourceName(const std::string& folder, std::int32_t pak);
// The same for the files of one kind: as above for .wal files, ".wal_json in " before it for
// JSON texture files.
std::string SourceName(const std::string& folder, std::int32_t pak, TextureFileKind kind);

// A file met in a game folder that is not a texture or pak file, and why.
struct BadTextureFile {
    std::string file;
    std::string reason;
    bool operator==(const BadTextureFile&) const = default;
    auto operator<=>(const BadTextureFile&) const = default;
};

class TextureFiles {
public:
    TextureFiles();
    ~TextureFiles();
    TextureFiles(const TextureFiles&) = delete;
    TextureFiles& operator=(const TextureFiles&) = delete;

    // The first file of texture (lower case, as stored) in folders, searched in order. Safe to
    // call from several threads at once.
    TextureFound Find(const std::vector<std::string>& folders, std::string_view texture);
    // Every bad file met so far, in name order.
    std::vector<BadTextureFile> BadFiles() const;
    // The textures that the game folders searched so far hold files for (loose ones and pak
    // entries, of every kind), in name order, each once; at most most of them.
    std::vector<std::string> TextureNames(std::size_t most) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// What taking texture numbers did to one map, for the report.
struct TextureFileReport {
    struct Source {
        std::uint32_t folder = 0;
        std::int32_t pak = -1;
        TextureFileKind kind = TextureFileKind::Wal;
        std::uint32_t faces = 0;
        bool operator==(const Source&) const = default;
    };
    std::vector<Source> taken;           // by source, in search order: folder, kind, pak
    std::uint32_t facesWithoutFile = 0;  // faces without numbers whose texture has no file
    // With every texture looked up: the map's textures with a file, and those without one, in
    // name order.
    std::uint32_t texturesWithFile = 0;
    std::vector<std::string> missing;
    bool operator==(const TextureFileReport&) const = default;
};

// Gives every face of map without trailing numbers its texture file's numbers, found in folders;
// with text, also the numbers as read, so that a face nothing else changes keeps its line. The
// report says from where; with everyTexture, every texture of the map is looked up, to say
// which have no file at all.
Completion TakeTextureNumbers(MapData& map, MapText* text, TextureFiles& files,
                              const std::vector<std::string>& folders, bool everyTexture, TextureFileReport& report);

}  // namespace pelmory
