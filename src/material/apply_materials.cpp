// Setting the contents and surface flags of every face from the groups that match its texture.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "map/map_records.h"
#include "material/hash_slots.h"
#include "material/material.h"
#include "material/material_index.h"
#include "material/pattern_rules.h"
#include "text/results.h"
#include "text/text.h"

namespace pelmory {

using material_detail::FindGroups;
using material_detail::MaterialIndex;
using material_detail::MaterialKey;

namespace {

// Split at the last "/": the directory part keeps its trailing "/" and is empty when the
// texture has none; the base name is what follows.
MaterialKey SplitTexture(std::string_view texture) {
    const std::size_t slash = texture.rfind('/');
    if (slash == std::string_view::npos) return {std::string_view(), texture};
    return {texture.substr(0, slash + 1), texture.substr(slash + 1)};
}

std::uint32_t ReadOperand(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

constexpr std::uint8_t kModeBits = 6;  // bits 1 and 2 of the code byte

// Applies one group's operations, in order, to one plane.
void ApplyGroupOperations(const MaterialGroup& group, PlaneRecord& plane) {
    const int count = std::min<int>(group.operationCount, kMaxOperations);
    for (int n = 0; n < count; ++n) {
        const std::uint8_t* operation = group.operations + n * kOperationBytes;
        const std::uint32_t operand = ReadOperand(operation + 1);
        std::uint32_t& target = (operation[0] & kTargetContents) ? plane.contents : plane.surfaceFlags;
        switch (operation[0] & kModeBits) {
            case kModeOr: target |= operand; break;
            case kModeAndNot: target &= ~operand; break;
            case kModeSet: target = operand; break;
            default: break;  // any other mode changes nothing
        }
    }
}

// What the groups that match one texture do to a face's flags, as one step per target:
// flags become (flags & keep) | set.
//
// This is exact: every operation acts on each bit alone and either sets it, clears it or
// leaves it, so any sequence of operations does one of those three to each bit. Applying the
// groups literally to a face with no bits and to a face with every bit shows which: a bit set
// in both images is set, clear in both is cleared, and set only in the second is kept.
struct FlagEffect {
    std::uint32_t contentsKeep = ~0u;
    std::uint32_t contentsSet = 0;
    std::uint32_t surfaceKeep = ~0u;
    std::uint32_t surfaceSet = 0;
    bool matched = false;  // whether any group matched the texture
};

// The groups, in table order; the range holds each group once.
template <typename Groups>
FlagEffect EffectOf(const Groups& groups, const MaterialSet& materials) {
    FlagEffect effect;
    if (groups.empty()) return effect;
    PlaneRecord none;
    PlaneRecord every;
    every.contents = ~0u;
    every.surfaceFlags = ~0u;
    // A group that listed the name several times would apply once per listing. Its operations,
    // taken together, set, clear or keep each bit, so a repeat changes nothing: the index holds
    // each group once.
    for (const std::uint32_t group : groups) {
        ApplyGroupOperations(materials.groups[group], none);
        ApplyGroupOperations(materials.groups[group], every);
    }
    effect.contentsKeep = every.contents & ~none.contents;
    effect.contentsSet = none.contents;
    effect.surfaceKeep = every.surfaceFlags & ~none.surfaceFlags;
    effect.surfaceSet = none.surfaceFlags;
    effect.matched = true;
    return effect;
}

// The groups that match a texture through the exact index or through a pattern listing, merged
// into table order, each once: a group applies once however many of its listings match, as the
// exact index gives it.
FlagEffect EffectWithPatterns(std::string_view texture, const MaterialSet& materials) {
    const MaterialKey split = SplitTexture(texture);
    std::vector<std::uint32_t> records;
    materials.patterns->Matching(texture, records);
    std::vector<std::uint32_t> groups;
    const auto add = [&groups](std::uint32_t group) {
        if (groups.empty() || groups.back() != group) groups.push_back(group);
    };
    const MaterialIndex::Groups exact = FindGroups(materials, split);
    auto next = exact.begin();
    for (const std::uint32_t record : records) {
        const std::uint32_t group = materials.names[record].groupIndex;
        for (; next != exact.end() && *next <= group; ++next) add(*next);
        add(group);
    }
    for (; next != exact.end(); ++next) add(*next);
    return EffectOf(groups, materials);
}

}  // namespace

// One entry for every texture looked up during the run, whichever map it came from. The lock is
// held while a texture's effect is worked out, so that each is worked out once; a map looks up
// each of its textures once, so the maps of a run meet here once per texture, not per face.
struct TextureEffectCache {
    std::mutex lock;
    std::unordered_map<std::string, FlagEffect> effects;
};

void material_detail::Release::operator()(TextureEffectCache* cache) const { delete cache; }

TextureEffectCache* NewTextureEffectCache() { return new TextureEffectCache; }

namespace {

FlagEffect EffectOfTexture(std::string_view texture, const MaterialSet& materials) {
    if (!materials.effects) return EffectOf(FindGroups(materials, SplitTexture(texture)), materials);
    TextureEffectCache& cache = *materials.effects;
    const std::lock_guard<std::mutex> held(cache.lock);
    const std::string key(texture);
    const auto found = cache.effects.find(key);
    if (found != cache.effects.end()) return found->second;
    const FlagEffect effect = EffectWithPatterns(texture, materials);
    cache.effects.emplace(key, effect);
    return effect;
}

// A face's texture field up to its first zero byte: faces are told apart by that text alone.
// It is ReadText's text; strnlen finds its end in fewer steps than memchr on every face of a map.
std::string_view FieldText(const PlaneRecord& plane) {
    const char* const bytes = plane.texture.bytes;
    return std::string_view(bytes, strnlen(bytes, sizeof plane.texture.bytes));
}

// The textures of one map, each looked up once, with its effect and the number of its faces.
class TextureEffects {
public:
    struct Entry {
        std::string_view text;  // the field of the first face with this texture, up to a zero byte
        std::uint64_t hash = 0;
        FlagEffect effect;
        std::uint32_t faces = 0;
    };

    explicit TextureEffects(const MaterialSet& materials) : materials_(materials) {}

    // The entry of the plane's texture, valid until the next call.
    Entry& Of(const PlaneRecord& plane) {
        const std::string_view text = FieldText(plane);
        // The faces of a brush mostly share a texture, so the entry found last is tried first:
        // BM_ApplyMaterials_20000Names shows what it saves, and
        // ApplyMaterialsQuickly.FacesWithOneTextAreOneTexture holds the lookup to the text.
        if (last_ != material_detail::kNoItem && entries_[last_].text == text) return entries_[last_];
        const std::uint64_t hash = HashBytes(text);
        const material_detail::HashSlots::Place place = slots_.Look(hash, [&](std::uint32_t e) {
            return entries_[e].hash == hash && entries_[e].text == text;
        });
        if (place.item != material_detail::kNoItem) {
            last_ = place.item;
            return entries_[place.item];
        }
        const auto item = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back({text, hash, EffectOfTexture(Trim(text), materials_), 0});
        slots_.Insert(place, hash, item, [&](std::uint32_t e) { return entries_[e].hash; });
        last_ = item;
        return entries_.back();
    }

    const std::vector<Entry>& Entries() const { return entries_; }

private:
    const MaterialSet& materials_;
    material_detail::HashSlots slots_{256};
    std::vector<Entry> entries_;
    std::uint32_t last_ = material_detail::kNoItem;  // the entry found last
};

// The textures no group matched, with their faces; the most used come first, ties in the order
// of the texture names. Texts that trim to one are counted together.
std::vector<TextureCount> UnmatchedMostUsedFirst(const TextureEffects& effects) {
    std::vector<TextureCount> counts;
    for (const TextureEffects::Entry& entry : effects.Entries()) {
        if (entry.effect.matched) continue;
        counts.push_back({std::string(Trim(entry.text)), entry.faces});
    }
    std::sort(counts.begin(), counts.end(),
              [](const TextureCount& a, const TextureCount& b) { return a.texture < b.texture; });
    std::vector<TextureCount> merged;
    for (const TextureCount& count : counts) {
        if (!merged.empty() && merged.back().texture == count.texture) {
            merged.back().faces += count.faces;
        } else {
            merged.push_back(count);
        }
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const TextureCount& a, const TextureCount& b) { return a.faces > b.faces; });
    return merged;
}

void ApplyToEveryPlane(MapData& map, const MaterialSet& materials, MaterialStats* stats) {
    if (!map.planes) return;
    TextureEffects effects(materials);
    const std::uint32_t planeCount = std::min(map.numPlanes, map.maxPlanes);
    PlaneRecord* const planes = map.planes.get();
    for (std::uint32_t i = 0; i < planeCount; ++i) {
        PlaneRecord& plane = planes[i];
        TextureEffects::Entry& entry = effects.Of(plane);
        const FlagEffect& effect = entry.effect;
        const std::uint32_t contents = (plane.contents & effect.contentsKeep) | effect.contentsSet;
        const std::uint32_t surfaceFlags = (plane.surfaceFlags & effect.surfaceKeep) | effect.surfaceSet;
        if (stats) {
            ++entry.faces;
            if (contents != plane.contents || surfaceFlags != plane.surfaceFlags) ++stats->changedFaces;
        }
        plane.contents = contents;
        plane.surfaceFlags = surfaceFlags;
    }
    if (stats) stats->unmatched = UnmatchedMostUsedFirst(effects);
}

}  // namespace

void MatchingPatternListings(const MaterialSet& materials, std::string_view texture,
                             std::vector<std::uint32_t>& records) {
    if (!HoldsPatternListings(materials)) return;
    materials.patterns->Matching(Trim(texture), records);
}

Completion ApplyMaterials(MapData& map, const MaterialSet& materials, MaterialStats* stats) {
    return UnlessOutOfMemory(Completion::OutOfMemory, [&] {
        ApplyToEveryPlane(map, materials, stats);
        return Completion::Done;
    });
}

}  // namespace pelmory
