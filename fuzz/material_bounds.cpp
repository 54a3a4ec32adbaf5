#include "material_bounds.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "text/text.h"

namespace pelmory::fuzz {

namespace {

// A line that holds a directive is expanded with every definition so far, so the work of a
// file grows with the square of its definitions: under the sanitizers 50 definition lines take
// about a millisecond, 100 about 17, 200 about 250. The bound on that work is just past what it
// takes to reach the count of definitions from which expansion indexes the names (128), so
// that way is still explored, by inputs the fuzzer then runs less often for their time.
//
// A definition whose value holds its own name makes every later line that holds the name repeat
// its replacement until a bound of the expansion stops it, a few milliseconds a line, so only
// a few directive lines may follow one.
constexpr std::size_t kMostDefinitionVisits = 9000;
constexpr std::size_t kMostLinesAfterSelfReference = 3;
// What a definition may bring into a line is followed this far; a definition that may bring
// more counts as one that refers to itself.
constexpr std::size_t kMostReachFollowed = 512;

// The names of the definitions so far, each with every text its replacement may bring into a
// line: its written value and what the earlier names in it may bring, joined. Names are found
// as parts of words, as expansion finds them.
class Definitions {
public:
    std::size_t Count() const { return names_.size(); }

    // Adds the definition after "#DEFINE"; true when its value may come to hold its own name,
    // so that expanding a line with it may only stop at a bound. That is the case when the value
    // as written holds the name, when the name as written holds an earlier name (so that
    // expansion makes it another one, as a second definition of a name does), or when an
    // earlier name in the value may bring the name in.
    bool Add(std::string_view rest) {
        const std::string_view text = Trim(rest);
        const std::size_t end = std::min(text.find_first_of(" \t()"), text.size());
        const std::string_view name = text.substr(0, end);
        const std::string_view value = text.substr(end);
        if (name.empty()) return false;
        bool selfReference = value.find(name) != std::string_view::npos || HoldsAnEarlierName(name);
        std::string reach(value);
        for (std::size_t d = 0; d < names_.size() && !selfReference; ++d) {
            if (value.find(names_[d]) == std::string_view::npos) continue;
            reach += ' ';
            reach += reaches_[d];
            selfReference = reach.size() > kMostReachFollowed || reach.find(name) != std::string::npos;
        }
        names_.emplace_back(name);
        reaches_.push_back(std::move(reach));
        return selfReference;
    }

private:
    bool HoldsAnEarlierName(std::string_view text) const {
        for (const std::string& earlier : names_)
            if (text.find(earlier) != std::string_view::npos) return true;
        return false;
    }

    std::vector<std::string> names_;
    std::vector<std::string> reaches_;
};

}  // namespace

std::string_view BoundedMaterialFile(std::string_view file) {
    Definitions definitions;
    std::size_t visits = 0;
    std::size_t afterSelfReference = 0;
    bool selfReference = false;
    for (std::size_t start = 0; start < file.size();) {
        std::size_t end = file.find('\n', start);
        if (end == std::string_view::npos) end = file.size();
        const std::string_view line = file.substr(start, end - start);
        const bool define = line.starts_with("#DEFINE");
        if (define || line.starts_with("#DEFAULT")) {
            visits += definitions.Count();
            if (visits > kMostDefinitionVisits) return file.substr(0, start);
            if (selfReference && ++afterSelfReference > kMostLinesAfterSelfReference) return file.substr(0, start);
        }
        if (define && definitions.Add(line.substr(7))) selfReference = true;
        start = end + 1;
    }
    return file;
}

}  // namespace pelmory::fuzz
