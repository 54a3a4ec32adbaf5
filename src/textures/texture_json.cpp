// JSON texture files: the keys "contents", "flags" and "value" of one JSON object. The library
// is asked never to throw for what it reads (a parse error gives a discarded value), and values
// are reached through type checks and pointers only, so that no text of a file can raise an
// exception.
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "flags/flags.h"
#include "textures/texture_format.h"

namespace pelmory::texture_detail {

namespace {

using Json = nlohmann::json;

struct Key {
    std::string_view name;
    std::uint32_t TextureNumbers::*number;
    bool TextureRead::*held;
    std::optional<FlagTarget> names;  // the flag names the key takes, if any (and arrays of them)
};

const Key kKeys[] = {
    {"contents", &TextureNumbers::contents, &TextureRead::hasContents, FlagTarget::Contents},
    {"flags", &TextureNumbers::surfaceFlags, &TextureRead::hasSurfaceFlags, FlagTarget::Surface},
    {"value", &TextureNumbers::value, &TextureRead::hasValue, std::nullopt},
};

// A value as a message shows it: its JSON text, cut short at a character boundary.
std::string Shown(const Json& value) {
    constexpr std::size_t kMostShown = 40;
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() <= kMostShown) return text;
    std::size_t end = kMostShown - 3;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text + "...";
}

// A number as a 32-bit word: a whole value (however written) from -2^31 to 2^32 - 1, a negative
// one as its two's complement. An empty text, else what is wrong with it.
std::string WordOfNumber(const Json& number, std::uint32_t& word) {
    constexpr std::int64_t kLeast = -2147483648LL;
    constexpr std::uint64_t kMost = 0xFFFFFFFFu;
    if (const auto* whole = number.get_ptr<const Json::number_unsigned_t*>()) {
        if (*whole > kMost) return "outside 32 bits";
        word = static_cast<std::uint32_t>(*whole);
        return {};
    }
    if (const auto* whole = number.get_ptr<const Json::number_integer_t*>()) {
        if (*whole < kLeast || (*whole > 0 && static_cast<std::uint64_t>(*whole) > kMost)) return "outside 32 bits";
        word = static_cast<std::uint32_t>(static_cast<std::uint64_t>(*whole));
        return {};
    }
    // The parser gives no infinity or NaN: a number too large for a double is a parse error.
    const double real = *number.get_ptr<const Json::number_float_t*>();
    if (std::floor(real) != real) return "a fraction";
    if (real < static_cast<double>(kLeast) || real > static_cast<double>(kMost)) return "outside 32 bits";
    word = static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(real)));
    return {};
}

// One number or name of a key; an empty text, else what is wrong with it.
std::string WordOfItem(const Json& item, const Key& key, std::uint32_t& word) {
    if (item.is_number()) {
        const std::string problem = WordOfNumber(item, word);
        return problem.empty() ? problem : Shown(item) + ", " + problem;
    }
    if (key.names && item.is_string()) {
        const FlagName* name = FindFlagName(*item.get_ptr<const Json::string_t*>(), *key.names, /*prefixAllowed=*/false);
        if (name == nullptr) return Shown(item) + ", no name of " + std::string(FlagTargetText(*key.names));
        word = name->value;
        return {};
    }
    if (!key.names) return Shown(item) + ", not a whole number";
    return Shown(item) + ", neither a number nor a name of " + std::string(FlagTargetText(*key.names));
}

// A key's value: one item, or for keys that take names an array of items ORed together.
std::string WordOfValue(const Json& value, const Key& key, std::uint32_t& word) {
    if (!key.names || !value.is_array()) return WordOfItem(value, key, word);
    std::uint32_t ored = 0;
    for (const Json& item : *value.get_ptr<const Json::array_t*>()) {
        std::uint32_t one = 0;
        const std::string problem =
            item.is_array() ? Shown(item) + ", an array within the array" : WordOfItem(item, key, one);
        if (!problem.empty()) return problem;
        ored |= one;
    }
    word = ored;
    return {};
}

}  // namespace

std::string ReadJsonTexture(std::string_view bytes, TextureRead& read) {
    if (bytes.size() > kMostJsonBytes) return "larger than 64 KiB";
    const Json document = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) return "not valid JSON";
    const auto* object = document.get_ptr<const Json::object_t*>();
    if (object == nullptr) return "not a JSON object";
    TextureRead result;
    for (const Key& key : kKeys) {
        const auto at = object->find(std::string(key.name));
        if (at == object->end()) continue;
        std::uint32_t word = 0;
        const std::string problem = WordOfValue(at->second, key, word);
        if (!problem.empty()) {
            std::string reason = "\"";
            reason.append(key.name).append("\" holds ").append(problem);
            return reason;
        }
        result.numbers.*key.number = word;
        result.*key.held = true;
    }
    read = result;
    return {};
}

}  // namespace pelmory::texture_detail
