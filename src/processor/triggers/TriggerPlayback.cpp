/*
 * Turns played keys into cue playback: handleIncomingMidi picks a cue for each note-on, launch
 * starts it, and the messages nobody used go back into the stream. In mono mode a launch moves the
 * internal transport to the cue; in poly mode each key gets a slot with its own timing, and
 * mergePolyNotes lays the sketch's notes out on the transport's timeline for the active slots.
 * Both cueWindow and mergePolyNotes fill the same note pool, which prepare must have sized
 * beforehand. Slots are also copied into mirrors guarded by a sequence count, so that readMirror
 * gets a consistent picture without a lock.
 */
#include "processor/triggers/TriggerPlayback.h"

#include "processor/midi/ChannelMessages.h"
#include "processor/diagnostics/DebugLog.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillotone
{
    namespace
    {
        // The end of the last note starting within 64 beats of from, raised to whole bars from from.
        double notesEndInBars (double from, std::span<const NoteData> notes, double beatsPerBar) noexcept
        {
            // With from at 4, a last end at 9.5 and bars of 4 beats, 5.5 beats become 2 bars and
            // the result is 12. With no note in range the result is from itself, which gives a cue
            // length of zero.
            double end = from;
            for (const auto& n : notes)
                if (n.startBeat >= from && n.startBeat < from + 64.0)
                    end = std::max (end, n.playedEndBeat());
            const double bar = beatsPerBar > 0.0 ? beatsPerBar : 4.0;
            // The small subtraction keeps a length that is a whole number of bars, give or take
            // rounding, from gaining an extra bar.
            return from + std::ceil ((end - from) / bar - 1e-9) * bar;
        }

        template <typename Lfo> void reserveCurves (Lfo& lfo, size_t n)
        {
            // One size serves the four lists, because longestCurve measures the longest of them
            // together.
            lfo.shapePoints.reserve (n);
            lfo.depthPoints.reserve (n);
            lfo.speedPoints.reserve (n);
            lfo.generatedPoints.reserve (n);
        }

        template <typename Lfo> size_t longestCurve (const std::vector<Lfo>& lfos) noexcept
        {
            size_t n = 0;
            for (const auto& l : lfos)
                n = std::max ({n, l.shapePoints.size(), l.depthPoints.size(), l.speedPoints.size(),
                               l.generatedPoints.size()});
            return n;
        }

        // The target's records become the source's, taking spare ones (with their storage) before
        // making any, and putting extra ones aside; copy assignment keeps every list's storage.
        template <typename Lfo> void assignLfos (std::vector<Lfo>& target, std::vector<Lfo>& spare,
                                                 const std::vector<Lfo>& source)
        {
            // Dropping a record with pop_back alone would free its lists. Going from three records
            // to one puts two aside, and a later note with two records takes one of them back.
            while (target.size() > source.size())
            {
                spare.push_back (std::move (target.back()));
                target.pop_back();
            }
            while (target.size() < source.size())
            {
                if (spare.empty())
                    target.emplace_back(); // beyond the prepared room
                else
                {
                    target.push_back (std::move (spare.back()));
                    spare.pop_back();
                }
            }
            for (size_t i = 0; i < source.size(); ++i)
                target[i] = source[i];
        }
    } // namespace

    // Copy assignment keeps the target's list storage and the LFO records go through the spares, so a
    // prepared pool never allocates.
    void TriggerPlayback::copyInto (size_t poolIndex, const NoteData& source) noexcept
    {
        // poolIndex must be below the pool's size; the callers test that first. spareLfos has the
        // same size as the pool, so each note has spares of its own.
        auto& target = pool[poolIndex];
        auto& spare = spareLfos[poolIndex];
        assignLfos (target.pitchLfos, spare.pitch, source.pitchLfos);
        assignLfos (target.exprLfos, spare.expr, source.exprLfos);
        // Every list now has the source's length or the storage for it: assignment copies in place.
        target = source;
    }

    TriggerPlayback::Room TriggerPlayback::roomFor (std::span<const NoteData> played, size_t poolSize,
                                                    int midiBytes) noexcept
    {
        Room r;
        r.pool = poolSize;
        r.midiBytes = midiBytes;
        // The maximum is taken per list over all the notes, not per note, because a pool entry may
        // receive a different note in each block and must fit the longest of each kind.
        auto& l = r.longest;
        auto atLeast = [] (size_t& v, size_t n) { v = std::max (v, n); };
        for (const auto& n : played)
        {
            atLeast (l[Room::pitch], n.pitchPoints.size());
            atLeast (l[Room::pressure], n.pressurePoints.size());
            atLeast (l[Room::slide], n.slidePoints.size());
            atLeast (l[Room::pan], n.panPoints.size());
            atLeast (l[Room::gradient], n.exprGradientStops.size());
            atLeast (l[Room::colours], n.colourStops.size());
            atLeast (l[Room::pitchLfos], n.pitchLfos.size());
            atLeast (l[Room::pitchLfoCurve], longestCurve (n.pitchLfos));
            atLeast (l[Room::exprLfos], n.exprLfos.size());
            atLeast (l[Room::exprLfoCurve], longestCurve (n.exprLfos));
            const auto& c = n.chop;
            // The three chop curves share one maximum, and prepare reserves that much for each of
            // them.
            atLeast (l[Room::chopCurve], std::max ({c.speedPoints.size(), c.velocityPoints.size(), c.gapPoints.size()}));
            atLeast (l[Room::chopCuts], c.cutPositions.size());
            atLeast (l[Room::chopSlices], c.sliceRanges.size());
        }
        return r;
    }

    bool TriggerPlayback::needsPrepare (const Room& r) const noexcept
    {
        // Compares with the room recorded by the last prepare, so a caller can skip preparing
        // again. One list that is longer than before is enough to need it.
        if (r.pool > room.pool || r.midiBytes > room.midiBytes)
            return true;
        for (size_t i = 0; i < r.longest.size(); ++i)
            if (r.longest[i] > room.longest[i])
                return true;
        return false;
    }

    void TriggerPlayback::prepare (std::span<const NoteData> played, size_t poolSize, int midiBytes)
    {
        prepare (roomFor (played, poolSize, midiBytes));
    }

    void TriggerPlayback::prepare (const Room& wanted)
    {
        // The audio block is kept out: grow to the larger of what is there and what is wanted.
        Room r = wanted;
        // Taking the maximum means room never shrinks: a shorter sketch after a long one keeps the
        // storage already there.
        r.pool = std::max (r.pool, room.pool);
        r.midiBytes = std::max (r.midiBytes, room.midiBytes);
        for (size_t i = 0; i < r.longest.size(); ++i)
            r.longest[i] = std::max (r.longest[i], room.longest[i]);
        const auto& l = r.longest;

        if (pool.size() < r.pool)
            pool.resize (r.pool);
        // Resized together with the pool, because copyInto uses one index for both.
        spareLfos.resize (pool.size());
        for (size_t k = 0; k < pool.size(); ++k)
        {
            auto& n = pool[k];
            n.pitchPoints.reserve (l[Room::pitch]);
            n.pressurePoints.reserve (l[Room::pressure]);
            n.slidePoints.reserve (l[Room::slide]);
            n.panPoints.reserve (l[Room::pan]);
            n.exprGradientStops.reserve (l[Room::gradient]);
            n.colourStops.reserve (l[Room::colours]);
            n.chop.speedPoints.reserve (l[Room::chopCurve]);
            n.chop.velocityPoints.reserve (l[Room::chopCurve]);
            n.chop.gapPoints.reserve (l[Room::chopCurve]);
            n.chop.cutPositions.reserve (l[Room::chopCuts]);
            n.chop.sliceRanges.reserve (l[Room::chopSlices]);

            // Every pool note owns as many records as the most any played note carries, held either
            // by the note or aside, each with room for the longest curves.
            auto& spare = spareLfos[k];
            n.pitchLfos.reserve (l[Room::pitchLfos]);
            spare.pitch.reserve (l[Room::pitchLfos]);
            // Counts the records in the note and those aside together. If the most any note
            // carries is 3, and this entry holds 1 with 1 aside, one more is made.
            while (n.pitchLfos.size() + spare.pitch.size() < l[Room::pitchLfos])
                spare.pitch.emplace_back();
            // Records move between the note and its spares, so both groups need the full curve
            // room; otherwise a record taken back later could allocate on the audio thread.
            for (auto& lfo : n.pitchLfos)
                reserveCurves (lfo, l[Room::pitchLfoCurve]);
            for (auto& lfo : spare.pitch)
                reserveCurves (lfo, l[Room::pitchLfoCurve]);
            n.exprLfos.reserve (l[Room::exprLfos]);
            spare.expr.reserve (l[Room::exprLfos]);
            while (n.exprLfos.size() + spare.expr.size() < l[Room::exprLfos])
                spare.expr.emplace_back();
            for (auto& lfo : n.exprLfos)
                reserveCurves (lfo, l[Room::exprLfoCurve]);
            for (auto& lfo : spare.expr)
                reserveCurves (lfo, l[Room::exprLfoCurve]);
        }
        // handleIncomingMidi collects the unused messages here, so the buffer needs room before
        // the block runs.
        passThrough.ensureSize ((size_t)r.midiBytes);
        // Recorded last: if an allocation above throws, room still holds the old values and
        // needsPrepare keeps asking for the growth.
        room = r;
        room.pool = pool.size();
    }

    double TriggerPlayback::syncGrid (int sync, double beatsPerBar) noexcept
    {
        // Gives the launch grid in beats: a fixed 2 beats, or 1, 2, 4, 8, 16 or 32 bars. Setting 3
        // with 4 beats per bar gives 8. Other settings give 0, which launchPhase takes as no grid.
        switch (sync)
        {
            case 1:
                return 2.0;
            case 2:
                return beatsPerBar;
            case 3:
                return 2.0 * beatsPerBar;
            case 4:
                return 4.0 * beatsPerBar;
            case 5:
                return 8.0 * beatsPerBar;
            case 6:
                return 16.0 * beatsPerBar;
            case 7:
                return 32.0 * beatsPerBar;
            default:
                return 0.0;
        }
    }

    double TriggerPlayback::launchPhase (double beat, double grid) noexcept
    {
        // A stopped transport arrives here as a NaN beat, so the cue then starts from its
        // beginning whatever the grid is.
        if (!(grid > 1e-9) || !std::isfinite (beat))
            return 0.0;
        // On a grid of 4, beat 9.5 gives a phase of 1.5. fmod keeps the sign of the beat, so beat
        // -1 first gives -1 and is then raised to 3.
        double phase = std::fmod (beat, grid);
        if (phase < 0.0)
            phase += grid;
        // A key pressed just before the grid line counts as on it.
        if (grid - phase < 0.1)
            phase = 0.0;
        return phase;
    }

    int TriggerPlayback::chooseCue (const PublishedTriggerCues* cues, int note, int triggerNote) noexcept
    {
        // With no cues the answer 0 means that the key may trigger; it is not an index into the
        // entries, and handleIncomingMidi uses its neutral cue instead.
        if (cues == nullptr || cues->count == 0)
            return (triggerNote < 0 || triggerNote == note) ? 0 : -1;
        // Cues bound to a key are searched before those that accept any key, so a key of its own
        // wins even when an any-key cue stands earlier in the list. Among equal matches the first
        // one wins.
        for (int i = 0; i < cues->count; ++i)
        {
            const auto& c = cues->entries[(size_t)i];
            if (!c.enabled || c.anyKey)
                continue;
            // The double remainder keeps the pitch class between 0 and 11 for negative numbers
            // too: -1 becomes 11. With allOctaves set, a cue on note 60 also answers to 72.
            if (c.note == note || (c.allOctaves && ((c.note % 12) + 12) % 12 == ((note % 12) + 12) % 12))
                return i;
        }
        for (int i = 0; i < cues->count; ++i)
            if (cues->entries[(size_t)i].enabled && cues->entries[(size_t)i].anyKey)
                return i;
        return -1;
    }

    double TriggerPlayback::cueLength (const PublishedTriggerCues::Entry& cue, std::span<const NoteData> notes,
                                       double beatsPerBar) noexcept
    {
        // A set end comes first, then the loop duration, and the notes are measured when neither
        // is set. The result is a length from the cue's beat, whereas monoCueEnd returns a
        // position.
        if (cue.endBeat > cue.beat)
            return cue.endBeat - cue.beat;
        if (cue.loopDur > 0.0)
            return cue.loopDur;
        return notesEndInBars (cue.beat, notes, beatsPerBar) - cue.beat;
    }

    double TriggerPlayback::monoCueEnd (const PublishedTriggerCues::Entry& cue, std::span<const NoteData> notes,
                                        double beatsPerBar) noexcept
    {
        // The loop duration is tested before the end beat here, the other way round from
        // cueLength.
        if (cue.loopDur > 0.0)
            return cue.beat + cue.loopDur;
        if (cue.endBeat > cue.beat)
            return cue.endBeat;
        // The notes sounding from the cue on, at least a bar and at most 64 beats, in whole bars.
        const double bar = beatsPerBar > 0.0 ? beatsPerBar : 4.0;
        double end = cue.beat;
        for (const auto& n : notes)
            if (n.playedEndBeat() > cue.beat && n.startBeat < cue.beat + 64.0)
                end = std::max (end, n.playedEndBeat());
        // The lower bound gives a cue with no notes one bar, so the transport has a window to run
        // through.
        end = std::clamp (end, cue.beat + bar, cue.beat + 64.0);
        return cue.beat + std::ceil ((end - cue.beat) / bar - 1e-9) * bar;
    }

    //==============================================================================================
    void TriggerPlayback::learnCueNote (const juce::MidiBuffer& midi, TriggerStatePublisher& state) noexcept
    {
        const int target = state.getCueLearnTarget();
        // Nothing is requested while an earlier request is pending, so the first key stays the
        // learned one until it has been taken.
        if (target < 0 || target >= maxTriggerCues || state.isCueNoteRequestPending())
            return;
        for (const auto meta : midi)
        {
            if (!isChannelMessage (meta))
                continue;
            const auto m = meta.getMessage();
            // JUCE does not count a note-on with velocity 0 as a note-on here, so a key release
            // sent that way is not learned.
            if (m.isNoteOn())
            {
                state.requestCueNote (target, m.getNoteNumber(), m.getVelocity(), state.getCueLearnToken());
                return;
            }
        }
    }

    void TriggerPlayback::clearSlot (int i) noexcept
    {
        // Resets the slot and marks its mirror inactive. The other mirror fields keep their last
        // values, so a reader has to look at active first.
        slots[(size_t)i] = {};
        beginMirrorWrite (i);
        mirrors[(size_t)i].active.store (false, std::memory_order_release);
        endMirrorWrite (i);
    }

    void TriggerPlayback::beginMirrorWrite (int i) noexcept
    {
        // Makes the count odd, which tells readMirror that a write is under way. The load and the
        // store are separate steps, so one thread at a time may write a given mirror.
        auto& seq = mirrors[(size_t)i].sequence;
        // The fields follow as release stores (plain stores on this hardware), so a reader that
        // sees one of them sees this odd count after it; ThreadSanitizer checks such order, not fences.
        seq.store (seq.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    void TriggerPlayback::endMirrorWrite (int i) noexcept
    {
        auto& seq = mirrors[(size_t)i].sequence;
        // Makes the count even again. The release order lets a reader that sees the new count also
        // see the fields written before it.
        seq.store (seq.load (std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    void TriggerPlayback::publishMirror (int i, int colour) noexcept
    {
        const auto& s = slots[(size_t)i];
        auto& m = mirrors[(size_t)i];
        // The slot must be filled in completely before this call, since its values are copied as
        // they stand.
        beginMirrorWrite (i);
        m.start.store (s.start, std::memory_order_release);
        m.sourceStart.store (s.sourceStart, std::memory_order_release);
        m.length.store (s.length, std::memory_order_release);
        m.loopOffset.store (s.loopOffset, std::memory_order_release);
        m.cue.store (s.cue, std::memory_order_release);
        m.colour.store (colour, std::memory_order_release);
        m.active.store (true, std::memory_order_release);
        endMirrorWrite (i);
    }

    bool TriggerPlayback::readMirror (int i, TriggerSlotCopy& out) const noexcept
    {
        if (i < 0 || i >= numSlots)
            return false;
        const auto& m = mirrors[(size_t)i];
        // The attempts are bounded, so a reader never waits on the writer. When they run out the
        // result is false and out is untouched; that says nothing about whether the slot is
        // active.
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            const auto before = m.sequence.load (std::memory_order_acquire);
            if ((before & 1u) != 0)
                continue;
            // Acquire loads (plain loads on this hardware): the count read after them is at
            // least that of any write whose field was seen.
            TriggerSlotCopy copy;
            copy.active = m.active.load (std::memory_order_acquire);
            copy.start = m.start.load (std::memory_order_acquire);
            copy.sourceStart = m.sourceStart.load (std::memory_order_acquire);
            copy.length = m.length.load (std::memory_order_acquire);
            copy.loopOffset = m.loopOffset.load (std::memory_order_acquire);
            copy.cue = m.cue.load (std::memory_order_acquire);
            copy.colour = m.colour.load (std::memory_order_acquire);
            // If the count was 6 before and is still 6, no write came between and the copy belongs
            // together. A count of 7 or 8 means the fields may be mixed, and they are read again.
            if (m.sequence.load (std::memory_order_relaxed) == before)
            {
                out = copy;
                return true;
            }
        }
        return false;
    }

    void TriggerPlayback::resetLiveValues() noexcept
    {
        // 8192 is the centre of the pitch wheel and 64 the middle of a controller's range.
        // Controller values and the last velocity are left as they are.
        liveBend.store (8192);
        livePressure.store (0);
        liveSlide.store (64);
        liveChannelOneBend.store (8192);
    }

    void TriggerPlayback::resetAll() noexcept
    {
        // Slots, the note-to-slot table and the held keys describe the same keys and are cleared
        // together, so no note still points at a cleared slot.
        for (int i = 0; i < numSlots; ++i)
            clearSlot (i);
        slotOfNote.fill (-1);
        heldKeys.clearHeldNotes();
        heldCount.store (0);
        gate.store (false);
        currentCue = -1;
    }

    void TriggerPlayback::launch (const PublishedTriggerCues::Entry& cue, int cueIndex, bool neutral,
                                  const juce::MidiMessage& m, const TriggerPlaybackSettings& settings,
                                  TriggerTransportView& transport, std::span<const NoteData> playedNotes) noexcept
    {
        auto& internal = *transport.internal;
        auto& trig = *transport.trigger;
        const int note = m.getNoteNumber();

        // The host's beat comes first, then the internal transport's if it runs. With neither
        // there is nothing to align to, and NaN leads to a phase of 0.
        double beat = std::numeric_limits<double>::quiet_NaN();
        if (transport.hostPlaying)
            beat = transport.hostPpq;
        else if (internal.playing.load())
            beat = internal.position.load();
        double phase = launchPhase (beat, syncGrid (cue.sync, settings.beatsPerBar));
        // A clip note picked up halfway carries the beats already missed. The larger of the two
        // values is used, not their sum.
        if (m.getChannel() == TriggerClipPlayer::channel)
            phase = std::max (phase, startOffsets[(size_t)note]);

        if (settings.polyMode)
        {
            int free = -1;
            for (int i = 0; i < numSlots; ++i)
                if (!slots[(size_t)i].active)
                {
                    free = i;
                    break;
                }
            // Returns before the key is recorded as held or anything is started.
            // handleIncomingMidi still treats the key as used, so it does not reach the
            // instrument.
            if (free < 0)
                return; // a ninth key finds no slot
            // A transport that already runs is left where it is, because each slot measures from
            // its own anchor and other slots depend on the position.
            if (!internal.playing.load())
            {
                internal.playing.store (true);
                internal.stopRequest.store (false);
                trig.startedState = 1;
            }
            trig.started = true;
            auto& s = slots[(size_t)free];
            s.active = true;
            s.cue = cueIndex;
            // The anchor is the moment of the key press, and start is where the cue would have had
            // to begin to be in phase. With the position at 10 and a phase of 1.5, start is 8.5,
            // so the cue is already 1.5 beats in.
            s.anchor = internal.position.load();
            s.start = s.anchor - phase;
            s.sourceStart = cue.beat;
            // The negative length of a neutral cue makes mergePolyNotes play straight on without
            // looping.
            s.length = neutral ? -1.0 : cueLength (cue, playedNotes, settings.beatsPerBar);
            // Kept relative to the cue's beat: a cue at 4 that loops back to 6 gives 2. A
            // loop-back point at or before the cue gives 0, so the whole cue repeats.
            s.loopOffset = (cue.loopBack >= 0.0 && cue.loopBack > cue.beat) ? cue.loopBack - cue.beat : 0.0;
            s.note = note;
            s.channel = m.getChannel();
            s.velocity = m.getVelocity();
            s.bend = 8192;
            s.pressure = 0;
            s.slide = 64;
            lastVelocity.store (s.velocity);
            // The note-off finds the slot to release through this table.
            slotOfNote[(size_t)note] = (int8_t)free;
            heldKeys.holdNote (note, cueIndex);
            currentCue = cueIndex;
            // Comes after the fields above are set, so that readers get the complete new slot.
            publishMirror (free, cue.colorIndex);
        }
        else
        {
            // Must be read before holdNote, which would make the answer true for the first key as
            // well.
            const bool wasHeld = heldKeys.anyHeldNote();
            heldKeys.holdNote (note, cueIndex);
            // Another key for the same cue while one is held lets playback run on. The first key,
            // or a key for a different cue, moves the transport. A cue at 16 with a phase of 1.5
            // starts at 17.5.
            if (!wasHeld || cueIndex != currentCue)
            {
                currentCue = cueIndex;
                internal.stopRequest.store (false);
                internal.position.store (cue.beat + phase);
                internal.playing.store (true);
                trig.startedState = 1;
                trig.started = true;
            }
            lastVelocity.store (m.getVelocity());
        }
        // Expression messages are taken as live values from the channel of the latest launched
        // key.
        lastChannel = m.getChannel();
        gate.store (true);
    }

    void TriggerPlayback::handleIncomingMidi (juce::MidiBuffer& midi, juce::MidiBuffer& engineOut,
                                              const PublishedTriggerCues* cues, const PublishedTriggerModRoutes* routes,
                                              const TriggerPlaybackSettings& settings, TriggerTransportView& transport,
                                              PlayEngine& engine, std::span<const NoteData> playedNotes) noexcept
    {
        static constexpr PublishedTriggerCues::Entry neutralCue{60, 0.0, -1.0, 0, 0, 1, 0, -1.0, -1.0, 0};
        // A negative controller accepts a route of that source whatever its controller number.
        auto hasRoute = [routes] (int source, int controller)
        {
            if (routes == nullptr)
                return false;
            for (const auto& r : routes->routes)
                if (r.source == source && (controller < 0 || juce::jlimit (0, 127, r.sourceController) == controller))
                    return true;
            return false;
        };
        const bool noCues = cues == nullptr || cues->count == 0;
        // Taken before the loop changes the held keys; the end of the method uses it to tell that
        // the last key went up in this block.
        const bool heldAtStart = heldKeys.anyHeldNote();
        bool triggerEvent = false;
        // Messages are collected aside because midi is being iterated; its contents are replaced
        // after the loop.
        passThrough.clear();

        for (const auto meta : midi)
        {
            if (!isChannelMessage (meta))
            {
                passThrough.addEvent (meta.data, meta.numBytes, meta.samplePosition);
                continue;
            }
            const auto m = meta.getMessage();
            const int ch = m.getChannel();
            bool consumed = false;
            // Channel 16 bypasses triggering completely: its notes neither launch nor release
            // cues, and its expression is not read.
            if (ch == 16)
            {
                passThrough.addEvent (meta.data, meta.numBytes, meta.samplePosition);
                continue;
            }
            // JUCE also reports a note-on with velocity 0 as a note-off, so both ways of releasing
            // a key arrive here.
            if (m.isNoteOff())
            {
                const int note = m.getNoteNumber();
                if (settings.polyMode)
                {
                    const int s = slotOfNote[(size_t)note];
                    bool found = false;
                    if (s >= 0 && s < numSlots && slots[(size_t)s].active)
                    {
                        // The release goes to engineOut at the key's own sample, while the
                        // note-off itself is taken out of the incoming stream.
                        engine.releaseTriggerSlot (engineOut, meta.samplePosition, s);
                        clearSlot (s);
                        slotOfNote[(size_t)note] = -1;
                        found = true;
                    }
                    // Called whether or not a slot was found, so the held keys stay in step with
                    // the keyboard.
                    const bool wasHeld = heldKeys.releaseHeldNote (note);
                    consumed = found || wasHeld;
                }
                else
                {
                    const bool wasHeld = heldKeys.releaseHeldNote (note);
                    // Without cues, a note-off that matches no held key but fits the trigger note
                    // releases everything held, which lets playback stop below.
                    if (!wasHeld && noCues && (settings.triggerNote < 0 || settings.triggerNote == note))
                    {
                        heldKeys.clearHeldNotes();
                        consumed = true;
                    }
                    else
                        consumed = wasHeld;
                }
                // Also records a release, so a key pressed and let go within a single block still
                // counts at the end, although no key was held when the block began.
                triggerEvent = triggerEvent || consumed;
            }
            else if (m.isNoteOn())
            {
                // A key with no matching cue stays unconsumed and passes on like an ordinary note.
                const int cueIndex = chooseCue (cues, m.getNoteNumber(), settings.triggerNote);
                if (cueIndex >= 0)
                {
                    // Without cues the key plays the whole sketch from its start, unquantised, without a length.
                    const auto& cue = noCues ? neutralCue : cues->entries[(size_t)cueIndex];
                    launch (cue, cueIndex, noCues, m, settings, transport, playedNotes);
                    consumed = true;
                    triggerEvent = true;
                }
            }
            else
            {
                // The live value is stored whether or not a route uses it. The message is held
                // back from the stream when a route has this source.
                if (lastChannel > 0 && ch == lastChannel)
                {
                    if (m.isPitchWheel())
                    {
                        liveBend.store (m.getPitchWheelValue());
                        consumed = hasRoute (1, -1);
                        learnRouteSource (1, 0);
                    }
                    else if (m.isChannelPressure())
                    {
                        livePressure.store (m.getChannelPressureValue());
                        consumed = hasRoute (2, -1);
                        learnRouteSource (2, 0);
                    }
                    else if (m.isController())
                    {
                        const int cc = m.getControllerNumber();
                        liveControllers[(size_t)cc].store (m.getControllerValue());
                        // Controller 74 counts as slide, source 3, and as a plain controller,
                        // source 5. Either kind of route consumes it, but learning reports it as
                        // slide.
                        if (cc == 74)
                        {
                            liveSlide.store (m.getControllerValue());
                            consumed = hasRoute (3, -1);
                        }
                        consumed = consumed || hasRoute (5, cc);
                        learnRouteSource (cc == 74 ? 3 : 5, cc);
                    }
                }
                // Comes after the test for source 1, so a wheel message that the last key's
                // channel already used is not taken a second time as source 4.
                if (!consumed && ch == 1 && m.isPitchWheel() && hasRoute (4, -1))
                {
                    liveChannelOneBend.store (m.getPitchWheelValue());
                    consumed = true;
                    learnRouteSource (4, 0);
                }
                // Expression of a poly slot's own keyboard channel goes to that slot.
                for (auto& s : slots)
                {
                    if (!s.active || s.channel != ch)
                        continue;
                    // Aftertouch names its note, so it reaches the matching slot. The other
                    // messages apply to a whole channel: two slots on channel 2 both take its
                    // wheel value.
                    if (m.isAftertouch() && m.getNoteNumber() == s.note)
                        s.pressure = m.getAfterTouchValue(), consumed = true;
                    else if (m.isChannelPressure())
                        s.pressure = m.getChannelPressureValue(), consumed = true;
                    else if (m.isController() && m.getControllerNumber() == 74)
                        s.slide = m.getControllerValue(), consumed = true;
                    else if (m.isPitchWheel())
                        s.bend = m.getPitchWheelValue(), consumed = true;
                }
            }
            if (!consumed)
                passThrough.addEvent (meta.data, meta.numBytes, meta.samplePosition);
        }

        // The offsets belong to this block's clip notes; one left behind would make a later launch
        // of the same note skip its beginning.
        startOffsets.fill (0.0);
        midi.clear();
        // The length of -1 copies the whole buffer, and the sample positions stay unchanged.
        midi.addEvents (passThrough, 0, -1, 0);

        heldCount.store (heldKeys.heldCount());
        // Requires a key held at the start or used in this block. Without that test, a transport
        // started by other means would be stopped in each block with no key down.
        if ((heldAtStart || triggerEvent) && !heldKeys.anyHeldNote())
        {
            auto& internal = *transport.internal;
            // The exchange raises the stop request just when the transport was running, so a stop
            // that has already happened is not announced again.
            if (internal.playing.exchange (false))
                internal.stopRequest.store (true);
            gate.store (false);
            currentCue = -1;
            for (int i = 0; i < numSlots; ++i)
                clearSlot (i);
            slotOfNote.fill (-1);
            resetLiveValues();
            lastChannel = -1;
        }
    }

    void TriggerPlayback::describeTransport (TriggerTransport& t, const PublishedTriggerCues* cues,
                                             const TriggerPlaybackSettings& settings,
                                             std::span<const NoteData> playedNotes) const noexcept
    {
        t.active = true;
        t.monoMode = !settings.polyMode;
        t.loopWhileHeld = settings.loopWhileHeld;
        // Returns the latest played end among notes that overlap the range, or 0 when none does.
        // The infinite range takes in all the notes.
        auto lastEndWithin = [&] (double from, double to)
        {
            double last = 0.0;
            for (const auto& n : playedNotes)
                if (n.playedEndBeat() > from && n.startBeat < to)
                    last = std::max (last, n.playedEndBeat());
            return last;
        };
        t.lastPlayedNoteEnd =
            lastEndWithin (-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
        t.hasCue = false;
        // Poly slots keep their own timing: the transport itself never folds at a cue.
        if (currentCue < 0 || settings.polyMode)
            return;
        if (cues == nullptr || cues->count == 0)
        {
            // The whole sketch: no end to fold at.
            t.hasCue = true;
            t.cueStart = 0.0;
            t.cueEnd = -1.0;
            t.cueLoopBack = -1.0;
            return;
        }
        // The cue list may have become shorter since the key was pressed; an index past its end
        // leaves hasCue false.
        if (currentCue >= cues->count)
            return;
        const auto& c = cues->entries[(size_t)currentCue];
        t.hasCue = true;
        t.cueStart = c.beat;
        t.cueEnd = monoCueEnd (c, playedNotes, settings.beatsPerBar);
        t.cueLoopBack = c.loopBack;
        // What a mono cue plays is its window of the sketch; playing once ends after its last note.
        t.lastPlayedNoteEnd = lastEndWithin (t.cueStart, t.cueEnd);
    }

    std::span<const NoteData> TriggerPlayback::cueWindow (std::span<const NoteData> played, double cueStart,
                                                          double cueEnd) noexcept
    {
        // Starts the shared pool afresh, so the returned span holds until the next call of this
        // method or mergePolyNotes, or a prepare that grows the pool.
        mergedCount = 0;
        for (const auto& n : played)
        {
            // Notes are copied whole, without trimming. For a cue from 4 to 8, a note from 3 to 5
            // is included and one from 2 to 4 is not.
            if (!(n.playedEndBeat() > cueStart && n.startBeat < cueEnd))
                continue;
            if (mergedCount >= pool.size())
                break; // the prepared room is the limit
            copyInto (mergedCount++, n);
        }
        return {pool.data(), mergedCount};
    }

    void TriggerPlayback::applyWrapShift (double shift) noexcept
    {
        if (shift == 0.0)
            return;
        for (int i = 0; i < numSlots; ++i)
        {
            auto& s = slots[(size_t)i];
            if (!s.active)
                continue;
            // Moving both by the same amount keeps a slot's progress when the position goes back
            // by shift. With start at 8.5, position 16 is 7.5 beats in; after a shift of 16, start
            // is -7.5 and position 0 is again 7.5 beats in.
            s.start -= shift;
            s.anchor -= shift;
            if (mirrors[(size_t)i].active.load (std::memory_order_relaxed))
            {
                beginMirrorWrite (i);
                mirrors[(size_t)i].start.store (s.start, std::memory_order_relaxed);
                endMirrorWrite (i);
            }
        }
    }

    //==============================================================================================
    void TriggerPlayback::emit (const NoteData& n, int slot, int pass, double offset, double w0, double w1,
                                double relStart, double relEnd, double clip, const TriggerSlot& s, double section,
                                double blockStart, double blockEnd, const TriggerPlaybackSettings& settings) noexcept
    {
        const double eps = 1e-6;
        // relStart and relEnd count from the cue's start. A note that ends before this pass's
        // entry point, or begins after the cue's length, has no part in the pass.
        if (relEnd <= offset || relStart >= s.length)
            return;
        const int key = juce::jlimit (0, 127, n.noteNumber);
        const bool tie = settings.tieAtLoop && settings.loopWhileHeld;
        if (tie && pass >= 1 && relStart <= offset + eps && soundsAtEnd[(size_t)key])
            return; // the previous pass's copy keeps sounding across the wrap

        // For a pass over 12 to 14 that enters at offset 2, a note at 3 appears at 13, while one
        // that began at 1 appears at the pass's start, 12.
        const double appear = w0 + std::max (relStart - offset, 0.0);
        // Where the note would have begun had it not been cut. With entry offset 2 and appear at
        // 12, a note at 0 that lost 0.5 beats before the cue gives 9.5, so the copy knows how far
        // into the note it starts.
        const double reference = appear - std::max (offset - relStart, 0.0) - clip;
        double gateEnd = w1;
        bool tied = false;
        // Applies when the note reaches the end of the cue and the same key sounds at the loop's
        // start: the gate then runs on past the end of this pass.
        if (tie && relStart < s.length - eps && s.length - eps <= relEnd && loopStartEnd[(size_t)key] >= 0.0)
        {
            const double e = loopStartEnd[(size_t)key];
            // With a length of 4 and no loop offset, a key whose first note ends at 1 is held 1
            // beat beyond w1. If that first note itself lasts to the end of the cue, the gate is
            // put so far off that the loop does not close it.
            gateEnd = e < s.length - eps ? w1 + std::min (e - s.loopOffset, section) : 1e9;
            tied = true;
        }
        const double audibleEnd = tied ? gateEnd : std::min (reference + n.lengthBeats, w1);
        // Nothing sounds before the key press. With the anchor at 10 and a phase of 1.5, a note
        // that would appear at 9 starts at 10.
        const double start = std::max (s.anchor, appear);
        // Keeps just the copies that overlap this block, so the pool has to hold what sounds now
        // and not the whole loop.
        if (!(audibleEnd > blockStart && start < blockEnd))
            return;
        if (mergedCount >= pool.size())
            return; // the prepared room is the limit: never grow on the audio thread
        copyInto (mergedCount, n);
        auto& copy = pool[mergedCount++];
        copy.startBeat = start;
        copy.referenceEndBeat = gateEnd;
        copy.referenceStartBeat = reference;
        // One note can sound in several slots and passes at a time, so the id is built from the
        // note, the slot and the pass.
        copy.id = packEventTag (n.id, slot, pass);
        DebugLog::instance().writef ("  TRIG emit slot=%d k=%d note=%d appearAt=%.4f gateEnd=%.4f id=%d", (int)slot,
                                     (int)pass, (int)n.noteNumber, start, w1, (int)copy.id);
    }

    std::span<const NoteData> TriggerPlayback::mergePolyNotes (std::span<const NoteData> played, double blockStart,
                                                               double blockEnd,
                                                               const TriggerPlaybackSettings& settings) noexcept
    {
        const double eps = 1e-6;
        mergedCount = 0;
        for (int si = 0; si < numSlots; ++si)
        {
            const auto& s = slots[(size_t)si];
            // A slot whose start still lies after the start of this block adds no notes yet.
            if (!s.active || s.start > blockStart)
                continue;
            // Both tables are scratch storage shared by the slots, so they are emptied before each
            // one.
            soundsAtEnd.fill (false);
            loopStartEnd.fill (-1.0);
            // A loop-back point at or beyond the cue's end would leave nothing to repeat, so the
            // loop covers the whole cue instead. The change goes into a copy, and the stored slot
            // keeps its value.
            double loopOffset = s.length - s.loopOffset <= eps ? 0.0 : s.loopOffset;
            TriggerSlot slot = s;
            slot.loopOffset = loopOffset;

            // Has to finish for all notes before the first emit, because whether one note is tied
            // depends on other notes of the same key.
            if (settings.tieAtLoop && settings.loopWhileHeld && s.length > 0.0)
                for (const auto& n : played)
                {
                    const double end = n.playedEndBeat();
                    if (n.ghosted || !(end > s.sourceStart + 0.001) || !(n.startBeat < s.sourceStart + s.length))
                        continue;
                    const double from = std::max (n.startBeat, s.sourceStart);
                    // For a cue at 4, a note from 3 to 6 is cut to begin at the cue and gets
                    // relStart 0 and relEnd 2.
                    const double relStart = from - s.sourceStart;
                    const double relEnd = end - from + relStart;
                    const int key = juce::jlimit (0, 127, n.noteNumber);
                    if (relStart < s.length - eps && relEnd >= s.length - eps)
                        soundsAtEnd[(size_t)key] = true;
                    // Keeps the latest end when several notes of a key sound at the loop's start.
                    // The -1 filled in above means that there is none.
                    if (relStart <= loopOffset + eps && relEnd > loopOffset + eps)
                        loopStartEnd[(size_t)key] = std::max (loopStartEnd[(size_t)key], relEnd);
                }

            // Without a length there is no window and no loop: the notes are moved by the distance
            // between the slot's start and the cue's beat. With start at 8.5 and the cue at 0, a
            // note at 2 appears at 10.5.
            if (s.length <= 0.0)
            {
                for (const auto& n : played)
                {
                    if (!(n.playedEndBeat() > s.sourceStart + 0.001))
                        continue;
                    const double appear = s.start + (n.startBeat - s.sourceStart);
                    if (!(appear < blockEnd && appear + n.lengthBeats > blockStart))
                        continue;
                    if (mergedCount >= pool.size())
                        break;
                    copyInto (mergedCount, n);
                    auto& copy = pool[mergedCount++];
                    copy.startBeat = appear;
                    copy.referenceEndBeat = -1.0;
                    copy.id = packEventTag (n.id, si, 0);
                }
                continue;
            }

            double section = s.length - loopOffset;
            // After the correction above, this holds just for a cue whose whole length is within
            // eps. The section then stays that small, and the looping test below fails before
            // anything is divided by it.
            if (section <= eps)
            {
                section = s.length;
                loopOffset = 0.0;
                slot.loopOffset = 0.0;
            }
            // The first pass ends here and pass k runs from cueEnd + (k - 1) * section to cueEnd +
            // k * section.
            const double cueEnd = s.start + s.length;
            for (const auto& n : played)
            {
                const double end = n.playedEndBeat();
                if (!(end > s.sourceStart + 0.001) || !(n.startBeat < s.sourceStart + s.length))
                    continue;
                const double from = std::max (n.startBeat, s.sourceStart);
                const double relStart = from - s.sourceStart;
                const double relEnd = end - from + relStart;
                const double clip = std::max (0.0, s.sourceStart - n.startBeat);
                // Pass 0 enters at offset 0, so what comes before the loop-back point is played
                // once; the later passes enter at loopOffset.
                emit (n, si, 0, 0.0, s.start, s.start + s.length, relStart, relEnd, clip, slot, section, blockStart,
                      blockEnd, settings);
                if (settings.loopWhileHeld && section > eps && cueEnd < blockEnd)
                {
                    // With cueEnd at 12, a section of 2 and a block from 15.9 to 16.1, passes 2 to
                    // 4 are tried: 2 and 3 touch the block, and emit drops 4. The cap allows five
                    // passes per block, which bounds the work for very short sections.
                    const int kStart = std::max (1, (int)std::floor ((blockStart - cueEnd) / section) + 1);
                    const int kEnd = std::min (kStart + 4, (int)std::ceil ((blockEnd - cueEnd) / section) + 1);
                    DebugLog::instance().writef (
                        "TRIG window slot=%d kStart=%d kEnd=%d kBase=%.4f loopSection=%.4f lbo=%.4f block=[%.4f,%.4f)%s",
                        si, kStart, kEnd, cueEnd, section, loopOffset, blockStart, blockEnd,
                        kEnd == kStart + 4 ? "  <<< PASS CAP HIT" : "");
                    for (int k = kStart; k <= kEnd; ++k)
                        emit (n, si, k, loopOffset, cueEnd + (k - 1) * section, cueEnd + k * section, relStart, relEnd,
                              clip, slot, section, blockStart, blockEnd, settings);
                }
            }
        }
        return {pool.data(), mergedCount};
    }

    //==============================================================================================
    void TriggerPlayback::learnRouteSource (int kind, int controller) noexcept
    {
        // Only the thread that clears the flag stores a result; the number is written before the kind.
        bool armed = true;
        // Does nothing unless learning is armed. The exchange disarms it in the same step, so the
        // first suitable message ends the learning.
        if (!triggerModLearnActive.compare_exchange_strong (armed, false))
            return;
        triggerModLearnedCC.store (controller);
        triggerModLearnedSource.store (kind);
    }

    void TriggerPlayback::applyModulationRoutes (PlayEngine& engine, const PublishedTriggerModRoutes* routes,
                                                 bool triggerPlayback, bool polyMode) noexcept
    {
        // Cleared before the early return below, so a released key or a removed route leaves no
        // modulation behind in the engine.
        for (auto& m : engine.getSlotModulation())
            m = {};
        engine.getCommonModulation() = {};
        for (auto& c : engine.getCcOutputs())
            c = {};
        engine.setCcOutputCount (0);
        if (!triggerPlayback || !gate.load() || routes == nullptr)
            return;

        int ccCount = 0;
        auto applyOne = [&] (const TriggerModRoute& r, double raw, TriggerSlotModulation& target)
        {
            // Sources 1 and 4 are pitch wheel values with 14 bits; the others run from 0 to 127.
            const double divisor = (r.source == 1 || r.source == 4) ? 16383.0 : 127.0;
            double value = std::clamp (raw / divisor, 0.0, 1.0);
            double rest = std::clamp (r.anchor, 0.0, 1.0);
            if (r.curve.size() >= 2)
            {
                // The curve is applied to the rest position too, so a relative route still adds
                // nothing when the control stands at its anchor.
                value = std::clamp (evaluateBezierCurve (r.curve, value), 0.0, 1.0);
                rest = std::clamp (evaluateBezierCurve (r.curve, rest), 0.0, 1.0);
            }
            const double mapped = r.outMin + (r.outMax - r.outMin) * value;
            const double reference = r.outMin + (r.outMax - r.outMin) * rest;
            // With an output range of 0 to 12 and an anchor of 0.5, a control at full gives 12
            // against a reference of 6, so a relative route adds 6 and an absolute one sets 12.
            const double delta = mapped - reference;
            const bool absolute = r.overrideValue != 0;
            switch (r.target)
            {
                case 1:
                    // An absolute route replaces what earlier routes added to the pitch, and
                    // relative ones after it add to the new value, so the order of the routes
                    // matters.
                    target.pitchOffset = absolute ? (float)mapped : target.pitchOffset + (float)delta;
                    break;
                case 2:
                    if (absolute)
                        target.pressureOverride = true, target.pressureOverrideValue = (float)mapped;
                    else
                        target.pressureOffset += (float)delta;
                    break;
                case 3:
                    if (absolute)
                        target.slideOverride = true, target.slideOverrideValue = (float)mapped;
                    else
                        target.slideOffset += (float)delta;
                    break;
                case 5:
                    if (absolute)
                        target.velocityOverride = true, target.velocityOverrideValue = (float)mapped;
                    else
                        target.velocityOffset += (float)delta;
                    break;
                case 4:
                    // Outputs beyond the engine's limit are dropped. The count runs across all
                    // calls in this block, so a route applied to three slots takes three outputs.
                    if (ccCount < PlayEngine::maxCcOutputs)
                    {
                        auto& out = engine.getCcOutputs()[(size_t)ccCount++];
                        out.on = true;
                        out.controller = r.targetController;
                        out.value = juce::jlimit (0, 127, juce::roundToInt (mapped));
                        out.absolute = absolute;
                        out.reference = juce::jlimit (0, 127, juce::roundToInt (reference));
                    }
                    break;
                default:
                    break;
            }
        };
        auto liveValue = [&] (const TriggerModRoute& r) -> double
        {
            switch (r.source)
            {
                case 1:
                    return liveBend.load();
                case 2:
                    return livePressure.load();
                case 3:
                    return liveSlide.load();
                case 4:
                    return liveChannelOneBend.load();
                case 5:
                    return liveControllers[(size_t)juce::jlimit (0, 127, r.sourceController)].load();
                case 6:
                    return lastVelocity.load();
                default:
                    return 0.0;
            }
        };

        for (const auto& r : routes->routes)
        {
            if (!r.enabled || r.source < 1 || r.source > 6)
                continue;
            // Slots keep their own bend, pressure, slide and velocity. Sources 4 and 5 have one
            // shared value, which in poly mode goes to each active slot.
            const bool perSlot = polyMode && (r.source == 1 || r.source == 2 || r.source == 3 || r.source == 6);
            if (!perSlot)
            {
                if (polyMode)
                {
                    for (int i = 0; i < numSlots; ++i)
                        if (slots[(size_t)i].active)
                            applyOne (r, liveValue (r), engine.getSlotModulation()[(size_t)i]);
                }
                else
                    applyOne (r, liveValue (r), engine.getCommonModulation());
                continue;
            }
            for (int i = 0; i < numSlots; ++i)
            {
                const auto& s = slots[(size_t)i];
                if (!s.active)
                    continue;
                const double raw = r.source == 1   ? s.bend
                                   : r.source == 2 ? s.pressure
                                   : r.source == 3 ? s.slide
                                                   : s.velocity;
                applyOne (r, raw, engine.getSlotModulation()[(size_t)i]);
            }
        }
        // Set once the entries are filled, so the count covers just the outputs written in this
        // call.
        engine.setCcOutputCount (ccCount);
    }

    bool TriggerPlayback::leaveTriggerPlayback (TriggerClipPlayer& clips, juce::MidiBuffer& instrumentStream) noexcept
    {
        // Done before the test below, so the clip voices are forgotten even when no key is held.
        clips.clear();
        // With no key held there is nothing to end, and the instrument gets no needless message.
        // When the result is true, an all-notes-off for channel 1 was added at sample 0.
        if (!heldKeys.anyHeldNote() && heldCount.load() == 0)
            return false;
        heldKeys.clearHeldNotes();
        heldCount.store (0);
        gate.store (false);
        currentCue = -1;
        instrumentStream.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        return true;
    }

    double TriggerPlayback::displayBeat (double position) const noexcept
    {
        const TriggerSlot* latest = nullptr;
        for (const auto& s : slots)
            if (s.active && (latest == nullptr || s.anchor > latest->anchor))
                latest = &s;
        if (latest == nullptr || position - latest->start < 0.0)
            return std::numeric_limits<double>::quiet_NaN();
        double rel = position - latest->start;
        if (latest->length > 0.0 && rel >= latest->length)
        {
            const double section = latest->length - latest->loopOffset;
            // With a length of 8 and a loop offset of 4, 13 beats in is 5 past the first pass,
            // which folds to 4 + 1 = 5. A section too small to divide by folds over the whole
            // length instead.
            rel = section > 1e-6 ? latest->loopOffset + std::fmod (rel - latest->length, section)
                                 : std::fmod (rel, latest->length);
        }
        return latest->sourceStart + rel;
    }
} // namespace quillotone
