#ifndef BOXPATHS_H
#define BOXPATHS_H

#include <QLatin1String>

// Fixed paths of the box, as box paths (the box root is applied where they are used).
namespace Common::BoxPaths {

// Not constexpr: clang does not evaluate the strlen in QLatin1String(const char*).
inline const QLatin1String storageBase("/mnt/stb");

} // namespace Common::BoxPaths

#endif
