// What a run says on standard error without being asked: the mistakes of its material files,
// the maps it skipped or could not read, what the fixed layout loses of a map it writes, and
// with "--check" the maps that processing would change. Lines that point into a file have the
// form compilers use, "FILE:LINE: warning: TEXT" (or "error:"), which editors and CI annotators
// read; a line about a whole file leaves the line number out.
//
// Every kind is bounded: a material file gets at most kMaterialWarningsShown lines and then a
// count, a map at most two lines, and after kFilesWithWarningsShown maps (or material files)
// that had any, the warnings of later ones are counted and summed up in one line.
#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "map/map.h"
#include "material/material.h"

namespace pelmory {

inline constexpr std::size_t kMaterialWarningsShown = 5;
inline constexpr std::size_t kFilesWithWarningsShown = 20;

// The warnings for one material file's notes, the first kMaterialWarningsShown of them and then
// a count; the number of warnings it gave, counted ones included. An optional file (the
// default.txt that every run reads first) that does not exist is no mistake and says nothing.
std::uint32_t PrintMaterialWarnings(std::ostream& errors, const std::string& fileName,
                                    const std::vector<MaterialNote>& notes, bool optionalFile);

// What the fixed layout loses of a map read with these notes, for faces without numbers whose
// texture has no file in folders among them: one line, or none when it loses nothing. True when
// it printed the line.
bool PrintLossWarning(std::ostream& errors, const std::string& mapFile, const ReadNotes& notes,
                      std::uint32_t facesWrittenZero, const std::vector<std::string>& folders);

// A map whose reading stopped: the file line where it stopped, why (a structure error, or a map
// larger than the store), and a brace with text after it, the usual cause, when there was one.
void PrintReadStopWarning(std::ostream& errors, const std::string& mapFile, ReadResult result,
                          const ReadNotes& notes);

// A map named but not present (reason as AbsenceReason gives it), so skipped.
void PrintSkippedMapWarning(std::ostream& errors, const std::string& mapFile, std::string_view reason);

// With "--check": a map that processing would change, from the given line of its file on.
void PrintWouldChangeError(std::ostream& errors, const std::string& mapFile, std::uint64_t firstChangedLine);

// What "--check" found over the run, and so its exit status.
struct CheckTally {
    std::uint32_t maps = 0;
    std::uint32_t changed = 0;
    std::uint32_t notRead = 0;
    std::uint32_t notWritten = 0;
    std::uint32_t warnings = 0;
    bool Failed() const { return changed + notRead + notWritten + warnings > 0; }
};
void PrintCheckResult(std::ostream& errors, const CheckTally& tally);

// The warnings of files (maps, or material files) in the order they are printed, each file's as
// one piece ended by a flush (the map loop flushes after each map's): the pieces of the first
// `shown` files that have any pass to the target, those of later files are only counted. Stream
// is what the warnings are written to; Finish passes on what is left unflushed and prints the
// line that sums up the files not shown, named by what (one) and whatMany (several).
class WarningCeiling final : public std::streambuf {
public:
    WarningCeiling(std::ostream& target, std::size_t shown, std::string_view what, std::string_view whatMany);
    std::ostream& Stream() { return stream_; }
    void Finish();
    std::uint32_t Hidden() const { return hidden_; }

private:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;
    void Release();

    std::ostream& target_;
    std::size_t shown_;
    std::string_view what_;
    std::string_view whatMany_;
    std::size_t passed_ = 0;
    std::uint32_t hidden_ = 0;
    std::string pending_;
    std::ostream stream_{this};
};

}  // namespace pelmory
