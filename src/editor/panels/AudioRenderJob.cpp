/*
 * Runs one render on its own thread and hands the result to the message thread. start saves and
 * switches off the live output, the thread runs the work and posts a message, and that message
 * restores the processor and reports the file. cancelAndJoin does the same clean-up early and
 * clears a shared flag that late messages check.
 */
#include "editor/panels/AudioRenderJob.h"

#include "processor/QuillotoneAudioProcessor.h"

#include <juce_events/juce_events.h>

namespace quillotone
{
    AudioRenderJob::AudioRenderJob (QuillotoneAudioProcessor& p) : processor (p) {}

    AudioRenderJob::~AudioRenderJob() { cancelAndJoin(); }

    bool AudioRenderJob::start (Work toRun, Finished onFinished)
    {
        if (running.load() || toRun == nullptr)
            return false;
        // A finished thread stays joinable until joined, and assigning over a joinable std::thread
        // ends the program.
        if (thread.joinable())
            thread.join();
        work = std::move (toRun);
        // The live output pauses while the sketch renders offline.
        savedOutputEnabled = processor.getSketchSettings().outputEnabled;
        restored = false;
        processor.getSketchSettings().outputEnabled = false;
        processor.applySketchSettings();
        processor.renderActive.store (true);
        cancel.store (false);
        running.store (true);
        // The message holds its own share of the flag, so it can test it after this object is
        // gone, before touching any member.
        thread = std::thread (
            [this, onFinished = std::move (onFinished), alive = receiver]
            {
                const auto rendered = work (cancel);
                running.store (false);
                juce::MessageManager::callAsync (
                    [this, rendered, onFinished, alive]
                    {
                        if (!alive->load())
                        {
                            if (rendered != juce::File())
                                rendered.deleteFile();
                            return;
                        }
                        // The thread is past the work and only posted this; a newer render's
                        // work (started in between) stays while it runs.
                        if (!running.load())
                            letWorkGo();
                        restoreProcessor();
                        if (onFinished)
                            onFinished (rendered);
                    });
            });
        return true;
    }

    void AudioRenderJob::restoreProcessor()
    {
        // Both the message and cancelAndJoin come here, and only the first restores. The flag
        // starts out true, so a job that never ran changes nothing.
        if (restored)
            return;
        restored = true;
        processor.getSketchSettings().outputEnabled = savedOutputEnabled;
        processor.applySketchSettings();
        processor.renderActive.store (false);
    }

    void AudioRenderJob::letWorkGo()
    {
        if (thread.joinable())
            thread.join();
        work = nullptr;
    }

    void AudioRenderJob::cancelAndJoin()
    {
        // Set before the join, which would otherwise wait for the whole render.
        cancel.store (true);
        letWorkGo();
        running.store (false);
        receiver->store (false);
        restoreProcessor();
    }
} // namespace quillotone
