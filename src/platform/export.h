// Symbol export for the plug-in's C entry points.
#pragma once

#if defined(_WIN32)
#define ORVALUNE_EXPORT extern "C" __declspec(dllexport)
#else
#define ORVALUNE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Entry points a host calls.  32-bit Windows hosts only keep the stack
// 4-byte aligned, while the SIMD code inside expects 16: realign on entry.
#if defined(_WIN32) && defined(__i386__)
#define ORVALUNE_HOST_ENTRY __attribute__((force_align_arg_pointer))
#else
#define ORVALUNE_HOST_ENTRY
#endif
