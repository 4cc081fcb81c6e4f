#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class QuillotoneAudioProcessor;

// The header's small oscilloscope of the output: locked to the lowest (highest, last) sounding
// note so the wave stands still, scrolling, or while playing unlocked a capture from just before
// each beat. A click opens the Visualizer, a right click its settings. It also draws the status
// label at its right end.
class HeaderScope : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    static constexpr int ringSize = 16384;

    HeaderScope();

    std::function<std::vector<double>()> getSoundingPitches;
    std::function<void()> onOpenVisualizer;
    std::function<bool()> hasVisualizer; // never asked by the scope itself
    std::function<void()> onHide, onTuningSnap;

    // The status label, set by the editor.
    juce::String statusText;
    juce::Colour statusColour;
    float storedTextWidth = 0.0f; // the reserved width; 0 measures the text
    bool lastShown = false;
    void setStatus (const juce::String& text, juce::Colour colour);

    // The processor it reads (null: only the frame and label are drawn).
    void setProcessor (QuillotoneAudioProcessor* p) noexcept { processor = p; }
    QuillotoneAudioProcessor* getProcessor() const noexcept { return processor; }
    // Shown: the tap on and the 16 ms acquisition running; hidden: stopped.
    void startScope();
    void stopScope();
    bool isRunning() const noexcept { return isTimerRunning(); }
    void acquire(); // one 16 ms step

    // Menu ids as the right-click menu gives them; applies and saves the settings.
    void applyMenuResult (int id);
    juce::PopupMenu buildMenu() const;

    // What the last step found, for tests and the paint.
    double getPeriod() const noexcept { return displayedPeriod; }
    int getCycles() const noexcept { return cycles; }
    int getDisplayLength() const noexcept { return displayLength; }
    double getDisplayStart() const noexcept { return displayStart; }
    double getTrigger() const noexcept { return trigger; }
    bool isPitchLocked() const noexcept { return pitchLocked; }
    bool isFrozen() const noexcept { return frozen; }
    int getMultiplier() const noexcept { return lastMultiplier; }
    float getGain() const noexcept { return gain; }
    int getRepaintsForTests() const noexcept { return repaints; }
    // The hold clock (milliseconds); tests put in their own.
    std::function<double()> clock;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }

private:
    void timerCallback() override { acquire(); }
    double now() const { return clock != nullptr ? clock() : juce::Time::getMillisecondCounterHiRes(); }
    void copyNewest (int n);
    void updateGain();
    void requestRepaint();
    void repaintGate (bool newData);
    int chordMultiplier (double f);

    QuillotoneAudioProcessor* processor = nullptr;
    juce::uint32 lastBeatCounter = 0;
    bool beatSeen = false;
    double beatPosition = 0.0;
    bool beatPending = false, frozen = false;
    float peak = 0.0f;
    bool quiet = false;
    std::vector<float> buffer = std::vector<float> ((size_t)ringSize, 0.0f);
    int bufferCount = 0;
    double bufferStart = 0.0, displayStart = 0.0;
    int displayLength = 0;
    juce::int64 counter = 0;
    int lastWrite = -1;
    double trigger = -1.0;
    std::vector<double> cachedPitches;
    double cachedFrequency = 0.0;
    int cachedMultiplier = 1, lastMultiplier = 1;
    double lastPeriodRestart = 0.0, lastPeriodMoved = 0.0, displayedPeriod = 0.0;
    float heldFrequency = 0.0f;
    double heldAtMs = 0.0;
    bool pitchLocked = false;
    float gain = 1.0f;
    int cycles = 0;
    int repaints = 0;
};
