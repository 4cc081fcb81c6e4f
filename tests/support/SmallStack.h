#pragma once

#include <cstddef>
#include <functional>
#include <pthread.h>

// Runs work to its end on a thread of its own whose stack has the given size, as a worker thread's
// would: input that recurses too deep overflows it here rather than passing on the main thread's
// large stack. False when the thread could not be made.
namespace testenv
{
    inline bool runOnStack (std::size_t stackBytes, std::function<void()> work)
    {
        pthread_attr_t attributes;
        if (pthread_attr_init (&attributes) != 0)
            return false;
        bool started = pthread_attr_setstacksize (&attributes, stackBytes) == 0;
        pthread_t thread;
        auto body = [] (void* arg) -> void* {
            (*static_cast<std::function<void()>*> (arg))();
            return nullptr;
        };
        started = started && pthread_create (&thread, &attributes, body, &work) == 0;
        if (started)
            pthread_join (thread, nullptr);
        pthread_attr_destroy (&attributes);
        return started;
    }
} // namespace testenv
