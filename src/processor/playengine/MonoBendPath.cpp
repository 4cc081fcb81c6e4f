// The single-channel output of the play engine: every note on MIDI channel 1, with one pitch bend,
// pressure, CC74 and CC10 for the whole channel driven by the bend owner.

#include "processor/playengine/EngineMidi.h"
#include "processor/playengine/PlayEngine.h"

#include <cmath>

namespace quillotone
{
    using namespace enginemidi;

    // Sends nothing itself, so its callers write the note-off first, while the slot's note number
    // still names the sounding note. That number and the times stay behind and mean nothing once
    // active is false.
    void PlayEngine::freeMonoSlot (int index) noexcept
    {
        auto& slot = monoSlots[(size_t)index];
        slot.active = false;
        slot.noteId = -1;
    }

    int PlayEngine::countMonoActive() const noexcept
    {
        int n = 0;
        for (const auto& slot : monoSlots)
            n += slot.active ? 1 : 0;
        return n;
    }

    // Ends the slots in use one by one before the general All Notes Off controller, so a receiver
    // that ignores controller 123 still gets its note-offs.
    void PlayEngine::monoAllNotesOff (Events& out) noexcept
    {
        for (int i = 0; i < numMonoSlots; ++i)
        {
            if (!monoSlots[(size_t)i].active)
                continue;
            noteOff (out, 0, monoSlots[(size_t)i].noteNumber, 0, 0);
            freeMonoSlot (i);
        }
        controller (out, 0, 123, 0, 0);
        // No bend message goes out here; the resync and the note-on send theirs without comparing.
        // The -1 lies outside 0..127, so the next pressure, slide or pan differs from it and is
        // sent.
        monoLastBend = 8192;
        monoLastPressure = monoLastSlide = monoLastPan = -1;
        pool.storeActiveCount (0);
    }

    // Takes the lowest free slot, or frees one by writing its note-off at the given sample. The
    // slot comes back inactive, so the caller has to fill it before allocating again, or the same
    // index is handed out twice.
    int PlayEngine::allocateMonoSlot (Events& out, int sample) noexcept
    {
        for (int i = 0; i < numMonoSlots; ++i)
            if (!monoSlots[(size_t)i].active)
                return i;

        // All 16 sound: the earliest-starting note makes room, even one started in this call.
        int victim = 0;
        // The strict comparison keeps the lowest index among equal starts: starts 2.0, 1.0, 1.0
        // make index 1 the victim.
        for (int i = 1; i < numMonoSlots; ++i)
            if (monoSlots[(size_t)i].start < monoSlots[(size_t)victim].start)
                victim = i;
        noteOff (out, 0, monoSlots[(size_t)victim].noteNumber, 0, sample);
        freeMonoSlot (victim);
        return victim;
    }

    // Also null when the owning slot's note is no longer in the list; the callers then send no
    // bend or expression.
    const NoteData* PlayEngine::ownerNote (std::span<const NoteData> notes) const noexcept
    {
        // No active slot means no owner, whatever ids the notes carry.
        const int slot = findBendOwnerSlot (notes);
        return slot >= 0 ? findNote (notes, monoSlots[(size_t)slot].noteId, slotHints[(size_t)slot]) : nullptr;
    }

    int PlayEngine::findBendOwner (std::span<const NoteData> notes) const noexcept
    {
        const int slot = findBendOwnerSlot (notes);
        return slot >= 0 ? monoSlots[(size_t)slot].noteId : -1;
    }

    // Ranks the active slots in one pass: a pitch curve first, then the later start, then the
    // higher note id. A curved note from beat 1 outranks a plain one from beat 3; once it is
    // released, the plain one takes over.
    int PlayEngine::findBendOwnerSlot (std::span<const NoteData> notes) const noexcept
    {
        // A note with a pitch curve keeps the bend over notes without one; otherwise the newest note.
        int best = -1;
        bool bestCurved = false;
        for (int i = 0; i < numMonoSlots; ++i)
        {
            const auto& slot = monoSlots[(size_t)i];
            if (!slot.active)
                continue;
            // A slot whose note has left the list counts as uncurved but can still win, which is
            // how ownerNote comes to return null.
            const NoteData* n = findNote (notes, slot.noteId, slotHints[(size_t)i]);
            const bool curved = n != nullptr && !n->pitchPoints.empty();
            if (best >= 0)
            {
                const auto& b = monoSlots[(size_t)best];
                if (curved != bestCurved)
                {
                    if (!curved)
                        continue;
                }
                else if (slot.start < b.start || (slot.start == b.start && slot.noteId <= b.noteId))
                    continue;
            }
            best = i;
            bestCurved = curved;
        }
        return best;
    }

    // Sends without comparing, but records the values so that the step loop in renderMonoBend
    // sends only later changes. A dimension that is neither edited nor driven by an LFO gets no
    // message at all.
    void PlayEngine::sendMonoExpression (Events& out, const NoteData& note, double beat, int sample) noexcept
    {
        const bool lfo = hasExpressionLfo (note);
        if (note.pressureEdited || lfo)
            channelPressure (out, 0, monoLastPressure = toMidiTrunc (note.pressureAt (beat)), sample);
        if (note.slideEdited || lfo)
            controller (out, 0, 74, monoLastSlide = toMidiTrunc (note.slideAt (beat)), sample);
        if (note.panEdited || lfo)
            controller (out, 0, 10, monoLastPan = toMidiTrunc (note.panAt (beat)), sample);
    }

    // Works in a fixed order: range setting, resync, note-offs, note-ons, then the owner's bend
    // and expression in steps. The note-offs come before the note-ons so that ended notes give up
    // their slots before allocateMonoSlot has to cut one.
    void PlayEngine::renderMonoBend (Events& out, std::span<const NoteData> notes, double blockStartBeat,
                                     double blockEndBeat, int numSamples) noexcept
    {
        CallFrame f;
        f.startBeat = blockStartBeat;
        f.endBeat = blockEndBeat;
        f.length = blockEndBeat - blockStartBeat;
        f.numSamples = numSamples;
        const double b0 = blockStartBeat;
        // Read once, so that all passes of this call judge eligibility by the same solo count.
        const int solo = soloCount.load (std::memory_order_relaxed);

        // A full resync cuts every note (no tie) and resends the range setting.
        const bool full = fullResyncRequest.exchange (false);
        if (full)
            rangesSent = false;
        // A negative lastBlockEnd means there is no earlier block to continue. After an end at
        // beat 4.0, a start at 4.05 carries on, while a loop back to 0.0 is 4 beats away and
        // resyncs.
        bool resync = full || !wasPlaying || (lastBlockEnd >= 0.0 && std::abs (blockStartBeat - lastBlockEnd) > 0.1);
        wasPlaying = true;
        lastBlockEnd = blockEndBeat;

        if (!configured || !rangesSent)
        {
            // Controllers 101 and 100 select the pitch bend range parameter, so they must come
            // before 6 and 38, which carry its semitones and cents.
            controller (out, 0, 101, 0, 0);
            controller (out, 0, 100, 0, 0);
            controller (out, 0, 6, (int)monoBendRange, 0);
            controller (out, 0, 38, 0, 0);
            pitchBend (out, 0, 8192, 0);
            configured = rangesSent = true;
        }

        // The exchange stands on the left because a true left operand of || would skip it, leaving
        // the request pending and causing a second resync in the next block.
        resync = resyncRequest.exchange (false) || resync;

        if (resync)
        {
            // noteTaken has room for maxTiedNotes flags. Notes beyond that cannot be tied and go
            // through the ordinary start below.
            const size_t markable = std::min (notes.size(), (size_t)maxTiedNotes);
            noteTaken.fill (false);

            if (tieAtLoop && !full)
            {
                // A slot may serve one note only, so two notes of the same pitch at the loop start
                // need two sounding slots to both be tied.
                std::array<bool, numMonoSlots> slotTaken{};
                for (size_t k = 0; k < markable; ++k)
                {
                    const auto& n = notes[k];
                    if (!isEligible (n, solo) || !soundsAt (n, b0))
                        continue;
                    for (int i = 0; i < numMonoSlots; ++i)
                    {
                        auto& slot = monoSlots[(size_t)i];
                        if (!slot.active || slotTaken[(size_t)i] || slot.noteNumber != n.noteNumber)
                            continue;
                        // The slot takes over the new note's id and times; otherwise the note-off
                        // pass would compare it with the note from before the jump.
                        slot.noteId = n.id;
                        slot.start = n.startBeat;
                        slot.end = noteEnd (n);
                        slotTaken[(size_t)i] = true;
                        slotHints[(size_t)i] = (int)k;
                        noteTaken[k] = true;
                        break;
                    }
                }
                for (int i = 0; i < numMonoSlots; ++i)
                {
                    if (monoSlots[(size_t)i].active && !slotTaken[(size_t)i])
                    {
                        noteOff (out, 0, monoSlots[(size_t)i].noteNumber, 0, 0);
                        freeMonoSlot (i);
                    }
                }
            }
            else
            {
                monoAllNotesOff (out);
            }

            for (size_t k = 0; k < notes.size(); ++k)
            {
                const auto& n = notes[k];
                // The index test has to come first, since noteTaken must not be read at or beyond
                // markable.
                if ((k < markable && noteTaken[k]) || !isEligible (n, solo) || !soundsAt (n, b0))
                    continue;
                const int index = allocateMonoSlot (out, 0);
                monoSlots[(size_t)index] = MonoSlot{true, n.id, n.noteNumber, n.startBeat, noteEnd (n)};
                slotHints[(size_t)index] = (int)k;
            }

            if (const NoteData* owner = ownerNote (notes); owner != nullptr)
            {
                // The owner's bend and expression go to sample 0, ahead of the note-ons, so the
                // notes begin at the right pitch.
                monoLastBend = bendValue (owner->pitchOffsetAt (b0) + owner->microPitch, monoBendRange);
                pitchBend (out, 0, monoLastBend, 0);
                sendMonoExpression (out, *owner, b0, 0);
            }

            // Sample 1 in a call of two or more samples, 0 in a one-sample call.
            const int onSample = noteOnSampleFor (0, numSamples);
            for (int i = 0; i < numMonoSlots; ++i)
            {
                const auto& slot = monoSlots[(size_t)i];
                if (!slot.active)
                    continue;
                if (const NoteData* n = findNote (notes, slot.noteId, slotHints[(size_t)i]); n != nullptr)
                    noteOn (out, 0, n->noteNumber, clampInt (n->velocity, 1, 127), onSample);
            }
            pool.storeActiveCount (countMonoActive());
        }

        // Note-offs fall on their exact sample in this path.
        for (int i = 0; i < numMonoSlots; ++i)
        {
            auto& slot = monoSlots[(size_t)i];
            if (!slot.active)
                continue;
            const NoteData* n = findNote (notes, slot.noteId, slotHints[(size_t)i]);
            // Default for a note that was removed, or moved so that it no longer sounds here: it
            // ends at the start of the block.
            double offAt = b0;
            if (n != nullptr)
            {
                const double end = noteEnd (*n);
                if (n->startBeat == slot.start && end == slot.end)
                    offAt = end;
                else if (soundsAt (*n, b0))
                {
                    // An edited note that still sounds keeps its slot with the new times, so a
                    // longer or shorter end takes effect without a new note-on.
                    slot.start = n->startBeat;
                    slot.end = end;
                    offAt = end;
                }
            }
            if (offAt < blockEndBeat)
            {
                // With a block from beat 4.0 to 4.5 over 512 samples, an end at 4.25 lands on
                // sample 256. An end before the block lands on sample 0, which also releases a
                // note that started and ended within the previous block.
                noteOff (out, 0, slot.noteNumber, n != nullptr ? clampInt (n->releaseVelocity, 0, 127) : 0,
                         f.sampleOf (offAt));
                freeMonoSlot (i);
            }
        }
        pool.storeActiveCount (countMonoActive());

        for (const auto& n : notes)
        {
            if (!isEligible (n, solo) || n.startBeat < b0 || n.startBeat >= blockEndBeat)
                continue;
            // A note starting exactly at b0 may already have been started or tied by the resync;
            // without this test it would sound twice.
            bool held = false;
            for (const auto& slot : monoSlots)
                held = held || (slot.active && slot.noteId == n.id);
            if (held)
                continue;

            const int s = f.sampleOf (n.startBeat);
            // The expression goes one sample ahead of the note: a start at sample 100 puts the
            // bend on 99 and the note-on on 100. A start at sample 0 uses 0 and 1.
            const int pre = std::max (s - 1, 0);
            const int on = noteOnSampleFor (s, numSamples);
            const int index = allocateMonoSlot (out, s);
            monoSlots[(size_t)index] = MonoSlot{true, n.id, n.noteNumber, n.startBeat, noteEnd (n)};
            slotHints[(size_t)index] = (int)(&n - notes.data());

            const int bend = bendValue (n.pitchOffsetAt (n.startBeat) + n.microPitch, monoBendRange);
            const int jump = bend - monoLastBend;
            if (std::abs (jump) > 85 && pre >= 2)
            {
                // Approach a large jump over the samples just before the note-on instead of clicking.
                const int steps = std::min (pre, 8);
                // With pre at 99 and a jump of 900, eight bends go out on samples 91 to 98, each
                // about 100 further, and the target value follows on 99.
                for (int i = 0; i < steps; ++i)
                {
                    const double part = (double)(i + 1) / (double)(steps + 1) * (double)jump;
                    pitchBend (out, 0, clampInt ((int)std::trunc (part) + monoLastBend, 0, 16383), pre - steps + i);
                }
            }
            pitchBend (out, 0, bend, pre);
            monoLastBend = bend;
            sendMonoExpression (out, n, n.startBeat, pre);
            noteOn (out, 0, n.noteNumber, clampInt (n.velocity, 1, 127), on);
            pool.storeActiveCount (countMonoActive());
        }

        // Too short to divide into steps; the notes above have been handled all the same.
        if (f.length < 0.0001)
            return;

        // Chosen only now, after the releases and starts, so the steps follow a note that is still
        // held.
        const NoteData* owner = ownerNote (notes);
        if (owner == nullptr)
            return;

        out.beginSortedRun(); // the steps come in sample order
        // Aims at one step per 32 samples, with 16 at most: 100 samples give 4 steps of 25, and
        // 2048 give 16 steps of 128.
        const int steps = clampInt ((numSamples + 31) / 32, 1, 16);
        const int stepSize = std::max (numSamples / steps, 1);
        const bool lfo = hasExpressionLfo (*owner);
        for (int k = 0; k < steps; ++k)
        {
            const int s = k * stepSize;
            if (s >= numSamples)
                break;
            const double b = f.beatOf (s);

            const int bend = bendValue (owner->pitchOffsetAt (b) + owner->microPitch, monoBendRange);
            // Only a changed value is sent, and it is stored in the same expression so the next
            // step compares against it.
            if (bend != monoLastBend)
                pitchBend (out, 0, monoLastBend = bend, s);

            if (owner->pressureEdited || lfo)
                if (const int v = toMidiTrunc (owner->pressureAt (b)); v != monoLastPressure)
                    channelPressure (out, 0, monoLastPressure = v, s);
            if (owner->slideEdited || lfo)
                if (const int v = toMidiTrunc (owner->slideAt (b)); v != monoLastSlide)
                    controller (out, 0, 74, monoLastSlide = v, s);
            if (owner->panEdited || lfo)
                if (const int v = toMidiTrunc (owner->panAt (b)); v != monoLastPan)
                    controller (out, 0, 10, monoLastPan = v, s);
        }
    }
} // namespace quillotone
