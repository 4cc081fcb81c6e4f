#pragma once

// A component of this process shown in a titled top-level window on the test display, for tests
// that drive their own windows through X11: the window found there, placed where the component
// thinks it is, laid out and painted before the first input, and every input followed by a wait
// until the window has handled it. The X11 side is the one window rig (support/X11Window.h).

#include "support/WaitFor.h"
#include "support/X11Window.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace testenv
{
class ShownWindow
{
public:
    // Shows `content` (not owned, must outlive this) and waits until the window is ready.
    ShownWindow (juce::Component& content, const char* title, juce::Point<int> topLeft = { 20, 20 });
    ~ShownWindow();
    ShownWindow (const ShownWindow&) = delete;
    ShownWindow& operator= (const ShownWindow&) = delete;

    // The window was found on the display, has the size and place its component has, and has
    // handled what came before the first input.
    bool isReady() const noexcept { return ready; }

    X11Session x11;
    unsigned long xWindow = 0;
    juce::DocumentWindow& window() { return *topLevel; }

    // One look's pause in a wait on this window: the message loop run and the window woken (input
    // the toolkit read off the connection during a paint waits for the next thing that arrives).
    void pumpAwake();

    // Waits until the window has handled every input sent to it so far (false at the ceiling).
    bool handled();
    // The pointer moved to a screen point and seen there; then the press and release, handled.
    bool moveTo (juce::Point<int> screen);
    bool clickAt (juce::Point<int> screen, int button = 1);
    // A key by its keysym name, typed and handled.
    bool typeKey (const char* keySymName, bool ctrl = false, bool shift = false);

    // Waits until the condition holds, the loop pumped and the window woken between looks.
    bool waitFor (const std::function<bool()>& condition, int ceilingMs = waitCeilingMs);

    // The window's pixels once the input sent so far and the paints it asked for are on screen.
    juce::Image capture();
    // Captures until `done` holds of the picture or the ceiling passes (the last picture either way).
    juce::Image captureUntil (const std::function<bool (const juce::Image&)>& done, int ceilingMs = waitCeilingMs);

private:
    std::unique_ptr<juce::DocumentWindow> topLevel;
    bool ready = false;
};
} // namespace testenv
