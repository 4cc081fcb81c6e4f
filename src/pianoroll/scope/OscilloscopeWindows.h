#pragma once

#include "pianoroll/scope/ScopeCapture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class QuillotoneAudioProcessor;

namespace quillotone
{
// A small floating visualiser over the notes: the processor's output wave, triggered on a rising
// zero crossing so it stands still, redrawn every 16 ms. Dragged by its title, closed by its cross.
class OscilloscopeWindow : public juce::Component, private juce::Timer
{
public:
    explicit OscilloscopeWindow (QuillotoneAudioProcessor& processor);
    ~OscilloscopeWindow() override;

    std::function<void (OscilloscopeWindow&)> onClose;
    // The roll's answers: the note a pick lands on (id, note number; id -1 none) and a note's
    // sounding frequency by id.
    std::function<std::pair<int, int>()> pickedNote;
    std::function<float (int)> noteFrequency;
    juce::Rectangle<int> getCloseButtonBounds() const;
    // The samples last drawn (newest last), for tests.
    const std::vector<float>& getShownSamples() const noexcept { return shown; }
    // One tick of the window's timer: nothing while it is hidden or its window minimised (false
    // then); else the pick, the live frequency, the capture of the rings, the sample clock, the
    // peak and the followed frequency, in that order.
    bool tick();
    void capture(); // the capture part of the tick alone
    scope::CaptureState& captureState() noexcept { return capturing; }
    double grooveQueryBeat() const noexcept { return lastGrooveQueryBeat; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    void timerCallback() override;
    bool onScreen() const;
    QuillotoneAudioProcessor& processor;
    scope::CaptureState capturing;
    double lastGrooveQueryBeat = -1.0; // the Groove view's last asked beat; -1 asks afresh
    std::vector<float> shown;
    juce::ComponentDragger dragger;
    bool dragging = false;
};

// The roll's open visualisers (at most six); it owns them as its children.
class OscilloscopeWindows
{
public:
    static constexpr int maxOpen = 6;

    // Opens one more over the note area (x, y, width, height), offset by the number already open;
    // nothing when six are open. The processor's scope tap goes on with it.
    OscilloscopeWindow* open (juce::Component& roll, QuillotoneAudioProcessor& processor, juce::Rectangle<float> noteArea, float s);
    int count() const noexcept { return (int)windows.size(); }
    OscilloscopeWindow* get (int i) const noexcept { return windows[(size_t)i].get(); }
    void close (OscilloscopeWindow& w);
    // After the last one closed (the header scope may still want the tap).
    std::function<void()> onAllClosed;

private:
    std::vector<std::unique_ptr<OscilloscopeWindow>> windows;
};
} // namespace quillotone
