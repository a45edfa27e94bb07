// The part of FFmpeg's transform interface the host spectrum calls, for the
// WebAssembly build, where FFmpeg's libraries are not at hand: the forward
// real FFT (AV_TX_FLOAT_RDFT) only, implemented in web/fft/transform.cpp.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef struct AVTXContext AVTXContext;
typedef void (*av_tx_fn)(AVTXContext* s, void* out, void* in, ptrdiff_t stride);

enum AVTXType { AV_TX_FLOAT_RDFT = 6 };

// Forward real FFT of len floats (len a power of two) into len / 2 + 1
// complex values (re, im interleaved), multiplied by *scale.  Returns 0, or
// a negative number for anything else.
int av_tx_init(AVTXContext** ctx, av_tx_fn* tx, enum AVTXType type, int inv, int len,
               const void* scale, uint64_t flags);
void av_tx_uninit(AVTXContext** ctx);
