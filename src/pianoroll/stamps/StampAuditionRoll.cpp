// The Stamp tool's click audition, hold to hear and Space rules on the roll: what sounds goes
// through the processor's note preview when it takes it, else as direct voices on channels 2..9
// through the roll's ordered MIDI queue, so a full ring never leaves a voice hanging.
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/stamps/StampAudition.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <algorithm>

namespace sa = quillotone::stampaudition;

namespace
{
    constexpr int stampToolId = 5;
}

namespace
{
    bool previewOfStampPlays (const QuillotoneAudioProcessor& p)
    {
        return p.isPlayingStampPreview();
    }

    // Semitones away from the note number at the note's first instant; a note without a curve has
    // its micro pitch alone.
    double offsetAtStart (const NoteData& n)
    {
        return n.microPitch + (n.pitchPoints.empty() ? 0.0 : n.pitchOffsetAtFraction (0.0));
    }

    // The pointer's audition speaks once a mouse event has reached the roll; a key may come first.
    quillotone::PointerAudition& attached (quillotone::PointerAudition& audition, const quillotone::RollMouse& mouse)
    {
        if (!audition.isAttached() && mouse.uiMidiOut)
            audition.setSink (mouse.uiMidiOut);
        return audition;
    }
} // namespace

bool PianoRollEditor::anyMouseButtonDownOverRoll() const
{
    // Without a source of live modifiers no button counts as down, so a click's preview is then
    // ended by time and not by the release.
    return juce::ModifierKeys (mouse.liveModifiers ? mouse.liveModifiers() : 0).isAnyMouseButtonDown();
}

// Works out where the stamp would land and hands those notes to the processor's preview. False
// means no preview began and the caller may try direct voices instead. `hold` loops it until the
// key is released; `force` only lets it go ahead while the song plays.
bool PianoRollEditor::startChordPreview (bool hold, bool force)
{
    auto& a = plumbing.stampAudition;
    if (processor == nullptr || processor->isHostPlaying())
        return false;
    if (processor->isInternalTransportPlaying() && !previewOfStampPlays (*processor) && !force)
        return false; // the song plays: only a forced hold stops it
    NoteSequence::NoteList notes;
    double start = 0.0, length = 0.0;
    if (!computeStampPlacement (notes, start, length))
        return false;
    // Direct voices end before the preview begins, or the same chord would sound twice. They stay
    // ended even if the processor then refuses the preview.
    stopStampDirectVoices();
    a.directOn = false;
    const bool byMouse = anyMouseButtonDownOverRoll();
    // A held button needs the loop as much as a held key does: the chord must last until the
    // release, however late that comes.
    const bool loop = hold || byMouse;
    // A note-on with velocity 0 means note-off in MIDI, so the lowest velocity sent is 1.
    for (auto& n : notes)
        n.velocity = std::clamp (n.velocity, 1, 127);
    if (!processor->startPreview (notes, start, std::max (length, 0.25), loop, quillotone::NoteAudition::chordStampAudition))
        return false;
    processor->setStampPreviewMode (true, 1);
    a.byMouse = byMouse;
    a.previewOn = true;
    a.holdOn = hold;
    a.startMs = hooks.clocks.hiResMs();
    a.hoverKey = hold ? getStampHoverKey() : 0;
    // Kept for two later uses: tickChordAudition looks up the pitches under the playhead in them,
    // and auditionStampChord lines moved notes up with their first start.
    a.notes = std::move (notes);
    wakeTimer();
    return true;
}

// Gives each distinct pitch a channel of its own, because pitch bend acts on a whole channel: 60,
// 64 and 67 go to channels 2, 3 and 4, each with its own offset. Each voice is noted in the list
// that stopStampDirectVoices works through.
void PianoRollEditor::startDirectChordAudition (const NoteSequence::NoteList& notes)
{
    if (processor == nullptr)
        return;
    auto& audition = attached (mouse.audition, mouse);
    const int range = processor->getEffectivePitchBendRange();
    const int outputMode = processor->getMidiOutputMode();
    const auto pitches = sa::directVoicePitches (notes);
    for (size_t k = 0; k < pitches.size(); ++k)
    {
        // Always found, since the pitches were taken from these same notes. Where several notes
        // share a pitch, the first one sets the bend.
        const auto note = std::find_if (notes.begin(), notes.end(), [&] (const NoteData& n) { return n.noteNumber == pitches[k]; });
        const int channel = sa::firstDirectChannel + (int) k;
        const int bend = sa::bendValue (offsetAtStart (*note), range, outputMode);
        // Bend and expression go out ahead of the note-on, so the attack already has the right
        // pitch and does not slide to it.
        audition.send (juce::MidiMessage::pitchWheel (channel, bend));
        audition.sendPreviewExpression (channel);
        audition.send (juce::MidiMessage::noteOn (channel, pitches[k], (juce::uint8) sa::directVelocity));
        plumbing.stampAudition.voices.push_back ({ channel, pitches[k] });
    }
}

void PianoRollEditor::stopStampDirectVoices()
{
    auto& voices = plumbing.stampAudition.voices;
    if (voices.empty())
        return;
    auto& audition = attached (mouse.audition, mouse);
    for (const auto& [channel, note] : voices)
    {
        // Note-off before the wheel is centred; the other way round, a bent voice would jump in
        // pitch while still held.
        audition.send (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0));
        audition.send (juce::MidiMessage::pitchWheel (channel, 8192));
    }
    voices.clear();
}

// Ends the direct voices after the delay, unless the counter has moved on. If a click with
// generation 1 is followed within 450 ms by one with generation 2, the first stop finds 2 and does
// nothing, and the second chord keeps its full time. The weak pointer covers a roll deleted during
// the wait.
void PianoRollEditor::scheduleChordAuditionStop (std::uint32_t generation, int delayMs)
{
    juce::Component::SafePointer<PianoRollEditor> weak (this);
    const auto stop = [weak, generation]
    {
        auto* roll = weak.getComponent();
        if (roll == nullptr || roll->plumbing.stampAudition.counter != generation)
            return;
        // Keeps the same generation while it waits, so a newer audition still cancels the retries.
        if (roll->anyMouseButtonDownOverRoll())
            return roll->scheduleChordAuditionStop (generation, sa::stillHeldRetryMs);
        roll->stopStampDirectVoices();
    };
    if (plumbing.scheduleAfter)
        plumbing.scheduleAfter (delayMs, stop);
    else
        plumbing.ownCalls.after (delayMs, stop);
}

// Plays the chord for a click or a changed choice, trying in turn: restart a running hold, move
// the notes of a preview still held by the mouse, start a new preview, and last the direct voices
// with a delayed stop.
void PianoRollEditor::auditionStampChord()
{
    auto& a = plumbing.stampAudition;
    if (a.holdOn)
        return startHoldToHear (false);
    // Tested after the hold, so switching the chord preview off silences clicks but not a hold
    // already running.
    if (!chords.selection.chordPreviewOn)
        return;
    // Still held over the roll with the preview playing: the notes move with the mouse and line up
    // with what plays.
    if (a.previewOn && a.byMouse && anyMouseButtonDownOverRoll() && processor != nullptr && previewOfStampPlays (*processor))
    {
        NoteSequence::NoteList notes;
        double start = 0.0, length = 0.0;
        if (!computeStampPlacement (notes, start, length))
            return;
        const auto& audition = processor->getNoteAudition();
        if (audition.isActive() && audition.getSource() == quillotone::NoteAudition::chordStampAudition)
        {
            // The preview goes on in its old place in time while the mouse moves. If it began at
            // beat 4 and the chord is now at beat 6, the shift is -2 and the new notes play from 4
            // again. The shifted notes are stored, so the next move is measured from 4 too.
            const double shift = a.notes.empty() ? 0.0 : a.notes.front().startBeat - notes.front().startBeat;
            for (auto& n : notes)
                n.startBeat += shift;
            processor->updatePreview (notes, start + shift, std::max (length, 0.25));
            a.notes = std::move (notes);
        }
        return;
    }
    if (startChordPreview (false, false))
        return;
    if (!mouse.audition.isAuditionAllowed() || processor == nullptr)
        return;
    NoteSequence::NoteList notes;
    double start = 0.0, length = 0.0;
    if (!computeStampPlacement (notes, start, length))
        return;
    stopStampDirectVoices();
    startDirectChordAudition (notes);
    // Raising the counter disarms the stop of any earlier click before this one is scheduled.
    scheduleChordAuditionStop (++a.counter, sa::directStopMs);
}

// Prefers the looping preview and falls back to direct voices. A forced call whose preview was
// refused stops the playing song first, so the voices are heard alone.
void PianoRollEditor::startHoldToHear (bool force)
{
    auto& a = plumbing.stampAudition;
    if (startChordPreview (true, force))
        return;
    if (force && processor != nullptr && processor->isInternalTransportPlaying())
        processor->toggleTransport (getPlayheadBeat());
    // Must come before the flags and the hover key are set below, as it clears them all.
    endStampAudition();
    if (!mouse.audition.isAuditionAllowed() || processor == nullptr)
        return;
    NoteSequence::NoteList notes;
    double start = 0.0, length = 0.0;
    if (!computeStampPlacement (notes, start, length))
        return;
    ++a.counter; // no delayed stop: the key's release ends these
    startDirectChordAudition (notes);
    // `directOn` keeps tickChordAudition running and lets endStampAudition release the voices;
    // `holdOn` makes the tick watch the key.
    a.directOn = a.holdOn = true;
    a.hoverKey = getStampHoverKey();
    wakeTimer();
}

// Stops what the preview or a hold is sounding and resets the state. Calling it with nothing
// running does no harm, so callers need not check first.
void PianoRollEditor::endStampAudition()
{
    auto& a = plumbing.stampAudition;
    if (processor != nullptr && a.previewOn)
    {
        processor->stopPreview (quillotone::NoteAudition::chordStampAudition);
        processor->setStampPreviewMode (false, 0);
    }
    // Not set for a click's direct voices, which are left to their delayed stop.
    if (a.directOn)
        stopStampDirectVoices();
    a.previewOn = a.directOn = a.holdOn = a.byMouse = false;
    a.hoverKey = 0;
    a.notes.clear();
    if (!a.soundingPitches.empty())
    {
        a.soundingPitches.clear();
        repaint (0, view.noteAreaTop, view.keyColumnWidth + 24, std::max (0, getHeight() - view.noteAreaTop));
    }
}

// Ends or restarts the audition as the preview, tool, key and mouse require, then follows the
// playhead for the key strip. A click's direct voices set neither flag tested here, so the tick
// passes them by.
void PianoRollEditor::tickChordAudition()
{
    auto& a = plumbing.stampAudition;
    if (a.previewOn)
    {
        // The preview can end without the roll's doing; the flags must then follow, or the hold
        // would seem to run on.
        if (processor == nullptr || !previewOfStampPlays (*processor))
            return endStampAudition();
    }
    else if (!a.directOn)
        return;
    if (state.currentTool != stampToolId)
        return endStampAudition();
    if (a.holdOn)
    {
        if (!plumbing.keyIsDown (a.holdKeyCode))
            return endStampAudition();
        // Only without a chosen root does the row under the pointer decide the chord; with one,
        // moving the mouse leaves the hold alone.
        if (state.stampRootNote < 0 && getStampHoverKey() != a.hoverKey)
            return startHoldToHear (false); // another row or chord under the held key
    }
    if (!a.previewOn)
        return;
    if (!a.holdOn)
    {
        if (a.byMouse && !anyMouseButtonDownOverRoll())
            a.byMouse = false;
        // Time counts from the start of the preview, not from the release: a button let go after
        // 1000 ms ends it in this same tick, one let go after 200 ms leaves it 400 ms more.
        if (!a.byMouse && hooks.clocks.hiResMs() - a.startMs >= sa::clickPreviewMs)
            return endStampAudition();
    }
    const auto now = sa::pitchesSoundingAt (a.notes, processor->getInternalPosition());
    if (now != a.soundingPitches)
    {
        a.soundingPitches = now;
        repaint (0, view.noteAreaTop, view.keyColumnWidth + 24, std::max (0, getHeight() - view.noteAreaTop));
    }
}

// Auditions the chord on the chosen root when its hash or the chord choice has changed. The first
// chord seen on a root is only remembered, since a previous hash of 0 means there was nothing to
// change from.
void PianoRollEditor::updateStampAudition()
{
    auto& a = plumbing.stampAudition;
    const NoteData* root = state.stampRootNote >= 0 ? getChordStampRootNote() : nullptr;
    if (root == nullptr)
    {
        a.ghostHash = 0;
        a.restart = false;
        return;
    }
    const bool arpeggio = chords.selection.arpOn;
    const auto h = sa::rootChordHash (getCachedStampNotes (*root), *root, arpeggio);
    // Every change of the chord choice is heard again, even one that builds the same notes.
    const auto choice = getStampChordKey();
    // The exchange stands first so that the new choice is stored even when no chord has been heard
    // yet; otherwise the same change would be noticed again later.
    if (std::exchange (plumbing.lastHeardChordKey, choice) != choice && a.ghostHash != 0)
        a.restart = true;
    // Reading the request also clears it, so one change is played once.
    const bool restart = std::exchange (a.restart, false);
    if (h == a.ghostHash && !restart)
        return;
    const auto old = std::exchange (a.ghostHash, h);
    if (old != 0 || restart)
        auditionStampChord();
}

// Returns false when the press is used up here, and true when it may go on to the transport. The
// first press arms the follow audition and starts timing a hold; a press while either is active
// turns it off.
bool PianoRollEditor::stampSpaceDown()
{
    auto& a = plumbing.stampAudition;
    const auto now = (std::int64_t) hooks.clocks.millisecondCounter();
    if (a.holdOn || a.spaceHoldPending)
        return false; // taken: the hold runs
    // Drops key repeats: 150 ms after the last accepted press is too soon, 250 ms is not. A
    // dropped press does not move the time.
    if (a.spaceSeen && now - a.lastSpaceMs < sa::spaceRepeatMs)
        return false;
    a.spaceSeen = true;
    a.lastSpaceMs = now;
    endStampAudition();
    auto& s = state;
    if (!s.chordAuditionRunning && plumbing.chord.soundingNotes.empty())
    {
        if (chords.selection.chordPreviewOn)
        {
            s.chordAuditionRunning = true; // the follow audition
            a.spaceHoldPending = true;
            a.spacePressMs = now;
            wakeTimer();
        }
    }
    else
    {
        s.chordAuditionRunning = false;
        a.spaceHoldPending = false;
        stopChordAudition();
        // Only with both transports at rest, because these messages would also cut song notes on
        // the same channels.
        if (processor != nullptr && !processor->isHostPlaying() && !processor->isInternalTransportPlaying())
        {
            auto& audition = attached (mouse.audition, mouse);
            for (int channel = 2; channel <= 15; ++channel)
            {
                // Controller 123 is MIDI's all notes off.
                audition.send (juce::MidiMessage::controllerEvent (channel, 123, 0));
                audition.send (juce::MidiMessage::pitchWheel (channel, 8192));
            }
        }
    }
    return true; // Space goes on to play / stop
}

// Decides whether an armed Space press was a tap or a hold by asking for the key's state on each
// tick. At exactly 300 ms it still waits; beyond that the follow audition gives way to hold to
// hear.
void PianoRollEditor::tickStampSpaceHold()
{
    auto& a = plumbing.stampAudition;
    if (!a.spaceHoldPending)
        return;
    const auto now = (std::int64_t) hooks.clocks.millisecondCounter();
    if (!plumbing.keyIsDown (juce::KeyPress::spaceKey))
    {
        a.spaceHoldPending = false; // a tap: play / stop with the follow audition armed
        return;
    }
    if (now - a.spacePressMs <= sa::spaceHoldMs)
        return;
    a.spaceHoldPending = false;
    state.chordAuditionRunning = false;
    stopChordAudition();
    // tickChordAudition watches this key and ends the hold when it is up.
    a.holdKeyCode = juce::KeyPress::spaceKey;
    startHoldToHear (true); // forced: the song stops
}
