// Used only inside src/material: the names of a file's definitions as a tree of their bytes, and
// the search for every place of a text where one of them starts.
//
// A search walks the text once: it follows the tree while the bytes go on along a name, and where
// they part from every name it goes on from the longest end of what it has read that begins a
// name (the node's suffix link), as the Aho-Corasick automaton does. Names are added between
// searches, and an added name can give older nodes a longer such end, so the links are worked out
// as a search first needs them and kept until the next name is added. A text of long runs of the
// bytes of long names is then searched in one step a byte, not one walk along a name from every
// byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "material/hash_slots.h"

namespace pelmory::material_detail {

class NameTree {
public:
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};

    // The number of the name (0, 1, ... in the order names are first added); isNew tells whether
    // this call added it. An empty name is not added (kNone).
    std::uint32_t Add(std::string_view name, bool& isNew);

    // Calls found(number) for every occurrence of a name in text that starts at or after first and
    // before end (a name may reach past end), in the order of the bytes where they end.
    template <typename Found>
    void ForEachName(std::string_view text, std::size_t first, std::size_t end, Found found) {
        if (first >= end) return;
        std::uint32_t state = 0;
        for (std::size_t at = first; at < text.size(); ++at) {
            state = Step(state, text[at]);
            const std::size_t after = at + 1;
            for (std::uint32_t node = nodes_[state].name != kNone ? state : Suffix(state);
                 node != kNone && after - nodes_[node].depth < end; node = Suffix(node)) {
                found(nodes_[node].name);
            }
            if (after - nodes_[state].depth >= end) return;
        }
    }

private:
    struct Node {
        std::uint32_t name = kNone;    // the number of the name that ends here
        std::uint32_t parent = 0;
        std::uint32_t depth = 0;       // bytes from the root
        std::uint32_t only = kNone;    // the child when there is one edge (kMany: more, all in slots_)
        char byte = 0;                 // of the edge from the parent
        char onlyByte = 0;
        // Worked out for the tree as it was at generation: the node of the longest proper end of
        // this node's bytes, and the nearest such end that is a name (kNone: none).
        std::uint32_t link = 0;
        std::uint32_t nameLink = kNone;
        std::uint32_t linkGeneration = 0;
        std::uint32_t nameLinkGeneration = 0;
    };
    static constexpr std::uint32_t kMany = kNone - 1;

    std::uint32_t Child(std::uint32_t node, char byte) const {
        if (node == 0) return rootChild_[static_cast<unsigned char>(byte)];
        const Node& from = nodes_[node];
        if (from.only != kMany) return from.only != kNone && from.onlyByte == byte ? from.only : kNone;
        return ChildOfMany(node, byte);
    }
    std::uint32_t ChildOfMany(std::uint32_t node, char byte) const;
    // The node of the longest end of node's bytes and then byte that the tree holds (the root: none).
    std::uint32_t Step(std::uint32_t node, char byte) {
        for (;;) {
            const std::uint32_t child = Child(node, byte);
            if (child != kNone) return child;
            if (node == 0) return 0;
            node = Link(node);
        }
    }
    std::uint32_t Link(std::uint32_t node);
    std::uint32_t Suffix(std::uint32_t node);

    std::vector<Node> nodes_{Node{}};
    // The root's children by byte: a search comes back to the root at nearly every byte where
    // the text holds no name.
    std::array<std::uint32_t, 256> rootChild_ = MakeRootChildren();
    static constexpr std::array<std::uint32_t, 256> MakeRootChildren() {
        std::array<std::uint32_t, 256> children{};
        children.fill(kNone);
        return children;
    }
    std::vector<std::uint64_t> edges_;  // node << 8 | byte
    std::vector<std::uint32_t> edgeChild_;
    HashSlots slots_{64};
    std::uint32_t names_ = 0;
    std::uint32_t generation_ = 1;
};

}  // namespace pelmory::material_detail
