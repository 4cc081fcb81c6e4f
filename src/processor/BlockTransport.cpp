/*
 * Decides, for each audio block, which beats are rendered into which samples. The position comes
 * from the host, the internal player or a trigger; it is folded into the active loop, shifted by
 * the play offset and returned as a plan of one or two stretches. The internal player's position
 * is advanced in the same call, after the current block's position has been taken from it. Wrap
 * flags, the stop tail and the end of the last offset stretch carry over between calls, so process
 * must run once per block and in order.
 */
#include "processor/BlockTransport.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    namespace
    {
        // Expects a beat at or past start and a length above zero, which the callers check first.
        // Beat 9 in a loop from 4 of length 4 becomes 5. A beat before start would stay before it,
        // as fmod keeps the sign.
        double foldInto (double beat, double start, double length) noexcept
        {
            return start + std::fmod (beat - start, length);
        }
    } // namespace

    // Without a play head, a position or a beat position, the result keeps its defaults, and
    // process then uses the stored tempo.
    HostTransport HostTransport::fromPlayHead (juce::AudioPlayHead* playHead) noexcept
    {
        HostTransport h;
        if (playHead == nullptr)
            return h;

        const auto pos = playHead->getPosition();
        if (!pos.hasValue())
            return h;
        const auto ppq = pos->getPpqPosition();
        if (!ppq.hasValue())
            return h;

        h.hasPosition = true;
        h.ppq = *ppq;
        // A tempo of zero or less is not taken over, so it cannot stall the beat arithmetic.
        if (const auto bpm = pos->getBpm(); bpm.hasValue() && *bpm > 0.0)
            h.bpm = *bpm;
        h.isPlaying = pos->getIsPlaying();
        if (const auto loop = pos->getLoopPoints(); pos->getIsLooping() && loop.hasValue())
        {
            h.loopStart = loop->ppqStart;
            h.loopEnd = loop->ppqEnd;
            // Loop points that are reversed or practically equal count as no loop.
            h.isLooping = h.loopEnd > h.loopStart + 1.0e-6;
        }
        if (const auto sig = pos->getTimeSignature(); sig.hasValue())
            h.timeSignature = packHostTimeSignature (sig->numerator, sig->denominator);
        return h;
    }

    // Forgets what earlier blocks left behind: stop tail, wrap state and remembered offset end.
    // The internal, audition and trigger transports belong to the caller and are not touched.
    void BlockTransport::reset() noexcept
    {
        *this = BlockTransport();
    }

    // The steps depend on their order: the position is read before the internal player advances,
    // wraps are detected before the offset uses them, and the flags for the next block are set
    // once the stretches are known.
    BlockPlan BlockTransport::process (const HostTransport& host, const TransportBlock& loop,
                                       const BlockSettings& settings, InternalTransport& internal,
                                       AuditionTransport& audition, TriggerTransport& trigger) noexcept
    {
        BlockPlan plan;
        const int numSamples = std::max (0, settings.numSamples);
        // The fallback rate keeps the division for the block length defined.
        const double sampleRate = settings.sampleRate > 0.0 ? settings.sampleRate : 44100.0;

        // Host position, tempo and signature.
        const double tempo = host.hasPosition && host.bpm.has_value() ? *host.bpm : settings.storedTempo;
        plan.tempo = tempo;
        plan.timeSignature = host.timeSignature != 0 ? host.timeSignature : settings.storedTimeSignature;
        const double bar = beatsPerBar (plan.timeSignature);
        // Bars count from 1. With a start bar of 3 and four beats to the bar the shift is 8, so
        // the host's beat 8 is pattern beat 0.
        const double startBarShift = (settings.loopStartBar - 1.0) * bar;
        const bool hostPlays = host.hasPosition && host.isPlaying;
        const bool hostLoops = host.hasPosition && host.isLooping && host.loopEnd - host.loopStart > 1.0e-6;
        plan.hostPlaying = hostPlays;

        const bool overrideValid = loop.rangeOverrideOn && loop.rangeOverrideStart < loop.rangeOverrideEnd;
        const double overrideLength = loop.rangeOverrideEnd - loop.rangeOverrideStart;
        const double patternStart = loop.loopWrapStart;
        const double patternEnd = loop.loopEndEffective;
        const double patternLength = patternEnd - patternStart;
        const bool patternValid = patternEnd > 0.0 && patternLength > 1.0e-9;
        const double loopCount = settings.loopCount;
        // The beat at which the last counted pass ends. Three passes of a loop from 4 to 8 end at
        // 16, since the first pass also includes the beats before the loop start.
        auto countedLoopEnd = [&] { return (loopCount - 1.0) * patternLength + patternEnd; };

        // Block position.
        bool plays = false;
        double unfolded = 0.0;
        double position = 0.0;
        if (trigger.active)
        {
            // An active trigger ignores the host position altogether.
            position = unfolded = internal.position.load();
            plays = internal.playing.load();
        }
        else
        {
            unfolded = (host.hasPosition ? host.ppq : 0.0) - startBarShift;
            position = unfolded;
            // Beats before the start bar are negative and stay unfolded.
            if (position >= 0.0)
            {
                // The range override wins over the pattern loop. A loop count of zero or less
                // repeats without end; a count above 1 folds only until the counted end. With
                // three passes of 0 to 8, beat 17 folds to 1, but beat 25 stays 25 and runs on
                // past the pattern.
                if (overrideValid)
                {
                    if (position >= loop.rangeOverrideEnd)
                        position = foldInto (position, loop.rangeOverrideStart, overrideLength);
                }
                else if (patternValid && (loopCount <= 0.0 || (loopCount > 1.0 && countedLoopEnd() > position)))
                {
                    if (position >= patternEnd)
                        position = foldInto (position, patternStart, patternLength);
                }
            }

            if (hostPlays)
            {
                plays = true;
                // The host wins when both would play: the internal player and any audition are
                // ended here, before the advance below looks at the playing flag.
                if (internal.playing.load())
                {
                    internal.playing.store (false);
                    audition.active.store (false);
                    internal.stopRequest.store (true);
                    internal.returnPosition = position;
                    plan.internalStopped = true;
                }
            }
            else if (internal.playing.load())
            {
                plays = true;
                position = unfolded = internal.position.load();
            }
        }
        plan.unfoldedPosition = unfolded;
        plan.position = position;

        // Block length.
        const double blockBeats = (double)numSamples / sampleRate * tempo / 60.0;
        // For example, 480 samples at 48000 Hz and 120 bpm are 0.02 beats.
        plan.blockBeats = blockBeats;

        // Internal transport advance.
        const bool auditionActive = audition.active.load();
        // This moves the position for the next block; the plan already holds the one for this
        // block.
        if (internal.playing.load() && (trigger.active || !hostPlays))
        {
            const double current = internal.position.load();
            double next = current + blockBeats;
            if (!trigger.active)
            {
                if (!auditionActive)
                {
                    // The loop count plays no part here, so the internal player repeats its loop
                    // until it is stopped.
                    if (overrideValid)
                    {
                        if (next >= loop.rangeOverrideEnd)
                            next = foldInto (next, loop.rangeOverrideStart, overrideLength);
                    }
                    else if (patternValid && next >= patternEnd)
                        next = foldInto (next, patternStart, patternLength);
                }
                else
                {
                    // The generation is read before the range and compared again before stopping.
                    // The player is stopped only if it is unchanged and this call is the one that
                    // clears active, so an audition that has been replaced meanwhile does not end
                    // its successor.
                    const auto generation = audition.generation.load();
                    const double length = audition.end - audition.start;
                    if (length > 1.0e-9 && next >= audition.end)
                    {
                        if (audition.loop)
                            next = foldInto (next, audition.start, length);
                        else
                        {
                            bool expected = true;
                            if (audition.generation.load() == generation &&
                                audition.active.compare_exchange_strong (expected, false))
                            {
                                internal.playing.store (false);
                                internal.stopRequest.store (true);
                            }
                        }
                    }
                }
                // Only folding can make the next position smaller, so this marks a loop pass.
                if (next < current)
                    wrapped = true;
            }
            else if (trigger.started)
            {
                if (trigger.monoMode && !trigger.loopWhileHeld)
                {
                    // In mono mode without looping the gate stays open half a beat past the last
                    // note: with an end at beat 4, playback stops once the next position exceeds
                    // 4.5.
                    if (next > trigger.lastPlayedNoteEnd + 0.5)
                    {
                        internal.playing.store (false);
                        internal.stopRequest.store (true);
                        plan.internalStopped = true;
                        plan.triggerGateClosed = true;
                    }
                }
                else if (trigger.loopWhileHeld && trigger.hasCue && trigger.cueEnd > trigger.cueStart &&
                         next >= trigger.cueEnd)
                {
                    // The loop-back point is used only when it lies strictly inside the cue;
                    // otherwise the whole cue repeats.
                    const bool loopBackInside = trigger.cueLoopBack >= 0.0 && trigger.cueLoopBack > trigger.cueStart &&
                                                trigger.cueLoopBack < trigger.cueEnd;
                    const double loopStart = loopBackInside ? trigger.cueLoopBack : trigger.cueStart;
                    const double folded = foldInto (next, loopStart, trigger.cueEnd - loopStart);
                    // Records how far the position jumped back. With a cue end of 8 and a loop
                    // back to 4, a next position of 8.1 becomes 4.1 and the shift is 4.
                    plan.pendingWrapShift += next - folded;
                    next = folded;
                }
            }
            internal.position.store (next);
        }

        // Stop tail: hosted plug-ins hear the transport run on for four seconds after a stop.
        if (plays)
            stopTail = 0;
        else if (previousPlaying)
            stopTail = (int)(std::max (8000.0, sampleRate) * 4.0);
        else
            stopTail = std::max (0, stopTail - numSamples);
        // Updated after the tail was chosen, because the tail starts only on the change from
        // playing to stopped. At 48000 Hz it begins at 192000 samples and shrinks by a block's
        // samples from the following block on.
        previousPlaying = plays;
        plan.plays = plays;
        plan.effectivePlaying = trigger.active || plays || stopTail > 0;

        // Return position and wrap detection.
        if (plays && !wasPlaying && !(auditionActive && audition.source == 1))
            internal.returnPosition = trigger.active && trigger.startedState == 1 ? -1.0 : position;
        // Updated after the start was tested above, so the return position is taken once per start
        // and not in every block.
        wasPlaying = plays;

        if (!plays)
        {
            // The value -1 marks both positions as unknown, so the first block of the next run is
            // compared with nothing.
            wrapped = false;
            lastOffsetEnd = -1.0;
            previousBlockPosition = -1.0;
        }
        else
        {
            // A position behind the previous block's means a loop pass or a jump back, whichever
            // transport supplied it.
            if (previousBlockPosition >= 0.0 && previousBlockPosition > position + 1.0e-6)
                wrapped = true;
            previousBlockPosition = position;
        }

        // Play offset.
        const bool offsetChanged = settings.playOffsetMs != lastPlayOffsetMs;
        if (offsetChanged)
        {
            // A change while stopped is stored without asking for a resync.
            lastPlayOffsetMs = settings.playOffsetMs;
            plan.resyncRequested = plays;
        }
        // Triggers and auditions are played without the offset.
        const bool plainPlay = plays && !trigger.active && !auditionActive;
        const double offset =
            settings.playOffsetMs != 0 && plainPlay ? -(double)settings.playOffsetMs * 0.001 * tempo / 60.0 : 0.0;
        // The sign is reversed: a setting of 50 ms at 120 bpm gives -0.1 beats, so at position 10
        // the block renders from 9.9 and the notes sound later.
        plan.offsetBeats = offset;

        double start = position;
        bool split = false;
        if (plays && !plainPlay)
        {
            // These modes get one unsplit stretch; their loops take effect through the position of
            // the next block.
            plan.stretches[0] = {position, position + blockBeats, 0, numSamples};
            plan.numStretches = 1;
        }
        else if (plays)
        {
            // The active loop.
            bool haveLoop = false, hostLoopActive = false, counted = false;
            double loopStart = 0.0, loopEnd = 0.0, finalLoopEnd = 0.0;
            // Exactly one loop is chosen, in the order override, pattern, host. The host's loop
            // therefore counts only when neither of the others applies, for instance after the
            // counted passes are over.
            if (overrideValid)
            {
                haveLoop = true;
                loopStart = loop.rangeOverrideStart;
                loopEnd = loop.rangeOverrideEnd;
            }
            else if (patternValid && (internal.playing.load() || loopCount <= 0.0 ||
                                      (loopCount > 1.0 && countedLoopEnd() > unfolded + offset)))
            {
                haveLoop = true;
                loopStart = patternStart;
                loopEnd = patternEnd;
                // Passes are counted only when the host runs the transport.
                if (!internal.playing.load() && loopCount > 1.0)
                {
                    counted = true;
                    finalLoopEnd = countedLoopEnd();
                }
            }
            else if (hostPlays && hostLoops)
            {
                haveLoop = hostLoopActive = true;
                // Host loop points are moved into pattern beats with the same shift as the
                // position.
                loopStart = host.loopStart - startBarShift;
                loopEnd = host.loopEnd - startBarShift;
            }
            const double loopLength = loopEnd - loopStart;
            const bool loopValid = haveLoop && loopLength > 1.0e-6;

            if (offset != 0.0)
            {
                start = position + offset;
                if (loopValid)
                {
                    // Brings a start that the offset pushed out of the loop back into it. Behind
                    // the loop start this happens only after a pass: in a loop from 4 to 8, a
                    // start of 3.96 becomes 7.96, while on the first approach it stays 3.96 and
                    // plays what comes before the loop.
                    if (start >= loopEnd && position < loopEnd)
                        start = foldInto (start, loopStart, loopLength);
                    else if (start < loopStart && position >= loopStart && wrapped)
                        start = loopEnd - std::fmod (loopStart - start, loopLength);
                }
                // Continues exactly where the last stretch ended when the difference is below 0.01
                // beats, so rounding leaves no gap or overlap that would drop or repeat a note. A
                // changed offset is meant to jump and skips this.
                if (!offsetChanged && lastOffsetEnd >= 0.0 && std::abs (start - lastOffsetEnd) < 0.01)
                    start = lastOffsetEnd;
            }

            // When playback begins with a positive offset, the notes between the position and the
            // offset start are rendered too instead of being skipped.
            double rangeStart = start;
            if (offset > 0.0 && !offsetChanged && (lastOffsetEnd < 0.0 || std::abs (start - lastOffsetEnd) > 1.0e-9) &&
                start - position > 1.0e-9 && start - position <= offset + 1.0e-6)
                rangeStart = position;

            // The end is counted from start, not rangeStart. At position 0 with an offset of 0.1
            // and a block of 0.02 beats, the first stretch covers 0 to 0.12.
            const double end = start + blockBeats;
            if (loopValid)
            {
                // Gives the unfolded beat at which this pass ends. With three passes of 0 to 8, a
                // block at 15.99 meets the loop end at 16 and splits, but one at 23.99 meets it at
                // 24, the final end, and runs straight on.
                const bool passBeforeFinal = !counted || unfolded + offset + loopEnd - start < finalLoopEnd - 1.0e-9;
                // These exceptions hold only without an offset; with one, the shifted loop end no
                // longer coincides with the transport's own jump.
                const bool excluded =
                    offset == 0.0 &&
                    (hostLoopActive || (settings.snapshotHasBoundNotes && !settings.patternSwitchPending));
                // Two samples are needed so that each stretch gets at least one, and the remainder
                // may not exceed the loop length, since only one pass fits into two stretches.
                if (passBeforeFinal && !excluded && numSamples >= 2 && start < loopEnd && end - loopEnd > 1.0e-9 &&
                    end - loopEnd <= loopLength)
                {
                    // Starting at 7.99 with a loop end of 8, a block of 0.02 beats and 480 samples
                    // splits at sample 240. The limits keep either side from becoming empty.
                    const int first = juce::jlimit (1, std::max (1, numSamples - 1),
                                                    (int)std::lround ((loopEnd - start) / blockBeats * numSamples));
                    plan.stretches[0] = {rangeStart, loopEnd, 0, first};
                    // The second stretch takes the beats left after the loop end, 0.01 in that
                    // example, so the beats counted from start still add up to one block.
                    plan.stretches[1] = {loopStart, loopStart + blockBeats - (loopEnd - start), first,
                                         numSamples - first};
                    plan.numStretches = 2;
                    split = true;
                    // Lets the next block, if a negative offset puts its start before the loop, be
                    // taken from the loop's end.
                    wrapped = true;
                    lastOffsetEnd = offset != 0.0 ? plan.stretches[1].endBeat : -1.0;
                }
            }
            if (!split)
            {
                plan.stretches[0] = {rangeStart, end, 0, numSamples};
                plan.numStretches = 1;
                // Without an offset there is no end to continue from, so -1 switches the matching
                // off.
                lastOffsetEnd = offset != 0.0 ? end : -1.0;
            }
        }
        plan.split = split;

        // Pattern gate inputs for the next block.
        gateWrappedFlag =
            plays &&
            (split || (offset == 0.0 && internal.playing.load() && position > internal.position.load() + 1.0e-9) ||
             (lastEngineStart >= 0.0 && lastEngineStart > start + 1.0e-9));
        barBoundaryFlag = false;
        // The bar test is made only while a state change is waiting and playback runs; otherwise
        // the flag stays false.
        if (settings.stateIndexPending && plays && bar > 0.0)
        {
            const double end = start + blockBeats;
            const bool onBarLine = std::abs (end - std::round (end / bar) * bar) < 1.0e-6;
            // Looks one block ahead. With bars of 4 beats, a block ending at 3.99 and a length of
            // 0.02, the next one ends at 4.01 and crosses the line, so the flag is raised now.
            const bool nextCrosses = std::floor ((end + blockBeats) / bar - 1.0e-9) > std::floor (end / bar - 1.0e-9);
            barBoundaryFlag = onBarLine || nextCrosses;
        }
        // Stored after the gate test above, which compares this block's start with the previous
        // one. The value -1 keeps a fresh start from looking like a wrap.
        lastEngineStart = plays ? start : -1.0;
        loopSplitFlag = plays && split;
        return plan;
    }
} // namespace quillotone
