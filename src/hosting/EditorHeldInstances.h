#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace quillotone
{
    // One look at an instance let go of while an editor of it lived: true once its editor has been
    // gone at an earlier look too. Not on the first look that finds it gone: the framework's VST3
    // host hands the plug-in a run loop shared by its editors and instances, and a turn of the
    // message loop collects the descriptor callbacks it will run before it runs any; freed in the
    // turn that deleted the editor, the last instance would take that run loop with it while a
    // callback of the turn still points at it. By a later look the editor's view has unregistered them.
    bool editorGoneSinceLastLook (const juce::AudioProcessor& instance, bool& editorSeenGone);

    // Plug-in instances let go of while an editor of theirs still lives: the editor's deletion is
    // deferred by its window (it may still be waited on by calls the plug-in's embedded window
    // posted), and an editor must never outlive its instance, so the instance is kept until its
    // editor has gone, looked at by a timer. Message thread only; whatever is still held when this
    // goes is never freed (freeing it would leave its editor on freed memory).
    class EditorHeldInstances : private juce::Timer
    {
    public:
        EditorHeldInstances() = default;
        ~EditorHeldInstances() override;

        // Destroys the instance now when it has no editor, else keeps it until its editor goes.
        void release (std::unique_ptr<juce::AudioPluginInstance> instance);
        // One look: destroys every held instance whose editor has gone (the timer does this).
        void drain();
        size_t size() const noexcept { return held.size(); }

    private:
        void timerCallback() override { drain(); }
        struct Held
        {
            std::unique_ptr<juce::AudioPluginInstance> instance;
            bool editorSeenGone = false;
        };
        std::vector<Held> held;
    };
} // namespace quillotone
