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
// zero crossing so it stands still, redrawn every 16 ms once its opener starts it. Dragged by its
// title, closed by its cross. Message thread; the roll that opens it owns it.
class OscilloscopeWindow : public juce::Component, private juce::Timer
{
public:
    explicit OscilloscopeWindow (QuillotoneAudioProcessor& processor);
    ~OscilloscopeWindow() override;

    // One note onset for the Groove view: where it falls in its beat, its strength 0..1, its span.
    struct GrooveHit
    {
        float offset = 0.0f, strength = 0.0f;
        double start = 0.0, end = 0.0;
    };

    // The roll's feeds, set by its opener; an empty one leaves the feature that needs it idle.
    std::function<void (OscilloscopeWindow&)> onClose;
    // The note a pick lands on (id, note number; id -1 none) and a note's sounding frequency by id.
    std::function<std::pair<int, int>()> pickedNote;
    std::function<float (int)> noteFrequency;
    std::function<double()> playheadBeat;
    std::function<std::vector<double>()> chordPitches;
    std::function<float()> level; // 0..1
    std::function<std::vector<GrooveHit> (double from, double to)> grooveHits;

    // The pitch the window starts from (the locked note's frequency; 0 until one is given).
    void setReferenceFrequency (float hz) noexcept { capturing.lockedNoteHz = hz; }
    float getReferenceFrequency() const noexcept { return capturing.lockedNoteHz; }
    // The processor's clock as the opener hands it over (kept when not positive).
    void setSampleRateAndTempo (double sampleRate, double tempo) noexcept;
    // Open from its opener's showing until its closing.
    bool active = false;
    void startTicking() { startTimer (16); }
    void stopTicking() { stopTimer(); }
    bool isTicking() const noexcept { return isTimerRunning(); }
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
