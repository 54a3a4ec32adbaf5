// The map step: faces without trailing numbers take their texture file's numbers.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "text/results.h"
#include "textures/textures.h"

namespace pelmory {

namespace {

// The result is a view, not a copy. Take uses it as a map key, so the text it points to must stay
// unchanged until Take returns.
std::string_view TextureOf(const PlaneRecord& plane) { return Trim(ReadText(plane.texture)); }

// Adds one face to the source with the same folder, pak and kind. A source not seen before starts
// at 1.
void CountTaken(TextureFileReport& report, const TextureFound& found) {
    for (TextureFileReport::Source& source : report.taken) {
        if (source.folder == found.folder && source.pak == found.pak && source.kind == found.kind) {
            ++source.faces;
            return;
        }
    }
    report.taken.push_back({.folder = found.folder, .pak = found.pak, .kind = found.kind, .faces = 1});
}

Completion Take(MapData& map, MapText* text, TextureFiles& files, const std::vector<std::string>& folders,
                bool everyTexture, TextureFileReport& report) {
    // Each texture of the map is looked up once.
    std::unordered_map<std::string_view, TextureFound> found;
    // Failed lookups are kept too, which is how the missing textures are known later. The
    // reference returned stays valid as found grows, since an unordered_map does not move its
    // elements when it rehashes.
    const auto look = [&](std::string_view texture) -> const TextureFound& {
        auto at = found.find(texture);
        if (at == found.end()) at = found.emplace(texture, files.Find(folders, texture)).first;
        return at->second;
    };
    // The same index reaches the plane and its entry in text->faces, so the two must run in
    // parallel.
    for (const std::uint32_t index : map.facesWithoutNumbers) {
        PlaneRecord& plane = map.planes[index];
        const TextureFound& file = look(TextureOf(plane));
        // Such a face keeps the numbers it had.
        if (!file.found) {
            ++report.facesWithoutFile;
            continue;
        }
        plane.contents = file.numbers.contents;
        plane.surfaceFlags = file.numbers.surfaceFlags;
        plane.value = file.numbers.value;
        if (text) {
            FaceSource& face = text->faces[index];
            face.contents = plane.contents;
            face.surfaceFlags = plane.surfaceFlags;
            face.value = plane.value;
        }
        CountTaken(report, file);
    }
    // Loose files carry pak -1, so within a folder and kind they come before pak 0.
    std::sort(report.taken.begin(), report.taken.end(), [](const auto& a, const auto& b) {
        if (a.folder != b.folder) return a.folder < b.folder;
        return a.kind != b.kind ? a.kind < b.kind : a.pak < b.pak;
    });
    if (!everyTexture) return Completion::Done;
    // A numPlanes above maxPlanes must not lead the loop past the limit.
    const std::uint32_t faces = std::min(map.numPlanes, map.maxPlanes);
    // Called only to fill found; a texture met before costs no second search.
    for (std::uint32_t index = 0; index < faces; ++index) look(TextureOf(map.planes[index]));
    // An empty name is neither counted nor listed as missing. The map has no set order, hence the
    // sort below.
    for (const auto& [texture, file] : found) {
        if (file.found) {
            ++report.texturesWithFile;
        } else if (!texture.empty()) {
            report.missing.emplace_back(texture);
        }
    }
    std::sort(report.missing.begin(), report.missing.end());
    return Completion::Done;
}

}  // namespace

// Take writes as it goes, so after OutOfMemory the map, text and report may be partly updated.
Completion TakeTextureNumbers(MapData& map, MapText* text, TextureFiles& files,
                              const std::vector<std::string>& folders, bool everyTexture, TextureFileReport& report) {
    return UnlessOutOfMemory(Completion::OutOfMemory,
                             [&] { return Take(map, text, files, folders, everyTexture, report); });
}

}  // namespace pelmory
