#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The metronome's sound and volume, opened from the metronome button's right click in a call-out
// box: the mode (click, tone, MIDI note), the volume 0..200 %, and the MIDI click's note and
// channel. It draws itself and reports every change at once.
class MetronomeVolumePopup : public juce::Component
{
public:
    struct MidiClick
    {
        int channel = 16, note = 69;
    };

    MetronomeVolumePopup (float volume, int mode, MidiClick click, bool midiEffectBuild);

    std::function<void (float)> onVolumeChanged;
    std::function<void (int)> onModeChanged;
    std::function<void (const MidiClick&)> onMidiClickChanged;

    float getVolume() const noexcept { return volume; }
    int getMode() const noexcept { return mode; }
    const MidiClick& getMidiClick() const noexcept { return click; }
    void setVolume (float v);
    void step (int stepper, int delta); // 0 the note, 1 the channel
    // The level text of the header ("100%", "MUTED", "no audio").
    juce::String levelText() const;
    static juce::String noteName (int note); // "C4" for 60
    juce::Rectangle<float> getTrack() const;
    juce::Rectangle<float> getModeButton (int i) const { return modeButtons[(size_t)i]; }
    juce::Rectangle<float> getStepperButton (int stepper, bool plus) const
    {
        return (plus ? plusButtons : minusButtons)[(size_t)stepper];
    }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

private:
    void volumeFromX (float x);
    float headerHeight() const;
    void paintStepper (juce::Graphics&, int index, const juce::String& value, juce::Rectangle<float> field);

    int mode = 0;
    MidiClick click;
    bool midiEffect = false;
    std::array<juce::Rectangle<float>, 2> minusButtons, plusButtons, valueAreas;
    std::array<juce::Rectangle<float>, 3> modeButtons;
    float volume = 1.0f;
    bool downInHeader = false;
};

// The call-out box around the header's small pop-ups: a dark glass gradient and a thin outline.
class GlassCallOutLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override;
};
