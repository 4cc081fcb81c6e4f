/*
 * Keeps the roll's held eraser key and its briefly sounding notes in step with key, focus and
 * visibility changes. A hold begins in startHoldErase and ends through endHoldErase, reached from
 * a key release, a poll of holdEraseKeyHeld or focus loss. Transposed notes sound as (pitch,
 * channel) pairs in RollKeys, and whichever comes first, the note's timer or a stop, removes the
 * pair and sends its note-off. A generation number lets timers of an older audition recognise that
 * they are out of date.
 */
#include "pianoroll/keys/RollFocus.h"

#include "pianoroll/keys/KeyboardNotes.h"
#include "pianoroll/keys/NoteKeys.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

namespace quillotone
{
namespace
{
    // 8192 is the middle of the 14-bit wheel range 0..16383, so the channel plays unbent.
    juce::MidiMessage bendCentre (int channel) { return juce::MidiMessage::pitchWheel (channel, 8192); }
    juce::MidiMessage noteOff (int channel, int note) { return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0); }

    bool overlayOrModalOpen (const KeyTarget& t) { return t.keys.overlay.open || t.roll.panels.anyModalOpen(); }

    juce::MouseCursor toolCursor (int tool)
    {
        switch (tool)
        {
            case 1: // Point
            case 2: // Select
                return juce::MouseCursor::NormalCursor;
            case 3: // Cut
            case 7:
                return juce::MouseCursor::CrosshairCursor;
            case 4: // Brush
            case 5: // Stamp
            case 6: // Perform
                return juce::MouseCursor::PointingHandCursor;
            default: // Pencil
                return juce::MouseCursor::NormalCursor;
        }
    }

    // Every message of one audition pair: note-off and a centred wheel.
    void endPair (KeyTarget& t, int pitch, int channel)
    {
        t.keys.midi.sendUi (t.roll.processor, noteOff (channel, pitch));
        t.keys.midi.sendUi (t.roll.processor, bendCentre (channel));
    }
} // namespace

juce::MouseCursor eraserCursor()
{
    // Drawn once: a tilted eraser, its rubber end at the hot spot.
    static const juce::MouseCursor cursor = []
    {
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (image);
        // The turn about the image's centre carries the middle of the rubber end from (3, 10) to
        // about (4.6, 14.5). The hot spot below is a fixed point beside it, so a new angle or body
        // needs a new hot spot.
        g.addTransform (juce::AffineTransform::rotation (-0.7f, 10.0f, 10.0f));
        const juce::Rectangle<float> body (3.0f, 6.5f, 14.0f, 7.0f);
        g.setColour (juce::Colour (0xFFF5F5F5));
        g.fillRoundedRectangle (body, 1.5f);
        g.setColour (juce::Colour (0xFFF472B6));
        g.fillRoundedRectangle (body.withWidth (5.0f), 1.5f);
        g.setColour (juce::Colours::black);
        g.drawRoundedRectangle (body, 1.5f, 1.0f);
        return juce::MouseCursor (image, 3, 16);
    }();
    return cursor;
}

// Under an overlay or modal panel it returns before touching any state. The key code is stored
// because later checks ask whether that very key is still down.
void startHoldErase (KeyTarget& t, int keyCode)
{
    if (overlayOrModalOpen (t))
        return;
    auto& k = t.keys;
    k.holdEraseKeyCode = keyCode;
    k.holdEraseActive = true;
    // Whether hovering erases is read for each hold, so a changed preference takes effect at once.
    t.mouse.holdEraseHover = AppSettings::instance().holdEraseHover;
    auto& c = t.roll.component;
    const auto pos = c.getMouseXYRelative();
    // The mouse position is relative to the component, so the strip above the notes and the key
    // column are ruled out by their sizes.
    const bool overNotes = c.isMouseOver (true) && pos.y >= t.roll.view.noteAreaTop
                           && pos.x >= t.roll.view.keyColumnWidth;
    if (overNotes)
    {
        c.setMouseCursor (eraserCursor());
        // The note already under a resting pointer is erased here, as no mouse move need follow
        // the key press. With a mouse button down this is left out.
        if (t.mouse.holdEraseHover && !c.isMouseButtonDown() && k.eraseUnderPointer)
            k.eraseUnderPointer();
    }
    t.roll.repaint();
}

// The flag is cleared before the cursor is chosen, so a hook that reads it sees the hold as over.
// Without a hook the cursor comes from the current tool.
void endHoldErase (KeyTarget& t)
{
    auto& k = t.keys;
    k.holdEraseActive = false;
    if (t.roll.hooks.showToolCursor)
        t.roll.hooks.showToolCursor();
    else
        t.roll.component.setMouseCursor (toolCursor (t.roll.state.currentTool));
    t.roll.repaint();
}

// Not a plain query: when the key is up or a panel has opened, it ends the hold itself, which
// changes the cursor and repaints.
bool holdEraseKeyHeld (KeyTarget& t)
{
    auto& k = t.keys;
    if (!k.holdEraseActive)
        return false;
    if (k.isKeyDown (k.holdEraseKeyCode) && !overlayOrModalOpen (t))
        return true;
    endHoldErase (t);
    return false;
}

bool rollKeyStateChanged (KeyTarget& t, bool isKeyDown)
{
    if (isKeyDown)
        return false;
    // Releasing some other key leaves the hold running, because the stored key is asked for by its
    // code.
    if (t.keys.holdEraseActive && !t.keys.isKeyDown (t.keys.holdEraseKeyCode))
        endHoldErase (t);
    // Only released keyboard notes decide the result; ending the hold alone does not make it true.
    return releaseUpKeyboardKeys (t);
}

void rollModifierKeysChanged (KeyTarget& t, const juce::ModifierKeys& mods)
{
    auto& c = t.roll.component;
    // The cursor changes only for an idle Pencil: during a press, a drag or a hold the cursor in
    // use stays.
    if (t.roll.state.currentTool == 0 && !c.isMouseButtonDown() && t.roll.state.dragMode == 0 && !t.keys.holdEraseActive)
        c.setMouseCursor (mods.isCtrlDown() ? toolCursor (2) : toolCursor (0));
    t.roll.panels.crosshairShown = false; // the next move places the snap guide for the new keys
    t.roll.repaint();
}

// Plays the selected notes that sound at the earliest selected start, one channel each, so that
// each has its own pitch wheel. For a selection of a chord at beat 4 and a note at beat 5, only
// the chord is heard.
void auditionTransposedNotes (KeyTarget& t)
{
    auto* p = t.roll.processor;
    if (p == nullptr)
        return;
    // Comes before the preference check, so notes still sounding are ended even when previews have
    // just been switched off.
    stopTransposeAudition (t);
    const auto& settings = AppSettings::instance();
    if (!settings.previewOnArrows || !t.mouse.audition.isAuditionAllowed())
        return;

    const auto& notes = t.roll.model.localNotes;
    const auto& sel = t.roll.state.selection;
    const NoteData* first = nullptr;
    // The notes are searched in full, as their order is not relied on here.
    for (const auto& n : notes)
        if (sel.isSelected (n.id) && (first == nullptr || n.startBeat < first->startBeat))
            first = &n;
    if (first == nullptr)
        return;
    const double firstStart = first->startBeat;
    double tempo = p->getTempoBpm();
    // Written as a negation so that a NaN tempo is replaced too, not just zero or a negative one.
    if (!(tempo > 0.0))
        tempo = 120.0;

    auto& k = t.keys;
    // The timers below carry this number, and it is stored once the loop has started at least one
    // note.
    const std::uint32_t generation = k.transposeGeneration + 1;
    int channel = 2;
    for (const auto& n : notes)
    {
        if (channel > 9)
            break;
        // The 1e-6 beat tolerance absorbs rounding between starts meant to be equal; a note no
        // longer than that is skipped.
        if (!sel.isSelected (n.id) || !(n.startBeat <= firstStart + 1e-6 && firstStart + 1e-6 < n.startBeat + n.lengthBeats))
            continue;
        const int pitch = juce::jlimit (0, 127, n.noteNumber);
        // A stored velocity below 1 falls back to 80, since a note-on with velocity 0 means
        // note-off in MIDI.
        const int velocity = settings.previewNoteVelocity && n.velocity >= 1 ? juce::jlimit (1, 127, n.velocity) : 80;
        // The wheel is centred before the note-on, so a bend left on the channel does not colour
        // the start of the note.
        k.midi.sendUi (p, bendCentre (channel));
        k.midi.sendUi (p, juce::MidiMessage::noteOn (channel, pitch, (juce::uint8) velocity));
        k.transposeAudition.emplace_back (pitch, channel);

        // At 120 BPM a quarter-beat note sounds for 125 ms; a whole beat would be 500 ms and is
        // cut to 250, while 0.05 beats would be 25 ms and is raised to 40.
        const int ms = juce::jlimit (40, 250, (int) std::lround (n.lengthBeats * 60000.0 / tempo));
        // The callback may run after the roll is gone. The safe pointer turns null then, and it is
        // tested before the plain keys pointer is used.
        juce::Component::SafePointer<juce::Component> roll (&t.roll.component);
        auto* keys = &t.keys;
        k.after (ms, [roll, keys, p, pitch, channel, generation]
        {
            if (roll == nullptr || keys->transposeGeneration != generation)
                return; // a newer audition or a stop took over
            auto& pairs = keys->transposeAudition;
            // stopTransposeAudition clears the pairs without changing the generation, so a timer
            // may find its pair gone; it then sends no second note-off.
            const auto it = std::find (pairs.begin(), pairs.end(), std::pair { pitch, channel });
            if (it == pairs.end())
                return;
            pairs.erase (it);
            keys->midi.sendUi (p, juce::MidiMessage::noteOff (channel, pitch, (juce::uint8) 0));
            keys->midi.sendUi (p, juce::MidiMessage::pitchWheel (channel, 8192));
        });
        ++channel;
    }
    if (!k.transposeAudition.empty())
        k.transposeGeneration = generation;
}

// Safe to repeat: the list is emptied after the note-offs, so a second call sends nothing.
void stopTransposeAudition (KeyTarget& t)
{
    for (const auto& [pitch, channel] : t.keys.transposeAudition)
        endPair (t, pitch, channel);
    t.keys.transposeAudition.clear();
}

void stopAllAuditions (KeyTarget& t)
{
    auto& k = t.keys;
    // The chord stamp's preview and ghost belong to the Stamp tool, which has none to stop yet.
    t.mouse.audition.stopAuditionNotes();
    // Raising the generation makes timers still waiting return at once, and the call below sends
    // their note-offs instead.
    ++k.transposeGeneration;
    stopTransposeAudition (t);
    t.mouse.audition.stopDragAudition();
    t.mouse.audition.releaseNote(); // the channel-16 audition note of the pointer and the piano keys
    releaseKeyboardNotes (t);
}

void rollFocusLost (KeyTarget& t)
{
    if (t.keys.holdEraseActive)
        endHoldErase (t);
    stopAllAuditions (t);
    auto* p = t.roll.processor;
    // Controller 123 is All Notes Off and would end whatever sounds on channels 2 to 15, so it is
    // held back while the internal transport plays. Channels 1 and 16 are not swept here.
    if (p != nullptr && !p->isInternalTransportPlaying())
        for (int channel = 2; channel <= 15; ++channel)
        {
            t.keys.midi.sendUi (p, juce::MidiMessage::controllerEvent (channel, 123, 0));
            t.keys.midi.sendUi (p, bendCentre (channel));
        }
}

void rollVisibilityChanged (KeyTarget& t, bool visible)
{
    if (!visible)
        stopAllAuditions (t);
}

} // namespace quillotone
