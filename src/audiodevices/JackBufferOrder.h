#pragma once

#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define QUILLOTONE_JACK_ORDER_SEEN 1
 #endif
#endif
#if defined(__SANITIZE_THREAD__)
 #define QUILLOTONE_JACK_ORDER_SEEN 1
#endif
#if defined(QUILLOTONE_JACK_ORDER_SEEN)
 #include <sanitizer/tsan_interface.h>
#endif

// JACK runs the clients of a server in the order of their connections every period: a client that
// reads a port's buffer runs after the client that wrote it, and the next period's writer after
// every reader of the last. It keeps that order with futexes in shared memory, which
// ThreadSanitizer cannot see. These tell the tool, so samples handed from one client's thread to
// another's through a port buffer are checked like any other hand-over: a client in this process
// calls periodBegins on each port buffer before it touches it in a period, and periodEnds on each
// once it is done with it. Nothing at all in other builds.
namespace quillotone::jackorder
{
#if defined(QUILLOTONE_JACK_ORDER_SEEN)
inline void periodBegins (const void* buffer) noexcept { __tsan_acquire (const_cast<void*> (buffer)); }
inline void periodEnds (const void* buffer) noexcept { __tsan_release (const_cast<void*> (buffer)); }
#else
inline void periodBegins (const void*) noexcept {}
inline void periodEnds (const void*) noexcept {}
#endif
} // namespace quillotone::jackorder
