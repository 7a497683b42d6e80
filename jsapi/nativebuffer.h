#ifndef NATIVEBUFFER_H
#define NATIVEBUFFER_H

// Memory and texts that the native library hands back: what it allocates goes back
// with free(), and its fixed text fields need not end in a NUL.

#include <QLatin1String>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace KorvelJS::NativeBuffer {

struct FreeDeleter
{
    void operator()(void* memory) const noexcept { std::free(memory); }
};

// Memory of the library's heap, released with free().
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

// An array the library allocated, with the count it reported.
template <typename T>
struct Array
{
    int result = 0; // the library's
    int count = 0; // as the library reported it
    Owned<T> items;

    // The records to read: none without an array, whatever the count says.
    int size() const { return items && count > 0 ? count : 0; }
    const T& operator[](int i) const { return items.get()[i]; }
};

// Calls a query of the form f(args..., T** array, int* count), both starting empty.
// The array is released when owns(result) holds, as the function's contract names
// it, and read only when reads(result) holds; otherwise the pointer may hold anything
// and is left alone.
template <typename T, typename Query, typename Owns, typename Reads, typename... Args>
Array<T> readArray(Query query, Owns owns, Reads reads, Args... args)
{
    T* items = nullptr;
    int count = 0;
    Array<T> array;
    array.result = query(args..., &items, &count);
    if (!owns(array.result))
        return array;
    array.items.reset(items);
    if (reads(array.result))
        array.count = count;
    else
        array.items.reset();
    return array;
}

// A fixed text field, up to its NUL or, lacking one, its end.
inline QLatin1String fieldLatin1(const char* field, size_t size)
{
    return QLatin1String(field, static_cast<int>(strnlen(field, size)));
}

template <size_t N>
QLatin1String fieldLatin1(const char (&field)[N])
{
    return fieldLatin1(field, N);
}

template <size_t N>
QString fieldText(const char (&field)[N])
{
    return fieldLatin1(field, N);
}

// A text the library allocates through query(&text); no value unless the query
// succeeded (0). What a failed one leaves behind is released only with
// releaseOnFailure: some functions may leave their own memory there.
inline std::optional<QString> libraryText(int (*query)(char**), bool releaseOnFailure)
{
    char* text = nullptr;
    const int result = query(&text);
    if (result != 0 && !releaseOnFailure)
        return std::nullopt;
    const Owned<char> release(text);
    if (result != 0)
        return std::nullopt;
    return QString::fromLatin1(text);
}

} // namespace KorvelJS::NativeBuffer

#endif
