// The name search against string_view::find: on ordinary text, and on texts where the name's
// first byte is frequent and candidates keep failing, so that the search goes on with its
// linear walk (from any byte, with names that overlap themselves).
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>

#include "material/name_search.h"

namespace pelmory::material_detail {
namespace {

// Texts joined into one (GCC 12 warns wrongly about chains of std::string + on literals).
std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text.append(part);
    return text;
}

TEST(FindName, FindsTheFirstOccurrenceAsFindDoes) {
    const std::string c31(31, 'c');
    const std::string runs = Cat({std::string(200, 'c'), "x", std::string(40, 'c'), "d", std::string(33, 'c')});
    struct Row {
        std::string text;
        std::string name;
    };
    const Row rows[] = {
        {"", "a"},
        {"a", "a"},
        {"ab", "abc"},
        {"x/ SKY 1", "SKY"},
        {"x/ SKY 1", "SKZ"},
        {runs, std::string(31, 'c')},
        {runs, std::string(32, 'c')},
        {runs, Cat({c31, "d"})},
        {runs, Cat({std::string(20, 'c'), "d", std::string(11, 'c')})},
        {runs, Cat({c31, "e"})},
        {runs, Cat({"c", std::string(31, 'd')})},
        {Cat({std::string(500, 'a'), "ab"}), "aab"},
        {Cat({std::string(500, 'a'), "b"}), std::string(32, 'a')},
        {std::string(1000, 'a'), Cat({std::string(31, 'a'), "b"})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FindName(row.text, row.name, BordersOf(row.name)), std::string_view(row.text).find(row.name));
    }
}

TEST(FindName, MatchesFindOnGeneratedTextsOfFewBytes) {
    std::mt19937 random(5);
    const auto below = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    for (int round = 0; round < 20000; ++round) {
        const std::string_view alphabet = round % 3 == 0 ? "ab" : round % 3 == 1 ? "aab" : "aaaaaaab";
        std::string text(below(400), ' ');
        for (char& c : text) c = alphabet[below(alphabet.size())];
        std::string name(1 + below(kLongestSearchedName), ' ');
        for (char& c : name) c = alphabet[below(alphabet.size())];
        if (round % 2 == 0 && name.size() <= text.size()) {
            name = text.substr(below(text.size() - name.size() + 1), name.size());  // one that occurs
        }
        ASSERT_EQ(FindName(text, name, BordersOf(name)), std::string_view(text).find(name)) << "\"" << name << "\" in \"" << text << "\"";
    }
}

}  // namespace
}  // namespace pelmory::material_detail
