#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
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
    // editor has gone, looked at by a timer. What a holder still keeps when it goes (its host went
    // first, as when the processor follows its editor window before the message loop turns) passes
    // to the process's own holder, orphans(). Message thread only.
    class EditorHeldInstances : private juce::Timer
    {
    public:
        EditorHeldInstances() = default;
        ~EditorHeldInstances() override;

        // Destroys the instance now when it has no editor, else keeps it until its editor goes.
        void release (std::unique_ptr<juce::AudioPluginInstance> instance);
        // The same for an instance some other owner holds (a graph's node): the owner is dropped
        // once the instance's editor has gone.
        void keep (const juce::AudioProcessor& instance, std::shared_ptr<void> owner);
        // One look: destroys every held instance whose editor has gone (the timer does this).
        void drain();
        size_t size() const noexcept { return held.size(); }

        // The process's holder. It goes at the framework's shutdown, when no queued call can run
        // any more: it first deletes the editors still on their way out, through the hook the
        // editor side sets, then frees the instances. One whose editor still lives even then is
        // never freed (freeing it would leave its editor on freed memory).
        static EditorHeldInstances& orphans();
        static void setShutdownEditorFlush (std::function<void()> flush);

    private:
        void timerCallback() override { drain(); }
        void handOver (EditorHeldInstances& to);
        struct Held
        {
            const juce::AudioProcessor* instance = nullptr;
            std::shared_ptr<void> owner;
            bool editorSeenGone = false;
        };
        std::vector<Held> held;
        bool isOrphanage = false;
    };
} // namespace quillotone
