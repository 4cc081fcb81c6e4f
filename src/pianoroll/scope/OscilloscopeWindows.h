#pragma once

#include "pianoroll/scope/OscilloscopeWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class QuillotoneAudioProcessor;

namespace quillotone
{
// The roll's open visualisers (at most six); it owns them as its children. Message thread.
class OscilloscopeWindows
{
public:
    static constexpr int maxOpen = 6;

    // Where window n (0 for the first) goes over the note area at interface scale s: centred, 30 s
    // below its top, each further one 26 s right and down; every scaled length truncated alone.
    static juce::Rectangle<int> placement (juce::Rectangle<float> noteArea, float s, int n);

    // Opens one more over the note area (x, y, width, height), offset by the number already open;
    // nothing when six are open. `feed` hands the window its data before it shows; the processor's
    // scope tap goes on with it. The window asks to close through onClose, and its removal is
    // posted (it asks from inside its own press) with safe pointers to the roll and the window, so
    // a stale removal finds nothing.
    OscilloscopeWindow* open (juce::Component& roll, QuillotoneAudioProcessor& processor, juce::Rectangle<float> noteArea, float s,
                              const std::function<void (OscilloscopeWindow&)>& feed = {});
    int count() const noexcept { return (int)windows.size(); }
    OscilloscopeWindow* get (int i) const noexcept { return windows[(size_t)i].get(); }
    OscilloscopeWindow* newest() const noexcept { return windows.empty() ? nullptr : windows.back().get(); }
    // Removes one now: not active, stopped, hidden, out of the roll, deleted; after the last one
    // the scope tap is let go, then the roll repaints. Nothing for a window not in the list.
    void close (OscilloscopeWindow& w);
    // Every window hidden and taken out first, then all deleted; the tap let go (also with none
    // open) and the roll repainted. The next one opens at the first place again.
    void closeAll (juce::Component& roll, QuillotoneAudioProcessor* processor);
    // After the last one closed (the header scope may still want the tap); when empty, the
    // processor's tap goes off.
    std::function<void()> onAllClosed;

private:
    void releaseTap (QuillotoneAudioProcessor* processor);

    std::vector<std::unique_ptr<OscilloscopeWindow>> windows;
    juce::Component::SafePointer<juce::Component> owner;
    QuillotoneAudioProcessor* tapped = nullptr;
};
} // namespace quillotone
