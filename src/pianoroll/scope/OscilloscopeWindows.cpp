/*
 * Keeps the floating scope windows a roll has open, from staggered placement to deletion, and
 * switches the processor's scope tap with them. Opening builds a window, lets the caller feed it,
 * attaches it to the roll and starts its ticks before the list takes ownership. Closing stops and
 * detaches a window before deleting it, and once the list is empty control goes through
 * releaseTap.
 */
#include "pianoroll/scope/OscilloscopeWindows.h"

#include "processor/QuillotoneAudioProcessor.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace quillotone
{
juce::Rectangle<int> OscilloscopeWindows::placement (juce::Rectangle<float> area, float s, int n)
{
    // At least 20 s stays free on each side in a narrow area; one narrower than 40 s gives width 0
    // instead of a negative one.
    const int width = std::max (0, std::min ((int)area.getWidth() - (int)(40.0f * s), (int)(420.0f * s)));
    const int height = (int)(220.0f * s);
    const int step = (int)(26.0f * s);
    // For an area at 0, 0 and 800 wide with s = 1 and n = 2: width 420, x = 400 + 52 - 210 = 242,
    // y = 52 + 30 = 82.
    const int x = (int)(area.getX() + area.getWidth() * 0.5f) + step * n - width / 2;
    const int y = (int)area.getY() + step * n + (int)(30.0f * s);
    return {x, y, width, height};
}

OscilloscopeWindow* OscilloscopeWindows::open (juce::Component& roll, QuillotoneAudioProcessor& processor,
                                                juce::Rectangle<float> area, float s,
                                                const std::function<void (OscilloscopeWindow&)>& feed)
{
    if (count() >= maxOpen)
        return nullptr;
    owner = &roll;
    tapped = &processor;
    auto window = std::make_unique<OscilloscopeWindow> (processor);
    window->setSampleRateAndTempo (processor.getSampleRate(), processor.getTempoBpm());
    // The new window is not in the list yet, so count() is its zero-based place.
    window->setBounds (placement (area, s, count()));
    if (feed)
        feed (*window);
    // Posted: the cross is still in its press when it asks. The roll may be gone by then, or the
    // window closed with the others and another opened in its place.
    window->onClose = [this, safeRoll = juce::Component::SafePointer<juce::Component> (&roll)] (OscilloscopeWindow& w)
    {
        juce::MessageManager::callAsync ([this, safeRoll, safe = juce::Component::SafePointer<OscilloscopeWindow> (&w)]
        {
            // The posted call holds this object by a plain pointer, so the roll check covers it
            // only while the roll owns this object.
            if (safeRoll != nullptr && safe != nullptr)
                close (*safe);
        });
    };
    roll.addAndMakeVisible (*window);
    window->active = true;
    processor.setScopeActive (true);
    window->startTicking();
    window->toFront (false);
    windows.push_back (std::move (window));
    roll.repaint();
    return windows.back().get();
}

void OscilloscopeWindows::close (OscilloscopeWindow& w)
{
    const auto it = std::find_if (windows.begin(), windows.end(), [&w] (const std::unique_ptr<OscilloscopeWindow>& p) { return p.get() == &w; });
    if (it == windows.end())
        return;
    w.active = false;
    w.stopTicking();
    w.setVisible (false);
    if (auto* parent = w.getParentComponent())
        parent->removeChildComponent (&w);
    // The argument dangles after this line, so every use of it has to come before.
    windows.erase (it); // deletes it; the others keep their order
    if (windows.empty())
        releaseTap (tapped);
    if (owner != nullptr)
        owner->repaint();
}

void OscilloscopeWindows::closeAll (juce::Component& roll, QuillotoneAudioProcessor* processor)
{
    for (auto& w : windows)
    {
        w->active = false;
        w->stopTicking();
        w->setVisible (false);
        if (auto* parent = w->getParentComponent())
            parent->removeChildComponent (w.get());
    }
    windows.clear();
    releaseTap (processor);
    roll.repaint();
}

void OscilloscopeWindows::releaseTap (QuillotoneAudioProcessor* processor)
{
    // A set callback takes the decision over entirely: the processor is then left untouched here.
    if (onAllClosed)
        onAllClosed();
    else if (processor != nullptr)
        processor->setScopeActive (false);
}
} // namespace quillotone
