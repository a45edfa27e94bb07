// Symbol export for the plug-in's C entry points.
#pragma once

#if defined(_WIN32)
#define ORVALUNE_EXPORT extern "C" __declspec(dllexport)
#else
#define ORVALUNE_EXPORT extern "C" __attribute__((visibility("default")))
#endif
