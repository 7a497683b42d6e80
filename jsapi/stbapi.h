#ifndef STBAPI_H
#define STBAPI_H

/* The box's native device library, libstbapi.so.1.1, as the plug-in uses it.
 *
 * Results are ints unless stated: negative is a failure, KVL_ERR_INVALID_ID names
 * an id the library does not know. Text goes in as NUL-terminated UTF-8, valid only
 * during the call. Strings, track lists, recording lists and order arrays handed out
 * through pointer arguments are allocated by the library with malloc() and released
 * by the caller with free(). Callbacks run on a thread of the library.
 *
 * The box is 32-bit MIPS little-endian: records use fixed-width fields only, and
 * their layout is pinned below. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t KVL_ID;

/* Called on a thread of the library with the value it reports. */
typedef void (*KVL_EventCallback)(int value);

/* The id of events that belong to no player (boot parameters, HDMI). */
#define KVL_GLOBAL_ID (-128)
/* The result for an id that names nothing. */
#define KVL_ERR_INVALID_ID (-127)
/* Size of the caller's buffer for KVL_GetBootParamValue, terminating NUL included. */
#define KVL_BOOT_PARAM_VALUE_SIZE 256

typedef struct KVL_Rect
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} KVL_Rect;

typedef struct KVL_Resolution
{
    int32_t width;
    int32_t height;
} KVL_Resolution;

/* Passed by value to KVL_SetChromaKey as one 32-bit word; red is the lowest-addressed byte. */
typedef struct KVL_ChromaKey
{
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
} KVL_ChromaKey;

/* One entry of a video, audio, subtitle or teletext track list. */
typedef struct KVL_TrackInfo
{
    int32_t id;
    char descr[128];
    int32_t supported;
    int32_t encoding; /* meaningful for subtitle tracks */
} KVL_TrackInfo;

/* A player's last multicast join (state non-zero) or leave (state 0). */
typedef struct KVL_MulticastEvent
{
    char ip_port[32];
    int32_t state;
} KVL_MulticastEvent;

/* One scheduled recording. */
typedef struct KVL_RecordInfo
{
    KVL_ID id;
    uint32_t reserved;
    char addr[128];
    int32_t duration;
    char file[256];
    uint32_t start; /* seconds since 1970-01-01T00:00:00 UTC */
    int32_t state;
} KVL_RecordInfo;

#ifdef __cplusplus
#define KVL_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define KVL_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

KVL_STATIC_ASSERT(sizeof(int) == 4, "plain ints are 32-bit");
KVL_STATIC_ASSERT(sizeof(KVL_Rect) == 16, "KVL_Rect is four 32-bit ints");
KVL_STATIC_ASSERT(offsetof(KVL_Rect, x) == 0 && offsetof(KVL_Rect, y) == 4 && offsetof(KVL_Rect, width) == 8
                      && offsetof(KVL_Rect, height) == 12,
                  "KVL_Rect is x, y, width, height");
KVL_STATIC_ASSERT(sizeof(KVL_Resolution) == 8 && offsetof(KVL_Resolution, height) == 4,
                  "KVL_Resolution is width, height");
KVL_STATIC_ASSERT(sizeof(KVL_ChromaKey) == 4 && offsetof(KVL_ChromaKey, r) == 0 && offsetof(KVL_ChromaKey, a) == 3,
                  "KVL_ChromaKey is four bytes r, g, b, a");
KVL_STATIC_ASSERT(sizeof(KVL_TrackInfo) == 140, "KVL_TrackInfo is 140 bytes");
KVL_STATIC_ASSERT(offsetof(KVL_TrackInfo, id) == 0 && offsetof(KVL_TrackInfo, descr) == 4
                      && offsetof(KVL_TrackInfo, supported) == 132 && offsetof(KVL_TrackInfo, encoding) == 136,
                  "KVL_TrackInfo layout");
KVL_STATIC_ASSERT(sizeof(KVL_MulticastEvent) == 36 && offsetof(KVL_MulticastEvent, ip_port) == 0
                      && offsetof(KVL_MulticastEvent, state) == 32,
                  "KVL_MulticastEvent layout");
KVL_STATIC_ASSERT(sizeof(KVL_RecordInfo) == 404, "KVL_RecordInfo is 404 bytes");
KVL_STATIC_ASSERT(offsetof(KVL_RecordInfo, id) == 0 && offsetof(KVL_RecordInfo, reserved) == 4
                      && offsetof(KVL_RecordInfo, addr) == 8 && offsetof(KVL_RecordInfo, duration) == 136
                      && offsetof(KVL_RecordInfo, file) == 140 && offsetof(KVL_RecordInfo, start) == 396
                      && offsetof(KVL_RecordInfo, state) == 400,
                  "KVL_RecordInfo layout");

/* Event handlers, keyed by (id, native event number). */
int KVL_RegisterEventHandler(KVL_ID id, int event, KVL_EventCallback callback);
KVL_EventCallback KVL_GetEventHandler(KVL_ID id, int event);
int KVL_DeleteEventHandler(KVL_ID id, int event);

/* Players: lifecycle. */
KVL_ID KVL_CreatePlayer(void);
int KVL_ClosePlayer(KVL_ID id);
int KVL_GetPlayersCount(void);

/* Players: playback. Every caller passes -1 for the three trailing ints. */
int KVL_PlayFile(KVL_ID id, const char* path, int64_t pos, int64_t duration, double fps, const char* subtitles,
                 int reserved1, int reserved2, int reserved3);
int KVL_PlayStream(KVL_ID id, const char* url, int reserved1, int reserved2, int reserved3);
int KVL_PlayHttp(KVL_ID id, const char* url, const char* options, int reserved1, int reserved2, int reserved3);
int KVL_PlayRtsp(KVL_ID id, const char* url, int64_t pos, int mode, int reserved1, int reserved2, int reserved3);
int KVL_PlayMagnet(KVL_ID id, const char* magnet, const char* name, int64_t size, int64_t pos, int64_t duration,
                   double fps, int reserved1, int reserved2, int reserved3);

/* Players: transport. */
int KVL_Pause(KVL_ID id);
int KVL_Stop(KVL_ID id);
int KVL_Continue(KVL_ID id);
int KVL_NextFrame(KVL_ID id);
int KVL_SetPosition(KVL_ID id, int64_t pos);
int64_t KVL_GetPosition(KVL_ID id);
int64_t KVL_GetDuration(KVL_ID id);
int KVL_SetSpeed(KVL_ID id, int speed);
int KVL_GetSpeed(KVL_ID id);
int KVL_GetPlayerState(KVL_ID id);

/* Players: stream selection. */
int KVL_GetVideoPid(KVL_ID id);
int KVL_SetAudioPid(KVL_ID id, int pid);
int KVL_GetAudioPid(KVL_ID id);
int KVL_SetSubtitlePid(KVL_ID id, int pid);
int KVL_GetSubtitlePid(KVL_ID id);
int KVL_SetSubtitlesVisible(KVL_ID id, int visible);
int KVL_IsSubtitlesVisible(KVL_ID id);
int KVL_SetTeletextPid(KVL_ID id, int pid);
int KVL_GetTeletextPid(KVL_ID id);
int KVL_SetTeletextPage(KVL_ID id, int page);
int KVL_GetTeletextPage(KVL_ID id);
int KVL_SetTeletextVisible(KVL_ID id, int visible);
int KVL_IsTeletextVisible(KVL_ID id);

/* Players: sound and picture. */
int KVL_SetVolume(KVL_ID id, int volume);
int KVL_GetVolume(KVL_ID id);
int KVL_SetMute(KVL_ID id, int mute);
int KVL_IsMute(KVL_ID id);
int KVL_SetZoom(KVL_ID id, double zoom);
double KVL_GetZoom(KVL_ID id);
double KVL_GetFps(KVL_ID id);
int KVL_SetPlayerViewPort(KVL_ID id, const KVL_Rect* rect);
int KVL_GetPlayerViewPort(KVL_ID id, KVL_Rect* rect);
int KVL_SetPlayerAlphaLevel(KVL_ID id, int alpha);
int KVL_GetPlayerAlphaLevel(KVL_ID id);
int KVL_SetPlayerVisible(KVL_ID id, int visible);
int KVL_IsPlayerVisible(KVL_ID id);
int KVL_SetPlayerDisplayMode(KVL_ID id, int mode);
int KVL_GetPlayerDisplayMode(KVL_ID id);

/* Players: track lists (array allocated by the library) and the last multicast event. */
int KVL_GetVideoTrackList(KVL_ID id, KVL_TrackInfo** list, int* count);
int KVL_GetAudioTrackList(KVL_ID id, KVL_TrackInfo** list, int* count);
int KVL_GetSubtitleTrackList(KVL_ID id, KVL_TrackInfo** list, int* count);
int KVL_GetTeletextTrackList(KVL_ID id, KVL_TrackInfo** list, int* count);
int KVL_GetLastMulticastEvent(KVL_ID id, KVL_MulticastEvent* event);

/* Graphics plane and output resolution. */
int KVL_SetGraphicsViewport(const KVL_Rect* rect);
int KVL_GetGraphicsViewport(KVL_Rect* rect);
int KVL_SetGraphicsVisible(int visible);
int KVL_IsGraphicsVisible(void);
int KVL_SetGraphicsAlphaLevel(unsigned int alpha);
int KVL_GetGraphicsAlphaLevel(void);
int KVL_SetResolution(const KVL_Resolution* resolution);

/* Screen layouts. */
int KVL_SetCurrentLayout(int layout);
int KVL_GetCurrentLayout(void);
int KVL_SwitchToNextLayout(void);

/* Chroma key. */
int KVL_SetChromaKey(KVL_ChromaKey color);
int KVL_GetChromaKey(KVL_ChromaKey* color);
int KVL_SetChromaKeyEnable(int enable);
int KVL_IsChromaKeyEnable(void);

/* Output order (array allocated by the library on the way out) and output state. */
int KVL_SetOrder(const int* order, int count);
int KVL_GetOrder(int** order, int* count);
int KVL_IsOutportsEnabled(void);
int KVL_GetHdmiState(void);

/* Boot parameters; the value buffer holds KVL_BOOT_PARAM_VALUE_SIZE bytes. */
int KVL_GetBootParamValue(const char* key, char* value);
int KVL_SetBootParamValue(const char* key, const char* value);
int KVL_SyncBootParams(void);

/* Device texts (allocated by the library) and firmware upgrade. */
int KVL_GetDeviceModel(char** model);
int KVL_GetFirmwareVersion(char** version);
int KVL_GetDeviceSerialNumber(char** serial);
int KVL_UpgradeFirmware(const char* url);

/* Recordings, with one callback shared by all of them. */
int KVL_SetRecordsSharedCallback(KVL_EventCallback callback);
int KVL_CleanRecordsSharedCallback(void);
int KVL_AddRecord(const char* url, const char* file, uint32_t start, int32_t duration);
int KVL_GetRecordsList(KVL_RecordInfo** records, int* count);
int KVL_GetRecordStatus(KVL_ID id);
int KVL_SetRecordStartTime(KVL_ID id, uint32_t start);
int KVL_SetRecordDuration(KVL_ID id, int32_t duration);
int KVL_SetRecordFilename(KVL_ID id, const char* file);
int KVL_SetRecordUrl(KVL_ID id, const char* url);
/* The text stays the library's: valid until the recording changes or goes; not freed. */
const char* KVL_GetRecordFilename(KVL_ID id);
int KVL_CleanUpRecords(void);
int KVL_DeleteRecord(KVL_ID id);

#ifdef __cplusplus
}
#endif

#endif
