#pragma once

#include "model/NoteSequence.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The Stamp tool's live chord audition and the Perform tool's capture, as the roll's 33 ms loop
// runs them. Everything here is message thread; the MIDI goes out through the sink (the processor's
// interface ring, which drops a message when it is full).
namespace quillotone::live
{
    // One stamp note placed in the sketch (absolute beats).
    struct StampTone
    {
        int note = 60;
        double start = 0.0, length = 1.0;
        double microPitch = 0.0;
        int velocity = 100;
        std::vector<PitchPoint> pitchPoints; // times 0..1 of the note, values in semitones
    };

    // Built notes as stamp tones (number, span, micro-pitch, velocity, pitch curve).
    std::vector<StampTone> stampTonesOf (const std::vector<NoteData>& notes);

    struct ArpEntry
    {
        int note = 0;
        double start = 0.0, end = 0.0;
    };

    // What sounds now and what it was built from.
    struct ChordAuditionState
    {
        std::vector<int> soundingNotes, soundingChannels; // same order; channels 1..16
        std::vector<int> stampPlayIndices, stampPlayBends; // the selected-root mode's entries
        std::uint64_t stampNotesHash = 0;
        int auditionBass = -1, auditionBassChannel = -1;
        std::vector<ArpEntry> arpSchedule;
        int arpIndex = -1, arpChannel = -1;
        int auditionKey = 32;
        std::int64_t auditionKeyDownSince = 0; // wall-clock ms
    };

    struct AuditionIo
    {
        std::function<bool (const juce::MidiMessage&)> send;
        std::function<void (int channel)> previewExpression; // the preview's pressure, slide and pan
    };

    // Root and bass of a chord on note: (note, -1) unless the bass option is on and the chord has at
    // least two tones; then below: the scale-snapped note an octave down (0..127) as bass, the root
    // staying; otherwise the snapped note itself as bass and the root an octave up.
    std::pair<int, int> chordRootAndBass (int note, int intervalCount, bool bassOn, bool bassBelow,
                                          const std::function<int (int)>& snapToScale);

    // Starts from 0x14650FB0739D0383; for each note its number, start, length and micro-pitch, each
    // times 4096 rounded, XORed in and multiplied by the FNV prime.
    std::uint64_t hashStampTones (const std::vector<StampTone>& tones) noexcept;

    // One tick of the chord audition while playing. The block and arpeggio modes follow the mouse's
    // window; with stampTones set the selected-root mode plays those.
    struct ChordFrame
    {
        double beat = 0.0;
        double windowStart = 0.0;  // max (0, snapped beat under the mouse)
        double windowLength = 4.0; // the stamp's length in beats
        // The chord at the mouse's row over the window as the chord builder makes it (the ghost's
        // and the placement's notes): the chord tones in order then the bass, or the arpeggio's
        // steps then the held bass.
        std::vector<StampTone> chordNotes;
        bool arpeggiate = false; // chordNotes are arpeggio steps
        bool heldBass = false;   // the last of chordNotes is the bass, sounding beside the chord
        const std::vector<StampTone>* stampTones = nullptr; // the selected-root mode
        int pitchBendMode = 0;      // 0: the tones bend with their curves
        double bendUnitsPerSemitone = 8192.0 / 48.0;
    };

    // Note-off (velocity 0) and a centred bend for every sounding note; the lists empty.
    void stopChordAudition (ChordAuditionState&, const AuditionIo&);
    // Returns whether some note sounds afterwards (the roll's chordSounding).
    bool stepChordAudition (ChordAuditionState&, bool sounding, const ChordFrame&, const AuditionIo&);

    // The bend of a stamp tone at a beat: its curve offset plus micro-pitch in bend units around 8192.
    int stampToneBend (const StampTone& tone, double beat, int pitchBendMode, double bendUnitsPerSemitone);

    //==============================================================================================
    struct PerformSample
    {
        double beat = 0.0, pitch = 60.0, expression = 0.0;
    };

    struct PerformState
    {
        std::vector<PerformSample> samples;
        double expression = 0.0; // 0..1
        int expressionMode = 0;  // 1 channel pressure, 2 CC 74, 3 CC 10, else none
    };

    // Appends a sample unless the last one lies 0.01 beat or less before it.
    void addPerformSample (PerformState&, const PerformSample&);

    // A pass as a note: base = rounded mean pitch (0..127), one pitch point per sample and a closing
    // point at 1.0, all relative to the base. Nothing for fewer than two samples or a span of 0.05
    // beat or less.
    std::optional<NoteData> noteFromPass (const std::vector<PerformSample>& samples);

    // The pass closed at the wrap: a closing sample at the sketch length when the last lies before
    // it; then the note, if any, committed as one undo step (returns its id, -1 none); the samples go.
    int commitPass (PerformState&, NoteSequence&, double sketchLength,
                    const std::function<void (int id)>& expressionDefaults);

    // The pass ended by the pointer's release: the last sample is the release's; a pass whose last
    // sample lies more than half a beat before its first wrapped, and ends at the sketch end when
    // that lies past the first. The note, if any, goes in as one undo step (returns its id, -1
    // none); the samples go.
    int commitRelease (PerformState&, NoteSequence&, const PerformSample& last, double sketchEnd,
                       const std::function<void (int id)>& expressionDefaults);

    // The live pitch as a bend on channel 16 around the preview note, and the expression by mode.
    void sendPerformOutput (const PerformState&, double pitch, int previewNote, double bendUnitsPerSemitone,
                            const std::function<bool (const juce::MidiMessage&)>& send);
} // namespace quillotone::live
