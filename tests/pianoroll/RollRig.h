#pragma once

// The one test rig of the piano roll: a roll of fixed size around its own NoteSequence, with or
// without a processor, fake clocks, painting into an image, and synthesized mouse and key input.
// Every roll test builds on this; extend it rather than making another.

#include "pianoroll/PianoRollEditor.h"
#include "support/TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QuillotoneAudioProcessor;

namespace testenv
{
class WindowDamage;
}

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
    // A roll editing another sequence than its own (the processor's live one, as in the program).
    RollRig (int width, int height, QuillotoneAudioProcessor* processor, NoteSequence& edited);
    ~RollRig();

    NoteSequence sequence;
    FakeClocks clocks;
    std::unique_ptr<PianoRollEditor> roll;
    juce::StringArray statusMessages;
    std::vector<int> statusDurations; // ms, one per message

    PianoRollEditor& operator*() { return *roll; }
    PianoRollEditor* operator->() { return roll.get(); }
    quillotone::RollView& view() { return roll->getView(); }

    // A note in the sequence; returns its id.
    int addNote (int noteNumber, double start, double length);

    // Paints the whole roll into a new image (one frame).
    juce::Image paint();
    // The roll shown as in a window from now on: its repaints are kept as the window's damage and
    // painted, only they, into the window's kept picture (see support/WindowDamage.h).
    testenv::WindowDamage& inWindow (float deviceScale = 1.0f);
    // Paints with the paint probe armed at p; returns the probe's text.
    juce::String paintWithProbe (juce::Point<int> p, juce::Image* out = nullptr);
    void tick() { roll->runTickForTests(); }
    void advance (int ms) { clocks.advance (ms); }

    // Synthesized input on the roll.
    juce::MouseEvent mouseAt (juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1) const;
    void wheel (juce::Point<float> p, float deltaY, juce::ModifierKeys mods = {}, float deltaX = 0.0f);

    // A pointer gesture as the framework delivers it: one press, drags and one release sharing the
    // press position and time, later events later, mouseWasDragged once the pointer left the press.
    // The modifiers (buttons included) are also the live modifiers while the gesture runs.
    void press (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1);
    void dragTo (juce::Point<float> p);
    // A drag event whose live modifiers differ from the event's (a key pressed or let go mid-drag).
    void dragTo (juce::Point<float> p, juce::ModifierKeys live);
    void release (juce::Point<float> p);
    // The presses and releases of a double (or triple) click, and the roll's double-click callbacks
    // after the second and later releases.
    void doubleClick (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 2);
    // press, `steps` drags along the line, release.
    void dragGesture (juce::Point<float> from, juce::Point<float> to, int steps = 8,
                      juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    // Where a beat and a pitch are on the roll (row centre).
    juce::Point<float> at (double beat, double pitch) const;
    bool key (const juce::KeyPress& k) { return roll->keyPressed (k); }

    // The menus the roll showed through its presenter, newest last; choose runs the newest one's
    // callback with an item id, as a pick on screen would.
    struct ShownMenu
    {
        juce::PopupMenu menu;
        std::function<void (int)> callback;
        juce::PopupMenu::Options options;
    };
    std::vector<ShownMenu> shownMenus;
    std::vector<juce::StringArray> draggedOut; // the files each external drag-out handed over
    void chooseMenuItem (int id);

    // Saves an image as PNG in this test's folder and returns its path.
    std::filesystem::path savePng (const juce::Image& image, const char* name);

private:
    std::unique_ptr<testenv::WindowDamage> window;
    void make (int width, int height, QuillotoneAudioProcessor* processor, NoteSequence& edited);
    juce::MouseEvent gestureEvent (juce::Point<float> p, bool dragged, int stepMs) const;

    std::filesystem::path folder;
    juce::Point<float> downPos;
    juce::Time downTime;
    juce::ModifierKeys gestureMods;
    int gestureClicks = 1;
    int gestureMs = 0;
};

// Pixel helpers.
inline juce::Colour pixel (const juce::Image& image, float x, float y) { return image.getPixelAt ((int) x, (int) y); }
bool nearColour (juce::Colour a, juce::Colour b, int tolerance = 24);

} // namespace rollrig
