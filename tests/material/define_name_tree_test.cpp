// The tree of definition names: every occurrence that starts in a part of a text, found in one
// walk, against a search for each name from every byte; also with names added between searches,
// which can give older nodes a longer end that begins a name.
#include <algorithm>
#include <map>
#include <random>

#include "material/name_tree.h"
#include "material_test_support.h"

namespace pelmory {
namespace {

using material_detail::NameTree;

// (start, name number) of every occurrence of a name that starts in [first, end).
using Occurrences = std::vector<std::pair<std::size_t, std::uint32_t>>;

Occurrences SearchedPlainly(std::string_view text, std::size_t first, std::size_t end,
                            const std::vector<std::string>& names) {
    Occurrences found;
    for (std::size_t start = first; start < end && start < text.size(); ++start) {
        for (std::uint32_t n = 0; n < names.size(); ++n) {
            if (text.substr(start).starts_with(names[n])) found.emplace_back(start, n);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The tree gives only the names, in the order of the bytes where they end; each is counted.
std::map<std::uint32_t, int> Counted(const Occurrences& occurrences) {
    std::map<std::uint32_t, int> counts;
    for (const auto& [start, name] : occurrences) ++counts[name];
    return counts;
}

std::map<std::uint32_t, int> FoundByTree(NameTree& tree, std::string_view text, std::size_t first, std::size_t end) {
    std::map<std::uint32_t, int> counts;
    tree.ForEachName(text, first, end, [&](std::uint32_t name) { ++counts[name]; });
    return counts;
}

TEST(DefineNameTree, FindsEveryNameThatStartsInThePart) {
    struct Row {
        const char* label;
        std::vector<std::string> names;
        std::string text;
        std::size_t first;
        std::size_t end;
    };
    const std::string run(40, 'x');
    const Row rows[] = {
        {"names inside one another", {"a", "ab", "abc", "bc", "c"}, "abcabc", 0, 6},
        {"a part in the middle, names reaching past its end", {"ab", "abc", "bcab"}, "abcabcab", 2, 4},
        {"a part that ends before every name's start", {"zz"}, "azzb", 0, 1},
        {"a name that begins before the part is not found", {"abc"}, "abcabc", 1, 6},
        {"runs of the bytes of a long name", {std::string(32, 'x'), "xx", "Lxxx"}, run + "L" + run, 0, 81},
        {"ends of names that are names", {"abcd", "bcd", "cd", "d", "bce"}, "abcdbcebcd", 0, 10},
        {"an empty part", {"a"}, "aaa", 2, 2},
        {"bytes above 127", {"\xbc\xce", "\xce\x80"}, "\xbc\xce\x80\xbc", 0, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        NameTree tree;
        for (const std::string& name : row.names) {
            bool isNew = false;
            tree.Add(name, isNew);
            EXPECT_TRUE(isNew);
        }
        EXPECT_EQ(FoundByTree(tree, row.text, row.first, row.end),
                  Counted(SearchedPlainly(row.text, row.first, row.end, row.names)));
    }
}

TEST(DefineNameTree, NumbersANameOnceAndNoEmptyName) {
    NameTree tree;
    bool isNew = false;
    EXPECT_EQ(tree.Add("ab", isNew), 0u);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(tree.Add("a", isNew), 1u);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(tree.Add("ab", isNew), 0u);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(tree.Add("", isNew), NameTree::kNone);
    EXPECT_FALSE(isNew);
}

// Names over a few letters added one at a time, each followed by searches of texts and parts of
// them: what the links worked out before a name was added must not be used after it.
TEST(DefineNameTree, FindsTheSameAsAPlainSearchAsNamesAreAdded) {
    std::mt19937 random(7);
    const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const auto text = [&](std::size_t most) {
        std::string made;
        for (std::size_t i = below(most + 1); i > 0; --i) made += "abcx"[below(4)];
        return made;
    };
    for (int round = 0; round < 200; ++round) {
        NameTree tree;
        std::vector<std::string> names;
        for (int added = 0; added < 30; ++added) {
            std::string name = text(6);
            if (name.empty()) continue;
            bool isNew = false;
            const std::uint32_t number = tree.Add(name, isNew);
            if (isNew) names.push_back(name);
            ASSERT_LT(number, names.size());
            ASSERT_EQ(names[number], name);
            for (int search = 0; search < 3; ++search) {
                const std::string searched = text(60);
                const std::size_t first = below(searched.size() + 1);
                const std::size_t end = first + below(searched.size() + 2 - first);
                ASSERT_EQ(FoundByTree(tree, searched, first, end),
                          Counted(SearchedPlainly(searched, first, end, names)))
                    << "text \"" << searched << "\" from " << first << " to " << end;
            }
        }
    }
}

}  // namespace
}  // namespace pelmory
