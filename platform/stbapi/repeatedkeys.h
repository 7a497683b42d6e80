#ifndef KVLEMU_REPEATEDKEYS_H
#define KVLEMU_REPEATEDKEYS_H

#include <optional>
#include <string>

class QByteArray;

namespace kvlemu::detail {

// The first key that an object of the text names twice, as a path ("bootParams.k",
// "events[2].id") with control characters escaped; none when no key repeats.
// Keys are decoded as Qt's JSON parser decodes them (raw control characters, unknown
// escapes taken as the character) and the text is read on past anything that is not
// JSON, so Qt's parser never completes an object with a repeated key that this misses.
std::optional<std::string> repeatedKey(const QByteArray& json);

} // namespace kvlemu::detail

#endif
