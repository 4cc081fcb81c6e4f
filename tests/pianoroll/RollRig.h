#pragma once

// The one test rig of the piano roll: a roll of fixed size around its own NoteSequence, with or
// without a processor, fake clocks, painting into an image, and synthesized mouse and key input.
// Every roll test builds on this; extend it rather than making another.

#include "pianoroll/PianoRollEditor.h"
#include "support/TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <filesystem>
#include <memory>

class QuillotoneAudioProcessor;

namespace rollrig
{

// The three clocks of the roll, moved by hand.
struct FakeClocks
{
    std::uint32_t ms = 1000;
    double hiResMs = 1000.0;
    std::int64_t wallMs = 1'700'000'000'000;

    void advance (int milliseconds)
    {
        ms += (std::uint32_t) milliseconds;
        hiResMs += milliseconds;
        wallMs += milliseconds;
    }
};

class RollRig
{
public:
    explicit RollRig (int width = 1000, int height = 600, QuillotoneAudioProcessor* processor = nullptr);
    ~RollRig();

    NoteSequence sequence;
    FakeClocks clocks;
    std::unique_ptr<PianoRollEditor> roll;
    juce::StringArray statusMessages;

    PianoRollEditor& operator*() { return *roll; }
    PianoRollEditor* operator->() { return roll.get(); }
    quillotone::RollView& view() { return roll->getView(); }

    // A note in the sequence; returns its id.
    int addNote (int noteNumber, double start, double length);

    // Paints the whole roll into a new image (one frame).
    juce::Image paint();
    // Paints with the paint probe armed at p; returns the probe's text.
    juce::String paintWithProbe (juce::Point<int> p, juce::Image* out = nullptr);
    void tick() { roll->runTickForTests(); }
    void advance (int ms) { clocks.advance (ms); }

    // Synthesized input on the roll.
    juce::MouseEvent mouseAt (juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1) const;
    void wheel (juce::Point<float> p, float deltaY, juce::ModifierKeys mods = {}, float deltaX = 0.0f);
    bool key (const juce::KeyPress& k) { return roll->keyPressed (k); }

    // Saves an image as PNG in this test's folder and returns its path.
    std::filesystem::path savePng (const juce::Image& image, const char* name);

private:
    std::filesystem::path folder;
};

// Pixel helpers.
inline juce::Colour pixel (const juce::Image& image, float x, float y) { return image.getPixelAt ((int) x, (int) y); }
bool nearColour (juce::Colour a, juce::Colour b, int tolerance = 24);

} // namespace rollrig
