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
    int count = 0;  // as the library reported it
    Owned<T> items;

    // The records to read: none without an array, whatever the count says.
    int size() const { return items && count > 0 ? count : 0; }
    const T& operator[](int i) const { return items.get()[i]; }
};

// Calls a query of the form f(args..., T** array, int* count). The array is the
// library's only when isSuccess(result) holds; on failure the pointer may hold
// anything and is neither read nor released.
template <typename T, typename Query, typename IsSuccess, typename... Args>
Array<T> readArray(Query query, IsSuccess isSuccess, Args... args)
{
    T* items = nullptr;
    int count = 0;
    Array<T> array;
    array.result = query(args..., &items, &count);
    if (isSuccess(array.result)) {
        array.items.reset(items);
        array.count = count;
    }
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

// A text the library allocates through query(&text). Only a successful query (0)
// hands out a text of the heap; what a failed one leaves behind may be the library's
// own and is neither read nor released: no value then.
inline std::optional<QString> libraryText(int (*query)(char**))
{
    char* text = nullptr;
    if (query(&text) != 0)
        return std::nullopt;
    const Owned<char> release(text);
    return QString::fromLatin1(text);
}

} // namespace KorvelJS::NativeBuffer

#endif
