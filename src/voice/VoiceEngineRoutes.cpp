// The voice engine's expression routes: loudness, mouth, jaw, tongue, noise, register, growl,
// resonance, bend, clipping and punch, each through its curve and smoother to a controller (or
// channel pressure) on channel 1, 16 or both.

#include "voice/VoiceEngine.h"

#include <algorithm>
#include <cmath>

using namespace voiceroutes;

namespace
{
    constexpr float identityPoints[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

    // The order the routes run and send in while a note sustains.
    constexpr int sustainOrder[] = {loud, mouth, jaw, tongue, noise, pitch, punch, clip, bend, growl, reso};
} // namespace

voiceroutes::CurveTables::CurveTables()
{
    // Each call fills the table not in use and then switches to it, so two calls are needed to
    // give both valid contents.
    setRouteCurveTable (*this, identityPoints, 5);
    setRouteCurveTable (*this, identityPoints, 5);
}

// Resamples the points evenly into the idle table and then makes it the active one. A null pointer
// or fewer than two points leaves the curve as it is. The idle table is picked by a plain read of
// the selector, so two writers must not run at once.
void voiceroutes::setRouteCurveTable (CurveTables& curve, const float* points, int count) noexcept
{
    if (points == nullptr || count < 2)
        return;
    // The table is then stored with release order (a plain store on this hardware): a reader that
    // loads one of its values also sees this odd generation afterwards. Order on the operations,
    // not a fence, so that ThreadSanitizer can check it.
    curve.generation.fetch_add (1, std::memory_order_relaxed);
    const int inactive = 1 - curve.selector.load (std::memory_order_relaxed);
    auto& table = curve.tables[(size_t)inactive];
    for (int j = 0; j < curveSize; ++j)
    {
        const float q = (float)j / 32.0f * (float)(count - 1);
        // For five points, j = 12 gives q = 1.5, halfway between the second and third. At j = 32 q
        // is 4, and the limit makes that segment 3 with fraction 1, so the read stays inside the
        // points.
        const int k = std::min ((int)q, count - 2);
        table[(size_t)j].store (std::clamp (points[k] + (points[k + 1] - points[k]) * (q - (float)k), 0.0f, 1.0f),
                                std::memory_order_release);
    }
    // The switch comes after the last table store, so a reader that sees the new selector also
    // sees the finished values.
    curve.selector.store (inactive, std::memory_order_release);
    curve.generation.fetch_add (1, std::memory_order_release);
}

float voiceroutes::evaluateRouteCurve (const CurveTables& curve, float x) noexcept
{
    const float u = std::clamp (x, 0.0f, 1.0f) * 32.0f;
    // The limit of 31 keeps the entry after it readable: x = 1 gives k = 31 with fraction 1, which
    // is the last entry itself.
    const int k = std::min ((int)u, 31);
    float a = 0.0f, b = 0.0f;
    // A rewrite between the two reads may have reached this table; a few looks find a quiet moment
    // (the pads write at the pace of a mouse), and the last look's values are whole floats anyway.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto before = curve.generation.load (std::memory_order_acquire);
        const auto& table = curve.tables[(size_t)curve.selector.load (std::memory_order_acquire)];
        a = table[(size_t)k].load (std::memory_order_acquire);
        b = table[(size_t)k + 1].load (std::memory_order_acquire);
        if (curve.generation.load (std::memory_order_relaxed) == before)
            break;
    }
    return a + (b - a) * (u - (float)k);
}

//==================================================================================================
VoiceEngine::RouteSettings VoiceEngine::routeSettings (int route) const noexcept
{
    // An index outside the routes gets default settings instead of reading past the store.
    if (route < 0 || route >= count)
        return {};
    const auto& r = routeStore.routes[(size_t)route];
    return {r.on.load() != 0, r.smoothing.load(), (int)r.target.load()};
}

// Moves slowly by default and quickly when the input has clearly set off somewhere. run counts the
// frames spent moving one way, negative for downward, and restarts when the direction turns; the
// caller must keep it per route.
float VoiceEngine::adaptiveSmooth (float previous, float target, float lag, double frameMs, std::int32_t& run) noexcept
{
    const float d = target - previous;
    const int direction = d > 0.0001f ? 1 : (d < -0.0001f ? -1 : 0);
    run = (direction != 0 && ((run > 0 && direction > 0) || (run < 0 && direction < 0))) ? run + direction : direction;
    const double slow = 1.0 - std::exp (-frameMs / (lag * 370.0 + 30.0));
    const double fast = 1.0 - std::exp (-frameMs / 12.0);
    const double threshold = lag * 0.1 + 0.04;
    const double e = (std::abs (d) - threshold) / threshold;
    // The fast rate needs three frames in one direction and a distance above the threshold. With
    // lag 0.5 the threshold is 0.09, so a distance of 0.135 gives w = 0.5, midway between the 215
    // ms and 12 ms rates.
    const double w = (std::abs (run) < 3 || e < 0.0) ? 0.0 : std::min (e, 1.0);
    return previous + d * (float)(slow + w * (fast - slow));
}

// Sends a value only when its rounded form differs from the last one sent. lastSent holds
// whichever scale was used, 7 or 14 bits, and -1 matches neither, which forces the next send.
void VoiceEngine::sendRouteValue (int target, float value, std::int32_t& lastSent, int route)
{
    if (!midiSink || routesMuted.load())
        return;
    float v = std::clamp (value, 0.0f, 1.0f);
    if (routeInvert[(size_t)route].load())
        v = 1.0f - v;
    // After the subtraction 0 means both channels, 1 means channel 1 alone and 2 means channel 16
    // alone.
    const int scope = std::max (routeCcScope[(size_t)route].load() - 1, 0);
    // A negative target stands for channel pressure on channel 16, which is kept at 10 or above.
    if (target < 0)
    {
        const int n = std::clamp ((int)std::lround (v * 127.0f), 10, 127);
        if (n == lastSent)
            return;
        lastSent = n;
        midiSink (juce::MidiMessage (0xDF, n, 0.0));
        return;
    }
    // Controllers 1 to 31 have a partner 32 higher for the low seven bits. A value of 0.5 becomes
    // 8192, sent as 64 and 0, high part first.
    if (cc14bit.load() != 0 && target >= 1 && target <= 31)
    {
        const int n = (int)std::lround (v * 16383.0f);
        if (n == lastSent)
            return;
        lastSent = n;
        for (int status : {0xB0, 0xBF})
            if ((status == 0xB0 && scope != 2) || (status == 0xBF && scope != 1))
            {
                midiSink (juce::MidiMessage (status, target, n >> 7, 0.0));
                midiSink (juce::MidiMessage (status, target + 32, n & 127, 0.0));
            }
        return;
    }
    const int n = (int)std::lround (v * 127.0f);
    if (n == lastSent)
        return;
    lastSent = n;
    const int controller = std::clamp (target, 0, 127);
    if (controller == 74) // the brightness controller belongs to the voice channel alone
    {
        midiSink (juce::MidiMessage (0xBF, 74, n, 0.0));
        return;
    }
    if (scope != 2)
        midiSink (juce::MidiMessage (0xB0, controller, n, 0.0));
    if (scope != 1)
        midiSink (juce::MidiMessage (0xBF, controller, n, 0.0));
}

// If several active routes share the controller, the lowest route index answers; -1 means none
// drives it.
float VoiceEngine::routeValueForCc (int controller) const noexcept
{
    for (int r = 0; r < count; ++r)
    {
        const auto s = routeSettings (r);
        if (s.on && s.target == controller)
            return routeDisplay.value[(size_t)r].load();
    }
    return -1.0f;
}

namespace
{
    // Moves the pair toward the nearest of the vowel points in `mask` (all five: 0x1F).
    void pullToward (const VoiceEngine& e, std::uint32_t mask, float& openness, float& frontness) noexcept
    {
        const float tune = e.vowelTune.load();
        if (tune <= 0.001f || (mask & 0x1Fu) == 0)
            return;
        int nearest = -1;
        float best = 1.0e9f;
        for (int i = 0; i < 5; ++i)
        {
            if ((mask & (1u << i)) == 0)
                continue;
            const float dx = openness - e.vowelOpenness[(size_t)i].load(), dy = frontness - e.vowelFrontness[(size_t)i].load();
            const float d = std::min (dx * dx + dy * dy, 1.0e9f);
            // Accepting the first candidate at whatever distance guarantees a valid index below,
            // since the mask test above left at least one vowel.
            if (nearest < 0 || d < best)
            {
                best = d;
                nearest = i;
            }
        }
        // The pull weakens with distance. With vowelTune 1, a point 0.22 away is pulled by about
        // 0.61, and one right at the vowel by the cap of 0.85, so some of the singer's own
        // movement remains.
        const float w = std::min (std::exp (-best / 0.0968f) * tune, 0.85f);
        openness += (e.vowelOpenness[(size_t)nearest].load() - openness) * w;
        frontness += (e.vowelFrontness[(size_t)nearest].load() - frontness) * w;
    }
} // namespace

void VoiceEngine::pullTowardVowel (float& openness, float& frontness) const noexcept
{
    pullToward (*this, 0x1Fu, openness, frontness);
}

void VoiceEngine::classifyVowel (float& openness, float& frontness) const noexcept
{
    // Only vowels marked as calibrated can attract here; with none marked the pair is returned
    // unchanged.
    pullToward (*this, calibratedVowels.load(), openness, frontness);
}

const char* VoiceEngine::vowelHintText (int i) noexcept
{
    static const char* const hints[] = {"as in b-OO-t", "as in b-OA-t", "as in f-A-ther", "as in b-E-d", "as in b-EE-t"};
    return hints[std::clamp (i, 0, 4)];
}

//==================================================================================================
void VoiceEngine::showRoute (int route, float smoothedValue) noexcept
{
    // The floor of 10 matches the one sendRouteValue applies to channel pressure.
    const int low = route == loud ? 10 : 0;
    routeDisplay.value[(size_t)route].store ((float)std::clamp ((int)(smoothedValue * 127.0f), low, 127) / 127.0f);
}

// Loudness, mouth and noise begin at the new note's own values, so they do not glide over from the
// previous note. The other smoothers carry on from where they were.
void VoiceEngine::startRoutes (float loudValue, float mouthValue, float noiseValue) noexcept
{
    routes.smoothed[loud] = loudValue;
    routes.smoothed[mouth] = mouthValue;
    routes.smoothed[noise] = noiseValue;
    for (int r = 0; r <= reso; ++r)
        routes.lastSent[(size_t)r] = -1; // the first frame of the note sends them even when unchanged
}

void VoiceEngine::updateMeasureMemories (const PitchTracker::Frame& f, float& pulledOpenness, float& pulledFrontness) noexcept
{
    // A negative measure means the frame had none, so the last known value stands and the
    // controllers do not jump during gaps.
    if (f.openness >= 0.0f)
        routes.openness = f.openness;
    if (f.frontness >= 0.0f)
        routes.frontness = f.frontness;
    if (f.formantClarity >= 0.0f)
        routes.clarity = f.formantClarity;
    routeDisplay.raw[jaw].store (routes.openness);
    routeDisplay.raw[tongue].store (routes.frontness);
    pulledOpenness = routes.openness;
    pulledFrontness = routes.frontness;
    pullTowardVowel (pulledOpenness, pulledFrontness);
}

// Each route goes from measure through curve and smoother to the display and the controller. It
// runs after the pitch steps of followHeldNote, so the pitch and bend routes use this frame's
// trackedPitch.
void VoiceEngine::runRoutes (const PitchTracker::Frame& f)
{
    float pulledOpenness = 0.5f, pulledFrontness = 0.5f;
    updateMeasureMemories (f, pulledOpenness, pulledFrontness);
    const double t = (double)transposition();
    for (int r : sustainOrder)
    {
        const auto s = routeSettings (r);
        if (r == punch)
        {
            const double decay = std::exp (-hopMs / (s.lag * 380.0 + 20.0));
            // Punch has no smoother: it jumps up with the onset strength and then decays, with a
            // time constant from 20 ms at lag 0 to 400 ms at lag 1.
            routes.punchLevel = std::max ((float)(decay * routes.punchLevel), f.onsetStrength);
            routeDisplay.raw[punch].store (routes.punchLevel);
            const float v = evaluateRouteCurve (routes.curves[punch], routes.punchLevel);
            routes.smoothed[punch] = v;
            showRoute (punch, v);
            if (s.on)
                sendRouteValue (s.target, v, routes.lastSent[punch], punch);
            continue;
        }
        float m = 0.0f;
        switch (r)
        {
            case loud: m = loudnessUnit (f); break;
            case mouth: m = std::clamp (f.brightness, 0.0f, 1.0f); break;
            case jaw: m = pulledOpenness; break;
            case tongue: m = pulledFrontness; break;
            case noise: m = levelToUnitFixed (f.rms) * unvoicedWeight (f.noisiness, f.confidence); break;
            case pitch:
                // The position within the trusted range: with 48 to 72, note 60 gives 0.5. The
                // span is at least 1, which prevents a division by zero.
                m = (float)std::clamp (((note.trackedPitch + t) - rangeLowNote.load())
                                           / std::max ((double)(rangeHighNote.load() - rangeLowNote.load()), 1.0),
                                       0.0, 1.0);
                break;
            case growl: m = std::clamp (f.octaveAmbiguity, 0.0f, 1.0f); break;
            case reso: m = routes.clarity; break;
            case bend:
                // The held note sits at 0.5. With a range of 2 semitones, one semitone above gives
                // 0.75 and two give 1.
                m = (float)std::clamp (((note.trackedPitch + t) - heldNote.load())
                                               / (2.0 * std::max ((double)bendRouteRangeSemitones.load(), 0.25))
                                           + 0.5,
                                       0.0, 1.0);
                break;
            case clip: m = std::clamp (f.clipAmount, 0.0f, 1.0f); break;
            default: break;
        }
        // The raw jaw and tongue values were stored before the vowel pull, and storing m here
        // would replace them with the pulled ones.
        if (r != jaw && r != tongue)
            routeDisplay.raw[(size_t)r].store (m);
        float v = evaluateRouteCurve (routes.curves[(size_t)r], m);
        if (r == noise && noiseInvert.load() != 0)
            v = 1.0f - v;
        const auto i = (size_t)r;
        routes.smoothed[i] = adaptiveSmooth (routes.smoothed[i], v, s.lag, hopMs, routes.runs[i]);
        showRoute (r, routes.smoothed[i]);
        // Smoothing and display go on while a route is off, so switching it on starts from the
        // current value.
        if (s.on)
            sendRouteValue (s.target, routes.smoothed[i], routes.lastSent[i], r);
    }
}

// Refreshes the raw displays, but of the controllers only loudness moves; the others keep their
// last value until the note ends or recovers.
void VoiceEngine::releaseRoutes (const PitchTracker::Frame& f)
{
    float pulledOpenness = 0.5f, pulledFrontness = 0.5f;
    updateMeasureMemories (f, pulledOpenness, pulledFrontness);
    routeDisplay.raw[loud].store (loudnessUnit (f));
    routeDisplay.raw[mouth].store (std::clamp (f.brightness, 0.0f, 1.0f));
    routeDisplay.raw[pitch].store ((float)std::clamp (((note.referencePitch + transposition()) - 36.0) / 48.0, 0.0, 1.0));
    routeDisplay.raw[growl].store (std::clamp (f.octaveAmbiguity, 0.0f, 1.0f));
    routeDisplay.raw[reso].store (routes.clarity);
    routeDisplay.raw[noise].store (std::clamp (levelToUnit (f.rms) * unvoicedWeight (f.noisiness, f.confidence), 0.0f, 1.0f));
    // Pressure breathes down while the note may still continue.
    if (pressureEnabled.load() != 0 && routes.lastSent[loud] >= 13)
    {
        // The time constant is 30% of the release time, at least 10 ms. A release of 100 ms with a
        // 10 ms hop multiplies the value by about 0.72 per frame, until the last value sent is
        // below 13.
        routes.smoothed[loud] *= (float)std::exp (-hopMs / std::max (0.3 * releaseMs.load(), 10.0));
        sendRouteValue (loudTarget.load(), routes.smoothed[loud], routes.lastSent[loud], loud);
    }
}

void VoiceEngine::armRouteReleases() noexcept
{
    for (int r = 0; r < count; ++r)
    {
        const int ms = routeReleaseMs[(size_t)r].load();
        // A release shorter than one hop still gets one frame, since a count of 0 means that
        // nothing is pending.
        routes.releaseCountdown[(size_t)r] = ms > 0 ? std::max (1, (int)(ms / std::max (hopMsForRelease, 0.5f))) : 0;
    }
}

void VoiceEngine::runRouteReleaseCountdowns()
{
    for (int r = 0; r < count; ++r)
    {
        auto& c = routes.releaseCountdown[(size_t)r];
        // The zero goes out on the frame that brings the count from 1 to 0. A finished count stays
        // at 0, so it is sent once per arming.
        if (c > 0 && --c == 0)
        {
            routeDisplay.value[(size_t)r].store (0.0f);
            sendRouteValue (routeSettings (r).target, 0.0f, routes.lastSent[(size_t)r], r);
        }
    }
}
