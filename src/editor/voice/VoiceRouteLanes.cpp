/*
 * Turns analysed voice frames into controller values and writes them as automation lanes.
 * makeVoiceRouteReader builds a function that maps one frame to a value for one route;
 * writeVoiceRouteLanes runs such a reader over a take for the routes that are on and thins the
 * result into points. Readers remember earlier frames, so frames must be passed in time order, and
 * a new take needs a new reader. They keep a pointer to the engine and read its settings at each
 * call, so the engine must outlive them.
 */
#include "editor/voice/VoiceRouteLanes.h"

#include "model/NoteSequence.h"
#include "voice/VoiceEngine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace quillotone
{
// Indexed by route number, so the order must match the voiceroutes constants.
const char* const voiceRouteLaneNames[11] = {"Voice LOUD",  "Voice OPEN",  "Voice JAW",   "Voice TONGUE",
                                             "Voice NOISE", "Voice PITCH", "Voice GROWL", "Voice RESO",
                                             "Voice BEND",  "Voice CLIP",  "Voice PUNCH"};

namespace
{
    float unit (float v) noexcept
    {
        return std::clamp (v, 0.0f, 1.0f);
    }
} // namespace

VoiceRouteReader makeVoiceRouteReader (const VoiceEngine& engine, int route, std::function<double()> tempoBpm)
{
    using namespace voiceroutes;
    if (route < 0 || route >= count)
        return {};
    // State A and B persist across the reader's calls.
    auto state = std::make_shared<std::array<double, 2>>();
    (*state)[0] = (route == clip || route == punch) ? 0.0 : 0.5;
    (*state)[1] = route == punch ? -1.0 : 0.5;
    const auto* e = &engine;
    return [e, route, state, tempoBpm] (const VoiceFrameIn& f) -> float
    {
        auto& a = (*state)[0];
        auto& b = (*state)[1];
        float raw = 0.0f;
        switch (route)
        {
            case loud:
            {
                const float w = e->loudPeakMix.load();
                // A mix of 0 uses levelA alone and 1 uses levelB alone; with 0.25, levels 0.4 and
                // 0.8 give 0.3 + 0.2 = 0.5 before the conversion.
                raw = e->levelToUnit ((1.0f - w) * f.levelA + w * f.levelB);
                break;
            }
            case mouth: raw = unit (f.open); break;
            case jaw:
            case tongue:
            {
                // The held pair: jaw keeps the first measure in A, tongue keeps it in B, so each
                // reads its own measure from A. Frames without one keep the last.
                auto& first = route == jaw ? a : b;
                auto& second = route == jaw ? b : a;
                if (f.f1 >= 0.0f)
                    first = f.f1;
                if (f.f2 >= 0.0f)
                    second = f.f2;
                // classifyVowel gets local copies, so the held pair keeps the measures as they
                // came and the next frame does not build on a classified value.
                float o = (float)first, fr = (float)second;
                e->classifyVowel (o, fr);
                raw = route == jaw ? o : fr;
                break;
            }
            case growl: raw = unit (f.growl); break;
            case clip: raw = unit (f.clip); break;
            case noise:
            {
                // Confidence 0.55 or less counts as unvoiced and 0.9 as fully voiced. At 0.725
                // voicedness is 0.5 and the level is scaled by 0.625; a fully voiced frame keeps a
                // quarter.
                const float voicedness = unit ((f.confidence - 0.55f) / 0.35f);
                raw = e->levelToUnitFixed (f.levelA) * (1.0f - 0.75f * voicedness) * unit (f.noiseWeight);
                break;
            }
            case pitch:
                if (f.pitch > 20.0f)
                {
                    const float low = e->rangeLowNote.load(), high = e->rangeHighNote.load();
                    const float t = (float)(12 * e->octaveShift.load() + e->semitoneShift.load());
                    // Places the shifted pitch within the range: 48 shifted up one octave in a
                    // range of 48 to 72 gives 12 / 24 = 0.5. The divisor is at least 1, so an
                    // empty range cannot divide by zero. Frames at 20 or below keep the last
                    // value.
                    a = unit ((t + f.pitch - low) / std::max (high - low, 1.0f));
                }
                raw = (float)a;
                break;
            case reso:
                if (f.resonance >= 0.0f)
                    a = f.resonance;
                raw = (float)a;
                break;
            case bend:
                if (f.pitch > 20.0f)
                    a = unit ((f.pitch - std::round (f.pitch)) / (2.0f * std::max (e->bendRouteRangeSemitones.load(), 0.25f))
                              + 0.5f);
                raw = (float)a;
                break;
            case punch:
            {
                double dt = 0.0;
                // Beats become milliseconds: 0.05 beat at 120 BPM is 25 ms. The lower limit also
                // covers a beat that jumps back, which would otherwise make the held value grow
                // instead of fade.
                if (b >= 0.0)
                    dt = std::clamp ((f.beat - b) * 60000.0 / std::max (tempoBpm ? tempoBpm() : 120.0, 1.0), 1.0, 200.0);
                b = f.beat;
                // A stronger punch takes over at once, and a weaker one lets the old value fade.
                // The time constant runs from 20 ms at punchSmooth 0 to 400 ms at 1.
                a = std::max (a * std::exp (-dt / (20.0 + 380.0 * e->punchSmooth.load())), (double)f.punch);
                raw = unit ((float)a);
                break;
            }
            default: break;
        }
        const auto& curves = e->getRouteState().curves;
        if (route <= reso)
            return evaluateRouteCurve (curves[(size_t)route], raw);
        // Bend, clip and punch share the noise route's curve and its inversion.
        const float v = evaluateRouteCurve (curves[noise], raw);
        return e->noiseInvert.load() != 0 ? 1.0f - v : v;
    };
}

// When several active routes share a controller, the lowest route number wins. Each call returns a
// reader with fresh state, or an empty function when no route matches.
VoiceRouteReader getVoiceRouteReaderForCc (const VoiceEngine& engine, int controller, std::function<double()> tempoBpm)
{
    for (int r = 0; r < voiceroutes::count; ++r)
    {
        const auto s = engine.routeSettings (r);
        if (s.on && s.target == controller)
            return makeVoiceRouteReader (engine, r, tempoBpm);
    }
    return {};
}

// Expects frames in beat order, since the first and last beats bound the stretch that is replaced.
// True means that at least one lane was written.
bool writeVoiceRouteLanes (const std::vector<VoiceFrameIn>& frames, NoteSequence& sequence, const VoiceEngine& engine,
                           const RouteLaneSettings& settings)
{
    if (frames.size() < 2)
        return false;
    const double first = frames.front().beat, last = frames.back().beat;
    const double span = std::max (last - first, 0.001);
    const double tempo = settings.tempoBpm > 0.0 ? settings.tempoBpm : 120.0;
    bool written = false;

    for (int r = 0; r < voiceroutes::count; ++r)
    {
        const auto s = engine.routeSettings (r);
        if (!s.on || s.target < 0 || s.target == 10 || s.target == 74)
            continue;
        auto reader = makeVoiceRouteReader (engine, r, [tempo] { return tempo; });
        if (!reader)
            continue;

        // The lane for this controller: its points outside the take stay.
        std::vector<AutomationPoint> kept;
        int laneId = -1;
        for (const auto& lane : sequence.getCCLanes())
            if (lane.ccNumber == s.target)
            {
                laneId = lane.id;
                // The small tolerance counts a point lying on either edge as part of the take, so
                // rounding does not leave an old point beside the new one.
                for (const auto& p : lane.points)
                    if (p.time < first - 1.0e-6 || p.time > last + 1.0e-6)
                        kept.push_back (p);
                break;
            }
        if (laneId < 0)
            laneId = sequence.addCCLane (s.target,
                                         std::string (voiceRouteLaneNames[r]) + " (global CC" + std::to_string (s.target) + ")", -1);
        sequence.editCCLane (laneId, [] (CCAutomationLane& lane) { lane.channel = 0; });

        // A subdivision of 1 or more sets the window from the tempo: 4 at 120 BPM gives 60000 /
        // 120 / 4 = 125. Below 1 the common ccWindowMs is used.
        const int sub = settings.subdivisions[(size_t)std::clamp (r, 0, 10)];
        const double window = sub >= 1 ? std::clamp (60000.0 / tempo / sub, 4.0, 512.0) : (double)settings.ccWindowMs;
        const size_t step = (size_t)std::max (1.0, std::floor ((double)frames.size() / std::max (window * span, 2.0)));

        std::vector<AutomationPoint> points;
        points.reserve (std::min<size_t> (frames.size() / step + 2, 100000));
        std::optional<AutomationPoint> pending;
        double lastMade = 0.0;
        auto point = [] (double time, double value)
        {
            AutomationPoint p;
            p.time = time;
            p.value = value;
            return p;
        };
        // A step above 1 can pass over the last frame, which is why that frame gets its own point
        // after the loop.
        for (size_t i = 0; i < frames.size(); i += step)
        {
            const double v = unit (reader (frames[i]));
            if (points.empty())
            {
                points.push_back (point (frames[i].beat, v));
                lastMade = v;
            }
            else if (std::abs (v - lastMade) >= 0.004)
            {
                // The end of the flat run before this change stays in the lane.
                if (pending)
                    points.push_back (*pending);
                pending.reset();
                points.push_back (point (frames[i].beat, v));
                lastMade = v;
            }
            else
                pending = point (frames[i].beat, v);
        }
        if (pending)
            points.push_back (*pending);

        if (points.size() > 4000)
        {
            std::vector<AutomationPoint> resampled;
            resampled.reserve (4000);
            for (size_t i = 0; i < 4000; ++i)
                resampled.push_back (points[(points.size() - 1) * i / 3999]);
            points = std::move (resampled);
        }
        points.push_back (point (last, unit (reader (frames.back()))));
        points.insert (points.end(), kept.begin(), kept.end());
        // The kept points were appended at the end, so those from before the take must move to the
        // front. The stable sort leaves points at equal times in the order they were added.
        std::stable_sort (points.begin(), points.end(), [] (const auto& x, const auto& y) { return x.time < y.time; });
        sequence.setCCLanePoints (laneId, std::move (points));
        written = true;
    }
    return written;
}
} // namespace quillotone
