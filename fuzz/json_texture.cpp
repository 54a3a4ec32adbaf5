// Fuzzes the reader of JSON texture files. The input is the bytes of one file. The reader must
// never throw and must give what a plain reading of the same document gives: the parsed value
// is walked here on its own, with each number taken when it is whole and from -2^31 to 2^32 - 1
// (a negative one as its two's complement), each name found by a scan of the flag table without
// regard to ASCII letter case, and the three keys read in the order "contents", "flags",
// "value", the first that breaks the rules giving the reason. Also: the same bytes give the
// same answer again, the numbers taken written back as plain numbers give the same numbers, and
// the bytes made longer than 64 KiB by blanks (still the same document) are refused unread.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "flags/flags.h"
#include "support.h"
#include "textures/texture_format.h"

using namespace pelmory;
using namespace pelmory::fuzz;
using pelmory::texture_detail::TextureRead;

namespace {

using Json = nlohmann::json;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::optional<std::uint32_t> PlainName(const std::string& text, FlagTarget target) {
    for (const FlagName& name : FlagNames()) {
        if (name.target != target || name.name.size() != text.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < text.size() && same; ++i) same = Upper(text[i]) == name.name[i];
        if (same) return name.value;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> PlainNumber(const Json& number) {
    if (number.is_number_unsigned()) {
        const auto value = number.get<std::uint64_t>();
        if (value > 0xFFFFFFFFu) return std::nullopt;
        return static_cast<std::uint32_t>(value);
    }
    if (number.is_number_integer()) {
        const auto value = number.get<std::int64_t>();
        if (value < -2147483648LL || value > 4294967295LL) return std::nullopt;
        return static_cast<std::uint32_t>(value < 0 ? value + 4294967296LL : value);
    }
    const auto value = number.get<double>();
    if (std::trunc(value) != value || value < -2147483648.0 || value > 4294967295.0) return std::nullopt;
    const auto whole = static_cast<std::int64_t>(value);
    return static_cast<std::uint32_t>(whole < 0 ? whole + 4294967296LL : whole);
}

std::optional<std::uint32_t> PlainItem(const Json& item, std::optional<FlagTarget> names) {
    if (item.is_number()) return PlainNumber(item);
    if (names && item.is_string()) return PlainName(item.get<std::string>(), *names);
    return std::nullopt;
}

std::optional<std::uint32_t> PlainKey(const Json& value, std::optional<FlagTarget> names) {
    if (!names || !value.is_array()) return PlainItem(value, names);
    std::uint32_t ored = 0;
    for (const Json& item : value) {
        const std::optional<std::uint32_t> one = PlainItem(item, names);
        if (!one) return std::nullopt;
        ored |= *one;
    }
    return ored;
}

// The plain reading: the numbers, or the reason's start.
struct Plain {
    std::string reasonStart;  // empty when the file is taken
    TextureRead read;
};

Plain PlainReading(std::string_view bytes) {
    const Json document = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (document.is_discarded()) return {"not valid JSON", {}};
    if (!document.is_object()) return {"not a JSON object", {}};
    Plain plain;
    const struct {
        const char* key;
        std::optional<FlagTarget> names;
        std::uint32_t TextureNumbers::*number;
        bool TextureRead::*held;
    } keys[] = {{"contents", FlagTarget::Contents, &TextureNumbers::contents, &TextureRead::hasContents},
                {"flags", FlagTarget::Surface, &TextureNumbers::surfaceFlags, &TextureRead::hasSurfaceFlags},
                {"value", std::nullopt, &TextureNumbers::value, &TextureRead::hasValue}};
    for (const auto& key : keys) {
        if (!document.contains(key.key)) continue;
        const std::optional<std::uint32_t> word = PlainKey(document.at(key.key), key.names);
        if (!word) return {std::string("\"") + key.key + "\" holds ", {}};
        plain.read.numbers.*key.number = *word;
        plain.read.*key.held = true;
    }
    return plain;
}

std::string Describe(const TextureRead& read) {
    const auto one = [](bool held, std::uint32_t n) { return held ? std::to_string(n) : std::string("-"); };
    return one(read.hasContents, read.numbers.contents) + " " + one(read.hasSurfaceFlags, read.numbers.surfaceFlags) +
           " " + one(read.hasValue, read.numbers.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view bytes = AsText(data, size);
    TextureRead read;
    const std::string reason = texture_detail::ReadJsonTexture(bytes, read);
    TextureRead again;
    Require(texture_detail::ReadJsonTexture(bytes, again) == reason && again == read, "another answer the second time");
    if (bytes.size() > texture_detail::kMostJsonBytes) {
        Require(reason == "larger than 64 KiB", "a file larger than 64 KiB was read");
        return 0;
    }

    const Plain plain = PlainReading(bytes);
    if (plain.reasonStart.empty()) {
        Require(reason.empty(), "refused (" + reason + "), a plain reading takes " + Describe(plain.read));
        Require(read == plain.read, "took " + Describe(read) + ", a plain reading takes " + Describe(plain.read));
        // The numbers taken, written back as plain numbers.
        Json written = Json::object();
        if (read.hasContents) written["contents"] = read.numbers.contents;
        if (read.hasSurfaceFlags) written["flags"] = read.numbers.surfaceFlags;
        if (read.hasValue) written["value"] = read.numbers.value;
        TextureRead back;
        Require(texture_detail::ReadJsonTexture(written.dump(), back).empty() && back == read,
                "the numbers taken, written back, give other numbers");
    } else {
        Require(reason.starts_with(plain.reasonStart),
                "gave \"" + reason + "\", a plain reading refuses with \"" + plain.reasonStart + "...\"");
        Require(read == TextureRead{}, "a refused file gave numbers");
    }

    // Blanks after the document leave it the same, until the file is larger than 64 KiB.
    std::string padded(bytes);
    padded.resize(texture_detail::kMostJsonBytes + 1, ' ');
    TextureRead unread;
    Require(texture_detail::ReadJsonTexture(padded, unread) == "larger than 64 KiB" && unread == TextureRead{},
            "a file of 64 KiB and one byte was read");
    return 0;
}
