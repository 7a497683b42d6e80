#ifndef KVLEMU_JOURNAL_H
#define KVLEMU_JOURNAL_H

// How arguments and results of a call appear in the call journal.

#include "jsapi/stbapi.h"

#include <cstdint>
#include <string>

namespace kvlemu::detail {

// An out-parameter: "&", or "null" for a null pointer.
struct Out
{
    const void* pointer;
};

// An array passed with its count: "[2,0]".
struct IntArray
{
    const int* values;
    int count;
};

std::string jsonText(const char* text); // JSON string literal, or null
std::string shortestDouble(double value);

std::string field(int value);
std::string field(unsigned int value);
std::string field(int64_t value);
std::string field(double value);
std::string field(const char* text);
std::string field(const KVL_Rect* rect);
std::string field(const KVL_Resolution* resolution);
std::string field(KVL_ChromaKey color);
std::string field(KVL_EventCallback callback);
std::string field(Out out);
std::string field(IntArray array);

inline std::string args()
{
    return {};
}

template <typename First, typename... Rest>
std::string args(First first, Rest... rest)
{
    std::string text = field(first);
    ((text += ", ", text += field(rest)), ...);
    return text;
}

} // namespace kvlemu::detail

#endif
