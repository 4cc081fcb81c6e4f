// The voice engine's percussion triggers: a short loud sound opens a hit, its band shape is
// compared with the taught takes of each armed trigger, and the best match fires that trigger's
// note on channel 16 (or, in capture mode, the hit becomes a new take for the panel).

#include "voice/VoiceEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
    // In a MIDI status byte the high nibble is the message and the low nibble the zero-based
    // channel, so F means channel 16.
    constexpr int noteOn = 0x9F, noteOff = 0x8F; // channel 16

    // The inner limit keeps a peak of zero out of the logarithm; the outer one makes -60 dB the
    // lowest level reported. A peak of 0.1 gives -20 dB.
    float hitLevelDb (float peak) noexcept
    {
        return std::max (20.0f * std::log10 (std::max (peak, 0.00001f)), -60.0f);
    }

    // Raises a counter to odd, runs the write, raises it to even again.
    template <typename Write> void publishUnder (std::atomic<std::uint32_t>& counter, Write&& write)
    {
        // The count stays odd for as long as the write runs, so a reader can tell a copy in
        // progress from a finished one. This holds for one writer at a time: a second overlapping
        // one would make the count even in the middle of a write.
        counter.fetch_add (1);
        write();
        counter.fetch_add (1);
    }
} // namespace

// Writes the whole table under changeCounter, which copyTo checks before and after it reads. A
// null source or a count of zero publishes an empty table. Calls must not overlap, since two
// raised counts would look even again.
void VoiceTriggerTable::publish (const VoiceTriggerEntry* source, int entryCount) noexcept
{
    const int n = std::clamp (entryCount, 0, maxEntries);
    // The words are then stored with release order (a plain store on this hardware, like a relaxed
    // one): a reader that loads one of them also sees this odd count afterwards. Order on the
    // operations, not a fence, so that ThreadSanitizer can check it.
    changeCounter.fetch_add (1, std::memory_order_relaxed);
    // All slots are written, those past n with default entries, so nothing of a longer earlier
    // table stays behind.
    for (int i = 0; i < maxEntries; ++i)
    {
        const VoiceTriggerEntry entry = (source != nullptr && i < n) ? source[i] : VoiceTriggerEntry{};
        // Zeroed first, because the entry may not fill the last word. The entry travels as raw
        // words, so it must stay trivially copyable and fit in wordsPerEntry words.
        std::uint32_t packed[wordsPerEntry] = {};
        std::memcpy (packed, &entry, sizeof (entry));
        for (int w = 0; w < wordsPerEntry; ++w)
            words[(size_t)(i * wordsPerEntry + w)].store (packed[w], std::memory_order_release);
    }
    // Stored while the counter is still odd, so that a reader whose two counter reads agree has
    // the count that belongs to its words.
    count.exchange (n);
    changeCounter.fetch_add (1, std::memory_order_release);
}

// Makes one attempt without waiting, so the analysis thread is never held up by a writer. On false
// the destination may hold a mix of two tables and must not be used; counterSeen is written on
// success alone.
bool VoiceTriggerTable::copyTo (std::array<VoiceTriggerEntry, maxEntries>& destination, std::int32_t& entryCount,
                                std::uint32_t& counterSeen) const noexcept
{
    // An odd count means that a publish is under way.
    const auto before = changeCounter.load (std::memory_order_acquire);
    if ((before & 1u) != 0)
        return false;
    // Acquire loads (plain loads on this hardware): the count read at the end is at least that of
    // any write whose word was seen.
    for (int i = 0; i < maxEntries; ++i)
    {
        std::uint32_t packed[wordsPerEntry] = {};
        for (int w = 0; w < wordsPerEntry; ++w)
            packed[w] = words[(size_t)(i * wordsPerEntry + w)].load (std::memory_order_acquire);
        std::memcpy (&destination[(size_t)i], packed, sizeof (VoiceTriggerEntry));
    }
    entryCount = std::clamp (count.load (std::memory_order_acquire), 0, maxEntries);
    // A count that moved means a publish began during the copy, so words from two tables may be
    // mixed.
    if (changeCounter.load (std::memory_order_relaxed) != before)
        return false;
    counterSeen = before;
    return true;
}

// Keeps two copies of the table: a new one is read into the idle copy and becomes active only when
// it is complete. After a failed copy the active table and its count are still whole. False means
// that the table has changed but could not be copied yet, and the next call tries again.
bool VoiceEngine::refreshTriggerTable() noexcept
{
    if (triggerTable.changeCounter.load (std::memory_order_acquire) == triggerTableSeen)
        return true;
    auto& staging = triggerCopies[(size_t)(1 - activeTriggerCopy)];
    std::int32_t count = 0;
    std::uint32_t seen = 0;
    if (!triggerTable.copyTo (staging, count, seen))
        return false;
    // The index, the count and the counter change together, after the copy has succeeded. Storing
    // the counter earlier would make the next call take a failed copy for a current one.
    activeTriggerCopy = 1 - activeTriggerCopy;
    triggerCount = count;
    triggerTableSeen = seen;
    return true;
}

// Gives the peak that opens a hit: 6 dB below the quietest armed entry, kept within 0.02 to 0.1. A
// quietDb of -20 gives -26 dB, about 0.05; a quietDb of -30 gives about 0.016, which is raised to
// 0.02.
float VoiceEngine::triggerOpenThreshold() const noexcept
{
    // Capture does not look at the table, so takes can be recorded before any entry is armed.
    if (triggerCaptureArmed.load())
        return 0.02f;
    float m = 1.0f;
    for (int i = 0; i < triggerCount; ++i)
    {
        const auto& e = triggerEntry (i);
        if (!e.armed)
            continue;
        const float db = e.quietDb - 6.0f;
        m = std::min (m, db <= -100.0f ? 0.0f : std::pow (10.0f, db * 0.05f));
    }
    // With no armed entry m is still 1, and the highest threshold applies.
    return m >= 1.0f ? 0.1f : std::clamp (m, 0.02f, 0.1f);
}

// Counts in calls, one step each: the cooldowns that judgeTriggerHit checks, and the length of the
// sounding note that fireTrigger started.
void VoiceEngine::runTriggerCountdowns()
{
    for (auto& c : trig.cooldowns)
        if (c > 0)
            --c;
    // The note ends on the call that brings the countdown from 1 to 0. The first test keeps a
    // finished countdown from going below zero.
    if (trig.noteCountdown > 0 && --trig.noteCountdown == 0 && trig.triggerNote >= 0)
    {
        sendNoteMessage (juce::MidiMessage (noteOff, trig.triggerNote, 0, 0.0));
        trig.triggerNote = -1;
    }
}

// Ends a sounding note at once, as clearing the countdown means runTriggerCountdowns will no
// longer do it. An open hit is marked resolved, so it cannot fire, but it stays open until
// detectTriggers has counted its quiet frames. Cooldowns run on.
void VoiceEngine::resetTriggers()
{
    if (trig.triggerNote >= 0)
        sendNoteMessage (juce::MidiMessage (noteOff, trig.triggerNote, 0, 0.0));
    trig.triggerNote = -1;
    trig.hitResolved = true;
    trig.noteCountdown = 0;
    note.triggerHoldoffFrames = 0;
}

// Takes one frame through the life of a hit. The frame that opens a hit only records its start;
// later frames add to its shape, are judged by judgeTriggerHit until the hit is resolved, and
// close it after enough quiet ones. In capture mode the closing hit is stored as a take instead of
// being judged.
void VoiceEngine::detectTriggers (const PitchTracker::Frame& f)
{
    auto& t = trig;
    // A table the panel is rewriting (or rewrote during the copy) holds the decision back a frame.
    const bool tableSettled = refreshTriggerTable();
    const bool capture = triggerCaptureArmed.load();
    // Chosen anew for each frame: a frame without valid short bands falls back to the full ones.
    const bool useShort = triggerShortWindow.load() && f.shortBandsValid;
    const auto& bands = useShort ? f.shortBands : f.bands;
    const float b = useShort ? f.shortCentroid : f.brightness;
    const float threshold = triggerOpenThreshold();
    // A wait of 1 still gives a window of 2 frames; what it changes is that judgeTriggerHit may
    // fire one frame earlier. A wait of 3 gives a window of 3.
    const int wait = std::clamp ((int)trigWait.load(), 1, 3);
    const int window = std::max (wait, 2);

    // 1. Opening a hit.
    if (!t.hitOpen)
    {
        // After a take, this many frames pass before another hit may open, so the tail of one
        // sound does not become the next take.
        if (capture && t.captureRearmFrames > 0)
        {
            --t.captureRearmFrames;
            return;
        }
        if (f.peak <= threshold)
            return;
        t.hitOpen = true;
        t.hitResolved = false;
        t.hitPeak = f.peak;
        t.brightnessSum = b;
        t.brightnessCount = 1;
        t.quietFrames = 0;
        t.waitFrames = 0;
        // The opening frame goes into the sums and is also kept apart. The means below subtract it
        // again, and the deltas measure the change since it. The brightness average does include
        // it.
        std::copy (bands.begin(), bands.end(), t.bandSums.begin());
        std::copy (bands.begin(), bands.end(), t.firstBands.begin());
        t.sumFrames = 1;
        t.maxConfidence = f.confidence;
        t.identityReady = false;
        return;
    }

    // 2-3. The hit's shape over its first frames, and its identity once the window is full.
    t.hitPeak = std::max (t.hitPeak, f.peak);
    // The closing level is well below the opening one: with a threshold of 0.1 a hit opens above
    // 0.1 and counts as quiet below 0.035. A level hovering near the threshold therefore does not
    // open and close hits repeatedly.
    const float quiet = 0.35f * threshold;
    // The sums stop at 4 frames including the opening one, which is just enough for the largest
    // window of 3. A longer window would never reach the identity step below unless this limit
    // grew too.
    if (!t.hitResolved && t.sumFrames < 4)
    {
        for (size_t k = 0; k < 16; ++k)
            t.bandSums[k] += bands[k];
        ++t.sumFrames;
        t.brightnessSum += b;
        ++t.brightnessCount;
        t.maxConfidence = std::max (t.maxConfidence, f.confidence);
        // sumFrames includes the opening frame, hence the 1. With a window of 2 this runs at the
        // third frame: the mean covers frames 2 and 3, and the delta is frame 3 less frame 1.
        if (t.sumFrames == window + 1 && !t.identityReady)
        {
            t.identityPeak = t.hitPeak;
            for (size_t k = 0; k < 16; ++k)
            {
                t.identityMean[k] = (t.bandSums[k] - t.firstBands[k]) / (float)(t.sumFrames - 1);
                t.identityDelta[k] = bands[k] - t.firstBands[k];
            }
            t.identityBrightness = t.brightnessSum / (float)t.brightnessCount;
            t.identityReady = true;
        }
    }

    // 4-10. Judging the pending hit.
    const bool quietEnd = f.peak < quiet && t.quietFrames + 1 >= 3;
    // Runs before this frame's quiet count is raised, which is why quietEnd adds 1 itself: it is
    // true on the very frame that closes the hit below, the last chance for a verdict.
    if (!t.hitResolved && !capture && tableSettled)
        judgeTriggerHit (f, bands, quietEnd, window, wait);

    // 11. The hit's end after enough quiet frames.
    if (f.peak < quiet)
    {
        // The quiet frames must be consecutive, since a louder one sets the count back to 0.
        // Capture waits for 8 so that a take spans short dips.
        if (++t.quietFrames >= (capture ? 8 : 3))
        {
            t.hitOpen = false;
            if (capture && t.sumFrames > 0)
            {
                // Slots 0 to 15 hold the mean bands, 16 to 31 the deltas, then the peak, the peak
                // within the window and the mean brightness. The fallbacks serve a hit that was
                // resolved before its window filled, for instance by resetTriggers.
                publishUnder (triggerRecords.captureCounter, [&] {
                    auto& take = triggerRecords.capturedTake;
                    for (size_t k = 0; k < 16; ++k)
                    {
                        const float mean = t.sumFrames > 1 ? (t.bandSums[k] - t.firstBands[k]) / (float)(t.sumFrames - 1)
                                                           : t.bandSums[k];
                        take[k].store (t.identityReady ? t.identityMean[k] : mean);
                        take[16 + k].store (t.identityReady ? t.identityDelta[k] : 0.0f);
                    }
                    take[32].store (t.hitPeak);
                    take[33].store (t.identityReady ? t.identityPeak : t.hitPeak);
                    take[34].store (t.brightnessCount > 0 ? t.brightnessSum / (float)t.brightnessCount : 0.5f);
                });
                t.captureRearmFrames = 40;
            }
            t.hitResolved = true;
        }
    }
    else
        t.quietFrames = 0;
}

// Scores the hit so far against the armed entries and either settles it or leaves it for the next
// frame. Everything is worked out afresh on each call, so a later frame can change the winner.
// Once settled, the decision and features are published and a firing verdict goes to fireTrigger.
void VoiceEngine::judgeTriggerHit (const PitchTracker::Frame& f, const std::array<float, 16>& bands, bool quietEnd,
                                   int window, int wait)
{
    auto& t = trig;
    ++t.waitFrames;
    std::array<float, VoiceTriggerEntry::numFeatures> x{};
    for (size_t k = 0; k < 16; ++k)
    {
        // The opening frame is left out of the mean. On the first call sumFrames is 2, so the mean
        // is simply the current frame.
        x[k] = t.sumFrames > 1 ? (t.bandSums[k] - t.firstBands[k]) / (float)(t.sumFrames - 1) : t.bandSums[k];
        x[16 + k] = bands[k] - t.firstBands[k];
    }
    const float meanBrightness = t.brightnessCount > 0 ? t.brightnessSum / (float)t.brightnessCount : 0.5f;
    // Scaled down so that brightness counts for less beside the bands in the similarity.
    x[32] = meanBrightness * 0.25f;
    // The mean of bands 0 to 3 less the mean of bands 12 to 15: with 0.5 in each of the first four
    // and 0.2 in each of the last four it is 0.3.
    const float tilt = ((x[0] + x[1] + x[2] + x[3]) - (x[12] + x[13] + x[14] + x[15])) / 4.0f;

    // Whether the hit's brightness and tilt lie within an entry's windows.
    auto withinWindows = [meanBrightness, tilt] (const VoiceTriggerEntry& e) {
        // These limits are repeated in the verdict tests below, and the two must change together.
        return meanBrightness >= e.brightnessMin - e.brightnessMargin && meanBrightness <= e.brightnessMax + e.brightnessMargin
               && tilt >= e.tiltLow - 0.12f && tilt <= e.tiltHigh + 0.12f;
    };

    // Each armed entry's best similarity over its takes, less its floor. Entries whose brightness
    // and tilt windows hold the hit compete first: a dark kick whose band shape resembles a hiss's
    // could never fire for that bright hiss, so it must neither win it nor make it ambiguous for
    // the hat that can. Only when no entry's windows hold the hit does the best of all give the
    // verdict (which then names the window it missed).
    const int count = triggerCount;
    std::array<double, VoiceTriggerTable::maxEntries> scores{}, similarities{};
    std::array<bool, VoiceTriggerTable::maxEntries> armedHere{}, within{};
    bool anyWithin = false;
    for (int i = 0; i < count; ++i)
    {
        const auto& e = triggerEntry (i);
        if (!e.armed)
            continue;
        double s = -1.0;
        if (e.takeCount == 0)
        {
            // An entry without takes is compared by plain cosine similarity with its default
            // shape, over the 16 mean bands only. The small lower limit on the divisor turns an
            // all-zero shape into a similarity of 0 instead of a division by zero.
            double xy = 0.0, xx = 0.0, yy = 0.0;
            for (size_t k = 0; k < 16; ++k)
            {
                xy += (double)x[k] * e.defaultShape[k];
                xx += (double)x[k] * x[k];
                yy += (double)e.defaultShape[k] * e.defaultShape[k];
            }
            s = xy / std::max (std::sqrt (xx) * std::sqrt (yy), 1.0e-9);
        }
        else if (e.takeCount > 0)
        {
            // With takes, the similarity is a cosine weighted per feature, and the closest take
            // counts. The start value lies below any cosine, so the first take replaces it.
            s = -1.0e9;
            for (int j = 0; j < std::min (e.takeCount, VoiceTriggerEntry::maxTakes); ++j)
            {
                const auto& take = e.takeShapes[(size_t)j];
                double xy = 0.0, xx = 0.0, yy = 0.0;
                for (size_t k = 0; k < (size_t)VoiceTriggerEntry::numFeatures; ++k)
                {
                    const double w = e.featureWeights[k];
                    xy += w * x[k] * take[k];
                    xx += w * x[k] * x[k];
                    yy += w * take[k] * take[k];
                }
                s = std::max (s, xy / std::max (std::sqrt (xx) * std::sqrt (yy), 1.0e-9));
            }
        }
        armedHere[(size_t)i] = true;
        similarities[(size_t)i] = s;
        // Measured from each entry's own floor, so that strict and lenient entries compare fairly:
        // a similarity of 0.85 over a floor of 0.8 scores 0.05.
        scores[(size_t)i] = s - e.similarityFloor;
        within[(size_t)i] = withinWindows (e);
        anyWithin = anyWithin || within[(size_t)i];
    }
    int best = -1;
    double bestScore = -1.0e9, secondScore = -1.0e9, bestSimilarity = 0.0;
    for (int i = 0; i < count; ++i)
    {
        if (!armedHere[(size_t)i] || (anyWithin && !within[(size_t)i]))
            continue;
        const double score = scores[(size_t)i];
        // On equal scores the earlier entry stays best and the other becomes second, a gap of 0
        // that the verdict calls ambiguous. With a single contender secondScore keeps its start
        // value, which the ambiguity test leaves out.
        if (score > bestScore)
        {
            secondScore = bestScore;
            bestScore = score;
            best = i;
            bestSimilarity = similarities[(size_t)i];
        }
        else if (score > secondScore)
            secondScore = score;
    }

    const float level = hitLevelDb (t.hitPeak);
    auto verdict = TriggerVerdict::noEntry;
    if (best >= 0)
    {
        const auto& e = triggerEntry (best);
        // The first test that fails names the verdict, so the order decides which reason is
        // published when several apply. The decay test compares the current frame with the hit's
        // peak: a ratio of 0.5 and a peak of 0.4 need at least 0.2 now.
        if (t.cooldowns[(size_t)best] > 0)
            verdict = TriggerVerdict::coolingDown;
        else if (bestScore < 0.0)
            verdict = TriggerVerdict::belowFloor;
        else if (secondScore > -1.0e8 && bestScore - secondScore < 0.03)
            verdict = TriggerVerdict::ambiguous;
        else if (level < e.quietDb - e.quietMarginDb)
            verdict = TriggerVerdict::tooQuiet;
        else if (t.maxConfidence >= e.maxConfidence)
            verdict = TriggerVerdict::sungTone;
        else if (meanBrightness < e.brightnessMin - e.brightnessMargin || meanBrightness > e.brightnessMax + e.brightnessMargin)
            verdict = TriggerVerdict::brightness;
        else if (tilt < e.tiltLow - 0.12f || tilt > e.tiltHigh + 0.12f)
            verdict = TriggerVerdict::tilt;
        else if (e.decayRatio > 0.0f && e.decayRatio * t.hitPeak > f.peak)
            verdict = TriggerVerdict::decayed;
        else if (e.silent)
            verdict = TriggerVerdict::silentEntry;
        else
            verdict = TriggerVerdict::fire;
    }

    const bool fire = verdict == TriggerVerdict::fire;
    // The first judged frame on which a hit may fire, never below 1. An entry asking for 2 frames
    // gets 1 when the wait is 1.
    const int earliest = std::max ((best >= 0 ? triggerEntry (best).minDecisionFrames : 2) - (wait == 1 ? 1 : 0), 1);
    // A runner-up that also passed its floor and lies within 0.1 delays an early fire. Scores of
    // 0.15 and 0.08 are not ambiguous, but they wait for the full window.
    const bool closeCall = secondScore >= 0.0 && bestScore - secondScore < 0.1;
    if (!(t.waitFrames >= window || quietEnd || (fire && t.waitFrames >= earliest && !closeCall)))
        return; // undecided: the next frame looks again

    // Stops further judging, so one hit fires at most once.
    t.hitResolved = true;
    publishUnder (triggerRecords.decisionCounter, [&] {
        const VoiceTriggerEntry* e = best >= 0 ? &triggerEntry (best) : nullptr;
        const float values[VoiceTriggerRecords::decisionSize] = {
            (float)bestSimilarity, e ? e->similarityFloor : 0.0f, level, e ? e->quietDb : 0.0f, t.maxConfidence,
            (float)(int)verdict, meanBrightness, tilt, (float)best, e ? e->brightnessMin : 0.0f,
            e ? e->brightnessMax : 1.0f, e ? e->tiltLow : 0.0f, e ? e->tiltHigh : 0.0f};
        for (size_t i = 0; i < (size_t)VoiceTriggerRecords::decisionSize; ++i)
            triggerRecords.decision[i].store (values[i]);
    });
    // Slot 32 holds the unscaled brightness and slot 33 the level in dB, unlike x, whose entry 32
    // is the scaled brightness.
    publishUnder (triggerRecords.featureCounter, [&] {
        for (size_t k = 0; k < 32; ++k)
            triggerRecords.features[k].store (x[k]);
        triggerRecords.features[32].store (meanBrightness);
        triggerRecords.features[33].store (level);
    });
    if (fire)
        fireTrigger (best);
}

// Starts the cooldown, sends the note, logs the hit and signals the audio callback. When muted,
// the note and the signal are left out, but the cooldown, log, holdoff and fire counter still
// move.
void VoiceEngine::fireTrigger (int index)
{
    // The copy the detector just scored: taking a newer one here could fire another entry's note.
    if (index < 0 || index >= triggerCount)
        return;
    const auto& e = triggerEntry (index);
    trig.cooldowns[(size_t)index] = std::max (e.cooldownFrames, 1);

    int velocity = 100;
    if (e.velocityFromLevel)
    {
        // Maps quietDb to loudDb onto velocities 25 to 127. With limits of -30 and -10 dB, no
        // offset and a hit at -20 dB, t is 0.5 and the velocity 76. The span is at least 3 dB, so
        // equal limits cannot divide by zero.
        const float t = (hitLevelDb (trig.hitPeak) + e.levelOffsetDb - e.quietDb) / std::max (e.loudDb - e.quietDb, 3.0f);
        velocity = t < 0.0f ? 25 : std::clamp ((int)(std::min (t, 1.0f) * 102.0f + 25.0f), 25, 127);
    }
    const bool muted = triggersMuted.load();
    if (!muted)
    {
        // Only one trigger note is remembered, so the previous one must end before its number is
        // overwritten.
        if (trig.triggerNote >= 0)
            sendNoteMessage (juce::MidiMessage (noteOff, trig.triggerNote, 0, 0.0));
        sendNoteMessage (juce::MidiMessage (noteOn, std::clamp (e.note, 0, 127), velocity, 0.0));
    }

    // The entry is filled before the counter moves on, so collectTriggerHits does not count a hit
    // that is still being written. Loading and then storing the counter relies on this being its
    // only writer.
    const auto logged = triggerRecords.hitLogCounter.load();
    auto& entry = triggerRecords.hitLog[(size_t)(logged % VoiceTriggerRecords::hitLogSize)];
    entry.position.store (hostPpq.load());
    entry.note.store (e.note);
    entry.velocity.store (velocity);
    triggerRecords.hitLogCounter.store (logged + 1);

    if (!muted)
    {
        // The audio callback reads the rest once it sees the counter move.
        triggerPadIndex.store (index);
        triggerVelocity.store (velocity);
        triggerChoke.store (e.hitOption ? 1 : 0);
        triggerEventCounter.fetch_add (1, std::memory_order_release);
        trig.triggerNote = e.note;
    }
    // runTriggerCountdowns ends the note on its seventh call from here.
    trig.noteCountdown = 7;
    note.triggerHoldoffFrames = 14;
    triggerRecords.lastFired.store (index);
    triggerRecords.fireCounter.fetch_add (1);
}

// Copies the logged hits at or after fromPosition, oldest first, and returns how many. Each array
// needs room for hitLogSize values. Nothing is consumed, so a repeated call with the same position
// returns the same hits again.
int VoiceEngine::collectTriggerHits (double* positions, std::int32_t* notes, std::int32_t* velocities,
                                     double fromPosition) const
{
    const auto counter = triggerRecords.hitLogCounter.load();
    const auto available = std::min<std::uint32_t> (counter, VoiceTriggerRecords::hitLogSize);
    int copied = 0;
    // Starts at the oldest hit still in the ring. Comparing with != keeps the loop right when the
    // unsigned counter wraps past zero.
    for (std::uint32_t i = counter - available; i != counter; ++i)
    {
        const auto& hit = triggerRecords.hitLog[(size_t)(i % VoiceTriggerRecords::hitLogSize)];
        const double position = hit.position.load();
        // Skips instead of stopping, because the log is in firing order and the host's position
        // may have jumped back between hits.
        if (position < fromPosition)
            continue;
        positions[copied] = position;
        notes[copied] = hit.note.load();
        velocities[copied] = hit.velocity.load();
        ++copied;
    }
    return copied;
}
