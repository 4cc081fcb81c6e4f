#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/RollSelection.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quillotone
{

// One pitch sounding at the playhead: the note's base pitch and its curve's offset there.
struct PlayheadPitch
{
    double base = 0.0, offset = 0.0;
};

// A trigger playback slot as the painters read it (one consistent copy per paint).
struct TriggerSlotView
{
    bool active = false;
    double start = 0.0, offset = 0.0, length = -1.0, loopStart = 0.0;
    int cue = -1;
};

// The slot's beat in the sketch at transport beat b; false when the slot has not started. Past its
// end a looping slot wraps over (loop start .. length), as the key column reads it.
bool triggerSlotLocalBeat (const TriggerSlotView& slot, double transportBeat, double& localBeat) noexcept;

// The notes sounding at the playhead (or, while trigger slots play, at each slot's beat): every
// unghosted note covering the beat, with its curve's offset. Empty while stopped.
std::vector<PlayheadPitch> collectPlayheadPitches (const NoteSequence::NoteList& notes, bool playing, double playheadBeat,
                                                   bool triggerSlotsPlay = false,
                                                   const std::array<TriggerSlotView, 8>* slots = nullptr);

// How strongly each key sounds: a pitch between two keys lights both in proportion.
std::array<float, 128> keySoundingIntensities (const std::vector<PlayheadPitch>& pitches);

// A key's label with its interval text after two spaces; when that is wider than 1.1 × the box,
// the row label loses its octave number and keeps one space.
juce::String fitKeyLabel (const juce::String& rowLabel, const juce::String& interval, const juce::Font& font, int boxWidth);

// A signature of the sounding pitches to 1/50 semitone: the key column repaints when it changes.
std::uint64_t hashPlayheadPitches (const std::vector<PlayheadPitch>& pitches) noexcept;

// What sounds now, for the views that show it: the notes under the playhead while playing, the
// live voices, and, when nothing sounds and the transport stands, the selected (or current) notes
// as previews.
struct SoundingPitch
{
    double pitch = 0.0;
    int noteId = -1; // -1 for a live voice
    double beat = 0.0;
    bool preview = false;
};
std::vector<SoundingPitch> getSoundingPitches (const NoteSequence::NoteList& notes, bool playing, double playheadBeat,
                                               bool hasProcessor, std::uint16_t liveMask,
                                               const std::array<float, 16>& livePitches, const RollSelection& selection);

} // namespace quillotone
