#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class PlatformWindowing;

namespace quillotone
{
    // Space while a hosted synth's window has the keyboard focus: the host would take it, so the
    // editor polls the system's key state and, on the press edge, when the focus lies inside the
    // editor's window or the hosted editor's (but no component of ours holds it), hands a Space to
    // the editor and leaves a breadcrumb. Message thread, once a tick.
    class SpaceLock
    {
    public:
        struct Inputs
        {
            bool enabled = false;     // "synthSpaceLock"
            bool synthReady = false;
            void* editorWindow = nullptr;
            void* hostedWindow = nullptr;
            bool componentHasFocus = false;
            bool spaceToDaw = false;  // the sketch's "spaceBarDAW"
        };

        // True when this tick handed the Space on.
        bool tick (const PlatformWindowing& windowing, const Inputs& in, const std::function<void()>& pressSpace,
                   const std::function<void (const juce::String&)>& breadcrumb);

    private:
        bool spaceWasDown = false;
    };
} // namespace quillotone
