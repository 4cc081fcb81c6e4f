// The voice engine following the sung pitch of a held note: re-attacks and leaps that end it,
// the pitch reference, the feedback watch, pitch correction, smoothing, the attack glide, and
// bend or plain-note switching.

#include "voice/VoiceEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The low nibble 0xF puts both statuses on MIDI channel 16, where the pitch bend goes out too.
    constexpr int noteOn = 0x9F, noteOff = 0x8F;
}

// processFrame calls this only while a note is held. The steps run in order on the shared note
// state, and a path that ends or switches the note returns at once, so the bend and the routes at
// the bottom see only frames the note survived. After an ending heldNote is -1 and the next frame
// goes to processIdleFrame.
void VoiceEngine::followHeldNote (const PitchTracker::Frame& f)
{
    auto& n = note;
    const int held = heldNote.load();
    const int t = transposition();
    const float sens = sensitivity.load();
    // This can be false here: with offOnGateOffOnly set, processFrame also sends frames that pass
    // on level alone.
    const bool voicedSustain = f.confidence > 0.55f * sens && f.peak > gateOff.load() && f.midiNote > 20.0f;

    // 1.
    n.releaseFrames = 0;
    // A negative count stays negative, which keeps the attack glide and the note switching off
    // until startVoicedNote or a legato switch sets it to 0.
    if (n.framesSinceStart >= 0)
        ++n.framesSinceStart;

    // 2. A note an unpitched sound started becomes a sung one.
    if (n.noiseNote)
    {
        if (voicedSustain && f.confidence > sens)
            ++n.noiseVoicedFrames;
        else
            n.noiseVoicedFrames = 0;
        if (n.noiseVoicedFrames >= 2)
        {
            n.noiseVoicedFrames = 0;
            n.noiseNote = false;
            // The reference moves straight to the sung pitch, so step 5 does not take the distance
            // from the assumed pitch for a leap.
            n.referencePitch = n.trackedPitch = f.midiNote;
            // Within 1.5 semitones the note lives on: held 60 with 61.2 sung stays, 61.6 ends it.
            // The ending frame already counts as the first of the next onset.
            if (std::abs (f.midiNote + t - held) > 1.5)
            {
                sendNoteMessage (juce::MidiMessage (noteOff, held, 0, 0.0));
                heldNote.exchange (-1);
                n.framesSinceStart = -1;
                n.onsetPeakIndex = f.peakIndex;
                n.onsetFrames = 1;
                return;
            }
        }
    }

    // 3. Re-attack: a clear dip and a strong return.
    n.decayingPeakRms = std::max (0.995f * n.decayingPeakRms, f.rms);
    if (!n.dipSeen)
    {
        if (f.rms < 0.3f * n.decayingPeakRms)
        {
            // processReleaseFrame sets the same flag, so a voice that comes back during the
            // release is judged by the return test below as well.
            n.dipSeen = true;
            n.dipMinRms = f.rms;
        }
    }
    else
    {
        n.dipMinRms = std::min (f.rms, n.dipMinRms);
        // With a peak of 0.4 the dip needs a level below 0.12. If it bottoms at 0.10, the return
        // must exceed the larger of 0.18 and 0.25, so 0.26 re-attacks and 0.2 does not.
        if (f.rms > std::max (0.45f * n.decayingPeakRms, 2.5f * n.dipMinRms))
        {
            n.dipSeen = false;
            n.decayingPeakRms = f.rms;
            sendNoteMessage (juce::MidiMessage (noteOff, held, 0, 0.0));
            endWithFreshOnset (f);
            return;
        }
    }

    // 4. Slew guard: too fast for a voice at this confidence.
    double p = f.midiNote;
    // The speed is in semitones per second, measured from the reference: one semitone in a 10 ms
    // hop is 100.
    if (std::abs (p - n.referencePitch) * 1000.0 / std::max (hopMs, 1.0) > styleMaxSlew.load()
        && f.confidence < styleSolidClarity.load())
    {
        // The first fast frame passes. From the second on, p becomes the reference itself, which
        // makes d zero in step 5, and the stored leap is dropped so that doubtful frames cannot
        // confirm it.
        if (++n.slewRejectFrames >= 2)
        {
            n.jumpCandidate = 0.0;
            p = n.referencePitch;
        }
    }
    else
        n.slewRejectFrames = 0;

    // 5. Reference tracking with confirmed leaps.
    const bool loud = f.rms >= 0.5f * n.decayingPeakRms;
    const double d = p - n.referencePitch;
    // A weak frame leaves the reference where it is. The inequality lets a pitch replaced by the
    // slew guard through to the small-step branch, where it changes nothing.
    if (p != n.referencePitch && f.confidence < 0.8f * sens)
        n.jumpCandidate = 0.0;
    else if (std::abs (d) <= 3.0)
    {
        // Below half the recent peak the reference may fall freely but rises by at most 0.05
        // semitones a frame, so a fading voice cannot pull the note upward.
        n.referencePitch = loud ? p : std::min (p, n.referencePitch + 0.05);
        n.jumpCandidate = 0.0;
    }
    else if (d > 3.0 && !loud)
        n.jumpCandidate = 0.0;
    else if (n.jumpCandidate != 0.0 && std::abs (p - n.jumpCandidate) < 1.0 && loud)
    {
        // Two sightings confirm a leap: from 60, a frame at 67.0 is stored as the candidate, and a
        // loud one at 67.4 lies within a semitone of it and becomes the reference.
        const double old = n.referencePitch;
        n.referencePitch = p;
        n.jumpCandidate = 0.0;
        // A confirmed leap no larger than splitInterval stays inside the note and is left to the
        // bend or note switching below.
        if (std::abs (p - old) > splitInterval.load())
        {
            n.trackedPitch = p;
            sendNoteMessage (juce::MidiMessage (noteOff, held, 0, 0.0));
            endWithFreshOnset (f);
            return;
        }
    }
    else
        n.jumpCandidate = p;
    n.trackedPitch = n.referencePitch;

    // 6. Feedback: a pitch steadier than any voice for 900 ms.
    n.steadyMin = std::min (n.steadyMin, (double)f.midiNote);
    // The raw pitch is measured, since the reference can stand still through rejected frames and
    // would look steady.
    n.steadyMax = std::max (n.steadyMax, (double)f.midiNote);
    n.smoothedConfidence += (f.confidence - n.smoothedConfidence) * 0.05;
    // With a 10 ms hop the window is 90 frames. It restarts after each verdict, whichever way it
    // went.
    if (++n.steadyFrames >= (int)(900.0 / std::max (hopMs, 1.0)))
    {
        if (n.steadyMax - n.steadyMin < 0.05 && n.smoothedConfidence > 0.88)
            feedbackSuspected.exchange (true);
        n.resetFeedbackDetector();
    }

    // 7. Pitch correction, slower once the voice has sat on its target for a while.
    n.tuneGateLevel += ((tuneGate.load() != 0 ? 1.0f : 0.0f) - n.tuneGateLevel) * 0.25f;
    const double amount = autoTuneAmount.load() * n.tuneGateLevel;
    double out = n.trackedPitch;
    if (amount > 0.001)
    {
        const double e = nearestTuneTarget (n.trackedPitch) - n.trackedPitch;
        n.framesOnTarget = std::abs (e) < 0.25 ? std::min (n.framesOnTarget + 1, 1000) : 0;
        // The slowdown starts after 250 ms on target and is complete at 450 ms. At 350 ms s is 0.5
        // and its smooth curve also gives 0.5, so with humanizeAmt 1 and retuneMs 20 tau is 60 ms.
        const double s = std::clamp ((n.framesOnTarget * hopMs - 250.0) / 200.0, 0.0, 1.0);
        const double tau = (1.0 + 4.0 * humanizeAmt.load() * s * s * (3.0 - 2.0 * s)) * std::max ((double)retuneMs.load(), 5.0);
        hopMsForRelease = (float)hopMs;
        n.tuneCorrection += (e - n.tuneCorrection) * (1.0 - std::exp (-hopMs / tau));
        out = n.trackedPitch + tuneWeight (e) * amount * n.tuneCorrection;
    }

    // 8. Median over the newest pitchSmoothWin outputs (the ring runs on across notes).
    const int window = std::clamp ((int)pitchSmoothWin.load(), 1, 13);
    n.smoothingRing[(size_t)n.smoothingIndex] = out;
    n.smoothingIndex = (n.smoothingIndex + 1) % 13;
    n.smoothingCount = std::min (n.smoothingCount + 1, 13);
    if (window >= 2 && n.smoothingCount >= window)
    {
        std::array<double, 13> recent{};
        // smoothingIndex has already moved on, so the newest output sits one place behind it.
        // Adding 13 keeps the index from going negative, even for i = 12.
        for (int i = 0; i < window; ++i)
            recent[(size_t)i] = n.smoothingRing[(size_t)((n.smoothingIndex - 1 - i + 13) % 13)];
        std::sort (recent.begin(), recent.begin() + window);
        out = recent[(size_t)(window / 2)];
    }

    // 9. Displays.
    display.nearestTargetDisplay.store (nearestTuneTarget (n.trackedPitch));
    writeTrace ((float)(n.trackedPitch + t), (float)(out + t), held);
    display.rawPitchDisplay.store ((float)(n.trackedPitch + t));
    display.outPitchDisplay.store ((float)(out + t));

    // 10. Attack glide from the tempered note into the sung pitch.
    double x = out + t;
    const int mode = noteEntryMode.load();
    const double hop = std::max (hopMs, 0.5);
    const double hold = attackHoldMs.load();
    if (mode != 0 && hold > 0.0 && n.framesSinceStart >= 0)
    {
        const double elapsed = n.framesSinceStart * hop;
        if (elapsed < hold)
        {
            const double u = std::clamp (2.0 * (elapsed / hold - 0.5), 0.0, 1.0);
            const double w = u * u * (3.0 - 2.0 * u);
            // The held note stands alone for the first half of the hold time, then the sung pitch
            // fades in. With a hold of 100 ms, 75 ms gives u = 0.5 and w = 0.5, halfway between
            // the two.
            x = (1.0 - w) * held + w * x;
        }
    }

    // 11-12. Bend or note switching.
    const bool quiet = f.peak < 1.6f * gateOff.load();
    // Close to the gate the target is the bend already reached, so the unsteady pitch of a dying
    // tone does not move it.
    const double wanted = quiet ? n.bendOffset : x - held;
    double bendOut = 0.0;
    if (mode == 3)
    {
        if (stacPreviewBend.load() != 0)
        {
            // The preview follows the pitch during the hold time, or 20 ms if that is longer, and
            // then stays frozen for the rest of the note.
            if (n.framesSinceStart * hop < std::max (hold, 20.0))
                n.stacBend = std::clamp (x - held, -2.0, 2.0);
            bendOut = n.stacBend;
        }
    }
    else if (bendPolicy.load() != 1)
    {
        // With a range of 48 the limit is 43.2 semitones. Beyond it the note ends and the idle
        // path starts a new one, logged as a renote through renotePending.
        if (std::abs (wanted) > 0.9 * bendRangeSemitones)
        {
            sendNoteMessage (juce::MidiMessage (noteOff, held, 0, 0.0));
            n.renotePending = true;
            heldNote.exchange (-1);
            n.framesSinceStart = -1;
            return;
        }
        bendOut = wanted;
    }
    else
    {
        int candidate = std::clamp ((int)std::lround (x), 0, 127);
        if (noteSnapKey.load() != 0)
            candidate = std::clamp (snapToScale (x), 0, 127);
        // The extra 0.2 is hysteresis: from 60, a pitch of 60.55 stays (0.55 against 0.65) and
        // 60.65 may switch (0.65 against 0.55).
        const bool want = !quiet && candidate != held && std::abs (x - held) > std::abs (x - candidate) + 0.2
                          && n.framesSinceStart >= 4 && std::abs (x - held) >= renoteCents.load() * 0.01;
        bool doSwitch = false;
        if (const double grid = renoteStepBeats.load(); grid > 0.0)
        {
            double position;
            if (hostPlaying.load())
                position = hostPpq.load();
            else
            {
                // While the host is stopped, beats are counted from the hop and the tempo, so the
                // grid keeps moving.
                n.freeBeatClock += hop * 0.001 * std::max (hostBpm.load(), 20.0) / 60.0;
                position = n.freeBeatClock;
            }
            const auto step = (std::int64_t)std::floor (position / grid);
            doSwitch = want && step != n.lastStepIndex;
            // The step is stored even when no switch is wanted, so a wish that arrives mid-step
            // waits for the next boundary. Position 1.30 on a grid of 0.25 is step 5.
            n.lastStepIndex = step;
            n.renoteFrames = 0;
        }
        else if (want)
        {
            if (++n.renoteFrames >= 2)
                doSwitch = true;
        }
        else
            n.renoteFrames = 0;

        if (doSwitch)
        {
            n.renoteFrames = 0;
            if (renoteLegato.load() != 0)
            {
                // The new note starts before the old one ends; this overlap is what a legato
                // instrument needs to join them.
                sendNoteMessage (juce::MidiMessage (noteOn, candidate, std::min (n.lastVelocity, 127), 0.0));
                sendNoteMessage (juce::MidiMessage (noteOff, held, 0, 0.0));
                logEvent (clockSample.load() - 1024, 2);
                heldNote.exchange (candidate);
                n.lastNoteNumber = candidate;
                n.framesSinceStart = 0;
            }
            else
            {
                sendNoteMessage (juce::MidiMessage (noteOff, held, 0, 0.0));
                n.renotePending = true;
                heldNote.exchange (-1);
                n.framesSinceStart = -1;
            }
            return;
        }
    }

    sendSlewedPitchBend (bendOut);
    // 13. The expression routes.
    runRoutes (f);
}
