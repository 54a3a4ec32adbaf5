// The facts "/REPORT" gives about a run, worked out by comparing the store before and after a
// step and by looking the run's textures up against the material names.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "driver/face_changes.h"
#include "driver/run_report.h"
#include "text/text.h"

namespace pelmory {

namespace {

std::uint32_t FieldCount(const MapData& map) { return map.fields ? std::min(map.numFields, map.maxFields) : 0; }

// The directory part (up to and including the last "/") and the base name, as the material
// step splits a texture.
std::pair<std::string_view, std::string_view> Split(std::string_view texture) {
    const std::size_t slash = texture.rfind('/');
    if (slash == std::string_view::npos) return {std::string_view(), texture};
    return {texture.substr(0, slash + 1), texture.substr(slash + 1)};
}

std::string JoinedKey(std::string_view prefix, std::string_view name) {
    std::string key(prefix);
    key += '\0';
    key += name;
    return key;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

std::vector<TextureChange> ChangesByTexture(const MapData& map, const std::vector<FaceNumbers>& before) {
    using Change = std::pair<FaceFlags, FaceFlags>;
    std::map<std::string, std::map<Change, std::uint32_t>, std::less<>> changes;
    const std::size_t faces = std::min<std::size_t>(FaceCount(map), before.size());
    for (std::size_t i = 0; i < faces; ++i) {
        const PlaneRecord& plane = map.planes[i];
        const FaceFlags was{before[i].contents, before[i].surfaceFlags};
        const FaceFlags after{plane.contents, plane.surfaceFlags};
        if (after == was) continue;
        const std::string_view texture = TextureOf(plane);
        auto entry = changes.find(texture);
        if (entry == changes.end()) entry = changes.emplace(std::string(texture), std::map<Change, std::uint32_t>()).first;
        ++entry->second[{was, after}];
    }
    std::vector<TextureChange> result;
    for (const auto& [texture, counts] : changes) {
        TextureChange change;
        change.texture = texture;
        for (const auto& [pair, count] : counts) {
            change.faces += count;
            if (count > change.commonFaces) {
                change.before = pair.first;
                change.after = pair.second;
                change.commonFaces = count;
            }
        }
        result.push_back(change);
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const TextureChange& a, const TextureChange& b) { return a.faces > b.faces; });
    return result;
}

TidySnapshot SnapshotForTidy(const MapData& map) {
    TidySnapshot snapshot;
    snapshot.rotations.resize(FaceCount(map));
    for (std::size_t i = 0; i < snapshot.rotations.size(); ++i) snapshot.rotations[i] = map.planes[i].rotation;
    snapshot.fields.assign(map.fields.get(), map.fields.get() + FieldCount(map));
    return snapshot;
}

TidyChanges CompareTidy(const TidySnapshot& before, const MapData& after) {
    TidyChanges changes;
    const std::size_t faces = std::min<std::size_t>(FaceCount(after), before.rotations.size());
    for (std::size_t i = 0; i < faces; ++i)
        if (!SameBits(before.rotations[i], after.planes[i].rotation)) ++changes.rotations;
    const std::size_t fields = std::min<std::size_t>(FieldCount(after), before.fields.size());
    for (std::size_t i = 0; i < fields; ++i) {
        const FieldRecord& old = before.fields[i];
        const FieldRecord& now = after.fields[i];
        if (old == now) continue;
        const std::string_view key = Trim(ReadText(old.key));
        if (key == "angle") {
            ++(ReadText(now.key).empty() ? changes.anglesRemoved : changes.anglesRewritten);
        } else if (key == "origin") {
            ++changes.origins;
        } else {
            ++changes.colours;
        }
    }
    return changes;
}

void CountTextures(const MapData& map, TextureFaces& textures) {
    const std::uint32_t faces = FaceCount(map);
    for (std::uint32_t i = 0; i < faces; ++i) {
        const std::string_view texture = TextureOf(map.planes[i]);
        auto entry = textures.find(texture);
        if (entry == textures.end()) entry = textures.emplace(std::string(texture), 0).first;
        ++entry->second;
    }
}

namespace {

// Texture families number their members (water1_3, water1_8, baselt_2, baselt_4), and so do
// the stock directories (e1u1/, e3u1/): texts of one length that differ only in digits are taken
// as two textures or directories, not as a slip.
// The same holds for a text that is the other with a member number added ("water1_3" and
// "water1").
bool DiffersOnlyInDigits(std::string_view a, std::string_view b) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (a.size() != b.size()) {
        const std::string_view longer = a.size() > b.size() ? a : b;
        const std::string_view shorter = a.size() > b.size() ? b : a;
        if (!longer.starts_with(shorter)) return false;
        const std::string_view added = longer.substr(shorter.size());
        return std::all_of(added.begin(), added.end(), [&](char c) { return digit(c) || c == '_'; });
    }
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !(digit(a[i]) && digit(b[i]))) return false;
    return true;
}

// Two directories that one may be written for the other: one the end of the other
// ("textures/e1u1/" and "e1u1/"), or a slip apart.
bool NearDirectories(std::string_view a, std::string_view b) {
    if (a.ends_with(b) || b.ends_with(a)) return true;
    return EditDistance(a, b, 1) <= 1 && !DiffersOnlyInDigits(a, b);
}

// The texture of the run most likely meant by a rule that matched none: the same name in a
// near directory; else, among the textures of the rule's own directory that no rule covers (a
// misspelt rule leaves the texture it was meant for uncovered), the nearest name within a slip
// (two for names of eight characters or more, none for names of one or two), more faces first
// among equally near ones. Names are only compared with names of about their length, so a
// large file costs a few comparisons per rule, not one per texture of the run.
class MeantTexture {
public:
    MeantTexture(const TextureFaces& textures, const std::unordered_set<std::string>& covered)
        : textures_(textures) {
        for (const auto& [texture, faces] : textures) {
            const auto [directory, base] = Split(texture);
            if (base.empty()) continue;
            byBaseName_.emplace(base, &texture);
            if (!covered.contains(JoinedKey(directory, base)))
                uncovered_[LengthKey(directory, base.size())].push_back(&texture);
        }
    }

    std::string For(std::string_view prefix, std::string_view name) const {
        const std::string* nearest = nullptr;
        std::uint64_t nearestFaces = 0;
        const auto [first, last] = byBaseName_.equal_range(name);
        for (auto entry = first; entry != last; ++entry) {
            const std::uint64_t faces = textures_.at(*entry->second);
            // The rule's own texture, which only the game folders hold, is no other spelling of it.
            if (Split(*entry->second).first == prefix) continue;
            if (NearDirectories(prefix, Split(*entry->second).first) && (!nearest || faces > nearestFaces)) {
                nearest = entry->second;
                nearestFaces = faces;
            }
        }
        if (nearest) return *nearest;
        const std::size_t allowed = name.size() < 3 ? 0 : name.size() < 8 ? 1 : 2;
        std::size_t nearestSlips = 0;
        for (std::size_t length = name.size() - allowed; length <= name.size() + allowed; ++length) {
            const auto bucket = uncovered_.find(LengthKey(prefix, length));
            if (bucket == uncovered_.end()) continue;
            for (const std::string* texture : bucket->second) {
                const std::string_view base = Split(*texture).second;
                const std::size_t slips = EditDistance(name, base, allowed);
                if (slips > allowed || DiffersOnlyInDigits(name, base)) continue;
                const std::uint64_t faces = textures_.at(*texture);
                if (!nearest || slips < nearestSlips || (slips == nearestSlips && faces > nearestFaces)) {
                    nearest = texture;
                    nearestSlips = slips;
                    nearestFaces = faces;
                }
            }
        }
        return nearest ? *nearest : std::string();
    }

private:
    static std::string LengthKey(std::string_view directory, std::size_t length) {
        std::string key(directory);
        key += '\0';
        AppendUnsignedText(key, static_cast<std::uint32_t>(std::min<std::size_t>(length, 0xFFFFFFFFu)));
        return key;
    }

    const TextureFaces& textures_;
    std::unordered_multimap<std::string_view, const std::string*> byBaseName_;
    // The textures no rule covers, by directory and length of the base name, in name order.
    std::unordered_map<std::string, std::vector<const std::string*>> uncovered_;
};

}  // namespace

RuleUse RuleUseOf(const MaterialSet& materials, const std::vector<MaterialSource>& sources,
                  const TextureFaces& textures, const std::vector<std::string>& gameTextures) {
    std::unordered_set<std::string> used;
    std::unordered_set<std::string> covered;
    // For every pattern listing, the textures of the run it matched; each texture is matched once.
    std::vector<std::uint64_t> matched(HoldsPatternListings(materials) ? materials.names.size() : 0);
    std::vector<std::uint32_t> records;
    for (const auto& [texture, faces] : textures) {
        const auto [prefix, name] = Split(texture);
        used.insert(JoinedKey(prefix, name));
        if (matched.empty()) continue;
        records.clear();
        MatchingPatternListings(materials, texture, records);
        for (const std::uint32_t record : records) ++matched[record];
        if (!records.empty()) covered.insert(JoinedKey(prefix, name));
    }
    for (const MaterialName& entry : materials.names)
        if (entry.groupIndex < materials.groups.size())
            covered.insert(JoinedKey(ReadText(materials.groups[entry.groupIndex].prefix), Trim(ReadText(entry.name))));
    // A rule may be meant for a texture no map of the run uses but the game folders hold.
    TextureFaces candidates;
    if (!gameTextures.empty()) {
        candidates = textures;
        for (const std::string& texture : gameTextures) candidates.emplace(texture, 0);
    }
    const MeantTexture meant(gameTextures.empty() ? textures : candidates, covered);
    RuleUse use;
    for (const MaterialSource& source : sources) {
        for (std::size_t n = 0; n < source.lines.size(); ++n) {
            const std::size_t index = source.firstName + n;
            if (index >= materials.names.size()) break;
            const MaterialName& entry = materials.names[index];
            if (entry.groupIndex >= materials.groups.size()) continue;
            const std::string_view prefix = ReadText(materials.groups[entry.groupIndex].prefix);
            const std::string_view name = Trim(ReadText(entry.name));
            if (HoldsPattern(prefix) || HoldsPattern(name)) {
                const std::uint64_t count = matched.empty() ? 0 : matched[index];
                use.patterns.push_back({source.file, source.lines[n], std::string(prefix), std::string(name), count});
                if (count == 0) use.unused.push_back({source.file, source.lines[n], std::string(prefix), std::string(name), ""});
                continue;
            }
            // A name with a "/" can never equal a base name, whatever the textures are.
            if (name.find('/') == std::string_view::npos && used.contains(JoinedKey(prefix, name))) continue;
            use.unused.push_back({source.file, source.lines[n], std::string(prefix), std::string(name),
                                  meant.For(prefix, name)});
        }
    }
    return use;
}

std::vector<UnusedRule> UnusedRules(const MaterialSet& materials, const std::vector<MaterialSource>& sources,
                                    const TextureFaces& textures) {
    return RuleUseOf(materials, sources, textures).unused;
}

}  // namespace pelmory
