/*
 * Turns pointer gestures into preview MIDI, all of it leaving through send(). The audition note,
 * the key preview, the scrub voices and the group voices are tracked separately, and their ending
 * messages are built from what was recorded at the start, so records and messages must change
 * together. Starting a voice sends the wheel before the note-on, because the bend belongs to the
 * channel and the attack would otherwise sound at whatever bend was left there. For the audition
 * note, the preferences hold back just the note-on; its number and wheel are kept current
 * regardless.
 */
#include "pianoroll/mouse/Audition.h"

#include "model/CurveEvaluation.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    // The lower limit of 1 keeps bendUnitsPerSemitone() from dividing by zero. A wheel already
    // sent is not sent again for the new range.
    void PointerAudition::setBendRange (int semitones) noexcept { bendRange = std::clamp (semitones, 1, 96); }

    int PointerAudition::wheelFor (double semitones) const noexcept
    {
        // With a range of 48, one semitone is 170.67 units, so +1 gives 171 + 8192 = 8363. A full
        // +48 gives 16384, one above the 14-bit maximum, which is why the clamp is needed even
        // inside the range.
        const long v = std::lround (bendUnitsPerSemitone() * semitones) + 8192;
        return static_cast<int> (std::clamp (v, 0L, 16383L));
    }

    bool PointerAudition::isAuditionAllowed() const
    {
        // This preference wins outright: when it is on, neither the hook nor the mute flag is
        // consulted. When it is off, an empty hook blocks nothing and a null flag counts as not
        // muted.
        if (preferences.auditionWhilePlaying)
            return true;
        if (previewBlocksAudition && previewBlocksAudition())
            return false;
        return !(muteFlag != nullptr && *muteFlag);
    }

    bool PointerAudition::isPreviewContextEnabled (int context) const
    {
        switch (context)
        {
            case drawing: return preferences.previewOnDraw && isAuditionAllowed();
            case moving: return preferences.previewOnMove && isAuditionAllowed();
            case editingPoints: return preferences.previewOnPoints && isAuditionAllowed();
            case arrowMoves: return preferences.previewOnArrows && isAuditionAllowed();
            // Piano keys depend on their own preference alone and skip isAuditionAllowed(), so
            // they still sound while the other contexts are refused. An unknown context has no
            // preference and gets just the general check.
            case pianoKeys: return preferences.previewOnPianoKeys;
            default: return isAuditionAllowed();
        }
    }

    int PointerAudition::previewVelocityFor (int velocity) const noexcept
    {
        // Velocity 0 falls through to 80, since a MIDI note-on with velocity 0 means note-off.
        if (preferences.previewNoteVelocity && velocity >= 1)
            return std::min (velocity, 127);
        return 80;
    }

    void PointerAudition::send (const juce::MidiMessage& m) const
    {
        if (sink)
            sink (m); // a full ring drops the message: a preview is never worth blocking for
    }

    void PointerAudition::sendRaw (juce::uint8 a, juce::uint8 b, juce::uint8 c) const { send (juce::MidiMessage (a, b, c)); }

    void PointerAudition::allSoundAndNotesOff (int channel) const
    {
        // Channels 1..16 become the low four bits of a control-change status: channel 1 gives
        // 0xB0, channel 16 gives 0xBF. Controller 0x78 cuts sound at once, release tails included,
        // and 0x7B releases held notes.
        const auto status = static_cast<juce::uint8> (0xB0 | std::clamp (channel - 1, 0, 15));
        sendRaw (status, 0x78, 0x00);
        sendRaw (status, 0x7B, 0x00);
    }

    void PointerAudition::auditionNoteOn (int pitch, int context, int velocity)
    {
        // Sends without touching auditionNote; the callers record the number themselves, even when
        // the context is disabled here.
        if (!isAttached() || !isPreviewContextEnabled (context))
            return;
        send (juce::MidiMessage::noteOn (auditionChannel, pitch & 127, static_cast<juce::uint8> (previewVelocityFor (velocity))));
    }

    void PointerAudition::startNote (int noteNumber, double bendSemitones, int context, int velocity)
    {
        if (!isAttached())
            return;
        if (auditionNote >= 0)
            send (juce::MidiMessage::noteOff (auditionChannel, auditionNote & 127, (juce::uint8) 0));
        auditionNote = std::clamp (noteNumber, 0, 127);
        // The recorded number stays the unbent note, which the note-off needs, while the last
        // pitch is the nearest heard semitone: note 60 bent by 0.6 records 60 and 61.
        auditionLastPitch = auditionNote + static_cast<int> (std::lround (bendSemitones));
        send (juce::MidiMessage::pitchWheel (auditionChannel, wheelFor (bendSemitones)));
        // The note sounds with the expression new notes start with (Auto or Manual defaults).
        sendPreviewExpression (auditionChannel);
        auditionNoteOn (auditionNote, context, velocity);
    }

    // Differs from the other overload just in taking the expression from the caller instead of the
    // defaults, so a change to the order of messages belongs in both.
    void PointerAudition::startNote (int noteNumber, double bendSemitones, int context, int velocity,
                                     const double (&expression)[3])
    {
        if (!isAttached())
            return;
        if (auditionNote >= 0)
            send (juce::MidiMessage::noteOff (auditionChannel, auditionNote & 127, (juce::uint8) 0));
        auditionNote = std::clamp (noteNumber, 0, 127);
        auditionLastPitch = auditionNote + static_cast<int> (std::lround (bendSemitones));
        send (juce::MidiMessage::pitchWheel (auditionChannel, wheelFor (bendSemitones)));
        sendExpression (auditionChannel, expression[0], expression[1], expression[2]);
        auditionNoteOn (auditionNote, context, velocity);
    }

    void PointerAudition::bendAuditionToPitch (double pitch, int velocity)
    {
        if (!isAttached() || auditionNote < 0)
            return;
        // Gliding keeps one note sounding and reaches the new pitch by wheel alone: from note 60
        // to pitch 67 is 7 semitones, wheel 9387. Beyond the bend range wheelFor() clamps and the
        // sound stops following.
        if (!preferences.previewMoveReplay && !singleChannelOutput)
        {
            send (juce::MidiMessage::pitchWheel (auditionChannel, wheelFor (pitch - auditionNote)));
            auditionLastPitch = static_cast<int> (std::lround (pitch));
            return;
        }
        // Otherwise the note is struck again whenever the nearest semitone changes, and the wheel
        // carries just the remainder. From note 60, pitch 60.4 stays on 60 with wheel 8260, while
        // 60.6 restarts on 61 with a fraction of -0.4, wheel 8124.
        const int n = std::clamp (static_cast<int> (std::lround (pitch)), 0, 127);
        const double fraction = pitch - n;
        if (n != auditionNote)
        {
            send (juce::MidiMessage::noteOff (auditionChannel, auditionNote & 127, (juce::uint8) 0));
            auditionNote = n;
            send (juce::MidiMessage::pitchWheel (auditionChannel, wheelFor (fraction)));
            auditionNoteOn (n, moving, velocity);
        }
        else
        {
            send (juce::MidiMessage::pitchWheel (auditionChannel, wheelFor (fraction)));
        }
        auditionLastPitch = n;
    }

    bool PointerAudition::releaseNote()
    {
        if (auditionNote < 0)
            return false;
        // Raw bytes for channel 16: 0xEF is the pitch wheel with low bits 0 and high bits 0x40,
        // which is 0x40 x 128 = 8192, the centre. 0x8F is the note-off.
        sendRaw (0xEF, 0x00, 0x40);
        sendRaw (0x8F, static_cast<juce::uint8> (auditionNote & 127), 0x00);
        auditionNote = -1;
        auditionLastPitch = -1;
        return true;
    }

    bool PointerAudition::releaseKeyPreview()
    {
        if (keyPreviewNote < 0)
            return false;
        sendRaw (0x8F, static_cast<juce::uint8> (keyPreviewNote & 127), 0x00);
        keyPreviewNote = -1;
        return true;
    }

    double PointerAudition::offsetAt (const NoteData& note, double beat)
    {
        double offset = note.microPitch;
        if (!note.pitchPoints.empty())
        {
            // The beat becomes a fraction of the note: start 4, length 2 and beat 4.5 give 0.25.
            // The tiny minimum length avoids dividing by zero.
            const double t = std::clamp ((beat - note.startBeat) / std::max (note.lengthBeats, 1e-9), 0.0, 1.0);
            offset += evaluatePitchPoints (note.pitchPoints, t);
        }
        return offset;
    }

    void PointerAudition::endVoice (const Voice& v) const
    {
        // The voice's stored number is used, not the note's current one, so the note-off matches
        // what was started even if the note has since moved.
        send (juce::MidiMessage::noteOff (v.channel, v.noteNumber & 127, (juce::uint8) 0));
        send (juce::MidiMessage::pitchWheel (v.channel, 8192));
    }

    void PointerAudition::scrubAuditionAt (double beat, const NoteSequence::NoteList& notes)
    {
        scrubBeat = beat;
        // The end is exclusive: where one note ends at beat 2 and the next starts there, just the
        // second is under beat 2.
        const auto under = [beat] (const NoteData& n) { return !n.ghosted && n.startBeat <= beat && beat < n.endBeat(); };

        // Voices whose note left the beat (or the model) end first, so their channels come free.
        std::erase_if (scrubVoices,
                       [&] (const Voice& v)
                       {
                           const auto it = std::find_if (notes.begin(), notes.end(),
                                                         [&] (const NoteData& n) { return n.id == v.noteId; });
                           if (it != notes.end() && under (*it))
                               return false;
                           endVoice (v);
                           return true;
                       });

        for (const auto& note : notes)
        {
            if (!under (note))
                continue;
            auto voice = std::find_if (scrubVoices.begin(), scrubVoices.end(),
                                       [&] (const Voice& v) { return v.noteId == note.id; });
            const int wheel = wheelFor (offsetAt (note, beat));
            if (voice != scrubVoices.end())
            {
                // The stored wheel suppresses repeats, so scrubbing over a flat stretch of curve
                // sends nothing.
                if (voice->wheel != wheel)
                {
                    voice->wheel = wheel;
                    send (juce::MidiMessage::pitchWheel (voice->channel, wheel));
                }
                continue;
            }
            // Skips rather than breaks, because later notes in the list may already have voices
            // that still need their bend updated.
            if ((int) scrubVoices.size() >= maxScrubVoices)
                continue;

            // With voices on channels 2 and 4 the new one takes 3. Fewer than 12 voices sound at
            // this point, so the search stops at channel 13 at the latest.
            int channel = firstVoiceChannel;
            while (std::any_of (scrubVoices.begin(), scrubVoices.end(), [&] (const Voice& v) { return v.channel == channel; }))
                ++channel;
            const Voice v{note.id, channel, note.noteNumber, wheel};
            send (juce::MidiMessage::pitchWheel (channel, wheel));
            send (juce::MidiMessage::noteOn (channel, note.noteNumber & 127,
                                             static_cast<juce::uint8> (previewVelocityFor (note.velocity))));
            scrubVoices.push_back (v);
        }
    }

    void PointerAudition::scrubStampAudition (const NoteSequence::NoteList& chord)
    {
        // Emptying the list first frees the channels, so they can be counted straight up without
        // searching. The chord shares scrubVoices, so the normal scrub stop ends it too.
        stopScrubAudition();
        int channel = firstVoiceChannel;
        for (const auto& note : chord)
        {
            if ((int) scrubVoices.size() >= maxScrubVoices)
                break;
            const Voice v{note.id, channel++, juce::jlimit (0, 127, note.noteNumber), wheelFor (note.microPitch)};
            send (juce::MidiMessage::pitchWheel (v.channel, v.wheel));
            send (juce::MidiMessage::noteOn (v.channel, v.noteNumber, static_cast<juce::uint8> (previewVelocityFor (note.velocity))));
            scrubVoices.push_back (v);
        }
    }

    void PointerAudition::stopScrubAudition()
    {
        for (const auto& v : scrubVoices)
            endVoice (v);
        scrubVoices.clear();
    }

    void PointerAudition::stopDragAudition()
    {
        scrubBeat = -1.0;
        stopScrubAudition();
    }

    void PointerAudition::auditionSelectionAt (double beat, const NoteSequence::NoteList& notes, const std::set<int>& selected)
    {
        // Voices of an earlier group would hang if the list were simply rebuilt: end them first.
        stopAuditionNotes();
        // Checked after the old group has ended, so a refused call still silences it. The size
        // test counts the selection, not the notes under the beat: with two selected and one under
        // the beat, that one sounds.
        if (!isAttached() || selected.size() < 2 || !preferences.previewOnMove || !isAuditionAllowed())
            return;
        int channel = firstVoiceChannel;
        for (const auto& note : notes)
        {
            // Channels 2 to 9 allow eight voices; further notes stay silent.
            if (channel > 9)
                break;
            if (selected.count (note.id) == 0 || !(note.startBeat <= beat && beat < note.endBeat()))
                continue;
            const int wheel = wheelFor (offsetAt (note, beat));
            send (juce::MidiMessage::pitchWheel (channel, wheel));
            send (juce::MidiMessage::noteOn (channel, note.noteNumber & 127,
                                             static_cast<juce::uint8> (previewVelocityFor (note.velocity))));
            groupVoices.push_back ({note.id, channel, note.noteNumber, wheel});
            ++channel;
        }
    }

    bool PointerAudition::stopAuditionNotes()
    {
        // Without a sink the records are dropped and the result is false, as no message could be
        // sent.
        if (groupVoices.empty() || !isAttached())
        {
            groupVoices.clear();
            return false;
        }
        for (const auto& v : groupVoices)
            endVoice (v);
        groupVoices.clear();
        return true;
    }

    int PointerAudition::expressionData (double value) noexcept
    {
        // Rounding takes 0.5 to 64, since 63.5 goes up. The clamp keeps out-of-range values within
        // a 7-bit data byte.
        return std::clamp ((int) std::round (value * 127.0), 0, 127);
    }

    void PointerAudition::sendExpression (int channel, double pressure, double slide, double pan) const
    {
        const int ch = std::clamp (channel - 1, 0, 15);
        sendRaw ((juce::uint8) (0xB0 + ch), 10, (juce::uint8) expressionData (pan));
        sendRaw ((juce::uint8) (0xB0 + ch), 74, (juce::uint8) expressionData (slide));
        // Channel pressure carries a single data byte, so it cannot go through sendRaw(), which
        // builds three-byte messages.
        send (juce::MidiMessage ((juce::uint8) (0xD0 + ch), (juce::uint8) expressionData (pressure)));
    }

    void PointerAudition::sendPreviewExpression (int channel) const
    {
        const auto* v = mpeDefaultsMode == 0 ? mpeLastEdited : mpeManualDefaults;
        sendExpression (channel, v[0], v[1], v[2]);
    }

    void PointerAudition::sendPreviewExpressionAt (const NoteData& note, double t) const
    {
        // The fraction is turned back into an absolute beat, which the note's expression lookups
        // are given.
        const double beat = std::clamp (t, 0.0, 1.0) * note.lengthBeats + note.startBeat;
        sendExpression (auditionChannel, note.pressureAt (beat), note.slideAt (beat), note.panAt (beat));
    }
} // namespace quillotone
