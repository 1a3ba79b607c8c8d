#pragma once

// BRINDLEX_SANITIZED is defined in a build with a sanitizer, whose runtime replaces the C
// library's allocation and locking functions itself: tests that replace them to count calls step
// aside there.
#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define BRINDLEX_SANITIZED 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define BRINDLEX_SANITIZED 1
#endif
