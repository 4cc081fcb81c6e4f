#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// Hosted plug-in editors on their way out. The framework's X11 embedding answers a resize of the
// plug-in's own window by posting a call that holds a raw pointer into the editor, so an editor
// deleted where it is dropped may leave such a call behind it. Every place that lets go of a hosted
// plug-in's editor hands it here instead: its embedded windows are cut loose at once (nothing more
// is posted for them) and it is deleted from a message posted then, behind every call already
// queued. Process-wide, message thread only; what is still here at the framework's shutdown is
// deleted then.
namespace quillotone::RetiredEditors
{
    // Hides the editor, takes it out of its parent and off the desktop, detaches the client window
    // of every embedding inside it, and deletes it once the calls queued before now have run.
    void retire (std::unique_ptr<juce::Component> editor);

    // Runs fn at once when no retired editor of the processor is left, else right after the last
    // one is deleted (so a new editor of that processor can be made there).
    void whenGone (const juce::AudioProcessor* processor, std::function<void()> fn);

    // Retired editors of the processor not deleted yet (all of them for null).
    int countFor (const juce::AudioProcessor* processor);
    inline bool isRetiring (const juce::AudioProcessor* processor) { return countFor (processor) > 0; }
    int count();

    // Deletes every retired editor now and runs what waited for them. Only where no call queued
    // before can run any more (the framework's shutdown does this by itself): a call the plug-in's
    // embedded window posted before its editor was retired would meet the editor gone. A window
    // torn down leaves its retired editors to their posted deletions: the hosts keep their
    // instances until then, even when the processor goes first.
    void deleteAllNow();
} // namespace quillotone::RetiredEditors
