#pragma once

#include "editor/header/HeaderControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The header's tempo field: minus and plus zones around the number, beat dots for the bar, a
// typing field, a tap pad from its menu. Every change goes out through onTempoChanged; inside a
// host the host's tempo rules and clicks go to onHostTempoClick.
class BpmDisplay : public HeaderControl, private juce::Timer
{
public:
    BpmDisplay();

    bool followHost = true; // the shown value is hostTempo; any local change clears it
    int beatIndex = -1, beatsPerBar = 4;
    double hostTempo = 120.0, tempo = 120.0;
    std::function<void (double)> onTempoChanged;
    std::function<void()> onStretchToTempo;
    bool hostDriven = false, canFollowHost = false;
    std::function<void()> onHostTempoClick;
    int stepFlash = 0; // -1 or +1 for 120 ms after a zone click

    double shownTempo() const noexcept { return followHost ? hostTempo : tempo; }
    bool overridesHost() const noexcept { return canFollowHost && !followHost; }
    // The number as drawn: whole tempos without decimals, others with the decimals they need.
    static juce::String tempoText (double bpm);
    // The number as the typing field offers it.
    static juce::String typingText (double bpm);
    float stepZoneWidth() const;
    // Where the number was last drawn and at what height.
    juce::Rectangle<int> getNumberBounds() const noexcept { return numberBounds; }
    float getNumberFontHeight() const noexcept { return numberFontHeight; }

    void showTypeEditor();
    void commitTypedTempo (bool apply);
    juce::TextEditor& getTypeEditor() noexcept { return typeEditor; }
    // The menu's results (1 type, 2 tap, 3 stretch), as the right-click menu delivers them.
    void menuResult (int id);
    // The right-click menu as it is shown (items greyed inside a host).
    juce::PopupMenu buildMenu() const;
    // What the tap pad's result does here.
    void tapTempoResult (double bpm);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The tap pad: taps a rhythm, reports the tempo of the last nine taps (a 2 s gap starts again).
    class TapTempoComp : public juce::Component
    {
    public:
        TapTempoComp();
        std::function<void (double)> onTapTempo;
        double tappedTempo = 0.0;
        std::vector<double> tapTimes;
        // One tap at a time on the high-resolution millisecond clock.
        void tapAt (double nowMs);
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override { repaint(); }
        void paint (juce::Graphics&) override;
    };

private:
    void timerCallback() override;
    void takeOverFromHost();
    void changeTempo (double newTempo);
    juce::TextEditor typeEditor;
    juce::Rectangle<int> numberBounds;
    float numberFontHeight = 14.0f;
};
