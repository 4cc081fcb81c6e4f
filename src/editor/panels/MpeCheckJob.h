#pragma once

#include "editor/panels/MpeCheckMeasure.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace quillotone
{
    // The MPE check's measuring of a hidden copy of the played synth, on a thread of its own. The
    // job owns the copy and lets it go on the message thread only: when the measuring is over, or
    // at the latest in cancelAndJoin (the editor's teardown), which stops the measuring at its next
    // block and waits for the thread. So once the editor has gone no thread runs the copy's code
    // and no copy is left over for the framework's unloading of plug-in code at quit.
    class MpeCheckJob : private juce::AsyncUpdater
    {
    public:
        // Message thread, after the copy was let go; crashed: the copy's code crashed while
        // measured (the copy is then kept, never called or freed).
        using Finished = std::function<void (const MpeCheckReading& reading, bool crashed)>;

        MpeCheckJob() = default;
        ~MpeCheckJob() override;

        // Message thread, with a prepared copy: false (and nothing done) while one runs.
        bool start (std::shared_ptr<juce::AudioPluginInstance> copy, double sampleRate, int sentRange, Finished onFinished);
        bool isRunning() const noexcept { return copy != nullptr; }
        // Message thread: the measuring stops at its next block, its thread is waited for and the
        // copy let go here; the finished call never comes.
        void cancelAndJoin();

        // A copy whose code crashed is abandoned where it stood: never called, never freed, its
        // code kept loaded for the threads of its own that may still run. Message thread.
        static void keepFaultedCopy (std::shared_ptr<juce::AudioPluginInstance> copy);

    private:
        void handleAsyncUpdate() override;
        void letCopyGo();

        std::shared_ptr<juce::AudioPluginInstance> copy;
        std::thread thread;
        std::atomic<bool> stop{false};
        // Written by the measuring thread, read on the message thread after joining it.
        MpeCheckReading reading;
        bool crashed = false;
        Finished onFinished;

        JUCE_DECLARE_NON_COPYABLE (MpeCheckJob)
    };
} // namespace quillotone
