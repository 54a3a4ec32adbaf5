// The findings about one map: why it was not read or not written, what the fixed layout loses
// of it, what its faces lose when compiled, and what "--check" sees would change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/findings.h"
#include "map/map.h"

namespace pelmory {

Finding MapNotFoundFinding(const std::string& mapFile, std::string_view reason);
Finding MapNotReadFinding(const std::string& mapFile, std::string_view reason);

// A map whose reading stopped: where and why (a structure error, or a map larger than the
// store), and a brace with text after it, the usual cause, when there was one.
void AddReadStopFindings(Findings& findings, const std::string& mapFile, ReadResult result, const ReadNotes& notes);

// What reading found beside the records: text after a Ctrl-Z, which is never read, and a
// byte-order mark, which is read as text.
void AddReadNoteFindings(Findings& findings, const std::string& mapFile, const ReadNotes& notes);

// What the fixed layout loses of a map read with these notes, comments among it (those not of
// the layout's own form), or none when it loses nothing.
std::optional<Finding> FixedLayoutLossFinding(const std::string& mapFile, const ReadNotes& notes,
                                              std::uint32_t commentsDropped);

// Faces without numbers whose texture has no file in folders, written with numbers (the fixed
// layout's 0 0 0, or a rule's change from 0 0 0): compiled, they lose what their texture's file
// gives them.
Finding FacesWithoutTextureFileFinding(const std::string& mapFile, std::uint64_t line, std::uint32_t faces,
                                       const std::vector<std::string>& folders, bool fixedLayout);

// A map "Cannot write" refused or failed, or whose folder could not be flushed after writing.
Finding NotWrittenFinding(const std::string& mapFile, const std::string& target, const WriteResult& written);

// Temporary files beside the map left by a run that was killed while writing it.
Finding TemporaryFilesFinding(const std::string& mapFile, const std::vector<std::string>& names);

// The numbers of a face, before and after the run; hadNumbers is false for a face whose line had
// none.
struct FaceNumbers {
    std::uint32_t contents = 0;
    std::uint32_t surfaceFlags = 0;
    std::uint32_t value = 0;
    bool operator==(const FaceNumbers&) const = default;
};
struct FaceChange {
    std::string texture;
    bool hadNumbers = true;
    FaceNumbers before;
    FaceNumbers after;
};

// With "--check": a map that processing would change from firstChangedLine of its file on, and
// the first face whose numbers change, when one does.
Finding WouldChangeFinding(const std::string& mapFile, std::uint64_t firstChangedLine,
                           const std::optional<FaceChange>& firstFace);

// A brush whose faces had one contents before the run and have several after it: the compiler
// gives the whole brush one contents, so it changes faces no rule named.
struct MixedBrush {
    std::uint32_t entity = 0;  // counted from 0, as the fixed layout's comments count them
    std::uint32_t brush = 0;   // within its entity
    std::uint32_t index = 0;   // among all brushes of the map
    std::uint64_t line = 0;    // the file line where it opens, 0 when unknown
    std::uint32_t contentsBefore = 0;
    std::vector<std::uint32_t> contentsAfter;
};
Finding MixedContentsFinding(const std::string& mapFile, const MixedBrush& brush, std::uint32_t brushesInAll);

}  // namespace pelmory
