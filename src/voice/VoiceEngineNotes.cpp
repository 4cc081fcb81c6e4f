// The voice engine's note tracking: note starts from sung or unpitched onsets, releases, the
// note's end, the MIDI it sends and the tuning targets.

#include "voice/VoiceEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int noteOn = 0x9F, noteOff = 0x8F, bend = 0xEF; // channel 16

    int clampNote (long n) noexcept
    {
        return (int)std::clamp<long> (n, 0, 127);
    }

    // The element at count / 2 after an ascending sort (the upper middle of an even count).
    float medianOf (const float* values, int count) noexcept
    {
        // The scratch array sets the limit: count must lie between 1 and 64, which
        // onsetWindowFrames guarantees for the onset window.
        std::array<float, 64> sorted{};
        std::copy (values, values + count, sorted.begin());
        std::sort (sorted.begin(), sorted.begin() + count);
        return sorted[(size_t)(count / 2)];
    }
} // namespace

// Must run before the first frame, since the hop length set here converts frame counts to
// milliseconds throughout the engine. A held note is forgotten without a note-off.
void VoiceEngine::beginVoiceFrameAnalysis (double sampleRate, int hop, double bendRange, MidiSink sink)
{
    midiSink = std::move (sink);
    bendRangeSemitones = bendRange > 0.0 ? bendRange : 48.0;
    hopSamples = hop;
    // 480 samples at 48000 Hz give 10 ms. The lower limit on the rate avoids a division by zero.
    hopMs = hop * 1000.0 / std::max (sampleRate, 1.0);
    heldNote.exchange (-1);
    note.framesSinceStart = -1;
    note.releaseFrames = 0;
    routes.smoothed[voiceroutes::loud] = 0.0f;
    display.eventCounter.store (0);
    feedbackSuspected.exchange (false);
    note.resetFeedbackDetector();
}

//==================================================================================================
void VoiceEngine::sendNoteMessage (const juce::MidiMessage& message)
{
    // A dropped message does not stop the tracking: callers still update heldNote, so the state
    // goes on while notes are muted.
    if (!midiSink || notesMuted.load())
        return;
    midiSink (message);
}

// Jumps straight to the value, for note starts. It leaves bendOffset alone, so startVoicedNote
// sets that itself to give the slewed version the right starting point.
void VoiceEngine::sendPitchBend (double semitones)
{
    if (!midiSink || notesMuted.load())
        return;
    // 8192 is the centre. With a range of 48, +12 semitones gives 10240, sent as low byte 0 and
    // high byte 80, while +48 would give 16384 and is clamped to 16383.
    const int value = std::clamp ((int)std::lround (semitones / bendRangeSemitones * 8192.0) + 8192, 0, 16383);
    note.lastBendValue = value;
    heldBend.store (value);
    midiSink (juce::MidiMessage (bend, value & 0x7F, (value >> 7) & 0x7F, 0.0));
}

void VoiceEngine::sendSlewedPitchBend (double target)
{
    // The bend moves at most 1.5 semitones a frame: a target 5 away is reached in four frames, by
    // way of 1.5, 3 and 4.5.
    note.bendOffset += std::clamp (target - note.bendOffset, -1.5, 1.5);
    const int value = std::clamp ((int)std::lround (note.bendOffset / bendRangeSemitones * 8192.0) + 8192, 0, 16383);
    // Changes under 3 units are held back to save messages. The comparison is with the last value
    // sent, so slow drift adds up until it goes out.
    if (std::abs (value - note.lastBendValue) < 3)
        return;
    note.lastBendValue = value;
    heldBend.store (value);
    if (midiSink)
        midiSink (juce::MidiMessage (bend, value & 0x7F, (value >> 7) & 0x7F, 0.0));
}

// Maps decibels between the quiet and loud levels to 0..1. With quiet at -50 and loud at -10, a
// level of 0.1 is -20 dB and gives 0.75. The span is held to at least 1 dB, so equal or swapped
// settings cannot divide by zero or turn the scale round.
float VoiceEngine::levelToUnit (float level) const noexcept
{
    if (level < 1.0e-5f)
        return 0.0f;
    const float db = std::max (20.0f * std::log10 (level), -80.0f);
    const float quiet = quietLevelDb.load();
    return std::clamp ((db - quiet) / std::max (loudLevelDb.load() - quiet, 1.0f), 0.0f, 1.0f);
}

// Unlike levelToUnit the span above the quiet level is fixed, 18 or 4 dB, so loudLevelDb has no
// influence here.
float VoiceEngine::levelToUnitFixed (float level) const noexcept
{
    const float db = level > 0.0f ? std::max (20.0f * std::log10 (level), -80.0f) : -80.0f;
    return std::clamp ((db - quietLevelDb.load()) / (noiseMode.load() != 0 ? 18.0f : 4.0f), 0.0f, 1.0f);
}

float VoiceEngine::loudnessUnit (const PitchTracker::Frame& f) const noexcept
{
    const float mix = loudPeakMix.load();
    return levelToUnit ((1.0f - mix) * f.rms + mix * f.peak);
}

float VoiceEngine::unvoicedWeight (float noisiness, float confidence) noexcept
{
    // Confidence up to 0.55 leaves the noisiness whole and from 0.9 on leaves a quarter of it. At
    // 0.725 the factor is 1 - 0.5 * 0.75 = 0.625.
    return (1.0f - std::clamp ((confidence - 0.55f) / 0.35f, 0.0f, 1.0f) * 0.75f) * std::clamp (noisiness, 0.0f, 1.0f);
}

int VoiceEngine::onsetWindowFrames() const noexcept
{
    double ms = 46.0;
    switch (noteEntryMode.load())
    {
        case 0: ms = breathGuard.load() * 17.0 + 6.0; break;
        case 2: ms = 93.0; break;
        case 3: ms = 14.0; break;
        default: break;
    }
    // With a 10 ms hop 46 ms rounds to 5 frames, and 14 ms rounds to 1 and is raised to 3. The
    // upper limit of 64 is the length of pitchHistory, which callers index back from its end by
    // this count.
    return (int)std::clamp (std::lround (ms / std::max (hopMs, 0.5)), 3L, 64L);
}

// Bit n of the mask stands for the note n semitones above the root, and an empty mask means plain
// rounding. The result is not limited to 0..127, so callers that use it as a note number clamp it.
int VoiceEngine::snapToScale (double x) const noexcept
{
    const int n = (int)std::lround (x);
    const int mask = tuneScaleMask.load();
    if (mask == 0)
        return n;
    const int root = scaleRoot.load();
    int best = n;
    double bestDistance = 1.0e9;
    // These 13 candidates cover the twelve pitch classes, so a mask with one of its low twelve
    // bits set always yields a note. On a tie the lower one wins: in C major 61.0 goes to 60.
    for (int c = n - 6; c <= n + 6; ++c)
    {
        // The second modulo keeps the class non-negative for notes below the root: -3 becomes 9.
        const int pc = (((c - root) % 12) + 12) % 12;
        if ((mask >> pc) & 1)
            if (const double d = std::abs (x - c); d < bestDistance)
            {
                bestDistance = d;
                best = c;
            }
    }
    return best;
}

// Remembers the last target and leaves it only when another is nearer by at least 0.15. With every
// note allowed and 60 remembered, 60.55 stays at 60 (0.55 against 0.60) and 60.7 moves to 61.
// Asking again with the same pitch returns the same target, so followHeldNote can repeat the call
// for its display.
int VoiceEngine::nearestTuneTarget (double x) noexcept
{
    int found = snapToScale (x);
    const int mask = tuneScaleMask.load();
    const int sticky = note.stickyTarget;
    if (sticky != VoiceNoteState::noTarget && sticky != found)
    {
        const int pc = (((sticky - scaleRoot.load()) % 12) + 12) % 12;
        // Without a scale the memory has no effect and the target is the rounded pitch.
        const bool inMask = mask == 0 ? false : ((mask >> pc) & 1) != 0;
        if (inMask && std::abs (x - sticky) < std::abs (x - found) + 0.15)
            found = sticky;
    }
    note.stickyTarget = found;
    return found;
}

// Full correction up to half of w, none from w on, and a smooth fall between. With flexAmount 0 w
// is 1, so an error of 0.75 gets half weight; with flexAmount 1 w is 0.2, and only errors up to
// 0.1 are corrected fully.
double VoiceEngine::tuneWeight (double e) const noexcept
{
    const double w = 1.0 - 0.8 * std::clamp ((double)flexAmount.load(), 0.0, 1.0);
    const double a = std::abs (e);
    if (a <= w / 2.0)
        return 1.0;
    if (a >= w)
        return 0.0;
    const double t = (w - a) / std::max (w / 2.0, 1.0e-6);
    return t * t * (3.0 - 2.0 * t);
}

void VoiceEngine::logEvent (std::int64_t sample, int kind) noexcept
{
    // The entry is filled before the counter moves, so a reader that goes by the counter finds it
    // complete. The separate load and store of the counter need a single writing thread.
    const auto count = display.eventCounter.load();
    auto& e = display.eventLog[(size_t)(count % VoiceDisplayState::eventLogSize)];
    e.sample.store (sample);
    e.kind.store (kind);
    display.eventCounter.store (count + 1);
}

void VoiceEngine::writeTrace (float tracked, float output, int noteNumber) noexcept
{
    const auto count = display.traceCounter.load();
    auto& e = display.trace[(size_t)(count % VoiceDisplayState::traceSize)];
    e.tracked.store (tracked);
    e.output.store (output);
    // The offset of one lets an unsigned byte hold -1 as 0 and note 127 as 128.
    e.note.store ((std::uint8_t)(noteNumber + 1));
    display.traceCounter.store (count + 1);
}

//==================================================================================================
void VoiceEngine::processFrame (const PitchTracker::Frame& f)
{
    // The meters of the roll's live trace: the frame's level and peak.
    display.meterA.store (f.rms, std::memory_order_relaxed);
    display.meterB.store (f.peak, std::memory_order_relaxed);
    // 1. Timbre and vowel display.
    display.bandsSequence.fetch_add (1);
    // The counter changes before and after these relaxed stores, so a reader can compare it around
    // its own read to notice a rewrite.
    for (size_t i = 0; i < f.bands.size(); ++i)
        display.bandsDisplay[i].store (f.bands[i], std::memory_order_relaxed);
    display.bandsSequence.fetch_add (1);
    display.vowelLabel.store (f.vowelLabel);
    display.vowelMargin.store (f.vowelMargin);
    // A negative value means the frame brought no measurement, and the display keeps the last one.
    if (f.templateOpenness >= 0.0f)
        display.templateOpenness.store (f.templateOpenness);
    if (f.templateFrontness >= 0.0f)
        display.templateFrontness.store (f.templateFrontness);

    // 2-3. Percussion triggers, then their countdowns.
    if (triggersActive.load() != 0 || triggerCaptureArmed.load())
        detectTriggers (f);
    runTriggerCountdowns();

    // 4. Range watch.
    if (f.midiNote > 12.0f && f.midiNote < 127.0f && f.confidence > 0.55f)
    {
        const float low = display.rangeLowSeen.load(), high = display.rangeHighSeen.load();
        // Zero or less stands for nothing seen yet, so the first confident pitch sets the low end.
        if (low <= 0.0f || low > f.midiNote)
            display.rangeLowSeen.store (f.midiNote);
        if (high < f.midiNote)
            display.rangeHighSeen.store (f.midiNote);
        const float top = rangeHighNote.load() + 0.5f, bottom = rangeLowNote.load() - 0.5f;
        if (f.midiNote > top || f.midiNote < bottom)
        {
            // The warning needs four confident frames outside the range with none inside between
            // them. Uncertain frames neither count nor clear.
            if (++note.outOfRangeFrames >= 4)
                display.rangeWarning.store (f.midiNote > top ? 1 : -1);
        }
        else
        {
            note.outOfRangeFrames = 0;
            display.rangeWarning.store (0);
        }
    }

    // 5. The processor's all-notes-off.
    if (resetRequested.exchange (false))
    {
        // This comes before the held-note test below, so the same frame already goes down the idle
        // path.
        if (heldNote.load() >= 0)
            endHeldNote (1024);
        resetTriggers();
        note.renotePending = false;
        note.renoteFrames = 0;
        note.jumpCandidate = 0.0;
        note.onsetFrames = 0;
        note.noiseOnsetFrames = 0;
    }

    // 6. Peaks and formants.
    const auto pw = display.peakWrite.load();
    // The ring is written ahead of the note logic because velocityFromOnset looks back through it
    // and expects the current frame in the newest slot.
    display.peakRing[(size_t)(pw & 15u)].store (f.peak);
    display.peakWrite.store (pw + 1);
    display.formantHzDisplay[0].store (f.f1Hz);
    display.formantHzDisplay[1].store (f.f2Hz);

    // The displays above work without a sink; the notes and routes need one.
    if (!midiSink)
        return;
    // 8. Controllers whose release time ran out go to 0.
    runRouteReleaseCountdowns();

    const float sens = sensitivity.load();
    const bool voicedSustain = f.confidence > 0.55f * sens && f.peak > gateOff.load() && f.midiNote > 20.0f;
    const bool held = heldNote.load() >= 0;
    // One of three paths runs per frame: search for a start, follow, or count down the release. A
    // note in release returns to followHeldNote as soon as a frame qualifies again, and that
    // resets its release count.
    if (!held)
        processIdleFrame (f);
    else if (voicedSustain || (offOnGateOffOnly.load() != 0 && f.peak > gateOff.load()))
        followHeldNote (f);
    else
        processReleaseFrame (f);
}

void VoiceEngine::processIdleFrame (const PitchTracker::Frame& f)
{
    auto& n = note;
    // Unlike the two holdoffs below, this guard does not leave the function: pitches and levels
    // are still gathered while it runs, and only the counting of onset frames waits.
    if (n.retrigGuardFrames > 0)
        --n.retrigGuardFrames;
    if (n.releaseHoldoffFrames >= 1)
    {
        --n.releaseHoldoffFrames;
        n.onsetFrames = 0;
        return;
    }
    if (n.triggerHoldoffFrames >= 1)
    {
        --n.triggerHoldoffFrames;
        n.onsetFrames = 0;
        n.noiseOnsetFrames = 0;
        return;
    }

    // Unpitched start: loud noise (a consonant, a breath, a hum without pitch).
    const float gateOnLevel = gateOn.load();
    if (noiseStartsNotes.load() != 0 && f.peak > gateOnLevel && f.confidence < 0.35f
        && levelToUnit (f.rms) * unvoicedWeight (f.noisiness, f.confidence) > 0.22f)
    {
        // The two frames need not be adjacent, since a frame that fails the test clears the count
        // only when its peak is below the closing gate.
        if (++n.noiseOnsetFrames >= 2)
        {
            startUnpitchedNote (f);
            return;
        }
    }
    else if (f.peak < gateOff.load())
        n.noiseOnsetFrames = 0;

    // Voiced onset.
    const float sens = sensitivity.load();
    const bool voicedStart = f.confidence > sens && f.peak > gateOnLevel && f.midiNote > 20.0f;
    // breathGuard raises the bar for starting a note: sensitivity 0.6 with a guard of 1 asks for
    // 0.72. One failing frame discards the onset gathered so far.
    if (!voicedStart || f.confidence < (1.0f + 0.2f * breathGuard.load()) * sens)
    {
        n.onsetFrames = 0;
        n.onsetPeakRms = n.onsetRmsSum = 0.0f;
        n.onsetRmsCount = 0;
        return;
    }
    n.onsetPeakRms = std::max (n.onsetPeakRms, f.rms);
    n.onsetRmsSum += f.rms;
    ++n.onsetRmsCount;
    // The oldest pitch drops out and the newest goes last, so the final w entries are the newest w
    // pitches.
    std::rotate (n.pitchHistory.begin(), n.pitchHistory.begin() + 1, n.pitchHistory.end());
    n.pitchHistory.back() = f.midiNote;

    if (n.retrigGuardFrames > 0)
        return;

    const int mode = noteEntryMode.load();
    const int w = onsetWindowFrames();
    const double guard = breathGuard.load();
    // In mode 0 the allowed spread narrows from 1.6 semitones at guard 0 to 0.4 at guard 1.
    const double spread = mode == 0 ? 1.6 - 1.2 * guard : (mode == 3 ? 0.35 : 0.6);
    const double hop = std::max (hopMs, 0.5);
    const int lookahead = (int)std::ceil (velLookaheadMs.load() / hop);

    // A count of 1 left by endWithFreshOnset skips this, which preserves the peak position of the
    // frame that ended the previous note.
    if (n.onsetFrames == 0)
        n.onsetPeakIndex = f.peakIndex;
    // A longer lookahead delays the note so that the velocity can use more of the attack; mode 3
    // does without it.
    const int needed = mode == 3 ? w : std::max (w, lookahead);
    if (++n.onsetFrames < needed)
        return;

    // Steadiness over the newest W onset pitches.
    const float* newest = n.pitchHistory.data() + (64 - w);
    const auto [lo, hi] = std::minmax_element (newest, newest + w);
    if (*hi - *lo > spread)
    {
        // After about 90 ms of unsteady pitch, 9 waits at a 10 ms hop, mode 3 starts the note
        // regardless. Other modes wait until the pitch settles.
        const bool staccatoGivesUp = mode == 3 && n.spreadWaitFrames >= (int)std::lround (90.0 / hop);
        if (!staccatoGivesUp)
        {
            ++n.spreadWaitFrames;
            n.onsetFrames = w - 1;
            return;
        }
    }
    else
        n.spreadWaitFrames = 0;

    startVoicedNote (f, w);
}

// Noise has no pitch, so the note takes the last number played, else the last reference, else 48.
// The transposition is removed from the last number because the reference is kept in sung pitch.
// noiseNote then tells followHeldNote to watch for a real pitch.
void VoiceEngine::startUnpitchedNote (const PitchTracker::Frame& f)
{
    auto& n = note;
    n.noiseOnsetFrames = 0;
    const int t = transposition();
    const double base = n.lastNoteNumber >= 0 ? (double)(n.lastNoteNumber - t)
                                              : (n.referencePitch > 20.0 ? n.referencePitch : 48.0);
    const double x = base + t;
    const int number = clampNote (std::lround (x));
    sendPitchBend (bendPolicy.load() == 1 ? 0.0 : x - number);
    // Level 0 gives velocity 25, 0.5 gives 70 and 1 gives 115.
    const int velocity = std::clamp ((int)(levelToUnit (f.rms) * 90.0f + 25.0f), 25, 127);
    sendNoteMessage (juce::MidiMessage (noteOn, number, velocity, 0.0));
    logEvent (clockSample.load() - (1024 - f.peakIndex), 1);
    heldNote.exchange (number);
    n.releaseFrames = 0;
    startRoutes (std::max (0.25f, levelToUnit (f.rms)), std::clamp (f.brightness, 0.0f, 1.0f),
                 std::clamp (levelToUnit (f.rms) * unvoicedWeight (f.noisiness, f.confidence), 0.0f, 1.0f));
    n.referencePitch = n.trackedPitch = base;
    n.jumpCandidate = 0.0;
    n.decayingPeakRms = f.rms;
    n.dipSeen = false;
    n.onsetFrames = 0;
    n.noiseNote = true;
    n.noiseVoicedFrames = 0;
    n.resetFeedbackDetector();
}

int VoiceEngine::velocityFromOnset() const noexcept
{
    const auto& n = note;
    const float mean = n.onsetRmsCount > 0 ? n.onsetRmsSum / (float)n.onsetRmsCount : n.onsetPeakRms;
    const float level = levelToUnit (0.65f * n.onsetPeakRms + 0.35f * mean);
    float value = level;
    if (const int source = velSource.load(); source >= 1)
    {
        // How many frames back the level was still far below the onset's peak: the attack time.
        const auto pw = display.peakWrite.load();
        // The search runs back from the current frame to the newest peak at or below a quarter of
        // the onset's level. If there is none, the attack counts as 15 frames.
        const float limit = 0.25f * std::max (n.onsetPeakRms, 0.0001f);
        int k = 15;
        for (int back = 1; back <= 15; ++back)
            if (display.peakRing[(size_t)((pw - (std::uint32_t)back) & 15u)].load() <= limit)
            {
                k = back;
                break;
            }
        const double attack = std::max (std::max (hopMs, 0.5) * k, 6.0);
        // On a logarithmic scale 12 ms or less gives 1 and 150 ms or more gives 0. An attack of 40
        // ms gives about 0.52, which alone makes velocity 78.
        const float a = (float)std::clamp (1.0 - (std::log (attack) - std::log (12.0)) / (std::log (150.0) - std::log (12.0)),
                                           0.0, 1.0);
        value = source == 1 ? a : (a + level) / 2.0f;
    }
    return std::clamp ((int)(value * 102.0f + 25.0f), 25, 127);
}

// The order matters: the bend goes out before the note-on so that the note begins in tune, and the
// velocity and event time are taken before the onset sums and renotePending are cleared.
void VoiceEngine::startVoicedNote (const PitchTracker::Frame& f, int w)
{
    auto& n = note;
    const int mode = noteEntryMode.load();
    const float* newest = n.pitchHistory.data() + (64 - w);
    // Except in mode 0, only the newest third of the window, at least 3 frames, sets the pitch,
    // which leaves out the slide into the note. A window of 15 uses its last 5.
    const int count = (mode == 0 || w < 3) ? w : std::max (w / 3, 3);
    const double p = medianOf (newest + (w - count), count);

    // Forgetting the old target keeps the previous note from influencing this one. The correction
    // then starts at its full value instead of easing in.
    n.stickyTarget = VoiceNoteState::noTarget;
    n.framesOnTarget = 0;
    n.tuneCorrection = nearestTuneTarget (p) - p;
    n.tuneGateLevel = tuneGate.load() != 0 ? 1.0f : 0.0f;
    const int t = transposition();
    const double x = t + p + tuneWeight (n.tuneCorrection) * n.tuneGateLevel * autoTuneAmount.load() * n.tuneCorrection;

    int number = clampNote (std::lround (x));
    if (noteSnapKey.load() != 0)
        number = clampNote (snapToScale (x));
    n.stacBend = 0.0;
    // The bend carries what the number leaves over: 61.3 played as 61 needs 0.3, or 1.3 if the
    // scale moved the number to 60.
    const double b = (mode == 3 || bendPolicy.load() == 1) ? 0.0 : x - number;
    n.bendOffset = b;
    sendPitchBend (b);

    const int velocity = velocityFromOnset();
    n.lastVelocity = velocity;
    // The event is dated back to the peak of the first onset frame. With peak index 900, 5 onset
    // frames and a hop of 480, that is 124 + 4 * 480 = 2044 samples before the clock.
    logEvent (clockSample.load() - ((1024 - n.onsetPeakIndex) + std::max (0, n.onsetFrames - 1) * hopSamples),
              n.renotePending ? 2 : 1);
    n.renotePending = false;
    sendNoteMessage (juce::MidiMessage (noteOn, number, velocity, 0.0));
    n.lastNoteNumber = number;
    n.noiseNote = false;
    heldNote.exchange (number);
    n.releaseFrames = 0;

    startRoutes (std::max (0.3f, levelToUnit (f.rms)), std::clamp (f.brightness, 0.0f, 1.0f), 0.0f);
    n.decayingPeakRms = f.rms;
    n.dipSeen = false;

    // The reference follows the trusted range an octave or two away; the note number stays.
    const double low = rangeLowNote.load() - 0.5, high = rangeHighNote.load() + 0.5;
    auto inside = [&] (double v) { return v > low && v < high; };
    double folded = p;
    // For a range of 48 to 72, a pitch of 80 gets the reference 68. A pitch that fits neither one
    // nor two octaves away is kept.
    if (p > high)
        folded = inside (p - 12.0) ? p - 12.0 : (inside (p - 24.0) ? p - 24.0 : p);
    else if (p < low)
        folded = inside (p + 12.0) ? p + 12.0 : (inside (p + 24.0) ? p + 24.0 : p);
    n.referencePitch = n.trackedPitch = folded;

    n.framesSinceStart = 0;
    n.jumpCandidate = 0.0;
    n.onsetPeakRms = n.onsetRmsSum = 0.0f;
    n.onsetRmsCount = 0;
    n.resetFeedbackDetector();
}

void VoiceEngine::processReleaseFrame (const PitchTracker::Frame& f)
{
    auto& n = note;
    writeTrace (-1.0f, -1.0f, heldNote.load());
    display.rawPitchDisplay.store (-1.0f);
    display.outPitchDisplay.store (-1.0f);
    display.nearestTargetDisplay.store (-1);
    // Losing the voice counts as a dip, so a strong return within the release is taken for a
    // re-attack, and a weak one continues the note.
    if (!n.dipSeen)
    {
        n.dipSeen = true;
        n.dipMinRms = f.rms;
    }
    else
        n.dipMinRms = std::min (f.rms, n.dipMinRms);
    releaseRoutes (f);
    ++n.releaseFrames;
    // With a 10 ms hop and a release of 60 ms the seventh frame ends the note. The offset passed
    // on dates the event back to about where the release began.
    if (n.releaseFrames * hopMs > std::max ((double)releaseMs.load(), 10.0))
    {
        n.releaseHoldoffFrames = (int)(45.0 / std::max (hopMs, 1.0));
        endHeldNote ((std::int64_t)n.releaseFrames * hopSamples + 1024);
    }
}

// The caller must send the note-off first, since the held number is dropped here. Unlike
// endHeldNote this neither centres the bend nor arms the route releases, and the current frame
// counts as the first of the next onset.
void VoiceEngine::endWithFreshOnset (const PitchTracker::Frame& f)
{
    logEvent (clockSample.load() - 1024, 0);
    heldNote.exchange (-1);
    note.framesSinceStart = -1;
    note.onsetPeakIndex = f.peakIndex;
    note.onsetFrames = 1;
}

void VoiceEngine::endHeldNote (std::int64_t offset)
{
    auto& n = note;
    // Taking the number out by exchange makes a repeated call harmless: it finds -1 and sends
    // nothing.
    const int old = heldNote.exchange (-1);
    n.onsetFrames = 0;
    n.noiseVoicedFrames = 0;
    n.noiseNote = false;
    if (old < 0 || !midiSink)
        return;
    n.retrigGuardFrames = (int)std::lround (retrigGuardMs.load() / std::max ((double)hopMsForRelease, 0.5));
    if (!notesMuted.load())
        midiSink (juce::MidiMessage (noteOff, old, 0, 0.0));
    midiSink (juce::MidiMessage (bend, 0x00, 0x40, 0.0));
    // The stored bend must match the centre just sent, or sendSlewedPitchBend would compare the
    // next value with an outdated one.
    n.lastBendValue = 8192;
    heldBend.store (8192);
    n.bendOffset = 0.0;
    logEvent (clockSample.load() - offset, 0);
    n.renotePending = false;
    armRouteReleases();
    n.releaseFrames = 0;
}
