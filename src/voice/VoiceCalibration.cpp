/*
 * Leads a singer through a noise measurement and five vowels of up to four holds, and condenses
 * the pitch tracker's frames into a voice profile. The variable step selects the work: 0 idle, 1
 * noise, 2 vowels, 3 done. Voiced frames fill the hold lists, an accepted hold leaves one median
 * in each vowel list, and the end of a vowel turns those medians into its profile entry. While a
 * pass runs, the frame call owns the lists, counters and profile; the step texts are built from
 * the atomics alone.
 */
#include "voice/VoiceCalibration.h"

#include "voice/VoiceEngine.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
    // One quiet step plus five vowels.
    constexpr const char* totalSteps = "6";

    // The element at size / 2 once sorted (the upper middle for an even count); 0 when empty. Sorts
    // in place: every list is emptied right after its medians are taken, and a copy would allocate.
    float medianOf (std::vector<float>& values) noexcept
    {
        if (values.empty())
            return 0.0f;
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    float rangeOf (const std::vector<float>& values) noexcept
    {
        if (values.size() < 2)
            return 0.0f;
        const auto [lo, hi] = std::minmax_element (values.begin(), values.end());
        return *hi - *lo;
    }

    // Appends within the capacity begin reserved, so the analysis thread never allocates.
    void append (std::vector<float>& list, float value) noexcept
    {
        if (list.size() < list.capacity())
            list.push_back (value);
    }

    // Converts a linear level to dB: 1.0 gives 0 and 0.01 gives -40. The inner floor keeps log10
    // away from zero, and the outer one makes silence come out as -100.
    float levelDb (float level) noexcept
    {
        return std::max (20.0f * std::log10 (std::max (level, 1.0e-6f)), -100.0f);
    }
} // namespace

// The reserve is required, because append drops whatever exceeds the capacity: with none reserved,
// every value would be lost.
VoiceCalibration::VoiceCalibration()
{
    for (auto* list : {&holdF1, &holdF2, &holdBrightness, &holdClarity, &holdPitchHz})
        list->reserve (holdCapacity);
    for (auto* list : {&vowelF1, &vowelF2, &vowelBrightness, &vowelClarity, &vowelPitchHz})
        list->reserve (vowelCapacity);
}

// Call this with step at 0 or 3. During a running pass, a frame arriving after the wait below
// would still see step 1 or 2 and write the state being reset.
void VoiceCalibration::begin()
{
    // A frame call that began before a cancel may still be running; the reset must not overlap it.
    // Calls that start from here on see step 0 or 3 and touch nothing until step becomes 1 below.
    while (frameBusy.load())
        std::this_thread::yield();

    profile = VoiceProfile{};
    noiseLevelCount = 0;
    noiseFrames = silentFrames = stepFrames = voicedFrames = 0;
    workingVowel = workingHold = 0;
    bandSums.fill (0.0f);
    bandFrames = 0;
    peakMax = 0.0f;
    for (auto* list : {&holdF1, &holdF2, &holdBrightness, &holdClarity, &holdPitchHz})
    {
        list->clear();
        list->reserve (holdCapacity);
    }
    for (auto* list : {&vowelF1, &vowelF2, &vowelBrightness, &vowelClarity, &vowelPitchHz})
    {
        list->clear();
        list->reserve (vowelCapacity);
    }
    frameCounter.store (0);
    capturingNow.store (false);
    currentLevel.store (0.0f);
    tooNoisy.store (false);
    profileReady.store (false);
    holdProgress.store (0.0f);
    vowelIndex.store (0);
    holdIndex.store (0);
    step.store (1);
}

// Leaves the lists and the partial profile as they are; begin resets them.
void VoiceCalibration::cancel() noexcept
{
    step.store (0);
    profileReady.store (false);
}

bool VoiceCalibration::isRunning() const noexcept
{
    const int s = step.load();
    return s == 1 || s == 2;
}

// Returns true just once per pass, on the frame that completes the fifth vowel. The busy flag is
// raised before step is read, so begin's wait covers a call that has already seen a running step.
bool VoiceCalibration::accumulateCalibrationFrame (const PitchTracker::Frame& frame, double sampleRate)
{
    frameBusy.store (true);
    bool completed = false;
    const int s = step.load();
    if (s == 1 || s == 2)
    {
        frameCounter.fetch_add (1);
        currentLevel.store (frame.rms);
        // The duration of 128 samples, about 2.67 ms at 48 kHz. The time limits below multiply it
        // by frame counts, so they hold at other sample rates too.
        const float frameMs = (float)(1024000.0 / std::max (sampleRate, 1.0)) * 0.125f;
        completed = s == 1 ? noiseStep (frame, frameMs) : vowelStep (frame, frameMs);
    }
    frameBusy.store (false);
    return completed;
}

bool VoiceCalibration::noiseStep (const PitchTracker::Frame& frame, float frameMs)
{
    capturingNow.store (true);
    ++noiseFrames;
    // Once the array is full, later frames still count towards the 1200 ms but their levels are
    // not kept.
    if (noiseLevelCount < noiseLevelCapacity)
        noiseLevels[(size_t)noiseLevelCount++] = frame.rms;
    holdProgress.store (std::clamp ((float)noiseFrames * frameMs / 1200.0f, 0.0f, 1.0f));
    if ((float)noiseFrames * frameMs < 1200.0f)
        return false;

    std::sort (noiseLevels.begin(), noiseLevels.begin() + noiseLevelCount);
    // Takes the level three quarters up the sorted list, so a few short bangs do not decide the
    // result: with 450 levels it is index 337.
    const int at = std::min (noiseLevelCount - 1, (int)std::floor ((float)noiseLevelCount * 0.75f));
    const float p = noiseLevelCount > 0 ? noiseLevels[(size_t)std::max (at, 0)] : 0.0f;
    // Above 0.02, about -34 dB, the measurement starts over. The tooNoisy flag stays up during the
    // retry and clears once a measurement passes.
    if (p > 0.02f)
    {
        tooNoisy.store (true);
        noiseFrames = 0;
        noiseLevelCount = 0;
        holdProgress.store (0.0f);
        return false;
    }
    tooNoisy.store (false);
    profile.noiseFloorDb = levelDb (p);
    step.store (2);
    workingVowel = workingHold = 0;
    vowelIndex.store (0);
    holdIndex.store (0);
    noiseFrames = silentFrames = stepFrames = voicedFrames = 0;
    holdProgress.store (0.0f);
    clearHoldLists();
    clearVowelLists();
    return false;
}

bool VoiceCalibration::vowelStep (const PitchTracker::Frame& f, float frameMs)
{
    ++stepFrames;
    const bool voiced = f.rms > 0.008f && f.confidence > 0.55f;
    if (voiced)
    {
        capturingNow.store (true);
        ++voicedFrames;
        // A voiced frame restarts the silence count, so dropouts shorter than 120 ms do not split
        // a hold.
        silentFrames = 0;
        peakMax = std::max (peakMax, f.peak);
        if (f.f1Hz > 0.0f)
            append (holdF1, f.f1Hz);
        if (f.f2Hz > 0.0f)
            append (holdF2, f.f2Hz);
        if (f.bandsValid)
        {
            for (size_t i = 0; i < 16; ++i)
                bandSums[i] += f.bands[i];
            ++bandFrames;
        }
        append (holdBrightness, f.brightness);
        if (f.formantClarity >= 0.0f)
            append (holdClarity, f.formantClarity);
        // Note 69 gives 440 Hz and note 57 gives 220 Hz; frames without a positive note add no
        // pitch.
        if (f.midiNote > 0.0f)
            append (holdPitchHz, 440.0f * std::pow (2.0f, (f.midiNote - 69.0f) / 12.0f));
        // The bar fills at 700 ms of voiced time, although endHold already accepts a hold above
        // 420 ms.
        holdProgress.store (std::clamp ((float)voicedFrames * frameMs / 700.0f, 0.0f, 1.0f));
        return false;
    }

    capturingNow.store (false);
    // Counts all frames of this vowel, silent ones included, but is tested on unvoiced frames
    // only, so a note still sounding is not cut off. If no hold was accepted by then, the vowel
    // stays open and its first accepted hold ends it.
    const bool timedOut = (float)stepFrames * frameMs > 14000.0f;
    if (voicedFrames > 0)
    {
        ++silentFrames;
        if ((float)silentFrames * frameMs >= 120.0f)
            endHold (frameMs);
        else if (!timedOut)
            return false;
    }
    else if (!timedOut)
        return false;

    // A vowel ends after four accepted holds, or after 14 s in it once a hold was accepted.
    if (workingHold < 4 && !(timedOut && !vowelF1.empty()))
        return false;

    // Each value is a median of hold medians, which limits the pull of one odd hold. F1 medians of
    // 500, 520, 540 and 610 give f1 540 and spread 110.
    auto& vowel = profile.vowels[(size_t)std::clamp (workingVowel, 0, 4)];
    vowel.f1Spread = rangeOf (vowelF1);
    vowel.f2Spread = rangeOf (vowelF2);
    vowel.reps = (int)vowelF1.size();
    vowel.f1 = medianOf (vowelF1);
    vowel.f2 = medianOf (vowelF2);
    vowel.brightness = medianOf (vowelBrightness);
    vowel.reso = medianOf (vowelClarity);
    vowel.f0 = medianOf (vowelPitchHz);
    clearVowelLists();
    clearHoldLists();
    workingHold = 0;
    holdIndex.store (0);
    stepFrames = 0;
    voicedFrames = 0;
    ++workingVowel;

    if (workingVowel >= 5)
    {
        // The peak is gathered over all five vowels, rejected holds included.
        profile.loudPeakDb = levelDb (peakMax);
        profile.haveLevels = true;
        step.store (3);
        // Set after the last write to the profile, so a reader that sees true finds it complete.
        profileReady.store (true);
        return true;
    }
    vowelIndex.store (workingVowel);
    return false;
}

// Runs after 120 ms of silence. A rejected hold is discarded without advancing workingHold, so the
// singer is asked for the same hold again.
void VoiceCalibration::endHold (float frameMs)
{
    const bool accepted = (float)voicedFrames * frameMs > 420.00003f && !holdF1.empty() && holdF2.size() >= 5;
    if (accepted)
    {
        auto& vowel = profile.vowels[(size_t)std::clamp (workingVowel, 0, 4)];
        const float pitch = medianOf (holdPitchHz);
        if (bandFrames > 0)
        {
            // Holds 0 and 1 feed the low shape, 2 and 3 the high one; the step texts use the same
            // split.
            auto& shape = vowel.shapes[workingHold < 2 ? 0 : 1];
            const float n = (float)shape.reps;
            std::array<float, 16> next{};
            double length = 0.0;
            for (size_t i = 0; i < 16; ++i)
            {
                // The stored bands have unit length, so scaling by n gives the earlier holds
                // weight by their number before the sum is normalised again.
                next[i] = bandSums[i] / (float)bandFrames + n * shape.bands[i];
                length += (double)next[i] * next[i];
            }
            length = std::sqrt (length);
            // A near-zero sum would blow up in the division, so the old bands stay.
            if (length > 1.0e-6)
                for (size_t i = 0; i < 16; ++i)
                    shape.bands[i] = (float)(next[i] / length);
            // Running mean: one earlier hold at 110 Hz and a new one at 120 Hz give 115 Hz.
            shape.f0 = (n * shape.f0 + pitch) / (n + 1.0f);
            shape.reps = shape.reps + 1;
        }
        append (vowelF1, medianOf (holdF1));
        append (vowelF2, medianOf (holdF2));
        append (vowelBrightness, medianOf (holdBrightness));
        append (vowelClarity, medianOf (holdClarity));
        append (vowelPitchHz, pitch);
        ++workingHold;
        holdIndex.store (workingHold);
    }
    clearHoldLists();
    voicedFrames = 0;
    silentFrames = 0;
    bandSums.fill (0.0f);
    bandFrames = 0;
    holdProgress.store (0.0f);
}

void VoiceCalibration::clearHoldLists() noexcept
{
    for (auto* list : {&holdF1, &holdF2, &holdBrightness, &holdClarity, &holdPitchHz})
        list->clear();
}

void VoiceCalibration::clearVowelLists() noexcept
{
    for (auto* list : {&vowelF1, &vowelF2, &vowelBrightness, &vowelClarity, &vowelPitchHz})
        list->clear();
}

juce::String VoiceCalibration::getStepTitle() const
{
    switch (step.load())
    {
        case 1:
            return juce::String ("Step 1 of ") + totalSteps + "   "
                   + (tooNoisy.load() ? "Too much noise - wait for quiet" : "Stay quiet");
        case 2:
        {
            const int v = std::clamp ((int)vowelIndex.load(), 0, 4);
            // Vowel index 0 is step 2, since the noise measurement is step 1.
            return "Step " + juce::String (vowelIndex.load() + 2) + " of " + totalSteps + "   " + "Sing "
                   + VoiceProfile::vowelNames[v] + "   " + VoiceEngine::vowelHintText (v)
                   + (holdIndex.load() < 2 ? "   -  LOW note" : "   -  HIGH note");
        }
        case 3: return "Profile captured";
        default: return {};
    }
}

juce::String VoiceCalibration::getStepInstruction() const
{
    switch (step.load())
    {
        case 1: return "Measuring your room's noise floor - do not sing yet";
        case 2:
            return juce::String (holdIndex.load() < 2 ? "Comfortably LOW pitch. " : "Now clearly HIGHER - same vowel. ")
                   + "Hold about a second, then pause.   Hold " + juce::String (holdIndex.load() + 1) + " of " + "4";
        case 3: return "Saved and applied";
        default: return {};
    }
}
