// What reading notes beyond the records, inside this folder: the texts it cut, and what the
// file holds where the items do not tell (the file line of an offset, text after a Ctrl-Z, a
// byte-order mark). The file is read again for these, from its start or from an offset, or the
// text held in memory is looked at when bytes is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "map/map_reader.h"
#include "platform/files.h"

namespace pelmory {

// Counts text once more in kept, which holds at most kCutTextsKept different texts: a text
// beyond those is left out (the tally still counts it).
void KeepCutText(std::vector<CutText>& kept, std::string_view text);

// The file line (counted from 1, by the reader's line ends) that offset stands on.
std::uint64_t LineOf(const ReadableFile& file, const std::string_view* bytes, std::size_t offset);
std::uint64_t LineOf(std::string_view bytes, std::size_t offset);

// The bytes from the Ctrl-Z at offset ctrlZ to the end, the Ctrl-Z included, when anything but
// blanks and line ends follows it; 0 when nothing else does (an editor's end-of-file mark).
std::uint64_t UnreadTextAfter(const ReadableFile& file, const std::string_view* bytes, std::size_t ctrlZ);

// Whether the file begins with the bytes EF BB BF.
bool BeginsWithByteOrderMark(const ReadableFile& file, const std::string_view* bytes);

}  // namespace pelmory
