// Writing a map: in the fixed layout, or in its own text with only the changed numbers
// rewritten. Each layout prepares its text or gives the reason it refuses the map; a write is
// that and then the safe replacement of the target. The writes give running out of memory back
// as OutOfMemory; the Prepare operations and FormatMap leave std::bad_alloc to their callers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "map/map_records.h"
#include "map/map_text.h"
#include "platform/files.h"

namespace pelmory {

// Appends the whole map text in the fixed layout, CR LF after every line.
void FormatMap(const MapData& map, std::string& out);

enum class WriteMode {
    NewFile,  // the ".new" target: a symbolic link there is replaced by the file
    Replace,  // the map itself: flushed to disk, and a symbolic link's target is replaced
};

enum class WriteStatus {
    Written,           // the new file is in place
    NotWritten,        // the target is exactly as it was; reason tells why
    // The new file is in place, but its folder could not be flushed to disk, so the replacement
    // may not survive a crash of the system; reason tells why.
    FolderNotFlushed,
    OutOfMemory,  // the target is exactly as it was
};

struct WriteResult {
    WriteStatus status = WriteStatus::Written;
    std::string reason;  // the system's error text, or why the map would not read back
};

// Appends the map's text in the fixed layout to out, or gives the reason this layout refuses
// the map, checked in this order: a face whose item was cut short by a zero byte or a Ctrl-Z, a
// face with brackets that are not texture axes, a face with texture axes (which the layout has
// no place for), a text that would not read back as written (a key that reads as a brace or a
// comment, a key or value holding a double quote, a texture holding a comma, a face without a
// texture). What out holds after a refusal is not to be used.
std::string PrepareFixedLayout(const MapData& map, std::string& out);

// Writes prepared map text to fileName through a temporary file in the same directory, renamed
// over the target only when everything succeeded; on failure the target is untouched and no
// temporary file is left.
WriteResult WritePreparedMap(const std::string& fileName, const std::string& text, WriteMode mode);

// The temporary files beside mapFile, in its folder, that a write of it or of its ".new"
// target makes (the names WritePreparedMap gives them) and that are still there: left by a run
// that was ended without a chance to remove them (killed, a power cut). Their names, sorted.
// The folder is listed by the caller, once for all its maps: TemporaryFolderOf names it, and
// TemporaryNamesIn gives the names in it that have the form of a temporary file, sorted.
std::string TemporaryFolderOf(const std::string& mapFile);
std::vector<std::string> TemporaryNamesIn(const std::string& folder);
std::vector<std::string> LeftoverTemporaries(const std::string& mapFile, const std::vector<std::string>& temporaryNames);

// The name whose directory entry a write of fileName replaces: with WriteMode::Replace the file
// its symbolic links finally lead to (the links stay), with WriteMode::NewFile the name itself (a
// link there is replaced). The one rule for what a write touches: the safe write goes by it, and
// so does the ordering of maps processed at once. False with error when a link cannot be
// followed.
bool WrittenEntry(const std::string& fileName, WriteMode mode, std::string& entry, SystemError& error);

// PrepareFixedLayout, then WritePreparedMap.
WriteResult WriteMap(const std::string& fileName, const MapData& map, WriteMode mode);

// What writing a map in its own text changed.
struct PreservedEdits {
    std::uint32_t faceLines = 0;    // face lines with a number rewritten or appended
    std::uint32_t fieldValues = 0;  // field values rewritten
    std::uint32_t fieldsRemoved = 0;
    bool operator==(const PreservedEdits&) const = default;
};

// Appends the map's own text with only the numbers that differ from what was read rewritten:
// the contents, surface flags and value of a face (in place, the missing ones appended after its
// last word), a face rotation, and field values changed by tidying (in place, within their
// quotes); a field that tidying cleared is taken out, with its line when nothing else stands on
// it. Everything else stays byte for byte. Gives a reason instead when the map is refused, in
// this order: a face cut short by a zero byte or a Ctrl-Z, a face with brackets that are not
// texture axes, a text that would not read back as written (as for the fixed layout, except that
// a face without a texture keeps its line as it stands), an edit that would not read back as the
// same map (a face line grown to the item length limit, numbers for a face without a texture).
std::string PreparePreservedMap(const MapData& map, const MapText& text, std::string& out,
                                PreservedEdits* edits = nullptr);

// Whether the kept-text writer writes a field as read whatever tidying does: its key or value did
// not fit its record (a value made from the cut text would lose the rest), its value is empty at
// the end of the text, where a value written in would join the key, or its item is within a
// value's width of the item length limit (a zero byte ends a value's text, not its item) or was
// cut there, where a rewritten value would move the rest of the item.
bool FieldKeptAsRead(const FieldSource& source);

// PreparePreservedMap, then WritePreparedMap.
WriteResult WritePreservedMap(const std::string& fileName, const MapData& map,
                              const MapText& text, WriteMode mode, PreservedEdits* edits = nullptr);

}  // namespace pelmory
