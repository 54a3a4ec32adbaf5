// Substituting a file's "#DEFINE" names into the text of a later directive line.
#include "material/material.h"
#include "text/text.h"

namespace pelmory {

namespace {

struct Substitution {
    std::string_view name;
    std::string_view value;
};

// Names and values are used trimmed, as stored (cut to their widths). An empty name is never
// found, so it is left out.
std::vector<Substitution> Substitutions(const std::vector<DefineEntry>& defines) {
    std::vector<Substitution> substitutions;
    substitutions.reserve(defines.size());
    for (const DefineEntry& entry : defines) {
        const std::string_view name = Trim(ReadText(entry.name));
        if (!name.empty()) substitutions.push_back({name, Trim(ReadText(entry.value))});
    }
    return substitutions;
}

// One pass over the table in order. Each entry replaces its first occurrence and then searches
// again from the start of the changed text, so inserted text is searched too. Returns whether
// the text changed; budget counts the replacements left and ends at 0 when a bound is hit.
bool ExpandOnePass(std::string& text, const std::vector<Substitution>& substitutions, int& budget) {
    bool changed = false;
    for (const Substitution& entry : substitutions) {
        for (std::size_t at = text.find(entry.name); at != std::string::npos; at = text.find(entry.name)) {
            text.replace(at, entry.name.size(), entry.value);
            changed = true;
            --budget;
            // A value that holds its own name, or names that lead back to each other, never
            // stop producing a name again: the bounds end such a line.
            const bool grewTooLong =
                entry.value.size() > entry.name.size() && text.size() > kMaxExpandedLength;
            if (budget == 0 || grewTooLong) {
                budget = 0;
                return true;
            }
        }
    }
    return changed;
}

}  // namespace

bool ExpandDefines(std::string& text, const std::vector<DefineEntry>& defines) {
    const std::vector<Substitution> substitutions = Substitutions(defines);
    int budget = kMaxReplacements;
    bool changed = !substitutions.empty();
    while (changed && budget > 0) changed = ExpandOnePass(text, substitutions, budget);
    text = std::string(Trim(text));
    return budget == 0;
}

}  // namespace pelmory
