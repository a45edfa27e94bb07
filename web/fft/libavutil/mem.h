// FFmpeg's allocation functions as the host spectrum calls them, for the
// WebAssembly build (web/fft/transform.cpp).
#pragma once

#include <stddef.h>

void* av_malloc(size_t size);
void av_free(void* ptr);
