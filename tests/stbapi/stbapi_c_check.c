/* A C consumer of the native API header: it compiles as C11 with the header's static
 * assertions, links against the library and makes a few calls through C linkage. */

#include "jsapi/stbapi.h"

#include <stdio.h>
#include <stdlib.h>

int main(void)
{
    int failed = 0;
    KVL_ID player = KVL_CreatePlayer();
    KVL_TrackInfo* tracks = NULL;
    int count = -1;
    KVL_Rect rect = {1, 2, 3, 4};
    KVL_ChromaKey key = {18, 52, 86, 255};
    KVL_ChromaKey back = {0, 0, 0, 0};

    if (player < 0 || KVL_GetPlayersCount() != 1)
        failed |= 1;
    if (KVL_GetAudioTrackList(player, &tracks, &count) != 0 || count != 0)
        failed |= 2;
    free(tracks);
    if (KVL_SetGraphicsViewport(&rect) != 0 || KVL_GetGraphicsViewport(&rect) != 0 || rect.height != 4)
        failed |= 4;
    if (KVL_SetChromaKey(key) != 0 || KVL_GetChromaKey(&back) != 0 || back.g != 52)
        failed |= 8;
    if (KVL_GetVolume(KVL_GLOBAL_ID) != KVL_ERR_INVALID_ID)
        failed |= 16;
    if (failed)
        fprintf(stderr, "stbapi_c_check: failed checks %#x\n", (unsigned)failed);
    return failed ? 1 : 0;
}
