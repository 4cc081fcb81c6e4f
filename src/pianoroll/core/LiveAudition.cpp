/*
 * Turns a moving beat into MIDI for auditioned chords, and performed pitch samples into a note.
 * Each audition frame enters through stepChordAudition, which picks one of three players; they
 * share the lists of sounding notes and channels, so stopChordAudition can end whatever any of
 * them started. The block chord and the arpeggio also rely on the caller's sounding flag, which
 * should be the result of the previous step. Performed samples gather in PerformState until a pass
 * ends or the input is released; both ways lead through commitSamples, which writes the note and
 * empties the samples.
 */
#include "pianoroll/core/LiveAudition.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quillotone::live
{
    namespace
    {
        // The audition keeps to channels 2 to 15; sendPerformOutput uses 16, so the two never bend
        // each other's notes.
        constexpr int topChannel = 15, lowestChannel = 2, arpChannel = 15;
        constexpr int centreBend = 8192;

        void send (const AuditionIo& io, const juce::MidiMessage& m)
        {
            if (io.send)
                io.send (m);
        }

        // The bend and the expression go out before the note-on, so the note starts at its pitch
        // instead of sliding to it.
        void sound (const AuditionIo& io, int channel, int note, int velocity, int bend)
        {
            send (io, juce::MidiMessage::pitchWheel (channel, bend));
            if (io.previewExpression)
                io.previewExpression (channel);
            send (io, juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity));
        }

        // The note-off goes first, so the wheel's return to centre does not bend a note that is
        // still held. The channel is then neutral for its next note.
        void silence (const AuditionIo& io, int channel, int note)
        {
            send (io, juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0));
            send (io, juce::MidiMessage::pitchWheel (channel, centreBend));
        }

        int snapped (const std::function<int (int)>& snap, int note)
        {
            return snap ? snap (note) : note;
        }

        // The two lists run in parallel, so both lose the same position. One matching pair goes at
        // a time.
        void removeSounding (ChordAuditionState& s, int note, int channel)
        {
            for (size_t i = 0; i < s.soundingNotes.size(); ++i)
                if (s.soundingNotes[i] == note && s.soundingChannels[i] == channel)
                {
                    s.soundingNotes.erase (s.soundingNotes.begin() + (long) i);
                    s.soundingChannels.erase (s.soundingChannels.begin() + (long) i);
                    return;
                }
        }

        bool spans (const StampTone& t, double beat) noexcept { return beat >= t.start && beat < t.start + t.length; }

        // The arpeggio: one schedule entry at a time on channel 15.
        bool stepArpeggio (ChordAuditionState& s, bool sounding, const ChordFrame& f, const AuditionIo& io)
        {
            // The end is exclusive: a window from 4 with length 2 covers beat 4 but not beat 6.
            const bool inWindow = f.beat >= f.windowStart && f.beat < f.windowStart + f.windowLength;
            // The schedule is built on entering the window and then kept, so chord changes during
            // a running arpeggio wait until it starts again.
            if ((s.arpSchedule.empty() || !sounding) && inWindow)
            {
                s.arpSchedule.clear();
                // The arpeggio as it will be stamped: its steps, one at a time.
                for (const auto& t : f.chordNotes)
                    s.arpSchedule.push_back ({std::clamp (t.note, 0, 127), t.start, t.start + t.length});
                s.arpIndex = -1;
                sounding = true;
            }
            if (!inWindow)
            {
                if (sounding)
                {
                    // Stopping leaves the schedule and the arpeggio index alone, so both are reset
                    // here.
                    stopChordAudition (s, io);
                    s.arpSchedule.clear();
                    s.arpIndex = s.arpChannel = -1;
                }
                return false;
            }
            // Stays -1 in a gap between steps; where steps overlap, the first in the schedule
            // wins.
            int current = -1;
            for (size_t i = 0; i < s.arpSchedule.size(); ++i)
                if (f.beat >= s.arpSchedule[i].start && f.beat < s.arpSchedule[i].end)
                {
                    current = (int) i;
                    break;
                }
            // Acts only when the step changes, so a held step is not struck again on every frame.
            // Moving into a gap silences the old step and starts nothing.
            if (current != s.arpIndex)
            {
                if (s.arpIndex >= 0 && s.arpIndex < (int) s.arpSchedule.size() && s.arpChannel >= 1)
                {
                    const int old = s.arpSchedule[(size_t) s.arpIndex].note;
                    silence (io, s.arpChannel, old);
                    removeSounding (s, old, s.arpChannel);
                }
                s.arpIndex = current;
                if (current >= 0)
                {
                    const int note = s.arpSchedule[(size_t) current].note;
                    sound (io, arpChannel, note, 100, centreBend);
                    s.soundingNotes.push_back (note);
                    s.soundingChannels.push_back (arpChannel);
                    s.arpChannel = arpChannel;
                }
            }
            // True in gaps as well: it says that the arpeggio is running, and false would make the
            // next frame rebuild the schedule.
            return true;
        }

        // Strikes the whole chord once on entering the window and holds it until the beat leaves.
        // Tones changed in between are not heard until the next entry.
        bool stepBlockChord (ChordAuditionState& s, bool sounding, const ChordFrame& f, const AuditionIo& io)
        {
            const bool inWindow = f.beat >= f.windowStart && f.beat < f.windowStart + f.windowLength;
            if (inWindow && !sounding)
            {
                // A held bass is the last entry of chordNotes and is left out of the tone count:
                // four notes with a held bass are three tones and the bass.
                const size_t toneCount = f.chordNotes.size() - (f.heldBass && !f.chordNotes.empty() ? 1 : 0);
                const int bass = toneCount < f.chordNotes.size() ? std::clamp (f.chordNotes.back().note, 0, 127) : -1;
                int channel = topChannel;
                for (size_t i = 0; i < toneCount; ++i)
                {
                    const int note = std::clamp (f.chordNotes[i].note, 0, 127);
                    sound (io, channel, note, 100, centreBend);
                    s.soundingNotes.push_back (note);
                    s.soundingChannels.push_back (channel);
                    channel = std::max (lowestChannel, channel - 1);
                }
                s.auditionBass = s.auditionBassChannel = -1;
                if (bass >= 0)
                {
                    // Three tones take channels 15, 14 and 13 and leave the loop at 12, so the
                    // bass plays on 11.
                    const int bassChannel = std::max (lowestChannel, channel - 1);
                    sound (io, bassChannel, bass, 100, centreBend);
                    s.soundingNotes.push_back (bass);
                    s.soundingChannels.push_back (bassChannel);
                    s.auditionBass = bass;
                    s.auditionBassChannel = bassChannel;
                }
                return true;
            }
            if (!inWindow && sounding)
            {
                stopChordAudition (s, io);
                return false;
            }
            return sounding;
        }

        // Plays stamp tones that may overlap, each with its own bend. Entry k of stampPlayIndices,
        // stampPlayBends, soundingNotes and soundingChannels describes the same playing tone, so
        // the four lists must grow and shrink together.
        bool stepSelectedRoot (ChordAuditionState& s, const ChordFrame& f, const AuditionIo& io)
        {
            const auto& tones = *f.stampTones;
            const auto hash = hashStampTones (tones);
            // Changed tones make the stored indices meaningless. Differing sizes mean that the
            // sounding notes were not all started here, as after a block chord. Either way
            // everything is silenced and starts over.
            if (hash != s.stampNotesHash || s.stampPlayIndices.size() != s.soundingNotes.size())
            {
                stopChordAudition (s, io);
                s.stampPlayIndices.clear();
                s.stampPlayBends.clear();
                s.stampNotesHash = hash;
            }

            // Entries already playing, last first: a bend when it moved, or their end.
            for (int k = (int) s.stampPlayIndices.size() - 1; k >= 0; --k)
            {
                const auto idx = (size_t) s.stampPlayIndices[(size_t) k];
                const int channel = s.soundingChannels[(size_t) k];
                if (idx < tones.size() && spans (tones[idx], f.beat))
                {
                    const int bend = stampToneBend (tones[idx], f.beat, f.pitchBendMode, f.bendUnitsPerSemitone);
                    // The wheel is sent only when its value moved, which spares a message on every
                    // frame for a steady tone.
                    if (bend != s.stampPlayBends[(size_t) k])
                    {
                        send (io, juce::MidiMessage::pitchWheel (channel, bend));
                        s.stampPlayBends[(size_t) k] = bend;
                    }
                    continue;
                }
                silence (io, channel, s.soundingNotes[(size_t) k]);
                s.stampPlayIndices.erase (s.stampPlayIndices.begin() + k);
                s.stampPlayBends.erase (s.stampPlayBends.begin() + k);
                s.soundingNotes.erase (s.soundingNotes.begin() + k);
                s.soundingChannels.erase (s.soundingChannels.begin() + k);
            }

            // Runs after the ended tones are gone, so a tone can take a channel freed in this same
            // frame.
            for (size_t i = 0; i < tones.size(); ++i)
            {
                if (!spans (tones[i], f.beat)
                    || std::find (s.stampPlayIndices.begin(), s.stampPlayIndices.end(), (int) i) != s.stampPlayIndices.end())
                    continue;
                // The highest free channel. Pitch bend acts on a whole channel, so two tones with
                // different curves cannot share one.
                int channel = -1;
                for (int c = topChannel; c >= lowestChannel; --c)
                    if (std::find (s.soundingChannels.begin(), s.soundingChannels.end(), c) == s.soundingChannels.end())
                    {
                        channel = c;
                        break;
                    }
                // Tones left out are not recorded as playing, so the next frame tries them again
                // while the beat is still inside them.
                if (channel < 0)
                    break; // every channel from 15 to 2 is taken
                const int bend = stampToneBend (tones[i], f.beat, f.pitchBendMode, f.bendUnitsPerSemitone);
                const int note = std::clamp (tones[i].note, 0, 127);
                // Velocity stays at 1 or more, because a note-on with velocity 0 counts as a
                // note-off in MIDI.
                sound (io, channel, note, std::clamp (tones[i].velocity, 1, 127), bend);
                s.stampPlayIndices.push_back ((int) i);
                s.stampPlayBends.push_back (bend);
                s.soundingNotes.push_back (note);
                s.soundingChannels.push_back (channel);
            }
            return !s.soundingNotes.empty();
        }
    } // namespace

    // Gives the chord's root and its bass, or -1 for no bass. For note 48 a bass below gives root
    // 48 and bass 36; otherwise the note itself becomes the bass and the root moves up to 60. Only
    // the bass is snapped to the scale, after clamping.
    std::pair<int, int> chordRootAndBass (int note, int intervalCount, bool bassOn, bool bassBelow,
                                          const std::function<int (int)>& snapToScale)
    {
        if (!bassOn || intervalCount < 2)
            return {note, -1};
        if (bassBelow)
            return {note, snapped (snapToScale, std::clamp (note - 12, 0, 127))};
        return {note + 12, snapped (snapToScale, std::clamp (note, 0, 127))};
    }

    std::vector<StampTone> stampTonesOf (const std::vector<NoteData>& notes)
    {
        std::vector<StampTone> tones;
        tones.reserve (notes.size());
        for (const auto& n : notes)
            tones.push_back ({ n.noteNumber, n.startBeat, n.lengthBeats, n.microPitch, n.velocity, n.pitchPoints });
        return tones;
    }

    // Detects edits that need a restart. Velocity and pitch points are left out: a changed curve
    // reaches a playing tone through its bend, and a changed velocity counts from the next
    // note-on. The order of the tones matters.
    std::uint64_t hashStampTones (const std::vector<StampTone>& tones) noexcept
    {
        std::uint64_t h = 0x14650FB0739D0383ull;
        const auto mix = [&h] (double v)
        {
            // Values are compared in steps of 1/4096, so 0.25 enters as 1024 and tiny rounding
            // differences seldom cause a restart.
            h ^= (std::uint64_t) (std::int64_t) std::llround (v * 4096.0);
            h *= 1099511628211ull;
        };
        for (const auto& t : tones)
        {
            mix (t.note);
            mix (t.start);
            mix (t.length);
            mix (t.microPitch);
        }
        return h;
    }

    // The wheel value of a tone at a beat, with its curve and micro-pitch added up. At 4096 units
    // a semitone, an offset of 0.5 and a micro-pitch of 0.25 give 3072 + 8192 = 11264.
    int stampToneBend (const StampTone& tone, double beat, int pitchBendMode, double bendUnitsPerSemitone)
    {
        if (pitchBendMode != 0)
            return centreBend;
        // A temporary note lends its curve reading; its own micro-pitch is not filled in, as it is
        // added below.
        NoteData n;
        n.noteNumber = tone.note;
        n.startBeat = tone.start;
        n.lengthBeats = tone.length;
        n.pitchPoints = tone.pitchPoints;
        const double offset = tone.pitchPoints.empty() ? 0.0 : n.pitchOffsetAt (beat);
        const long bend = std::lround (bendUnitsPerSemitone * (offset + tone.microPitch)) + centreBend;
        // The wheel has 14 bits, so a full upward bend of 8192 units would give 16384 and is held
        // at 16383.
        return (int) std::clamp<long> (bend, 0, 16383);
    }

    void stopChordAudition (ChordAuditionState& s, const AuditionIo& io)
    {
        for (size_t i = 0; i < s.soundingNotes.size(); ++i)
            silence (io, s.soundingChannels[i], s.soundingNotes[i]);
        s.soundingNotes.clear();
        s.soundingChannels.clear();
        s.stampPlayIndices.clear();
        s.stampPlayBends.clear();
        s.auditionBass = s.auditionBassChannel = -1;
    }

    bool stepChordAudition (ChordAuditionState& s, bool sounding, const ChordFrame& f, const AuditionIo& io)
    {
        // Stamp tones take precedence over the arpeggio setting, and their player ignores the
        // sounding flag.
        if (f.stampTones != nullptr)
            return stepSelectedRoot (s, f, io);
        if (f.arpeggiate)
            return stepArpeggio (s, sounding, f, io);
        return stepBlockChord (s, sounding, f, io);
    }

    //==============================================================================================
    void addPerformSample (PerformState& p, const PerformSample& sample)
    {
        // Keeps the beats rising by more than 0.01: after a sample at 1.0, one at 1.005 is dropped
        // and one at 1.02 is kept. Samples from an earlier beat are dropped too.
        if (p.samples.empty() || sample.beat > p.samples.back().beat + 0.01)
            p.samples.push_back (sample);
    }

    std::optional<NoteData> noteFromPass (const std::vector<PerformSample>& samples)
    {
        if (samples.size() < 2)
            return std::nullopt;
        const double start = samples.front().beat, span = samples.back().beat - start;
        // Written as a negation so that a span that is not a number is refused as well.
        if (!(span > 0.05))
            return std::nullopt;
        const double mean = std::accumulate (samples.begin(), samples.end(), 0.0,
                                             [] (double acc, const PerformSample& s) { return acc + s.pitch; })
                            / (double) samples.size();
        // The mean keeps the curve close around its note: pitches 60.2, 60.4 and 61.2 average
        // 60.6, so the note is 61 and the offsets are -0.8, -0.6 and 0.2.
        const int base = std::clamp ((int) std::lround (mean), 0, 127);
        NoteData n;
        n.noteNumber = base;
        n.startBeat = start;
        n.lengthBeats = span;
        n.velocity = 100;
        n.pitchPoints.clear();
        for (const auto& s : samples)
        {
            PitchPoint p;
            p.time = std::clamp ((s.beat - start) / span, 0.0, 1.0);
            p.value = s.pitch - base;
            n.pitchPoints.push_back (p);
        }
        PitchPoint last;
        last.time = 1.0;
        last.value = samples.back().pitch - base;
        n.pitchPoints.push_back (last);
        return n;
    }

    namespace
    {
        // The pass's note, if any, as one undo step; the samples go.
        int commitSamples (PerformState& p, NoteSequence& sequence, const std::function<void (int id)>& expressionDefaults)
        {
            int id = -1;
            if (auto note = noteFromPass (p.samples))
            {
                // Pushed only once a note is certain, so a pass that is too short leaves no empty
                // undo step.
                sequence.pushUndoState();
                const auto points = note->pitchPoints;
                sequence.beginBatch();
                id = sequence.addNote (note->noteNumber, note->startBeat, note->lengthBeats);
                sequence.setVelocity (id, 100);
                sequence.setPitchPoints (id, points);
                if (expressionDefaults)
                    expressionDefaults (id);
                sequence.endBatch();
            }
            // The samples go even when no note came of them, so the next pass starts empty; the
            // result is then -1.
            p.samples.clear();
            return id;
        }
    } // namespace

    int commitPass (PerformState& p, NoteSequence& sequence, double sketchLength,
                    const std::function<void (int id)>& expressionDefaults)
    {
        // Holds the last pitch up to the end of the sketch: samples ending at 3.9 with a length of
        // 4 get a closing one at 4. A single sample can become a note this way.
        if (!p.samples.empty() && p.samples.back().beat < sketchLength)
        {
            auto closing = p.samples.back();
            closing.beat = sketchLength;
            p.samples.push_back (closing);
        }
        return commitSamples (p, sequence, expressionDefaults);
    }

    int commitRelease (PerformState& p, NoteSequence& sequence, const PerformSample& last, double sketchEnd,
                       const std::function<void (int id)>& expressionDefaults)
    {
        if (!p.samples.empty())
        {
            auto closing = last;
            const double first = p.samples.front().beat;
            // With a first sample at 2, a release at 0.3 and an end of 4, the closing sample moves
            // to 4 and keeps its release pitch. A release less than half a beat before the first
            // sample is not taken for a wrap and falls to the next test.
            if (closing.beat < first - 0.5 && sketchEnd > first)
                closing.beat = sketchEnd; // the loop wrapped before the release
            // Only a later beat is added, which keeps the samples in order for noteFromPass.
            if (closing.beat > p.samples.back().beat)
                p.samples.push_back (closing);
        }
        return commitSamples (p, sequence, expressionDefaults);
    }

    void sendPerformOutput (const PerformState& p, double pitch, int previewNote, double bendUnitsPerSemitone,
                            const std::function<bool (const juce::MidiMessage&)>& out)
    {
        if (!out || previewNote < 0)
            return;
        // The bend is measured from the preview note, not from the note a commit would write. At
        // 4096 units a semitone, pitch 60.25 over note 60 gives 9216.
        const long bend = std::lround (bendUnitsPerSemitone * (pitch - previewNote)) + centreBend;
        out (juce::MidiMessage::pitchWheel (16, (int) std::clamp<long> (bend, 0, 16383)));
        // The fraction is cut off, so an expression of 0.5 sends 63.
        const auto value = (juce::uint8) std::clamp ((int) (p.expression * 127.0), 0, 127);
        switch (p.expressionMode)
        {
            case 1: out (juce::MidiMessage::channelPressureChange (16, value)); break;
            case 2: out (juce::MidiMessage::controllerEvent (16, 74, value)); break;
            case 3: out (juce::MidiMessage::controllerEvent (16, 10, value)); break;
            default: break;
        }
    }
} // namespace quillotone::live
