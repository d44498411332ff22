#pragma once

// Which sanitizer this program is built with, for `#if`: each macro is 1 or 0. gcc tells it
// with __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__; clang (before 16 at least) defines neither
// and answers __has_feature instead. The address, thread and memory sanitizers each bring their
// own allocator and make a program several times slower; the undefined-behaviour sanitizer
// alone does neither, so it does not count here.
#if defined(__SANITIZE_ADDRESS__)
 #define VARN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define VARN_ADDRESS_SANITIZER 1
 #endif
#endif
#if ! defined(VARN_ADDRESS_SANITIZER)
 #define VARN_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__)
 #define VARN_THREAD_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define VARN_THREAD_SANITIZER 1
 #endif
#endif
#if ! defined(VARN_THREAD_SANITIZER)
 #define VARN_THREAD_SANITIZER 0
#endif

// gcc has no memory sanitizer.
#if defined(__has_feature)
 #if __has_feature(memory_sanitizer)
  #define VARN_MEMORY_SANITIZER 1
 #endif
#endif
#if ! defined(VARN_MEMORY_SANITIZER)
 #define VARN_MEMORY_SANITIZER 0
#endif

// A sanitized build: its own malloc, and a slow one.
#define VARN_SANITIZED_BUILD (VARN_ADDRESS_SANITIZER || VARN_THREAD_SANITIZER || VARN_MEMORY_SANITIZER)
