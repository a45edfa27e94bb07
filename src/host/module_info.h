// The module record and the entry points a host reaches through it.
#pragma once

#include <cstddef>

#include "orvalune_plugin.h"
#include "platform/export.h"

namespace orvalune {

using AudioFrame = OrvaluneAudioFrame;
using ModuleInfo = OrvaluneModuleInfo;

static_assert(offsetof(AudioFrame, spectrum) == 1028, "spectrum starts at byte 1028");
static_assert(sizeof(AudioFrame) >= 1540, "the record covers both spectrum channels");
static_assert(sizeof(void*) != 4 || sizeof(ModuleInfo) == 40, "ten 32-bit words");

// The one static record, never modified; the host reads it in place.
const ModuleInfo* QueryModuleInfo();

ORVALUNE_HOST_ENTRY void Initialize();
ORVALUNE_HOST_ENTRY int32_t Render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                   const AudioFrame* frame);
ORVALUNE_HOST_ENTRY int32_t SettingsStub();

}  // namespace orvalune
