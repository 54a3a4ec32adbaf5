// Map files: the store that holds one map, the reader of the map text format and the writers of
// the tool's fixed layout and of a map's own text. This header is the subsystem's interface: the
// records and the store (map_records.h), the kept text (map_text.h), reading (map_reader.h) and
// writing (map_writer.h); a file that needs only one part includes that header.
//
// MapData is four flat arrays of plain records, allocated whole at full capacity and
// zero-filled; an entity's fields and brushes and a brush's planes are index ranges into them.
// ReadMap fills an empty store from a file and prints the map's console lines; WriteMap writes
// a store as map text, replacing the target only when the whole file was written. Results are
// values: ReadMap and the writes give running out of memory back as OutOfMemory, and the
// store reports an allocation that failed through HasStorage; only the operations that build
// texts for their callers (FormatMap and the two Prepare operations) leave std::bad_alloc to
// them.
#pragma once

#include "map/map_reader.h"
#include "map/map_records.h"
#include "map/map_text.h"
#include "map/map_writer.h"
