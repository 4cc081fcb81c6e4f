/*
 * Turns the MIDI of consecutive audio blocks into finished notes, controller events and a live
 * preview. recordBlock drives it: it tracks the held keys, decides whether the block records,
 * opens notes for keys that are already down, splits open notes when the transport jumps back,
 * then passes the messages to handleEvent and recordCc. A note stays in a curve record or a plain
 * entry until it closes, then goes into a ring with its curve points in a shared arena, and the
 * pop and drain methods collect it from there. Ring positions are running counts, one moved by the
 * writer and one by the reader, so each side needs a single thread at a time. The preview travels
 * separately, through three sets swapped by index.
 */
#include "processor/midi/MidiRecorder.h"

#include "processor/midi/ChannelMessages.h"
#include "processor/diagnostics/DebugLog.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillotone
{
    namespace
    {
        // Marks an expression value that has not arrived. Test it with std::isnan, because NaN
        // compares unequal even to itself.
        constexpr double none = std::numeric_limits<double>::quiet_NaN();
        // Expression that arrives ahead of its note-on is used as the note's starting value only
        // up to this age: a value stored at 1000 ms serves a note at 1080 ms, but not one at 1150
        // ms.
        constexpr double pendingMaxAgeMs = 100.0;

        // The trace line of one played event while recording (formatted on the stack: audio thread).
        void traceEvent (DebugLog& log, const juce::MidiMessage& m, double beat, double recBeat, bool active,
                         bool playing) noexcept
        {
            const int ch = m.getChannel();
            if (m.isNoteOn() || m.isNoteOff())
                log.writef ("MIDI %s ch=%d note=%d vel=%d beat=%.4f recBeat=%.4f recActive=%d effPlaying=%d",
                            m.isNoteOn() ? "NOTE_ON " : "NOTE_OFF", ch, m.getNoteNumber(), (int)m.getVelocity(), beat,
                            recBeat, (int)active, (int)playing);
            else if (m.isController())
                log.writef ("MIDI CC ch=%d cc=%d val=%d beat=%.4f", ch, m.getControllerNumber(),
                            m.getControllerValue(), beat);
            else if (m.isChannelPressure())
                log.writef ("MIDI AT ch=%d val=%d beat=%.4f", ch, m.getChannelPressureValue(), beat);
            else if (m.isPitchWheel())
                log.writef ("MIDI PB ch=%d val=%d beat=%.4f", ch, m.getPitchWheelValue(), beat);
        }

        // Tells whether a curve ever left its resting value. With centre 0.5 and tolerance 0.01,
        // points at 0.5 and 0.508 give false and one at 0.52 gives true. An empty list gives
        // false.
        bool anyValue (const std::vector<RecordedPoint>& list, double centre, double tolerance) noexcept
        {
            for (const auto& p : list)
                if (std::abs (p.value - centre) > tolerance)
                    return true;
            return false;
        }
    } // namespace

    // Reserves the point storage up front. appendRecordedPoint thins a list that reaches
    // pointCapacity, so recording a point does not have to allocate on the audio thread.
    MidiRecorder::MidiRecorder()
    {
        for (auto& r : curves)
            for (auto* list : {&r.pitch, &r.pressure, &r.slide, &r.pan})
                list->reserve ((size_t)pointCapacity);
        arena.resize ((size_t)pointArenaSize);
        laneSource.reserve (64);
        // The fields start as NaN and not 0.0, since 0.0 is a real pressure, slide or pan value.
        for (auto& p : pending)
            p = {none, none, none, 0.0};
    }

    // The result lies between 0.0625 and 256 beats, so closeAndPush can divide by it. The negated
    // test also catches NaN, which would pass through std::clamp unchanged: NaN, 0 and -3 all give
    // 0.0625, and 300 gives 256.
    double MidiRecorder::clampLength (double length) noexcept
    {
        if (!(length > 0.0))
            return 0.0625;
        return std::clamp (length, 0.0625, 256.0);
    }

    // Adds a point only if it says something new, and keeps the list within pointCapacity. The
    // caller picks the thresholds, in beats and in units of the value.
    void MidiRecorder::appendRecordedPoint (std::vector<RecordedPoint>& list, double beat, double value,
                                            double timeThreshold, double valueThreshold) noexcept
    {
        if (list.size() >= (size_t)pointCapacity)
        {
            // Thin in place: every second point stays.
            size_t kept = 0;
            // Five points 0 to 4 become 0, 2 and 4. Index 0 survives each pass, so the curve keeps
            // its value at the note start, while older stretches get coarser every time the list
            // fills up.
            for (size_t i = 0; i < list.size(); i += 2)
                list[kept++] = list[i];
            list.resize (kept);
        }
        if (list.empty())
        {
            list.push_back ({beat, value});
            return;
        }
        // Taken after the thinning, because the resize may have removed the element that was last
        // before.
        auto& last = list.back();
        // Within 0.003 beats the newer value replaces the last point: 1.002 overwrites 1.000. The
        // size test shields the first point, which holds the starting value at the note's own
        // start beat.
        if (list.size() > 1 && beat - last.beat < 0.003)
        {
            last = {beat, value};
            return;
        }
        // Either threshold is enough. With 0.015 beats and 0.02, after a point (1.000, 0.50) the
        // point (1.010, 0.51) is discarded, while (1.010, 0.53) and (1.020, 0.50) are kept.
        if (std::abs (beat - last.beat) >= timeThreshold || std::abs (value - last.value) >= valueThreshold)
            list.push_back ({beat, value});
    }

    //==============================================================================================
    MidiRecorder::CurveNote* MidiRecorder::findOpenNote (int channel, int note) noexcept
    {
        // If the same key is open twice on a channel, the first record in array order is returned,
        // whatever its start beat.
        for (auto& r : curves)
            if (r.active && r.channel == channel && r.note == note)
                return &r;
        return nullptr;
    }

    // Pressure, slide and pan apply to a whole channel, so handleEvent gives them to the note that
    // started last: with notes from beats 1.0 and 2.0, the second one gets them. On equal starts
    // the later array entry wins. Null means that no note is open on the channel.
    MidiRecorder::CurveNote* MidiRecorder::findLatestOpenNote (int channel) noexcept
    {
        CurveNote* best = nullptr;
        for (auto& r : curves)
            if (r.active && r.channel == channel && (best == nullptr || r.start >= best->start))
                best = &r;
        return best;
    }

    // Null when the records are all busy. The callers differ in what they do then: a held key is
    // skipped, a note on channel 1 is not recorded, and a note on a member channel evicts another.
    MidiRecorder::CurveNote* MidiRecorder::findFreeRecord() noexcept
    {
        for (auto& r : curves)
            if (!r.active)
                return &r;
        return nullptr;
    }

    void MidiRecorder::resetRecord (CurveNote& r) noexcept
    {
        r.active = false;
        r.channel = r.note = r.velocity = 0;
        r.start = r.bend = 0.0;
        // clear keeps the reserved storage.
        r.pitch.clear();
        r.pressure.clear();
        r.slide.clear();
        r.pan.clear();
    }

    // Leaves the four curves empty and the bend at 0. Callers must push a starting point into each
    // curve at the start beat. The counter also rises when a loop wrap reopens a note, so one key
    // held across one wrap counts twice.
    void MidiRecorder::openCurveNote (CurveNote& r, int channel, int note, int velocity, double start) noexcept
    {
        resetRecord (r);
        r.active = true;
        r.channel = channel;
        r.note = note;
        r.velocity = velocity;
        r.start = start;
        noteOnsRecorded.fetch_add (1);
    }

    // Covers the curve records alone. Notes kept in plain are not part of the count.
    int MidiRecorder::getOpenCurveNoteCount() const noexcept
    {
        return (int)std::count_if (curves.begin(), curves.end(), [] (const auto& r) { return r.active; });
    }

    // Moves an open note into the note ring and frees its record. The record is freed even when
    // the ring is full and the note is lost; closedNotes still counts it then, so closedNotes
    // minus emittedNotes tells how many notes the ring turned away.
    void MidiRecorder::closeAndPush (CurveNote& r, double endBeat) noexcept
    {
        closedNotes.fetch_add (1, std::memory_order_relaxed);
        // The writer owns this position, so a relaxed load is enough. The acquire on the reader's
        // position pairs with the release in popRecordedNote: a slot is reused only after its note
        // has been copied out. The difference of the two running counts is the number of waiting
        // notes.
        const uint64_t w = noteWrite.load (std::memory_order_relaxed);
        if (w - noteRead.load (std::memory_order_acquire) < (uint64_t)noteRingSize)
        {
            auto& e = noteRing[(size_t)(w % noteRingSize)];
            e.note = r.note;
            e.velocity = r.velocity;
            e.start = r.start;
            e.length = clampLength (endBeat - r.start);
            // Slots are reused, so counts and flags of the previous note must go before the loop
            // below fills in the wanted curves.
            e.counts = {};
            e.edited = {};
            e.curves = true;

            const std::array<const std::vector<RecordedPoint>*, 4> lists{&r.pitch, &r.pressure, &r.slide, &r.pan};
            // A curve is stored only if its recording is switched on and it moved away from rest,
            // which is 0 for pitch and pressure and 0.5 for slide and pan. An untouched curve
            // takes no arena space and stays marked as not edited.
            const std::array<bool, 4> wanted{cfg.recordPitch && anyValue (r.pitch, 0.0, 0.005),
                                             cfg.recordPressure && anyValue (r.pressure, 0.0, 0.01),
                                             cfg.recordSlide && anyValue (r.slide, 0.5, 0.01),
                                             cfg.recordPan && anyValue (r.pan, 0.5, 0.01)};
            // Summed before anything is written, so a note gets all of its wanted curves or none,
            // never a part of them.
            size_t needed = 0;
            for (size_t k = 0; k < 4; ++k)
                if (wanted[k])
                    needed += lists[k]->size();
            // Points written but not yet released by the reader are still occupied: with 1200
            // written and 900 released, 300 of the arena's places are taken.
            const uint64_t freePoints =
                (uint64_t)pointArenaSize - (arenaWrite - arenaRead.load (std::memory_order_acquire));
            e.begin = arenaWrite;
            // No room for the curves in the arena: the note still arrives, plain.
            if (needed <= freePoints)
                for (size_t k = 0; k < 4; ++k)
                {
                    if (!wanted[k])
                        continue;
                    for (const auto& p : *lists[k])
                    {
                        // Stores the time as a fraction of the note: start 4.0, length 2.0 and a
                        // point at 5.0 give 0.5. The clamp matters when clampLength changed the
                        // length; in a note held for 300 beats but cut to 256, the later points
                        // all land on 1.0.
                        const double t = std::clamp ((p.beat - r.start) / e.length, 0.0, 1.0);
                        // A curve may run past the end of the arena and go on at index 0.
                        // readRingNote applies the same modulo.
                        arena[(size_t)(arenaWrite % pointArenaSize)] = {t, p.value};
                        ++arenaWrite;
                    }
                    e.counts[k] = (int)lists[k]->size();
                    e.edited[k] = true;
                }
            // popRecordedNote hands this position back through arenaRead, which releases the
            // note's points.
            e.end = arenaWrite;
            // Must come after all writes to the slot and the arena. The release makes them visible
            // to a reader that sees the new position; stored earlier, it would expose a
            // half-written note.
            noteWrite.store (w + 1, std::memory_order_release);
            emittedNotes.fetch_add (1, std::memory_order_relaxed);
        }
        resetRecord (r);
    }

    // The counterpart of closeAndPush for notes without curves. With a full ring the note is
    // dropped, but still counted as closed.
    void MidiRecorder::pushPlain (int note, int velocity, double start, double length) noexcept
    {
        closedNotes.fetch_add (1, std::memory_order_relaxed);
        const uint64_t w = noteWrite.load (std::memory_order_relaxed);
        if (w - noteRead.load (std::memory_order_acquire) >= (uint64_t)noteRingSize)
            return;
        auto& e = noteRing[(size_t)(w % noteRingSize)];
        e.note = note;
        e.velocity = velocity;
        e.start = start;
        e.length = clampLength (length);
        e.counts = {};
        e.edited = {};
        e.curves = false;
        // The empty range has to sit at the current write position, because popping the note
        // stores e.end in arenaRead. A value left over from the slot's previous note would set the
        // read position back.
        e.begin = e.end = arenaWrite;
        noteWrite.store (w + 1, std::memory_order_release);
        plainNotesClosed.fetch_add (1);
        emittedNotes.fetch_add (1, std::memory_order_relaxed);
    }

    // With a full ring the new event is dropped and those already waiting stay.
    void MidiRecorder::pushRecordedEvent (const RecordedEvent& ev) noexcept
    {
        const uint64_t w = eventWrite.load (std::memory_order_relaxed);
        if (w - eventRead.load (std::memory_order_acquire) >= (uint64_t)eventRingSize)
            return;
        eventRing[(size_t)(w % eventRingSize)] = ev;
        eventWrite.store (w + 1, std::memory_order_release);
    }

    // Discards the open notes without sending them to the ring; notes already closed stay there
    // for the reader. It writes the same unlocked state as recordBlock, so the two must not run at
    // the same time.
    void MidiRecorder::resetOpenNotes() noexcept
    {
        for (auto& r : curves)
            resetRecord (r);
        plain.fill ({});
        held.fill ({});
        for (auto& p : pending)
            p = {none, none, none, 0.0};
        managerBend = 0.0;
        lastRecordBeat = -1.0;
        lastActive = false;
        recordingShown.store (false, std::memory_order_relaxed);
    }

    //==============================================================================================
    void MidiRecorder::recordBlock (const RecorderBlock& block, const RecorderSettings& settings,
                                    const juce::MidiBuffer& midi, juce::MidiBuffer& instrumentStream,
                                    ChannelNoteSet* heldInput, SentExpressionTable* sent) noexcept
    {
        // Copied before anything can close a note, because closeAndPush and handleEvent read the
        // settings from here.
        cfg = settings;
        {
            // The message thread holds the lock while it edits the list: keep the last copy then.
            std::unique_lock<std::mutex> lock (laneMutex, std::try_to_lock);
            if (lock.owns_lock())
            {
                // Lanes beyond maxCcLanes are ignored. recordCc works on this copy and so needs no
                // lock.
                laneCount = (int)std::min (laneSource.size(), (size_t)maxCcLanes);
                std::copy_n (laneSource.begin(), laneCount, lanes.begin());
            }
        }

        const bool active = settings.armed && block.plays && !block.auditionActive;
        // Arming starts with a clean slate: a key pressed before this block is forgotten and does
        // not count as held when the recording starts.
        if (settings.armed && !lastArmed)
        {
            held.fill ({});
            plain.fill ({});
        }
        lastArmed = settings.armed;

        // The state before this block's events. The recording start below compares it with the
        // state after them, to tell keys that were already down from keys pressed inside the
        // block, which open through handleEvent.
        std::array<bool, 128> heldBefore{};
        for (size_t n = 0; n < 128; ++n)
            heldBefore[n] = held[n].on;
        // Runs in inactive blocks too, so that the keys held down are known when the transport
        // starts.
        for (const auto meta : midi)
        {
            // Filters on the buffer's metadata first: getMessage builds a MidiMessage, which
            // allocates when the message is too long to be stored inline.
            if (!isChannelMessage (meta))
                continue;
            const auto m = meta.getMessage();
            // JUCE treats a note-on with velocity 0 as a note-off, so such a release takes the
            // second branch.
            if (m.isNoteOn())
            {
                // One entry per key number, whatever the channel: the latest press decides which
                // channel is remembered.
                auto& k = held[(size_t)m.getNoteNumber()];
                k = {true, m.getVelocity(), m.getChannel()};
                ++heldOnsSeen;
            }
            else if (m.isNoteOff())
            {
                held[(size_t)m.getNoteNumber()].on = false;
                ++heldOffsSeen;
            }
        }

        const double current = block.startBeat;
        if (!active)
        {
            // The first block after recording ends what is still open at its own start beat: a
            // note from 2.0 with the block at 5.0 gets a length of 3.0.
            if (lastActive)
            {
                for (auto& r : curves)
                    if (r.active)
                        closeAndPush (r, current);
                for (auto& p : plain)
                    if (p.active)
                    {
                        pushPlain (p.note, p.velocity, p.start, current - p.start);
                        p = {};
                    }
                managerBend = 0.0;
            }
            if (!settings.armed || !settings.mpeRecord)
            {
                for (auto& r : curves)
                    resetRecord (r);
                plain.fill ({});
            }
            // A negative beat means that there is no previous recorded block, so the next start
            // cannot be mistaken for a loop wrap.
            lastRecordBeat = -1.0;
            lastActive = false;
        recordingShown.store (false, std::memory_order_relaxed);
            return;
        }

        scanRuns.fetch_add (1, std::memory_order_relaxed);
        if (!lastActive)
        {
            // The interface announces a recording that starts on a held key (the lowest one).
            std::int32_t heldNote = -1;
            // Packs the key into the low eight bits and the channel above them: key 60 on channel
            // 2 gives 60 + 512 = 572. -1 means that no key was held.
            for (int n = 0; n < 128 && heldNote < 0; ++n)
                if (heldBefore[(size_t)n] && held[(size_t)n].on)
                    heldNote = n | (held[(size_t)n].channel << 8);
            // Stored before the counter below, whose release publishes it: a reader that loads the
            // new count with acquire also sees the matching note.
            startNote.store (heldNote, std::memory_order_relaxed);
            startNotices.fetch_add (1, std::memory_order_release);
            lastRecordBeat = -1.0;
            managerBend = 0.0;
            for (int n = 0; n < 128; ++n)
            {
                auto& k = held[(size_t)n];
                // Only keys down before the block and still down after its events start here.
                if (!heldBefore[(size_t)n] || !k.on)
                    continue;
                const int ch = k.channel;
                const bool curve = settings.mpeRecord && ch >= 1 && ch <= 16;
                if (curve)
                {
                    // Without a free record the key is passed over completely: no note-on goes to
                    // the instrument and the key stays marked as held.
                    auto* r = findFreeRecord();
                    if (r == nullptr)
                        continue;
                    openCurveNote (*r, ch, n, k.velocity, current);
                    // The table is indexed by channel number, so it needs an entry 16. Its value
                    // is scaled by the member range: 0.25 with a range of 48 gives 12. Without a
                    // table the note starts unbent.
                    const double channelBend = block.channelBend != nullptr ? (*block.channelBend)[(size_t)ch] : 0.0;
                    r->bend = channelBend * settings.memberBendRange;
                    // The held bend goes into the first pitch point, so the curve begins at the
                    // pitch the key has at that moment. The other curves begin at rest.
                    r->pitch.push_back ({current, r->bend + managerBend});
                    r->pressure.push_back ({current, 0.0});
                    r->slide.push_back ({current, 0.5});
                    r->pan.push_back ({current, 0.5});
                }
                else
                {
                    plain[(size_t)n] = {true, n, k.velocity, current};
                    noteOnsRecorded.fetch_add (1);
                }
                // The instrument gets a note-on at the block's first sample, and heldInput records
                // the same channel and key. A channel outside 1 to 16 becomes 1.
                const int outChannel = ch >= 1 && ch <= 16 ? ch : 1;
                instrumentStream.addEvent (juce::MidiMessage::noteOn (outChannel, n, (juce::uint8)k.velocity), 0);
                if (heldInput != nullptr)
                    heldInput->set (outChannel, n);
                // The key has now been used for a start. If the transport stops and starts again
                // while it stays down, it does not open a second note.
                k.on = false;
            }
        }
        lastActive = true;
        recordingShown.store (true, std::memory_order_relaxed);

        // The transport jumped back (a loop wrap): split what is open at the loop end.
        if (lastRecordBeat >= 0.0 && current < lastRecordBeat - 0.5)
        {
            // The end comes from overrideEnd if that is set, else from a plausible loopEnd, else
            // from the last block's start plus this block's length. Jumping from 15.9 to 12.0 with
            // a loop end of 16, a note from 14.0 closes with length 2.0 and goes on from 12.0.
            // Steps back of up to half a beat do not count as a wrap.
            double e = lastRecordBeat + block.lengthBeats;
            if (block.overrideEnd >= 0.0)
                e = block.overrideEnd;
            else if (block.loopEnd > 0.0 && block.loopEnd < 100000.0)
                e = block.loopEnd;
            // Keeps the end from falling before the last recorded block when the loop end lies
            // earlier than that.
            const double end = std::max (lastRecordBeat, e);
            for (auto& r : curves)
            {
                if (!r.active)
                    continue;
                // Everything the second half needs is copied first, since closeAndPush clears the
                // record. The last value of each curve becomes the first of the new part, so
                // expression continues without a jump.
                const int ch = r.channel, note = r.note, velocity = r.velocity;
                const double bend = r.bend;
                const double pitch = r.pitch.empty() ? bend + managerBend : r.pitch.back().value;
                const double pressure = r.pressure.empty() ? 0.0 : r.pressure.back().value;
                const double slide = r.slide.empty() ? 0.5 : r.slide.back().value;
                const double pan = r.pan.empty() ? 0.5 : r.pan.back().value;
                closeAndPush (r, end);
                // Reuses the record that was just freed, so the split cannot run out of records.
                openCurveNote (r, ch, note, velocity, current);
                r.bend = bend;
                r.pitch.push_back ({current, pitch});
                r.pressure.push_back ({current, pressure});
                r.slide.push_back ({current, slide});
                r.pan.push_back ({current, pan});
            }
            for (auto& p : plain)
                if (p.active)
                {
                    // The entry stays active and only its start moves, so the next close yields
                    // the part after the wrap.
                    pushPlain (p.note, p.velocity, p.start, end - p.start);
                    p.start = current;
                }
        }
        // The start of this block, not its end; the wrap test and its fallback end above rely on
        // that.
        lastRecordBeat = current;

        for (const auto meta : midi)
        {
            // Spreads the samples evenly over the block: start 8.0, length 0.5 and sample 128 of
            // 512 give beat 8.125. An empty block uses its start beat.
            double beat = block.numSamples > 0
                              ? block.startBeat + (double)meta.samplePosition / block.numSamples * block.lengthBeats
                              : block.startBeat;
            // Converts milliseconds to beats: -20 ms at 120 BPM moves the event by -0.04 beats.
            // The result is held at 0 or above.
            if (settings.inputOffsetMs != 0 && block.tempo > 0.0)
                beat = std::max (0.0, beat + settings.inputOffsetMs * 0.001 * block.tempo / 60.0);
            // Clock time for the age check of pending expression, so the input offset is left out.
            // It divides by block.sampleRate, which must not be 0.
            const double timeMs = block.nowMs + (double)meta.samplePosition / block.sampleRate * 1000.0;
            if (!isChannelMessage (meta))
                continue;
            const auto m = meta.getMessage();
            auto& log = DebugLog::instance();
            if (log.isOpen())
                traceEvent (log, m, beat, lastRecordBeat, true, block.effectivePlaying);
            if (m.isNoteOn())
                traceNoteOns.fetch_add (1, std::memory_order_relaxed);
            else if (m.isNoteOff())
                traceNoteOffs.fetch_add (1, std::memory_order_relaxed);
            // Both calls get the message, so a controller can shape a note's curve and also feed a
            // controller lane.
            handleEvent (m, beat, timeMs, sent);
            recordCc (m, beat);
        }
    }

    // Takes one of three paths: with mpeRecord on, channels 2 to 16 carry notes with their own
    // expression and channel 1 acts on all open notes through its wheel. Anything else is recorded
    // as plain notes. Beats place the points, while timeMs only dates pending expression.
    void MidiRecorder::handleEvent (const juce::MidiMessage& m, double beat, double timeMs,
                                    SentExpressionTable* sent) noexcept
    {
        const int ch = m.getChannel();
        // Smaller thresholds keep more points. Pitch curves use fixed thresholds of their own.
        const double timeThreshold = cfg.fineCapture ? 0.005 : 0.015;
        const double valueThreshold = cfg.fineCapture ? 0.005 : 0.02;
        // Asks the sent table for the exact value behind the rounded MIDI value, within a
        // tolerance in raw MIDI steps. NaN means no match, and the value computed from the message
        // is used.
        auto precise = [&] (int type, int value, int tolerance, double fallback)
        {
            if (sent == nullptr)
                return fallback;
            const double exact = sent->take (type, ch, value, tolerance);
            return std::isnan (exact) ? fallback : exact;
        };

        if (cfg.mpeRecord && ch >= 2 && ch <= 16)
        {
            auto& pend = pending[(size_t)ch];
            // The member pointers select the curve and the pending field, so pressure, slide and
            // pan share one path: into the latest open note, or into pending if the channel has
            // none.
            auto expression =
                [&] (int type, int raw, std::vector<RecordedPoint> CurveNote::*list, double Pending::*field)
            {
                const double value = precise (type, raw, 1, raw / 127.0);
                if (auto* r = findLatestOpenNote (ch))
                    appendRecordedPoint ((*r).*list, beat, value, timeThreshold, valueThreshold);
                else
                {
                    pend.*field = value;
                    // The three fields share one time stamp, which is that of the latest arrival.
                    pend.timeMs = timeMs;
                }
            };
            if (m.isChannelPressure())
                expression (SentExpressionTable::channelPressure, m.getChannelPressureValue(), &CurveNote::pressure,
                            &Pending::pressure);
            else if (m.isController() && m.getControllerNumber() == 74)
                expression (SentExpressionTable::slide, m.getControllerValue(), &CurveNote::slide, &Pending::slide);
            else if (m.isController() && m.getControllerNumber() == 10)
                expression (SentExpressionTable::pan, m.getControllerValue(), &CurveNote::pan, &Pending::pan);
            else if (m.isPitchWheel())
            {
                const int v = m.getPitchWheelValue();
                // The wheel's centre is 8192: 12288 with a range of 48 gives 4096 / 8192 * 48 =
                // 24. Unlike the other expression, the bend goes to every open note of the
                // channel.
                const double bend =
                    precise (SentExpressionTable::pitchBend, v, 2, (v - 8192) / 8192.0 * cfg.memberBendRange);
                for (auto& r : curves)
                    if (r.active && r.channel == ch)
                    {
                        // The note's own bend is kept apart from the manager bend, so a later move
                        // of the manager wheel can form the sum anew.
                        r.bend = bend;
                        appendRecordedPoint (r.pitch, beat, bend + managerBend, 0.015, 0.01);
                    }
            }
            else if (m.isNoteOff())
            {
                // Expression still waiting on the channel is dropped at a release and does not
                // reach the next note.
                pend = {none, none, none, 0.0};
                if (auto* r = findOpenNote (ch, m.getNoteNumber()))
                {
                    // Logged before the close, which clears the start beat and the point lists.
                    DebugLog::instance().writef ("VOICE_OFF: ch=%d note=%d start=%.4f len=%.4f pitchPts=%d pressPts=%d",
                                                 ch, r->note, r->start, beat - r->start, (int)r->pitch.size(),
                                                 (int)r->pressure.size());
                    closeAndPush (*r, beat);
                }
            }
            else if (m.isNoteOn())
            {
                auto* r = findFreeRecord();
                if (r == nullptr)
                {
                    // All records busy: the note that started first gives its record up.
                    for (auto& c : curves)
                        if (c.active && (r == nullptr || c.start < r->start))
                            r = &c;
                    // No record was free, so every one is active and the search has found the
                    // earliest start. Closing it sends the note to the ring with this beat as its
                    // end and frees the record for the new note; the evicted key's own release
                    // later finds nothing to close.
                    DebugLog::instance().writef ("POOL_FULL: evicted oldest voice ch=%d note=%d", r->channel, r->note);
                    closeAndPush (*r, beat);
                }
                // Too old or never set, the pending values give way to the resting ones: pressure
                // 0, slide and pan 0.5.
                const bool fresh = timeMs - pend.timeMs <= pendingMaxAgeMs;
                const double pressure = fresh && !std::isnan (pend.pressure) ? pend.pressure : 0.0;
                const double slide = fresh && !std::isnan (pend.slide) ? pend.slide : 0.5;
                const double pan = fresh && !std::isnan (pend.pan) ? pend.pan : 0.5;
                // The values serve one note. Left in place, they could also start the next note on
                // this channel.
                pend = {none, none, none, 0.0};
                DebugLog::instance().writef ("VOICE_ON: ch=%d note=%d vel=%d startBeat=%.4f", ch, m.getNoteNumber(),
                                             (int)m.getVelocity(), beat);
                openCurveNote (*r, ch, m.getNoteNumber(), m.getVelocity(), beat);
                r->pitch.push_back ({beat, managerBend});
                r->pressure.push_back ({beat, pressure});
                r->slide.push_back ({beat, slide});
                r->pan.push_back ({beat, pan});
            }
            return;
        }

        if (cfg.mpeRecord && ch == 1)
        {
            if (m.isPitchWheel())
            {
                // With the wheel switched off its message only sets the bend back to 0; no point
                // is added.
                if (!cfg.managerWheel)
                {
                    managerBend = 0.0;
                    return;
                }
                // A range of 0 or less falls back to 2. With that, wheel value 12288 gives a bend
                // of 1.0.
                const double range = cfg.managerBendRange > 0 ? cfg.managerBendRange : 2.0;
                managerBend = (m.getPitchWheelValue() - 8192) / 8192.0 * range;
                // The step a bend must make to be kept grows with the range: 2 gives 0.005, while
                // 48 would give 0.12 and is capped at 0.1.
                const double threshold = std::clamp (range / 400.0, 0.002, 0.1);
                // Reaches the open notes of all channels. A note bent by 3 with a manager bend of
                // 1 gets a point at 4.
                for (auto& r : curves)
                    if (r.active)
                        appendRecordedPoint (r.pitch, beat, r.bend + managerBend, 0.015, threshold);
            }
            else if (m.isChannelPressure() ||
                     (m.isController() && (m.getControllerNumber() == 74 || m.getControllerNumber() == 10)))
            {
                // On channel 1 the values come straight from the message, and expression without
                // an open note is not kept for later.
                if (auto* r = findLatestOpenNote (1))
                {
                    if (m.isChannelPressure())
                        appendRecordedPoint (r->pressure, beat, m.getChannelPressureValue() / 127.0, timeThreshold,
                                             valueThreshold);
                    else
                        appendRecordedPoint (m.getControllerNumber() == 74 ? r->slide : r->pan, beat,
                                             m.getControllerValue() / 127.0, timeThreshold, valueThreshold);
                }
            }
            else if (m.isNoteOff())
            {
                if (auto* r = findOpenNote (1, m.getNoteNumber()))
                    closeAndPush (*r, beat);
            }
            else if (m.isNoteOn())
            {
                // The manager channel evicts nobody: a note beyond the pool is not recorded.
                if (auto* r = findFreeRecord())
                {
                    openCurveNote (*r, 1, m.getNoteNumber(), m.getVelocity(), beat);
                    r->pitch.push_back ({beat, managerBend});
                    r->pressure.push_back ({beat, 0.0});
                    r->slide.push_back ({beat, 0.5});
                    r->pan.push_back ({beat, 0.5});
                }
            }
            return;
        }

        // Plain notes use the key number as index and carry no curves. Other messages leave no
        // trace here; controllers are recorded through recordCc alone.
        if (m.isNoteOn())
        {
            plain[(size_t)m.getNoteNumber()] = {true, m.getNoteNumber(), m.getVelocity(), beat};
            noteOnsRecorded.fetch_add (1);
        }
        else if (m.isNoteOff())
        {
            auto& p = plain[(size_t)m.getNoteNumber()];
            if (p.active)
            {
                pushPlain (p.note, p.velocity, p.start, beat - p.start);
                // Clearing the entry makes a repeated release of the same key do nothing.
                p = {};
            }
        }
    }

    // Passes the message on as an event if a lane asks for its source on its channel. Messages
    // that laneSourceOf gives no source for are ignored.
    void MidiRecorder::recordCc (const juce::MidiMessage& m, double beat) noexcept
    {
        if (laneCount == 0)
            return;
        const auto lane = laneSourceOf (m);
        if (!lane)
            return;
        const auto [source, value] = *lane;
        for (int i = 0; i < laneCount; ++i)
            if (lanes[(size_t)i].source == source && lanes[(size_t)i].channel == m.getChannel())
            {
                // Stops at the first match, so two equal lanes still yield one event.
                pushRecordedEvent ({source, m.getChannel(), beat, value});
                return;
            }
    }

    // Swaps the finished set into the middle and takes back the one that was there. With back 0
    // and middle 1, the middle becomes 0 plus the fresh flag and the back becomes 1. Writer and
    // reader thus hold different sets and neither waits.
    void MidiRecorder::handOverPreview() noexcept
    {
        const auto previous = previewMiddle.exchange ((uint8_t) (previewBack | previewFresh), std::memory_order_acq_rel);
        // The low two bits are the set's index; the mask strips the fresh flag.
        previewBack = (uint8_t) (previous & 3u);
        previewCounter.fetch_add (1, std::memory_order_release);
    }

    // Fetches the newest set if one is waiting, else returns the last one again. The reference
    // holds good until the next call, which may give that set back to the writer, so there must be
    // one reader at a time.
    const MidiRecorder::PreviewSet& MidiRecorder::readPreview() noexcept
    {
        if ((previewMiddle.load (std::memory_order_acquire) & previewFresh) != 0)
        {
            // The old front goes back without the fresh flag, so it is not fetched again as if it
            // were new.
            const auto previous = previewMiddle.exchange (previewFront, std::memory_order_acq_rel);
            previewFront = (uint8_t) (previous & 3u);
        }
        return previewSets[previewFront];
    }

    // The back set comes out of a swap and still holds older contents, so each publication has to
    // settle the active flag of every entry.
    void MidiRecorder::publishPreview (bool armed, double currentBeat, uint32_t blockCounter) noexcept
    {
        auto& preview = previewSets[previewBack];
        if (!armed)
        {
            // Disarming is published without waiting for the eighth block, so the shown notes
            // vanish at once.
            for (auto& p : preview)
                p.active = false;
            handOverPreview();
            return;
        }
        // While armed, a preview is made for one block in eight: counters 0, 8, 16 and so on.
        if ((blockCounter & 7u) != 0)
            return;
        size_t filled = 0;
        // Copies the newest previewPoints points, with times as a fraction of the note so far:
        // start 4.0, current beat 6.0 and a point at 5.0 give 0.5. The span must not be 0, which
        // the caller checks.
        auto copyTail = [&] (const std::vector<RecordedPoint>& list, auto& out, int& count, double start)
        {
            const size_t from = list.size() > (size_t)previewPoints ? list.size() - (size_t)previewPoints : 0;
            count = 0;
            const double span = currentBeat - start;
            for (size_t i = from; i < list.size(); ++i)
                out[(size_t)count++] = {(float)((list[i].beat - start) / span), (float)list[i].value};
        };
        for (const auto& r : curves)
        {
            // Curve notes are placed first. Once the set is full, further notes are left out of
            // the preview but still recorded.
            if (!r.active || filled >= preview.size())
                continue;
            auto& p = preview[filled++];
            p.active = true;
            p.note = r.note;
            p.velocity = r.velocity;
            p.start = r.start;
            p.current = currentBeat;
            p.pitchCount = p.pressureCount = p.slideCount = 0;
            // Keeps the span above 0.001 beats for the division in copyTail. A note that has just
            // begun, or lies ahead of the current beat, is shown without points.
            if (currentBeat > r.start + 0.001)
            {
                copyTail (r.pitch, p.pitch, p.pitchCount, r.start);
                copyTail (r.pressure, p.pressure, p.pressureCount, r.start);
                copyTail (r.slide, p.slide, p.slideCount, r.start);
            }
        }
        for (const auto& n : plain)
        {
            if (!n.active || filled >= preview.size())
                continue;
            auto& p = preview[filled++];
            p.active = true;
            p.note = n.note;
            p.velocity = n.velocity;
            p.start = n.start;
            p.current = currentBeat;
            p.pitchCount = p.pressureCount = p.slideCount = 0;
        }
        // Switches off the entries that an earlier use of this set left active.
        for (; filled < preview.size(); ++filled)
            preview[filled].active = false;
        handOverPreview();
    }

    //==============================================================================================
    void MidiRecorder::setCcRecordLanes (const std::vector<CcRecordLane>& newLanes)
    {
        // This side may wait for the lock; recordBlock merely tries it. A new list takes effect in
        // the first block that gets the lock.
        const std::lock_guard<std::mutex> lock (laneMutex);
        laneSource = newLanes;
    }

    std::vector<CcRecordLane> MidiRecorder::getCcRecordLanes()
    {
        const std::lock_guard<std::mutex> lock (laneMutex);
        return laneSource;
    }

    // Rebuilds a note from its slot and the arena. The position runs on through the four curves,
    // so their order must match the one in closeAndPush. Points are appended, so n must come in
    // with empty lists.
    void MidiRecorder::readRingNote (const RingNote& e, NoteData& n) const
    {
        n.noteNumber = e.note;
        n.velocity = e.velocity;
        n.startBeat = e.start;
        n.lengthBeats = e.length;
        uint64_t pos = e.begin;
        std::array<std::vector<PitchPoint>*, 4> lists{&n.pitchPoints, &n.pressurePoints, &n.slidePoints, &n.panPoints};
        for (size_t k = 0; k < 4; ++k)
            for (int i = 0; i < e.counts[k]; ++i, ++pos)
            {
                PitchPoint p;
                p.time = arena[(size_t)(pos % pointArenaSize)].beat;
                p.value = arena[(size_t)(pos % pointArenaSize)].value;
                lists[k]->push_back (p);
            }
        n.pressureEdited = e.edited[1];
        n.slideEdited = e.edited[2];
        n.panEdited = e.edited[3];
        // Set for each note that came from a curve record, even if none of its curves was stored.
        n.pendingSimplify = e.curves;
    }

    // Copies the oldest waiting note, then releases its arena points and its slot. The copy must
    // come first, since the writer may overwrite both after the release. Filling the lists can
    // allocate, so this does not belong on the audio thread. False leaves out untouched.
    bool MidiRecorder::popRecordedNote (NoteData& out)
    {
        const uint64_t r = noteRead.load (std::memory_order_relaxed);
        if (r == noteWrite.load (std::memory_order_acquire))
            return false;
        const auto& e = noteRing[(size_t)(r % noteRingSize)];
        NoteData n;
        readRingNote (e, n);
        out = std::move (n);
        arenaRead.store (e.end, std::memory_order_release);
        noteRead.store (r + 1, std::memory_order_release);
        return true;
    }

    // The same protocol as for notes: copy first, then release the slot. False leaves out
    // unchanged.
    bool MidiRecorder::popRecordedEvent (RecordedEvent& out)
    {
        const uint64_t r = eventRead.load (std::memory_order_relaxed);
        if (r == eventWrite.load (std::memory_order_acquire))
            return false;
        out = eventRing[(size_t)(r % eventRingSize)];
        eventRead.store (r + 1, std::memory_order_release);
        return true;
    }

    // The counters are read one after another, so while audio runs they need not belong to the
    // same moment.
    MidiRecorder::TraceCounters MidiRecorder::getTraceCounters() const noexcept
    {
        return {traceNoteOns.load (std::memory_order_relaxed), traceNoteOffs.load (std::memory_order_relaxed),
                (std::uint32_t)noteOnsRecorded.load (std::memory_order_relaxed),
                closedNotes.load (std::memory_order_relaxed), scanRuns.load (std::memory_order_relaxed)};
    }

    // Appends to out until the ring is empty, including notes that arrive meanwhile. Reusing n
    // after the move is fine, because popRecordedNote assigns it a fresh note each time.
    int MidiRecorder::drainRecordedNotes (std::vector<NoteData>& out)
    {
        int drained = 0;
        NoteData n;
        while (popRecordedNote (n))
        {
            out.push_back (std::move (n));
            ++drained;
        }
        return drained;
    }

    int MidiRecorder::drainRecordedEvents (std::vector<RecordedEvent>& out)
    {
        int drained = 0;
        uint64_t r = eventRead.load (std::memory_order_relaxed);
        // Read once, so events that arrive during the loop wait for the next call. The read
        // position moves after each copy, which frees the slots one by one.
        const uint64_t w = eventWrite.load (std::memory_order_acquire);
        for (; r < w; ++r, ++drained)
        {
            out.push_back (eventRing[(size_t)(r % eventRingSize)]);
            eventRead.store (r + 1, std::memory_order_release);
        }
        return drained;
    }
} // namespace quillotone
