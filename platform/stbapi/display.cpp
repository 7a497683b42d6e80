// Graphics plane, output resolution, layouts, chroma key, output order and output state.

#include "device.h"

using namespace kvlemu;
using namespace kvlemu::detail;

extern "C" {

// Zero sizes and negative positions are accepted; only a null rect or a negative size is refused,
// and the viewport set before then stays.
int KVL_SetGraphicsViewport(const KVL_Rect* rect)
{
    return call("KVL_SetGraphicsViewport", args(rect), [&](State& s) {
        if (!rect || rect->width < 0 || rect->height < 0)
            return kFailed;
        s.graphicsViewport = *rect;
        return 0;
    });
}

int KVL_GetGraphicsViewport(KVL_Rect* rect)
{
    return call("KVL_GetGraphicsViewport", args(Out{rect}), [&](State& s) {
        if (!rect)
            return kFailed;
        *rect = s.graphicsViewport;
        return 0;
    });
}

int KVL_SetGraphicsVisible(int visible)
{
    return call("KVL_SetGraphicsVisible", args(visible), [&](State& s) {
        // Folded to 1 or 0, so KVL_IsGraphicsVisible answers 1 even after a call with 5.
        s.graphicsVisible = visible != 0 ? 1 : 0;
        return 0;
    });
}

int KVL_IsGraphicsVisible(void)
{
    return call("KVL_IsGraphicsVisible", args(), [](State& s) { return s.graphicsVisible; });
}

int KVL_SetGraphicsAlphaLevel(unsigned int alpha)
{
    return call("KVL_SetGraphicsAlphaLevel", args(alpha), [&](State& s) {
        // The parameter is unsigned, so a caller's -1 arrives as 4294967295 and is refused by this
        // one test. What passes is 0 to 255, which the cast to int keeps exactly.
        if (alpha > 255)
            return kFailed;
        s.graphicsAlpha = static_cast<int>(alpha);
        return 0;
    });
}

int KVL_GetGraphicsAlphaLevel(void)
{
    return call("KVL_GetGraphicsAlphaLevel", args(), [](State& s) { return s.graphicsAlpha; });
}

int KVL_SetResolution(const KVL_Resolution* resolution)
{
    return call("KVL_SetResolution", args(resolution), [&](State& s) {
        // Unlike the graphics viewport, a resolution must have both sides above zero.
        if (!resolution || resolution->width <= 0 || resolution->height <= 0)
            return kFailed;
        s.resolution = *resolution;
        return 0;
    });
}

int KVL_SetCurrentLayout(int layout)
{
    return call("KVL_SetCurrentLayout", args(layout), [&](State& s) {
        // Valid layouts run from 0 to kLayoutCount - 1, the same range that the switch to the next
        // layout wraps within.
        if (layout < 0 || layout >= kLayoutCount)
            return kFailed;
        s.layout = layout;
        return 0;
    });
}

int KVL_GetCurrentLayout(void)
{
    return call("KVL_GetCurrentLayout", args(), [](State& s) { return s.layout; });
}

int KVL_SwitchToNextLayout(void)
{
    return call("KVL_SwitchToNextLayout", args(), [](State& s) {
        // The remainder leads from the last layout, kLayoutCount - 1, back to 0. The result is the
        // new layout itself, so 0 here means the first layout as well as success elsewhere.
        s.layout = (s.layout + 1) % kLayoutCount;
        return s.layout;
    });
}

int KVL_SetChromaKey(KVL_ChromaKey color)
{
    return call("KVL_SetChromaKey", args(color), [&](State& s) {
        s.chromaKey = color;
        return 0;
    });
}

int KVL_GetChromaKey(KVL_ChromaKey* color)
{
    return call("KVL_GetChromaKey", args(Out{color}), [&](State& s) {
        if (!color)
            return kFailed;
        *color = s.chromaKey;
        return 0;
    });
}

int KVL_SetChromaKeyEnable(int enable)
{
    return call("KVL_SetChromaKeyEnable", args(enable), [&](State& s) {
        s.chromaKeyEnabled = enable != 0 ? 1 : 0;
        return 0;
    });
}

int KVL_IsChromaKeyEnable(void)
{
    return call("KVL_IsChromaKeyEnable", args(), [](State& s) { return s.chromaKeyEnabled; });
}

int KVL_SetOrder(const int* order, int count)
{
    // IntArray pairs the pointer with its length so that the values themselves can be written out,
    // as in [2,0,1], rather than an address.
    return call("KVL_SetOrder", args(IntArray{order, count}, count), [&](State& s) {
        // A count of 0 is valid even with a null array and empties the order. A negative count
        // must be refused before the assign below, which would otherwise get an end that lies
        // before its start.
        if (count < 0 || (count > 0 && !order))
            return kFailed;
        // The values are copied, so the caller's array need not outlive the call.
        s.order.assign(order, order + count);
        return 0;
    });
}

int KVL_GetOrder(int** order, int* count)
{
    // Either pointer may be null without the other, so each is tested and cleared on its own,
    // ahead of the lambda that refuses the pair.
    if (order)
        *order = nullptr;
    if (count)
        *count = 0;
    const int result = call("KVL_GetOrder", args(Out{order}, Out{count}), [&](State& s) {
        if (!order || !count)
            return kFailed;
        *order = mallocCopy(s.order);
        // A null copy counts as a failure only when there was something to copy; an empty order
        // succeeds with a count of 0. The count is written last, once the array is known to exist.
        if (!s.order.empty() && !*order)
            return kFailed;
        *count = static_cast<int>(s.order.size());
        return 0;
    });
    // Its caller releases the array only after a success.
    leavePointer(result, order, count, LeftOnFailure::OwnStorage);
    return result;
}

int KVL_IsOutportsEnabled(void)
{
    return call("KVL_IsOutportsEnabled", args(), [](State& s) { return s.outportsEnabled; });
}

int KVL_GetHdmiState(void)
{
    return call("KVL_GetHdmiState", args(), [](State& s) { return s.hdmiState; });
}

} // extern "C"
