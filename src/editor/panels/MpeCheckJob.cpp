/*
 * Runs measureMpeResponse on its own thread and brings the result back to the message thread
 * through an AsyncUpdater. A non-null copy is what marks the job as running, so letCopyGo also
 * makes it free for the next start.
 */
#include "editor/panels/MpeCheckJob.h"

#include "hosting/FaultGuard.h"

#include <vector>

namespace quillotone
{
    MpeCheckJob::~MpeCheckJob() { cancelAndJoin(); }

    bool MpeCheckJob::start (std::shared_ptr<juce::AudioPluginInstance> copyToMeasure, double sampleRate, int sentRange,
                             Finished finished)
    {
        if (isRunning() || copyToMeasure == nullptr)
            return false;
        // Assigning to a std::thread that is still joinable ends the program.
        if (thread.joinable())
            thread.join();
        copy = std::move (copyToMeasure);
        onFinished = std::move (finished);
        stop.store (false);
        crashed = false;
        reading = {};
        // The guard's handlers and the thread's spare signal stack are set up here, off that thread.
        faultguard::prepare();
        thread = std::thread (
            [this, measured = copy.get(), sampleRate, sentRange]
            {
                MpeCheckReading heard;
                const bool returned = faultguard::call (
                    [&heard, measured, sampleRate, sentRange, this]
                    { heard = measureMpeResponse (*measured, sampleRate, sentRange, &stop); },
                    faultguard::allFaults);
                reading = heard;
                crashed = !returned;
                // Must come after both results are written, as it sets off the join and the
                // reading of them.
                triggerAsyncUpdate();
            });
        return true;
    }

    void MpeCheckJob::handleAsyncUpdate()
    {
        if (!isRunning())
            return;
        if (thread.joinable())
            thread.join();
        letCopyGo();
        // Moved out and cleared before the call, so the callback can start a new check without its
        // own onFinished being wiped afterwards.
        auto finished = std::move (onFinished);
        onFinished = nullptr;
        if (finished)
            finished (reading, crashed);
    }

    void MpeCheckJob::cancelAndJoin()
    {
        stop.store (true);
        if (thread.joinable())
            thread.join();
        // Cancelled after the join, when the thread can no longer trigger another update.
        cancelPendingUpdate();
        letCopyGo();
        onFinished = nullptr;
    }

    void MpeCheckJob::letCopyGo()
    {
        if (copy == nullptr)
            return;
        if (crashed)
        {
            keepFaultedCopy (std::move (copy));
            copy = nullptr;
            return;
        }
        copy->releaseResources();
        copy.reset();
    }

    void MpeCheckJob::keepFaultedCopy (std::shared_ptr<juce::AudioPluginInstance> faultedCopy)
    {
        // The vector is on the heap and never deleted, so no destructor frees the copies at exit.
        static auto* faulted = new std::vector<std::shared_ptr<juce::AudioPluginInstance>>();
        if (faultedCopy != nullptr)
            faultguard::keepCodeLoaded (faultedCopy->getPluginDescription().fileOrIdentifier);
        faulted->push_back (std::move (faultedCopy));
    }
} // namespace quillotone
