/*
 * Runs one job at a time on a worker thread and hands its result to the ending callback, either
 * through a message posted to the message thread or from waitUntilDone. Both ways lead to finish,
 * where `ended` stops a second call.
 */
#include "sketch/BackgroundSave.h"

#if JUCE_LINUX
 #include <sys/resource.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

namespace quillotone
{
    // A message still queued finds the cleared pointer and does nothing, so a pending ending is
    // dropped. The join still waits for the work.
    BackgroundSave::~BackgroundSave()
    {
        *self = nullptr;
        join();
    }

    bool BackgroundSave::isBusy() const noexcept
    {
        return current != nullptr && !current->ended;
    }

    bool BackgroundSave::start (std::function<bool()> work, std::function<void (bool)> ending)
    {
        if (isBusy())
            return false;
        // A finished thread stays joinable, and assigning over a joinable std::thread terminates
        // the program.
        join();
        auto job = std::make_shared<Job>();
        job->work = std::move (work);
        job->ending = std::move (ending);
        current = job;
        std::weak_ptr<BackgroundSave*> owner = self;
        worker = std::thread (
            [job, owner]
            {
#if JUCE_LINUX
                // Below the message thread, so that on a busy machine the window goes first.
                setpriority (PRIO_PROCESS, (id_t)syscall (SYS_gettid), 10);
#endif
                job->ok = job->work();
                // Pairs with the acquire load in finish, which makes `ok` visible there.
                job->done.store (true, std::memory_order_release);
                juce::MessageManager::callAsync (
                    [job, owner]
                    {
                        const auto alive = owner.lock();
                        if (alive != nullptr && *alive != nullptr)
                            (*alive)->finish (job);
                    });
            });
        return true;
    }

    void BackgroundSave::join()
    {
        if (worker.joinable())
            worker.join();
    }

    void BackgroundSave::waitUntilDone()
    {
        if (current == nullptr)
            return;
        join();
        finish (current);
    }

    void BackgroundSave::finish (const std::shared_ptr<Job>& job)
    {
        if (job->ended || !job->done.load (std::memory_order_acquire))
            return;
        // Set before the call, so isBusy is already false inside the ending.
        job->ended = true;
        if (job->ending)
            job->ending (job->ok);
        if (current == job)
            current.reset();
    }
} // namespace quillotone
