// Fuzzes texture and pak files. The input is up to three parts: the bytes of a pak file, the
// bytes of a loose texture file, and texture names, one a line. The pak is written as pak0.pak
// and the loose file as textures/w.wal of a game folder; then every name (those of the pak's
// own directory entries below textures/, "w", and the input's) is looked up through
// TextureFiles, which must give exactly what a plain reading of the same bytes gives:
//   - the numbers of the first directory entry named textures/NAME.wal_json (letter case and
//     "\" aside) that lies within the file and that the JSON reader takes, when the pak's header
//     and directory lie within the file; the numbers it leaves out come from the .wal below;
//   - else the loose file's header numbers for "w" when it holds a whole header;
//   - else the numbers at the start of the first directory entry named textures/NAME.wal that
//     lies within the file and holds a whole header;
//   - else nothing.
// A directory's bytes after its last whole entry are no entry. So no number may come from
// outside an entry, from a broken directory, or from a name that is not the texture's. The same
// look-ups again, and behind a game folder that does not exist, must give the same answers from
// the other folder; every bad file named must be one of the two. (What the JSON reader takes is
// the other target's concern: here it is the plain reading's own.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "support.h"
#include "textures/texture_format.h"
#include "textures/textures.h"

using namespace pelmory;
using namespace pelmory::fuzz;

namespace {

constexpr std::size_t kMostLookUps = 64;

std::uint32_t Word(std::string_view bytes, std::size_t at) {
    std::uint32_t word = 0;
    for (int i = 3; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return word;
}

TextureNumbers HeaderAt(std::string_view bytes, std::size_t at) {
    return {.contents = Word(bytes, at + 92), .surfaceFlags = Word(bytes, at + 88), .value = Word(bytes, at + 96)};
}

std::string Lowered(std::string_view name) {
    std::string lowered(name);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        if (c == '\\') c = '/';
    }
    return lowered;
}

struct PlainEntry {
    std::string name;  // lowered
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// The entries of a pak that lie within it, in directory order; none when its header or its
// directory does not.
std::vector<PlainEntry> PlainDirectory(std::string_view pak) {
    std::vector<PlainEntry> entries;
    if (pak.size() < 12 || pak.substr(0, 4) != "PACK") return entries;
    const std::uint64_t offset = Word(pak, 4);
    const std::uint64_t length = Word(pak, 8);
    if (offset + length > pak.size()) return entries;
    // Bytes after the last whole entry are no entry.
    for (std::uint64_t at = offset; at + 64 <= offset + length; at += 64) {
        const std::string_view record = pak.substr(static_cast<std::size_t>(at), 64);
        const std::size_t zero = record.substr(0, 56).find('\0');
        if (zero == std::string_view::npos) continue;
        const PlainEntry entry{Lowered(record.substr(0, zero)), Word(record, 56), Word(record, 60)};
        if (entry.offset + entry.length <= pak.size()) entries.push_back(entry);
    }
    return entries;
}

// The answer a plain reading gives for texture in the game folder.
TextureFound Expected(std::string_view texture, std::string_view pak, const std::vector<PlainEntry>& entries,
                      const std::string* loose, std::uint32_t folder) {
    if (!texture_detail::MayLookUp(texture)) return {};
    const std::string name = Lowered(texture);
    TextureFound wal;
    if (name == "w" && loose && loose->size() >= 100) {
        wal = {.found = true, .numbers = HeaderAt(*loose, 0), .folder = folder, .pak = -1};
    } else {
        for (const PlainEntry& entry : entries) {
            if (entry.name == "textures/" + name + ".wal" && entry.length >= 100) {
                wal = {.found = true, .numbers = HeaderAt(pak, static_cast<std::size_t>(entry.offset)),
                       .folder = folder, .pak = 0};
                break;
            }
        }
    }
    for (const PlainEntry& entry : entries) {
        if (entry.name != "textures/" + name + ".wal_json") continue;
        texture_detail::TextureRead json;
        const std::string_view bytes = pak.substr(static_cast<std::size_t>(entry.offset),
                                                  static_cast<std::size_t>(entry.length));
        if (!texture_detail::ReadJsonTexture(bytes, json).empty()) continue;
        TextureNumbers numbers = json.numbers;
        if (!json.hasContents) numbers.contents = wal.numbers.contents;
        if (!json.hasSurfaceFlags) numbers.surfaceFlags = wal.numbers.surfaceFlags;
        if (!json.hasValue) numbers.value = wal.numbers.value;
        return {.found = true, .numbers = numbers, .folder = folder, .pak = 0, .kind = TextureFileKind::WalJson};
    }
    return wal;
}

// Names whose loose file could be reached by another spelling (an empty or "." part), or that
// the tool cannot hold (a zero byte, a line end), are not looked up: the plain reading knows
// only the one loose file.
bool Usable(std::string_view texture) {
    if (texture.empty() || texture.find('\0') != std::string_view::npos || texture.find('\n') != std::string_view::npos)
        return false;
    const std::string name = Lowered(texture);
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string_view part = std::string_view(name).substr(start, end - start);
        if ((part.empty() && start > 0) || part == ".") return false;
        start = end + 1;
    }
    return true;
}

const std::string& GameFolder() {
    static const std::string* folder = [] {
        auto* made = new std::string(ScratchDir());
        if (mkdir((*made + "/textures").c_str(), 0755) != 0) Fail("cannot make the textures folder");
        // Runs before the scratch folder itself is removed, which takes files only.
        std::atexit([] {
            RemoveFile(ScratchPath("textures/w.wal"));
            rmdir(ScratchPath("textures").c_str());
        });
        return made;
    }();
    return *folder;
}

bool SameFound(const TextureFound& a, const TextureFound& b) { return a == b; }

std::string Describe(const TextureFound& found) {
    if (!found.found) return "nothing";
    return "folder " + std::to_string(found.folder) + " pak " + std::to_string(found.pak) +
           (found.kind == TextureFileKind::WalJson ? " .wal_json" : " .wal") + " numbers " +
           std::to_string(found.numbers.contents) + " " + std::to_string(found.numbers.surfaceFlags) + " " +
           std::to_string(found.numbers.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::vector<std::string_view> parts = SplitParts(AsText(data, size));
    const std::string_view pak = parts[0];
    const std::string loose = parts.size() > 1 ? std::string(parts[1]) : std::string();
    const bool hasLoose = parts.size() > 1;

    // The parsers on their own, straight from the bytes.
    texture_detail::PakDirectory directory;
    const std::string problem = texture_detail::ReadPakHeader(pak.substr(0, 12), pak.size(), directory);
    if (problem.empty()) {
        Require(directory.offset + directory.entries * 64 <= pak.size(), "a directory past the end was taken");
        for (std::uint64_t entry = 0; entry < directory.entries; ++entry) {
            texture_detail::PakEntry read;
            const auto* bytes = reinterpret_cast<const unsigned char*>(pak.data() + directory.offset + entry * 64);
            if (texture_detail::ReadPakEntry(bytes, pak.size(), read).empty())
                Require(std::uint64_t{read.offset} + read.length <= pak.size(), "an entry past the end was taken");
        }
    }
    if (loose.size() >= 100) {
        const TextureNumbers numbers =
            texture_detail::NumbersOfHeader(reinterpret_cast<const unsigned char*>(loose.data()));
        Require(numbers == HeaderAt(loose, 0), "the header's words were read from the wrong bytes");
    }

    // Through the files of a game folder.
    const std::string& folder = GameFolder();
    WriteFile(folder + "/pak0.pak", pak);
    if (hasLoose) {
        WriteFile(folder + "/textures/w.wal", loose);
    } else {
        RemoveFile(folder + "/textures/w.wal");
    }
    const std::vector<PlainEntry> entries = PlainDirectory(pak);
    std::vector<std::string> names = {"w"};
    for (const PlainEntry& entry : entries) {
        if (names.size() >= kMostLookUps / 2) break;
        for (const std::string_view extension : {".wal", ".wal_json"}) {
            if (entry.name.starts_with("textures/") && entry.name.ends_with(extension) &&
                entry.name.size() > 9 + extension.size())
                names.push_back(entry.name.substr(9, entry.name.size() - 9 - extension.size()));
        }
    }
    if (parts.size() > 2) {
        std::string_view list = parts[2];
        while (!list.empty() && names.size() < kMostLookUps) {
            const std::size_t end = list.find('\n');
            names.emplace_back(list.substr(0, end));
            list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        }
    }

    TextureFiles files;
    const std::vector<std::string> own = {folder};
    const std::vector<std::string> behindMissing = {folder + "/missing", folder};
    for (int round = 0; round < 2; ++round) {
        for (const std::string& name : names) {
            if (!Usable(name)) continue;
            const TextureFound expected = Expected(name, pak, entries, hasLoose ? &loose : nullptr, 0);
            const TextureFound found = files.Find(own, name);
            if (!SameFound(found, expected))
                Fail("texture \"" + name + "\": found " + Describe(found) + ", a plain reading gives " +
                     Describe(expected));
            TextureFound later = expected;
            if (later.found) later.folder = 1;
            Require(SameFound(files.Find(behindMissing, name), later), "another answer behind a missing folder");
        }
    }
    for (const BadTextureFile& bad : files.BadFiles()) {
        Require(bad.file == folder + "/pak0.pak" || bad.file.starts_with(folder + "/pak0.pak: ") ||
                    bad.file.starts_with(folder + "/textures/"),
                "a bad file outside the game folder: " + bad.file);
        Require(!bad.reason.empty(), "a bad file without a reason");
    }
    return 0;
}
