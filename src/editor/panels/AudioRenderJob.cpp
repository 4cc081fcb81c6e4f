#include "editor/panels/AudioRenderJob.h"

#include "processor/QuillotoneAudioProcessor.h"

#include <juce_events/juce_events.h>

namespace quillotone
{
    AudioRenderJob::AudioRenderJob (QuillotoneAudioProcessor& p) : processor (p) {}

    AudioRenderJob::~AudioRenderJob() { cancelAndJoin(); }

    bool AudioRenderJob::start (Work work, Finished onFinished)
    {
        if (running.load() || work == nullptr)
            return false;
        if (thread.joinable())
            thread.join();
        // The live output pauses while the sketch renders offline.
        savedOutputEnabled = processor.getSketchSettings().outputEnabled;
        restored = false;
        processor.getSketchSettings().outputEnabled = false;
        processor.applySketchSettings();
        processor.renderActive.store (true);
        cancel.store (false);
        running.store (true);
        thread = std::thread (
            [this, work = std::move (work), onFinished = std::move (onFinished), alive = receiver]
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
                        restoreProcessor();
                        if (onFinished)
                            onFinished (rendered);
                    });
            });
        return true;
    }

    void AudioRenderJob::restoreProcessor()
    {
        if (restored)
            return;
        restored = true;
        processor.getSketchSettings().outputEnabled = savedOutputEnabled;
        processor.applySketchSettings();
        processor.renderActive.store (false);
    }

    void AudioRenderJob::cancelAndJoin()
    {
        cancel.store (true);
        if (thread.joinable())
            thread.join();
        running.store (false);
        receiver->store (false);
        restoreProcessor();
    }
} // namespace quillotone
