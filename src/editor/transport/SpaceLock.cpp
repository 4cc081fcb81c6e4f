/*
 * Turns the polled Space key into at most one call of pressSpace per press, by comparing the key
 * with the state stored on the tick before.
 */
#include "editor/transport/SpaceLock.h"

#include "ui/PlatformWindowing.h"

namespace quillotone
{
    bool SpaceLock::tick (const PlatformWindowing& windowing, const Inputs& in, const std::function<void()>& pressSpace,
                          const std::function<void (const juce::String&)>& breadcrumb)
    {
        if (!in.enabled || !in.synthReady)
            return false;
        const bool down = windowing.isSpaceKeyDown();
        bool fired = false;
        if (down && !spaceWasDown && !in.componentHasFocus)
        {
            const auto focus = windowing.keyboardFocusWindow();
            for (auto* w : {in.editorWindow, in.hostedWindow})
                if (w != nullptr && focus != nullptr && w != focus && windowing.windowContains (w, focus))
                {
                    if (breadcrumb)
                        breadcrumb (juce::String ("space lock: poll fired - focus inside the hosted synth, handing Space to the roll (mode: ")
                                    + (in.spaceToDaw ? "DAW" : "PLUGIN") + ")");
                    if (pressSpace)
                        pressSpace();
                    fired = true;
                    // One press hands on one Space, even if both windows contain the focus.
                    break;
                }
        }
        // Stored whether or not it fired: a Space pressed while a component has the focus can't
        // fire later in the same hold.
        spaceWasDown = down;
        return fired;
    }
} // namespace quillotone
