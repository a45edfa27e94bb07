/* The plug-in contract of the Orvalune visualiser, as a host sees it.
 *
 * A host loads the library, calls QueryModule for the module record, calls
 * Initialize once and then Render once per video frame.  Every entry point
 * uses the platform's default calling convention for plain functions, in
 * which the caller removes the arguments.
 *
 * This header is plain C so that any host can include it. */
#ifndef ORVALUNE_PLUGIN_H
#define ORVALUNE_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the host hands over with every frame.  Only the two spectrum
 * channels are read: 256 bins each, one unsigned byte per bin. */
typedef struct OrvaluneAudioFrame {
  uint32_t timeMs;          /* the host's time stamp; not used */
  uint8_t hostData[1024];   /* host data the visualiser never reads */
  uint8_t spectrum[2][256]; /* channel 0 at byte 1028, channel 1 at 1284 */
} OrvaluneAudioFrame;

typedef void (*OrvaluneInitializeFn)(void);
/* pixels: 0x00RRGGBB words, row-major; width and height in pixels; pitch is
 * the distance between row starts counted in pixels.  Returns 1. */
typedef int32_t (*OrvaluneRenderFn)(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                    const OrvaluneAudioFrame* frame);
/* Ignores whatever the host passes and returns 1: there are no settings. */
typedef int32_t (*OrvaluneSettingsFn)(void);

/* Ten consecutive words on a 32-bit build; the same fields in the same order
 * with native pointers on 64-bit builds. */
typedef struct OrvaluneModuleInfo {
  uint32_t version; /* 0 */
  const char* name; /* "The Orvalune" */
  uint32_t flags;   /* 2 */
  OrvaluneInitializeFn initialize;
  OrvaluneRenderFn render;
  OrvaluneSettingsFn saveSettings;
  OrvaluneSettingsFn openSettings; /* the same function as saveSettings */
  uint32_t reserved[3];            /* 0 */
} OrvaluneModuleInfo;

typedef const OrvaluneModuleInfo* (*OrvaluneQueryModuleFn)(void);
typedef uint32_t (*OrvaluneMillisecondsFn)(void);
/* Linux only: replaces the millisecond counter the frame clock reads, for
 * hosts that render offline at a fixed frame rate.  NULL restores the
 * system counter. */
typedef void (*OrvaluneSetClockFn)(OrvaluneMillisecondsFn millis);

#define ORVALUNE_QUERY_MODULE_SYMBOL "QueryModule"
#define ORVALUNE_SET_CLOCK_SYMBOL "OrvaluneSetClock"

#ifdef __cplusplus
}
#endif

#endif /* ORVALUNE_PLUGIN_H */
