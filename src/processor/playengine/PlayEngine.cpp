/*
 * Turns the notes of a block into MIDI, spread over member channels or handed to the
 * single-channel path. renderBlock makes one renderCall per stretch; a call deals with mode
 * switches, stops and jumps, sends pending configuration, then resyncs, releases and starts notes
 * and steps the expression. Events gather in one shared stage, and flush puts them in time order,
 * so the passes may write out of order. wasPlaying, lastBlockEnd, configured and rangesSent link
 * the calls; the setters only store values and flags, leaving the messages to a later call.
 */
#include "processor/playengine/PlayEngine.h"

#include "processor/playengine/EngineMidi.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace quillotone
{
    using namespace enginemidi;

    namespace
    {
        // One wall-clock stamp per path, shared by every engine, so the path lines stay rare.
        std::atomic<std::int64_t> lastPathLogMpe{0};
        std::atomic<std::int64_t> lastPathLogMono{0};

        // Has static lifetime because slotRecordOf returns a reference to it.
        const TriggerSlotModulation defaultModulation{};

        // Keeps the range at 1 semitone or more, so no bend is ever scaled by a range of zero.
        double clampRange (int semitones) noexcept
        {
            return (double)clampInt (semitones, 1, 96);
        }
    } // namespace

    //==============================================================================================
    namespace enginemidi
    {
        // Event samples count from the start of the call; offset moves them to their place in the
        // host block. append may be true only if nothing in the buffer is later than the events
        // still to be written, since this branch does not look for the insertion point.
        void EngineEvents::write (const Event& e, bool append) noexcept
        {
            const int sample = e.sample + offset;
            if (!append)
            {
                out->addEvent (e.bytes, e.size, sample);
                return;
            }
            // The buffer's own record layout (time, size, bytes), written at its end, which is where
            // addEvent would put an event that is not earlier than any already there.
            auto& data = out->data;
            // An index rather than a pointer, because insertMultiple may move the storage; d is
            // taken afterwards. A three-byte message takes 4 + 2 + 3 = 9 bytes.
            const int at = data.size();
            data.insertMultiple (at, 0, (int)(sizeof (juce::int32) + sizeof (juce::uint16)) + e.size);
            auto* d = data.begin() + at;
            juce::writeUnaligned<juce::int32> (d, sample);
            juce::writeUnaligned<juce::uint16> (d + sizeof (juce::int32), (juce::uint16)e.size);
            std::memcpy (d + sizeof (juce::int32) + sizeof (juce::uint16), e.bytes, e.size);
        }

        // Sorts the collected events, merges the two parts and empties the stage. Until it runs,
        // nothing written to the stage has reached the buffer.
        void EngineEvents::flush() noexcept
        {
            if (out == nullptr || count == 0)
            {
                count = 0;
                return;
            }

            // Everything before the sorted run came in call order (configuration, resync, note-offs,
            // note-ons): a stable insertion sort puts it in time order; the run is merged in after it,
            // earlier events first on equal samples.
            const int runBegin = runStart >= 0 ? runStart : count;
            const auto sortRange = [this] (int begin, int end)
            {
                for (int i = begin + 1; i < end; ++i)
                {
                    const Event e = events[(size_t)i];
                    int j = i;
                    // The strict comparison keeps call order on equal samples, so a controller
                    // sequence such as 101, 100, 6, 38 at sample 0 stays intact.
                    while (j > begin && events[(size_t)(j - 1)].sample > e.sample)
                    {
                        events[(size_t)j] = events[(size_t)(j - 1)];
                        --j;
                    }
                    events[(size_t)j] = e;
                }
            };
            sortRange (0, runBegin);
            sortRange (runBegin, count); // already in order: one pass of comparisons

            // Both parts are sorted by now, so the earliest event is the first of one of them.
            // Appending is allowed when the buffer's last event is no later than that; otherwise
            // addEvent finds each place.
            int first = events[0].sample;
            if (runBegin < count)
                first = std::min (first, events[(size_t)runBegin].sample);
            const bool append = out->isEmpty() || out->getLastEventTime() <= first + offset;

            int i = 0, j = runBegin;
            while (i < runBegin || j < count)
            {
                const bool fromFirst =
                    j == count || (i < runBegin && events[(size_t)i].sample <= events[(size_t)j].sample);
                write (events[(size_t)(fromFirst ? i++ : j++)], append);
            }
            count = 0;
            runStart = -1;
        }
    } // namespace enginemidi

    //==============================================================================================
    int PlayEngine::CallFrame::sampleOf (double beat) const noexcept
    {
        // A call of almost no length would divide by nearly zero, so everything falls on sample 0.
        // Otherwise a start at 4.0, a length of 0.5 and 512 samples put beat 4.125 on sample 128,
        // and a beat before the call is held at sample 0.
        if (length <= 0.0001)
            return 0;
        return clampToInt (std::trunc ((beat - startBeat) / length * (double)numSamples), 0, numSamples - 1, 0);
    }

    // Stored slot and channel ends all come from here, which is why they can be compared with ==
    // to detect an edited note.
    double PlayEngine::noteEnd (const NoteData& n) noexcept
    {
        return n.playedEndBeat();
    }

    // The end is exclusive: a note from 1.0 to 2.0 no longer sounds at 2.0, so a note starting
    // there does not overlap it.
    bool PlayEngine::soundsAt (const NoteData& n, double beat) noexcept
    {
        return n.startBeat <= beat && beat < noteEnd (n);
    }

    // Ghosted notes never play. Once the solo count is 1 or more, only solo notes do.
    bool PlayEngine::isEligible (const NoteData& n, int solo) const noexcept
    {
        return !n.ghosted && (solo < 1 || n.solo);
    }

    // The hint is tried first but trusted only if the id still matches, so an edited note list
    // costs one scan rather than giving a wrong note. The pointer leads into the caller's span and
    // is valid no longer than that.
    const NoteData* PlayEngine::findNote (std::span<const NoteData> notes, int id, int& hint) noexcept
    {
        if (hint >= 0 && (size_t)hint < notes.size() && notes[(size_t)hint].id == id)
            return &notes[(size_t)hint];
        for (size_t k = 0; k < notes.size(); ++k)
        {
            if (notes[k].id == id)
            {
                hint = (int)k;
                return &notes[k];
            }
        }
        return nullptr;
    }

    int PlayEngine::noteOnSampleFor (int s, int numSamples) noexcept
    {
        // The note-on goes at least one sample after the expression that prepares it, except in a
        // one-sample call.
        if (s >= 1)
            return s;
        return numSamples - 1 < 1 ? numSamples - 1 : 1;
    }

    // The next multiple of 128 after the sample, counted in the host block but returned relative
    // to the call. With sampleBase 100 and s 50 the host sample is 150, the grid point 256 and the
    // result 156. A sample already on the grid moves on to the following point.
    int PlayEngine::gridAfter (int s) const noexcept
    {
        const int hostSample = sampleBase + s;
        return (hostSample / 128) * 128 + 128 - sampleBase;
    }

    // With slots off this gives the neutral record, so expressionPassMpe can combine slot and
    // common values without a special case.
    const TriggerSlotModulation& PlayEngine::slotRecordOf (int noteId) const noexcept
    {
        return perSlotMode ? slotModulation[(size_t)triggerSlotOf (noteId)] : defaultModulation;
    }

    // Uses one record only, the slot's or the common one. Velocity 100 with an offset of 40.7
    // gives 140 and is limited to 127; the lower limit is 1 because a note-on with velocity 0
    // would be a note-off.
    int PlayEngine::velocityOf (const NoteData& n) const noexcept
    {
        const auto& r = perSlotMode ? slotModulation[(size_t)triggerSlotOf (n.id)] : commonModulation;
        const double v = r.velocityOverride ? std::trunc ((double)r.velocityOverrideValue)
                                            : std::trunc ((double)r.velocityOffset) + (double)n.velocity;
        return clampToInt (v, 1, 127, 1);
    }

    //==============================================================================================
    void PlayEngine::applySettings (const PlayEngineSettings& s) noexcept
    {
        setMemberBendRange (s.memberBendRange);
        setManagerBendRange (s.managerBendRange);
        setMonoBendRange (s.monoBendRange);
        setManagerWheelEnabled (s.managerWheel);
        setOutputMode (s.outputMode);
        setPerSlotMode (s.perSlotMode);
        setTieAtLoop (s.tieAtLoop);
        setResendRangesAfterStop (s.resendRangesAfterStop);
    }

    // Clearing configured makes the next playing call send the range before any bend scaled by it;
    // the receiver would otherwise read those bends against the old range.
    void PlayEngine::setMemberBendRange (int semitones) noexcept
    {
        const double v = clampRange (semitones);
        if (v != memberBendRange)
        {
            memberBendRange = v;
            publishedBendRange.store (v, std::memory_order_relaxed);
            configured = false;
        }
    }

    void PlayEngine::setManagerBendRange (int semitones) noexcept
    {
        const double v = clampRange (semitones);
        if (v != managerBendRange)
        {
            managerBendRange = v;
            configured = false;
        }
    }

    void PlayEngine::setMonoBendRange (int semitones) noexcept
    {
        const double v = clampRange (semitones);
        if (v != monoBendRange)
        {
            monoBendRange = v;
            configured = false;
        }
    }

    void PlayEngine::setManagerWheelEnabled (bool enabled) noexcept
    {
        if (enabled != managerWheel)
        {
            managerWheel = enabled;
            configured = false;
        }
    }

    // Only raises a flag, since silencing the old path needs an output buffer. renderCall does
    // that in its next call with samples.
    void PlayEngine::setOutputMode (int mode) noexcept
    {
        if (mode != outputMode)
        {
            outputMode = mode;
            modeChanged = true;
        }
    }

    void PlayEngine::prepare() noexcept
    {
        reset();
        configured = false;
        // A negative end means no earlier call, so the first start position is not taken for a
        // jump.
        lastBlockEnd = -1.0;
        // Without this the first call after a prepare would look like a continuation and skip the
        // resync that chases the notes sounding at its start.
        wasPlaying = false;
    }

    // Silences the path of the current mode at once. The cleared flags make the next playing call
    // resend the bend ranges and chase the notes that sound at its start.
    void PlayEngine::allNotesOff (juce::MidiBuffer& out) noexcept
    {
        stage.reset (out);
        if (outputMode == 1)
            monoAllNotesOff (stage);
        else
            pool.resetWithNoteOffs (stage);
        stage.flush();
        rangesSent = false;
        lastBlockEnd = -1.0;
        wasPlaying = false;
    }

    void PlayEngine::renderPlaybackEvents (juce::MidiBuffer& out, std::span<const NoteData> notes,
                                           double blockStartBeat, double blockEndBeat, int numSamples,
                                           bool playing) noexcept
    {
        stage.reset (out);
        renderCall (stage, notes, blockStartBeat, blockEndBeat, numSamples, playing);
        stage.flush();
    }

    // This and the following buffer versions wrap the staged ones: bind the stage, fill it, flush
    // it. They share that one stage, so none may be called between another's reset and flush;
    // events not yet flushed could be lost.
    void PlayEngine::renderMonoBend (juce::MidiBuffer& out, std::span<const NoteData> notes, double blockStartBeat,
                                     double blockEndBeat, int numSamples) noexcept
    {
        stage.reset (out);
        renderMonoBend (stage, notes, blockStartBeat, blockEndBeat, numSamples);
        stage.flush();
    }

    void PlayEngine::monoAllNotesOff (juce::MidiBuffer& out) noexcept
    {
        stage.reset (out);
        monoAllNotesOff (stage);
        stage.flush();
    }

    int PlayEngine::allocateMonoSlot (juce::MidiBuffer& out, int sample) noexcept
    {
        stage.reset (out);
        const int slot = allocateMonoSlot (stage, sample);
        stage.flush();
        return slot;
    }

    void PlayEngine::sendMonoExpression (juce::MidiBuffer& out, const NoteData& note, double beat, int sample) noexcept
    {
        stage.reset (out);
        sendMonoExpression (stage, note, beat, sample);
        stage.flush();
    }

    // Writes at most about one line a second per path over all engines. The exchange succeeds only
    // if no other engine has moved the stamp since it was read, so of several arriving together
    // one goes on to write.
    void PlayEngine::logPath (bool mono) noexcept
    {
        auto& stamp = mono ? lastPathLogMono : lastPathLogMpe;
        const auto now = (std::int64_t)juce::Time::currentTimeMillis();
        auto last = stamp.load (std::memory_order_relaxed);
        if (now - last <= 1000 || !stamp.compare_exchange_strong (last, now))
            return;
        if (auto* sink = logSink.load(); sink != nullptr && sink->isOpen())
            sink->writeLine (mono ? "ENG path=MonoBend" : "ENG path=MPE");
    }

    //==============================================================================================
    void PlayEngine::renderBlock (juce::MidiBuffer& out, std::span<const NoteData> notes,
                                  std::span<const EngineStretch> stretches, int blockSamples, bool playing) noexcept
    {
        if (!playing || stretches.empty())
        {
            setSampleBase (0);
            // At least one sample is passed, because renderCall returns at once on an empty call
            // and the note-offs of a stop would be left out.
            renderPlaybackEvents (out, notes, 0.0, 0.0, blockSamples > 0 ? blockSamples : 1, false);
            return;
        }

        for (const auto& stretch : stretches)
        {
            if (stretch.numSamples < 1)
                continue;
            // The base lets gridAfter count in host samples although the call counts from 0, and
            // the stage offset moves the events by the same amount. A stretch that begins at
            // sample 200 puts its sample 0 on 200.
            setSampleBase (stretch.firstSample);
            stage.reset (out, stretch.firstSample);
            renderCall (stage, notes, stretch.startBeat, stretch.endBeat, stretch.numSamples, true);
            stage.flush();
        }
        setSampleBase (0);
    }

    // Decides what kind of call this is before producing anything. The order is fixed: a mode
    // switch first, then a stop, then the choice of path, so that notes of the old mode are ended
    // even when playback is not running.
    void PlayEngine::renderCall (Events& out, std::span<const NoteData> notes, double blockStartBeat,
                                 double blockEndBeat, int numSamples, bool playing) noexcept
    {
        if (numSamples < 1)
            return; // nothing can be placed in an empty call

        if (modeChanged)
        {
            // Silence both paths before the new one starts; the next playing call then resyncs.
            modeChanged = false;
            monoAllNotesOff (out);
            pool.resetWithNoteOffs (out);
            wasPlaying = false;
            configured = false;
            lastBlockEnd = -1.0;
        }

        if (!playing)
        {
            // Only the first stopped call writes note-offs; the ones after it stay silent.
            if (wasPlaying)
            {
                if (outputMode == 1)
                    monoAllNotesOff (out);
                else
                    pool.releaseAll (out);
            }
            wasPlaying = false;
            lastBlockEnd = -1.0;
            // The next start then resends the ranges alone, without the whole zone configuration.
            if (outputMode != 1 && resendRangesAfterStop)
                rangesSent = false;
            return;
        }

        if (outputMode == 1)
        {
            logPath (true);
            renderMonoBend (out, notes, blockStartBeat, blockEndBeat, numSamples);
            return;
        }
        logPath (false);

        CallFrame f;
        f.startBeat = blockStartBeat;
        f.endBeat = blockEndBeat;
        f.length = blockEndBeat - blockStartBeat;
        f.numSamples = numSamples;

        // Jump detection: contiguous calls at any tempo continue; a wrap or a locate resyncs.
        bool resync = resyncRequest.exchange (false);
        const bool full = fullResyncRequest.exchange (false);
        if (full)
        {
            resync = true;
            rangesSent = false;
        }
        const double previousEnd = lastBlockEnd;
        if (!wasPlaying)
            resync = true;
        else if (previousEnd >= 0.0)
        {
            const double d = blockStartBeat - previousEnd;
            // Going back is judged more strictly than going forward. With a call length of 0.02
            // the tolerance is 0.01: a step back of 0.005 carries on and one of 0.05 resyncs,
            // while a gap forward of 0.05 is accepted and one of 0.2 resyncs.
            const double tolerance = std::max (0.5 * f.length, 0.001);
            if (d < -tolerance || std::abs (d) > 0.1)
                resync = true;
        }
        lastBlockEnd = blockEndBeat;
        wasPlaying = true;

        // The configuration contains the ranges and marks them as sent, so only one of the two
        // branches is needed.
        if (!configured)
            sendConfiguration (out);
        else if (!rangesSent)
        {
            sendBendRanges (out);
            rangesSent = true;
        }
        pool.beginCall();

        const int solo = soloCount.load (std::memory_order_relaxed);
        if (resync)
            resyncMpe (out, notes, f, solo, tieAtLoop && !full);

        // Releases run before starts, so the channels of ended notes are free when noteOnPassMpe
        // allocates.
        noteOffPassMpe (out, notes, f);

        // With a previous end of 4.00 and a start of 4.03, a note at 4.01 would fall between the
        // calls. The wider search finds it, and sampleOf places it on sample 0. After a resync
        // this is not done, because the old end no longer relates to the new position.
        double searchStart = blockStartBeat;
        if (!resync && previousEnd >= 0.0 && previousEnd < blockStartBeat)
            searchStart = previousEnd; // notes in a small forward gap still start
        noteOnPassMpe (out, notes, f, searchStart, solo);

        if (f.length >= 0.0001)
            expressionPassMpe (out, notes, f);

        for (int i = 0; i < MemberChannelPool::numChannels; ++i)
        {
            auto& c = pool.channel (i);
            // A grid point beyond this call carries into the next and falls due at its sample 0.
            if (f.length >= 0.0001 && c.refreshSample > 0)
                c.refreshSample = std::max (c.refreshSample - numSamples, 0);
            // The sample belongs to this call only. Left in place, it would hold back the
            // expression of a long-sounding note in the next one.
            c.noteOnSample = -1;
        }
    }

    //==============================================================================================
    void PlayEngine::sendBendRanges (Events& out) noexcept
    {
        // With the manager wheel off the first channel gets a range of 0 semitones, so a bend
        // there moves nothing.
        bendRangeSetting (out, 0, managerWheel ? (int)managerBendRange : 0, 0);
        for (int i = 0; i < MemberChannelPool::numChannels; ++i)
            bendRangeSetting (out, MemberChannelPool::nibbleOf (i), (int)memberBendRange, 0);
    }

    void PlayEngine::sendConfiguration (Events& out) noexcept
    {
        // MPE Configuration Message: lower zone with 14 member channels.
        controller (out, 0, 101, 0, 0);
        // Parameter 6 declares the zone, and the data entry that follows gives its number of
        // member channels. A receiver that follows the MPE specification sets its bend ranges to
        // defaults on this message, so the ranges have to be sent after it.
        controller (out, 0, 100, 6, 0);
        controller (out, 0, 6, MemberChannelPool::numChannels, 0);
        controller (out, 0, 38, 0, 0);
        sendBendRanges (out);
        pitchBend (out, 0, 8192, 0);
        configured = true;
        rangesSent = true;
    }

    // Sends all four values without comparing, since the channel may still carry those of an
    // earlier note. They are stored as the last values, so the later steps send only differences.
    // The slot and common offsets are not part of this state; expressionPassMpe adds them.
    void PlayEngine::sendChannelState (Events& out, int index, const NoteData& n, double beat, int sample) noexcept
    {
        auto& c = pool.channel (index);
        const int nibble = MemberChannelPool::nibbleOf (index);
        c.lastBend = bendValue (n.pitchOffsetAt (beat) + n.microPitch, memberBendRange);
        c.lastPressure = toMidi (n.pressureAt (beat));
        c.lastSlide = toMidi (n.slideAt (beat));
        c.lastPan = toMidiTrunc (n.panAt (beat));
        pitchBend (out, nibble, c.lastBend, sample);
        channelPressure (out, nibble, c.lastPressure, sample);
        controller (out, nibble, 74, c.lastSlide, sample);
        controller (out, nibble, 10, c.lastPan, sample);
    }

    // Brings the channels in line with the notes that sound at the start of the call. With tie, a
    // channel already playing the right note number is kept; without it, all active channels are
    // released first. What still lacks a channel is then started, part of the way through if need
    // be.
    void PlayEngine::resyncMpe (Events& out, std::span<const NoteData> notes, const CallFrame& f, int solo,
                                bool tie) noexcept
    {
        const double b = f.startBeat;
        const size_t markable = std::min (notes.size(), (size_t)maxTiedNotes);
        noteTaken.fill (false);

        if (tie)
        {
            // Marks a channel as used by one note, so a second note of the same pitch has to find
            // another channel or start anew.
            std::array<bool, MemberChannelPool::numChannels> channelTaken{};
            for (size_t k = 0; k < markable; ++k)
            {
                const auto& n = notes[k];
                if (!isEligible (n, solo) || !soundsAt (n, b))
                    continue;
                for (int i = 0; i < MemberChannelPool::numChannels; ++i)
                {
                    auto& c = pool.channel (i);
                    if (!c.active || channelTaken[(size_t)i] || c.noteNumber != n.noteNumber)
                        continue;

                    // The channel carries on with the note found at the loop start: no new note-on,
                    // only the expression values that differ.
                    c.noteId = n.id;
                    c.start = n.startBeat;
                    c.end = noteEnd (n);
                    channelTaken[(size_t)i] = true;
                    channelHints[(size_t)i] = (int)k;
                    noteTaken[k] = true;

                    const int nibble = MemberChannelPool::nibbleOf (i);
                    const int bend = bendValue (n.pitchOffsetAt (b) + n.microPitch, memberBendRange);
                    const int pressure = toMidi (n.pressureAt (b));
                    const int slide = toMidi (n.slideAt (b));
                    const int pan = toMidiTrunc (n.panAt (b));
                    if (bend != c.lastBend)
                        pitchBend (out, nibble, c.lastBend = bend, 0);
                    if (pressure != c.lastPressure)
                        channelPressure (out, nibble, c.lastPressure = pressure, 0);
                    if (slide != c.lastSlide)
                        controller (out, nibble, 74, c.lastSlide = slide, 0);
                    if (pan != c.lastPan)
                        controller (out, nibble, 10, c.lastPan = pan, 0);
                    break;
                }
            }
            // Channels that no note claimed belong to notes that do not continue here. They are
            // released before the chase below so that it can use them.
            for (int i = 0; i < MemberChannelPool::numChannels; ++i)
                if (pool.channel (i).active && !channelTaken[(size_t)i])
                    pool.release (out, i, 0, 0);
        }
        else
        {
            for (int i = 0; i < MemberChannelPool::numChannels; ++i)
                if (pool.channel (i).active)
                    pool.release (out, i, 0, 0);
        }

        // Chase every note that sounds at the new position.
        for (size_t k = 0; k < notes.size(); ++k)
        {
            const auto& n = notes[k];
            if ((k < markable && noteTaken[k]) || !isEligible (n, solo) || !soundsAt (n, b))
                continue;
            const int index = pool.allocate (out, 0);
            // No channel could be had, so the note is left out and the rest are still tried.
            if (index < 0)
                continue;
            pool.startNote (index, n.id, n.noteNumber, n.startBeat, noteEnd (n));
            channelHints[(size_t)index] = (int)k;
            auto& c = pool.channel (index);
            // Recorded because expressionPassMpe holds back its steps up to and including this
            // sample. The state goes out on sample 0, so it comes before the note-on, which is on
            // sample 1 unless the call has only one sample.
            c.noteOnSample = noteOnSampleFor (0, f.numSamples);
            c.refreshSample = gridAfter (c.noteOnSample);
            sendChannelState (out, index, n, b, 0);
            noteOn (out, MemberChannelPool::nibbleOf (index), n.noteNumber, velocityOf (n), c.noteOnSample);
        }
        pool.refreshActiveCount();
    }

    // Releases on sample 0 of the first call that starts at or after a note's end, unlike the
    // single-channel path. With calls of half a beat from 4.0, a note ending at 4.25 is released
    // at 4.5.
    void PlayEngine::noteOffPassMpe (Events& out, std::span<const NoteData> notes, const CallFrame& f) noexcept
    {
        const double b = f.startBeat;
        const bool hold = dragHold.load (std::memory_order_relaxed);
        for (int i = 0; i < MemberChannelPool::numChannels; ++i)
        {
            auto& c = pool.channel (i);
            if (!c.active)
                continue;

            const NoteData* n = findNote (notes, c.noteId, channelHints[(size_t)i]);
            if (n == nullptr)
            {
                // The note was removed while it sounded. Its own release velocity is gone with it,
                // so 0 is used.
                pool.release (out, i, 0, 0);
                pool.refreshActiveCount();
                continue;
            }

            const double end = noteEnd (*n);
            // Exact equality is meant here: the stored times are copies of the same values, so any
            // difference shows an edit.
            if (n->startBeat == c.start && end == c.end)
            {
                if (end <= b)
                {
                    pool.release (out, i, 0, n->releaseVelocity);
                    pool.refreshActiveCount();
                }
                continue;
            }

            // The note was moved or resized while it sounded.
            if (soundsAt (*n, b) || hold)
            {
                // Stores the edited times without any message, so the next call compares against
                // these and releases the note at its new end.
                c.start = n->startBeat;
                c.end = end;
                continue;
            }
            pool.release (out, i, 0, n->releaseVelocity);
            pool.refreshActiveCount();
        }
    }

    // Starts the notes whose start lies from searchStart up to but not including the end of the
    // call. A start exactly on the end belongs to the next call, so contiguous calls start it
    // once.
    void PlayEngine::noteOnPassMpe (Events& out, std::span<const NoteData> notes, const CallFrame& f,
                                    double searchStart, int solo) noexcept
    {
        auto* sink = logSink.load();
        const bool logging = sink != nullptr && sink->isOpen();
        char line[192];

        for (const auto& n : notes)
        {
            if (!isEligible (n, solo) || n.startBeat < searchStart || n.startBeat >= f.endBeat)
                continue;

            // The resync may already have started or tied this note. Starting it again would
            // occupy a second channel with the same id, and a lookup by id could no longer tell
            // the two apart.
            if (pool.findActive (n.id) >= 0)
            {
                if (logging)
                {
                    std::snprintf (line, sizeof (line), "ENG skip-active id=%d note=%d startBeat=%.4f", n.id,
                                   n.noteNumber, n.startBeat);
                    sink->writeLine (line);
                }
                continue;
            }

            const int s = f.sampleOf (n.startBeat);
            const int pre = std::max (s - 1, 0);
            const int index = pool.allocate (out, pre);
            if (index < 0)
                continue; // all channels hold notes started in this call

            pool.startNote (index, n.id, n.noteNumber, n.startBeat, noteEnd (n));
            // n refers to an element of the span, so the pointer difference is its index. findNote
            // can then skip its scan in the following calls.
            channelHints[(size_t)index] = (int)(&n - notes.data());
            if (logging)
            {
                // The channel is logged as receivers count it: pool index 0 is channel 2.
                std::snprintf (line, sizeof (line),
                               "ENG note-on id=%d note=%d ch=%d smp=%d startBeat=%.4f block=[%.4f,%.4f)", n.id,
                               n.noteNumber, index + 2, s, n.startBeat, f.startBeat, f.endBeat);
                sink->writeLine (line);
            }

            auto& c = pool.channel (index);
            c.noteOnSample = noteOnSampleFor (s, f.numSamples);
            c.refreshSample = gridAfter (c.noteOnSample);
            // For a start at sample 100 the state goes to 99 and the note-on to 100, so the note
            // begins with its own bend and not with that of the channel's previous note.
            sendChannelState (out, index, n, n.startBeat, pre);
            noteOn (out, MemberChannelPool::nibbleOf (index), n.noteNumber, velocityOf (n), c.noteOnSample);
            pool.refreshActiveCount();
        }
    }

    // Walks the call in steps and, on each, compares the sounding notes' values with the last ones
    // sent. It runs last so that notes started in this call are included, and its events form the
    // sorted run that flush merges with the rest.
    void PlayEngine::expressionPassMpe (Events& out, std::span<const NoteData> notes, const CallFrame& f) noexcept
    {
        for (int i = 0; i < MemberChannelPool::numChannels; ++i)
        {
            const auto& c = pool.channel (i);
            // Looked up once per call, since the steps below would otherwise repeat the search up
            // to 16 times for each channel.
            channelNotes[(size_t)i] = c.active ? findNote (notes, c.noteId, channelHints[(size_t)i]) : nullptr;
        }

        const auto& common = commonModulation;
        out.beginSortedRun(); // the steps come in sample order
        // Aims at one step per 32 samples, with 16 at most: 480 samples give 15 steps of 32.
        const int steps = clampInt ((f.numSamples + 31) / 32, 1, 16);
        const int stepSize = std::max (f.numSamples / steps, 1);

        for (int k = 0; k < steps; ++k)
        {
            const int s = k * stepSize;
            if (s >= f.numSamples)
                break;
            const double b = f.beatOf (s);

            for (int i = 0; i < MemberChannelPool::numChannels; ++i)
            {
                auto& c = pool.channel (i);
                const NoteData* n = channelNotes[(size_t)i];
                // A step on or before the note-on is skipped because sendChannelState has already
                // set the starting values. With a note-on at sample 100 and steps of 32, the first
                // step that counts is 128.
                if (!c.active || c.noteOnSample >= s || n == nullptr)
                    continue;

                const int nibble = MemberChannelPool::nibbleOf (i);
                const auto& slot = slotRecordOf (c.noteId);

                // Once per note, the first step on or after the grid point after its note-on resends
                // bend, pressure and slide so a receiver that missed the start catches up.
                const bool forced = c.refreshSample >= 0 && s >= c.refreshSample;
                if (forced)
                    c.refreshSample = -1;

                // The note's curve, its micro pitch and both offsets are summed in semitones and
                // limited only once. With a range of 48, a curve at 47 and an offset of 2 give 49,
                // which is held at 48.
                double p = n->pitchOffsetAt (b) + n->microPitch + (double)slot.pitchOffset + (double)common.pitchOffset;
                p = std::clamp (p, -memberBendRange, memberBendRange);
                const int bend = bendValue (p, memberBendRange);
                if (forced || bend != c.lastBend)
                    pitchBend (out, nibble, c.lastBend = bend, s);

                const bool lfo = hasExpressionLfo (*n);
                // A neutral record has no override, an offset of 0 and a scale of 1. If both
                // records are neutral and the note is neither edited nor driven by an LFO, the
                // value from the note's start stands and not even the refresh repeats it.
                const auto modulates = [] (const TriggerSlotModulation& r, bool pressure)
                {
                    return pressure ? (r.pressureOverride || r.pressureOffset != 0.0f || r.pressureScale != 1.0f)
                                    : (r.slideOverride || r.slideOffset != 0.0f || r.slideScale != 1.0f);
                };

                if (n->pressureEdited || lfo || modulates (slot, true) || modulates (common, true))
                {
                    const double curve = n->pressureAt (b);
                    // The slot's override wins over the common one, and either replaces the scaled
                    // curve, but both offsets are still added. A curve of 0.5 with scales of 1 and
                    // no offsets gives 63.5, which rounds to the even 64.
                    const double x = slot.pressureOverride ? (double)slot.pressureOverrideValue
                                     : common.pressureOverride
                                         ? (double)common.pressureOverrideValue
                                         : (double)common.pressureScale * curve * 127.0 * (double)slot.pressureScale;
                    const int v = clampToInt (
                        roundHalfEven ((double)common.pressureOffset + x + (double)slot.pressureOffset), 0, 127, 0);
                    if (forced || v != c.lastPressure)
                        channelPressure (out, nibble, c.lastPressure = v, s);
                }

                if (n->slideEdited || lfo || modulates (slot, false) || modulates (common, false))
                {
                    const double curve = n->slideAt (b);
                    const double x = slot.slideOverride ? (double)slot.slideOverrideValue
                                     : common.slideOverride
                                         ? (double)common.slideOverrideValue
                                         : (double)common.slideScale * curve * 127.0 * (double)slot.slideScale;
                    const int v = clampToInt (roundHalfEven ((double)common.slideOffset + x + (double)slot.slideOffset),
                                              0, 127, 0);
                    if (forced || v != c.lastSlide)
                        controller (out, nibble, 74, c.lastSlide = v, s);
                }

                if (n->panEdited || lfo)
                {
                    // Pan has no override, scale or offset and takes no part in the refresh. It is
                    // truncated, as in sendChannelState, so an unchanged pan yields the same
                    // number and is not sent again.
                    const int v = toMidiTrunc (n->panAt (b));
                    if (v != c.lastPan)
                        controller (out, nibble, 10, c.lastPan = v, s);
                }

                for (int o = 0; o < ccOutputCount; ++o)
                {
                    const auto& cc = ccOutputs[(size_t)o];
                    if (!cc.on)
                        continue;
                    // A relative output is centred on 64: value 70 against reference 60 gives 74,
                    // and equal values give 64. These controllers have no stored last value, so
                    // they go out on each step of a sounding channel.
                    const int v =
                        cc.absolute ? clampInt (cc.value, 0, 127) : clampInt (cc.value - cc.reference + 64, 0, 127);
                    controller (out, nibble, cc.controller & 0x7F, v, s);
                }
            }
        }
    }
} // namespace quillotone
