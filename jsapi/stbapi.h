#ifndef STBAPI_H
#define STBAPI_H

/* The box's native device library, libstbapi.so.1.1, as the plug-in uses it. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t KVL_ID;

/* Called on a thread of the library with the value it reports. */
typedef void (*KVL_EventCallback)(int value);

typedef struct KVL_Rect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} KVL_Rect;

typedef struct KVL_Resolution {
    int32_t width;
    int32_t height;
} KVL_Resolution;

int KVL_SetCurrentLayout(int layout);
int KVL_SetChromaKeyEnable(int enable);
int KVL_SetResolution(const KVL_Resolution* resolution);
int KVL_GetDeviceModel(char** model);
int KVL_SetGraphicsVisible(int visible);
int KVL_SetGraphicsAlphaLevel(unsigned int alpha);
int KVL_SetGraphicsViewport(const KVL_Rect* rect);

#ifdef __cplusplus
}
#endif

#endif
