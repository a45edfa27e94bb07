// Whether the tests are built with the address sanitizer, whose slower
// frames call for shorter long runs and whose allocator cannot be counted.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ORVALUNE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVALUNE_SANITIZED 1
#endif
#endif
#ifndef ORVALUNE_SANITIZED
#define ORVALUNE_SANITIZED 0
#endif
