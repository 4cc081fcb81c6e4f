#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Runs one save at a time on a thread of its own: the encoding and writing of a snapshot taken on
// the message thread, so a large sketch's autosave never stops the window. A save still running
// when the next is asked for is not started twice. Its ending (revision bookkeeping, pruning, the
// status line) runs once on the message thread: posted when the work is done, or at once from
// waitUntilDone, whichever comes first, so a save that waits for the running one finds its ending
// already done. Destruction waits for a running save and drops its ending.
//
// start, waitUntilDone and the endings: message thread.
namespace quillotone
{
    class BackgroundSave
    {
    public:
        BackgroundSave() = default;
        ~BackgroundSave();
        BackgroundSave (const BackgroundSave&) = delete;
        BackgroundSave& operator= (const BackgroundSave&) = delete;

        // False (and nothing started) while a save is still running or its ending has not run.
        bool start (std::function<bool()> work, std::function<void (bool ok)> ending);
        bool isBusy() const noexcept;
        // Blocks until the running save's work is done, then runs its ending if it has not run.
        void waitUntilDone();

    private:
        struct Job
        {
            std::function<bool()> work;
            std::function<void (bool)> ending;
            std::atomic<bool> done{false};
            bool ok = false;
            bool ended = false; // message thread
        };

        void finish (const std::shared_ptr<Job>& job);
        void join();

        std::thread worker;
        std::shared_ptr<Job> current;
        // Posted endings hold this; it is reset when the saver goes.
        std::shared_ptr<BackgroundSave*> self = std::make_shared<BackgroundSave*> (this);
    };
} // namespace quillotone
