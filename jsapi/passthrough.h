#ifndef PASSTHROUGH_H
#define PASSTHROUGH_H

#include "common/other/jsapitracer.h"

namespace KorvelJS {

// A slot that only hands its arguments to the library, for the current object and its
// legacy twin alike: the trace line under the calling object's name, then the call.
template <typename Result, typename... Params, typename... Args>
Result passThrough(const char* object, const char* slot, Result (*native)(Params...), Args... args)
{
    JsApiTracer::call(object, slot, args...);
    return native(args...);
}

} // namespace KorvelJS

#endif
