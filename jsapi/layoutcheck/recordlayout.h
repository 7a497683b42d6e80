#ifndef RECORDLAYOUT_H
#define RECORDLAYOUT_H

#include <cstddef>

// One field of a native record as one header lays it out.
struct RecordField
{
    const char* record;
    const char* field;
    std::size_t recordSize;
    std::size_t offset;
    std::size_t size;
    std::size_t elements; // of an array; 0 for a plain field
};

// The records the plug-in passes to libstbapi, as its own declaration and as the header
// the build compiled against (the vendor's, without the emulated box) lay them out;
// each table ends with a null record name.
extern const RecordField ownLayout[];
extern const RecordField builtLayout[];

#endif
