#pragma once

#include "model/NoteSequence.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <set>
#include <vector>

// What the roll lets the user hear while pointing: one audition note on MIDI channel 16 that follows
// a drawn or dragged note by pitch wheel, the scrub voices under an Alt + right-button press (up to 12,
// one channel each counting up from 2), and the raw channel-16 previews a release silences. Every
// message goes to a sink, the processor's interface ring in the roll (which drops a message when it is
// full and never blocks); without a sink nothing is sent. Message thread.
namespace quillotone
{
    class PointerAudition
    {
    public:
        using Sink = std::function<bool (const juce::MidiMessage&)>;

        // The preview preferences read for each decision.
        struct Preferences
        {
            bool auditionWhilePlaying = true;
            bool previewOnDraw = true, previewOnMove = true, previewOnPoints = true, previewOnArrows = true,
                 previewOnPianoKeys = true;
            bool previewNoteVelocity = false;
            bool previewMoveReplay = false;
        };

        // Preview contexts.
        enum Context
        {
            drawing = 0,
            moving = 1,
            editingPoints = 2,
            arrowMoves = 3,
            pianoKeys = 4
        };

        static constexpr int auditionChannel = 16;
        static constexpr int firstVoiceChannel = 2;
        static constexpr int maxScrubVoices = 12;

        struct Voice
        {
            int noteId = -1;
            int channel = 0;
            int noteNumber = 0;
            int wheel = 8192;
        };

        void setSink (Sink s) { sink = std::move (s); }
        bool isAttached() const noexcept { return static_cast<bool> (sink); }

        Preferences preferences;
        // While the processor's own preview plays and the transport does not: audition is refused.
        std::function<bool()> previewBlocksAudition;
        const bool* muteFlag = nullptr;
        bool singleChannelOutput = false; // output mode 1: one channel, so the wheel cannot bend a lone note

        // Bend range in semitones, clamped to 1..96 (48 when the roll has no processor).
        void setBendRange (int semitones) noexcept;
        int getBendRange() const noexcept { return bendRange; }
        double bendUnitsPerSemitone() const noexcept { return 8192.0 / bendRange; }
        // round (units x semitones) + 8192, clamped to 0..16383.
        int wheelFor (double semitones) const noexcept;

        bool isAuditionAllowed() const;
        bool isPreviewContextEnabled (int context) const;
        int previewVelocityFor (int velocity) const noexcept;

        // ---- The channel-16 audition note ----
        int auditionNote = -1;
        int auditionLastPitch = -1;

        void auditionNoteOn (int pitch, int context, int velocity);
        // Ends the sounding audition note (note-off), then makes noteNumber the audition note: a wheel
        // for bendSemitones, then its note-on when the context is enabled.
        void startNote (int noteNumber, double bendSemitones, int context, int velocity);
        // The same, with the channel's expression (pressure, slide, pan; 0..1) set before the note-on.
        void startNote (int noteNumber, double bendSemitones, int context, int velocity, const double (&expression)[3]);
        // The expression a body press started the audition note with (pressure, slide, pan).
        double startExpression[3] = {1.0, 0.5, 0.5};
        void bendAuditionToPitch (double pitch, int velocity);
        // Wheel centre and note-off for the audition note; true when one was sounding.
        bool releaseNote();

        // ---- The key preview: the note sounded while a drag runs over the piano keys ----
        int keyPreviewNote = -1;
        // Its raw note-off on channel 16; true when one was sounding.
        bool releaseKeyPreview();

        // ---- Scrub voices ----
        double scrubBeat = -1.0;
        std::vector<Voice> scrubVoices; // in start order

        // Sounds the unghosted notes under the beat: voices no longer under it end, new ones start on
        // the lowest free channel from 2 while fewer than 12 sound, the others are bent to the beat.
        void scrubAuditionAt (double beat, const NoteSequence::NoteList& notes);
        // The Stamp tool's scrub: the scrub voices end and the chord the stamp would place sounds
        // instead, a voice per chord note (at most 12) on channels counting up from 2.
        void scrubStampAudition (const NoteSequence::NoteList& chord);
        // Note-off and a centred wheel for every scrub voice; the list empties.
        void stopScrubAudition();
        // The same, and the scrub beat back to -1.
        void stopDragAudition();

        // ---- Group audition ----
        std::vector<Voice> groupVoices;
        // Sounds the selected notes covering the beat on channels 2..9, ending the earlier group first.
        void auditionSelectionAt (double beat, const NoteSequence::NoteList& notes, const std::set<int>& selected);
        // Ends the group voices; true when any sounded.
        bool stopAuditionNotes();

        // ---- Preview expression: pan (CC 10), slide (CC 74), then channel pressure ----
        // 0 Auto: the values last taken from editing; otherwise the manual defaults. Each is
        // (pressure, slide, pan), 0..1.
        int mpeDefaultsMode = 0;
        double mpeManualDefaults[3] = {1.0, 0.5, 0.5};
        double mpeLastEdited[3] = {1.0, 0.5, 0.5};

        // The default expression on a channel (1..16, clamped).
        void sendPreviewExpression (int channel) const;
        // The audition channel's default expression.
        void sendAuditionExpression() const { sendPreviewExpression (auditionChannel); }
        // A note's own expression at t (0..1 of the note, clamped) on the audition channel.
        void sendPreviewExpressionAt (const NoteData& note, double t) const;
        // round (value x 127), halves away from zero, clamped to 0..127.
        static int expressionData (double value) noexcept;

        // ---- Raw previews ----
        void send (const juce::MidiMessage& m) const;
        void sendRaw (juce::uint8 a, juce::uint8 b, juce::uint8 c) const;
        void allSoundAndNotesOff (int channel) const;

    private:
        // The note's pitch offset from its note number at a beat: micro-pitch plus its curve.
        static double offsetAt (const NoteData& note, double beat);
        void endVoice (const Voice& v) const;
        void sendExpression (int channel, double pressure, double slide, double pan) const;

        Sink sink;
        int bendRange = 48;
    };
} // namespace quillotone
