#include "material/name_tree.h"

#include <cstring>

#include "text/text.h"

namespace pelmory::material_detail {

namespace {

std::uint64_t EdgeHash(std::uint64_t edge) {
    char bytes[sizeof edge];
    std::memcpy(bytes, &edge, sizeof edge);
    return HashBytes(std::string_view(bytes, sizeof edge));
}

std::uint64_t Edge(std::uint32_t node, char byte) {
    return std::uint64_t{node} << 8 | static_cast<unsigned char>(byte);
}

}  // namespace

std::uint32_t NameTree::ChildOfMany(std::uint32_t node, char byte) const {
    const std::uint64_t edge = Edge(node, byte);
    const std::uint32_t found =
        slots_.Look(EdgeHash(edge), [&](std::uint32_t held) { return edges_[held] == edge; }).item;
    return found == kNoItem ? kNone : edgeChild_[found];
}

std::uint32_t NameTree::Add(std::string_view name, bool& isNew) {
    isNew = false;
    if (name.empty()) return kNone;
    std::uint32_t node = 0;
    for (const char byte : name) {
        std::uint32_t child = Child(node, byte);
        if (child == kNone) {
            child = static_cast<std::uint32_t>(nodes_.size());
            Node added;
            added.parent = node;
            added.depth = nodes_[node].depth + 1;
            added.byte = byte;
            nodes_.push_back(added);
            ++generation_;
            // The root's children are found by byte alone.
            if (node == 0) {
                rootChild_[static_cast<unsigned char>(byte)] = child;
                node = child;
                continue;
            }
            Node& from = nodes_[node];
            if (from.only == kNone) {
                from.only = child;
                from.onlyByte = byte;
            } else {
                from.only = kMany;
            }
            // Every edge is in the slots, so that a node that gains a second edge finds its first.
            const std::uint64_t edge = Edge(node, byte);
            const std::uint64_t hash = EdgeHash(edge);
            const HashSlots::Place place = slots_.Look(hash, [&](std::uint32_t held) { return edges_[held] == edge; });
            edges_.push_back(edge);
            edgeChild_.push_back(child);
            slots_.Insert(place, hash, static_cast<std::uint32_t>(edges_.size() - 1),
                          [&](std::uint32_t held) { return EdgeHash(edges_[held]); });
        }
        node = child;
    }
    if (nodes_[node].name == kNone) {
        nodes_[node].name = names_++;
        isNew = true;
        ++generation_;
    }
    return nodes_[node].name;
}

// The longest proper end of a node's bytes that the tree holds is the step by the node's last
// byte from that of its parent, or the root for a node of one byte.
std::uint32_t NameTree::Link(std::uint32_t node) {
    if (nodes_[node].linkGeneration == generation_) return nodes_[node].link;
    std::uint32_t link = 0;
    if (nodes_[node].depth > 1) link = Step(Link(nodes_[node].parent), nodes_[node].byte);
    nodes_[node].link = link;
    nodes_[node].linkGeneration = generation_;
    return link;
}

std::uint32_t NameTree::Suffix(std::uint32_t node) {
    if (node == 0) return kNone;
    if (nodes_[node].nameLinkGeneration == generation_) return nodes_[node].nameLink;
    const std::uint32_t link = Link(node);
    const std::uint32_t suffix = link == 0 ? kNone : nodes_[link].name != kNone ? link : Suffix(link);
    nodes_[node].nameLink = suffix;
    nodes_[node].nameLinkGeneration = generation_;
    return suffix;
}

}  // namespace pelmory::material_detail
