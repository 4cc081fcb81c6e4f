/*
 * Renders one voice of the synth. render() handles the slow parts once per call, in a fixed order:
 * glide, LFOs, routes, then the filter, effect and oscillator settings that depend on the route
 * sums. Its sample loop then runs the envelopes, mixes the sources over a dry and a filtered bus
 * and adds the result to the caller's buffers. noteOn(), noteOff() and kill() set up state that
 * render() plays out, and a released voice goes idle inside that loop. params may be null, in
 * which case nothing is rendered.
 */
#include "instruments/synth/SynthVoice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
    constexpr double ln1000 = 6.907755; // 60 dB: the distance to an envelope target shrinks by this over its time

    inline double frac (double v) noexcept
    {
        return v - std::floor (v);
    }

    // Sub shapes 0 Sine, 1 Triangle, 2 Saw, 3 Square map onto the basic tables' order.
    constexpr int subTableIndex[4] = {0, 2, 1, 3};
} // namespace

void SynthVoice::prepare (double fs)
{
    sampleRate = fs;
    decayCoeff = fastFadeCoeff = filterDecayCoeff = filterReleaseCoeff = 1.0;
    active = false;
    ampState = envIdle;
    ampLevel = 0.0;
    filterEnvState = envIdle;
    filterEnvLevel = 0.0;
    fastFade = false;
    smoothedCutoff = params != nullptr ? params->cutoff : 20000.0;
    filter.prepare (fs);
    const double f = std::max (8000.0, fs);
    tiltCoeff = (float)(1.0 - std::exp (-2.0 * std::numbers::pi * 800.0 / f));
    followerRelease = (float)std::exp (-1.0 / (0.08 * f));
    paramSmoothing = (float)(1.0 - std::exp (-1.0 / (0.005 * f)));
    for (auto& st : fxSlots)
        st = FxSlotState{};
    // The address gives the voices of one array different seeds, so their random phases and noise
    // differ; a result of zero is replaced by 1.
    const auto addr = (uint32_t)(reinterpret_cast<uintptr_t> (this) & 0xffffffffu);
    const uint32_t s = addr ^ 0xDEADBEEFu;
    rng.seed = s != 0 ? s : 1u;
}

// Needs params and an up-to-date o.activeUnison. Fills all maxUnison phases, not just the active
// ones, so that unison voices added later in the note have a starting phase too.
void SynthVoice::startUnisonPhases (SynthOscillator& o, const SynthOscParams& op) noexcept
{
    const int n = o.activeUnison;
    for (int u = 0; u < SynthOscillator::maxUnison; ++u)
    {
        double phi =
            params->startPhase + op.phaseOffset + (op.phaseRandom > 0.0 ? rng.uniform() * op.phaseRandom : 0.0);
        // Voices off the centre are also moved by 0.009375 cycle per index, so voice 2 by 0.01875,
        // plus a random part scaled by the patch-wide phaseRandom.
        if (!isUnisonCentre (u, n))
            phi += u * 0.0625 * 0.15 + rng.uniform() * params->phaseRandom;
        o.phases[u] = frac (phi);
    }
}

// Has three paths. A held voice is played legato: note and velocity change and the rest runs on. A
// releasing or fading voice is re-used softly, keeping its level, filter memory and oscillator
// phases so that it does not click. Any other voice starts hard, from silence and with cleared
// state.
void SynthVoice::noteOn (int newNote, int vel) noexcept
{
    // Copied before the flags are cleared: a set flag means the expression value arrived ahead of
    // this note and must survive the reset to defaults below.
    const bool keepBend = pendingBend, keepPressure = pendingPressure, keepSlide = pendingSlide, keepX = pendingX;
    clearPendingExpression();

    // Relies on the enum placing hold and decay between envAttack and envSustain. A voice under
    // kill() is in envRelease, so it takes the soft path instead.
    if (active && ampState >= envAttack && ampState <= envSustain)
    {
        // Legato: only the pitch target changes; glide (when set) carries the pitch over.
        note = newNote;
        velocity = (float)vel / 127.0f;
        return;
    }
    const bool hard = !(active && ampState == envRelease);

    note = newNote;
    active = true;
    velocity = (float)vel / 127.0f;
    fastFade = false;
    ampState = envAttack;
    filterEnvState = envAttack;
    filterEnvLevel = 0.0;
    // Jumps straight to the note, so glide is heard on legato notes only.
    currentPitch = newNote;
    if (hard)
        ampLevel = 0.0; // a soft re-use attacks from the level the release had reached
    holdCounter = 0.0;
    age = 0.0;
    releaseAge = -1.0;

    if (!keepBend)
        bend = 0.0;
    if (!keepPressure)
        pressure = 0.0;
    if (!keepSlide)
        slide = 0.0;
    if (!keepX)
        x = 0.5;

    if (hard)
    {
        filter.reset();
        for (auto& st : fxSlots)
            st = FxSlotState{};
    }

    // After a hard start firstSpan makes render() replace this with the modulated target; after a
    // soft one it is the point the smoothing starts from.
    smoothedCutoff = params != nullptr ? params->cutoff : 20000.0;
    firstSpan = hard;
    sendFirst = true;

    // A fresh LFO skips its smoothing once, so it does not slide in from the last note's value.
    for (auto& l : lfos)
        l.fresh = true;
    if (params == nullptr)
        return;

    // Only retriggered and one-shot LFOs restart; the others follow sharedPhase and keep their
    // random values.
    for (int k = 0; k < SynthParams::numLfos; ++k)
    {
        const auto& lp = params->lfo[k];
        if (lp.retrigger || lp.mode == 1)
        {
            auto& l = lfos[k];
            l.phase = frac (lp.phase);
            l.finished = false;
            l.heldValue = rng.uniform();
            l.nextValue = rng.uniform();
        }
    }

    if (seenRoutesGeneration != params->routesGeneration)
    {
        seenRoutesGeneration = params->routesGeneration;
        osc[0].unisonDirty = osc[1].unisonDirty = true;
    }
    for (int i = 0; i < 2; ++i)
    {
        auto& o = osc[i];
        const auto& op = params->osc[i];
        o.markRampsUnset();
        if (hard)
            o.clearStates();
        if (op.spreadMode == 3)
        {
            // Each note draws new spread positions between 0.1 and 0.95, which puts the existing
            // layout out of date, hence the dirty flag.
            for (auto& s : o.randomSpread)
                s = 0.1 + 0.85 * rng.uniform();
            o.unisonDirty = true;
        }
        if (o.unisonDirty || o.seenUnisonGeneration != op.unisonGeneration)
        {
            o.seenUnisonGeneration = op.unisonGeneration;
            o.updateUnison (op);
        }
        if (hard)
            startUnisonPhases (o, op);
    }
    if (hard)
    {
        subPhase = 0.0;
        noiseState[0] = noiseState[1] = noiseState[2] = 0.0;
        lastWhite = 0.0;
    }
}

// The release starts from the level reached, so a key let go at 0.4 during the attack fades from
// 0.4. fastFade is left alone: a voice under kill() keeps its short fade.
void SynthVoice::noteOff() noexcept
{
    clearPendingExpression();
    if (!active)
        return;
    releaseStart = ampLevel;
    releasePosition = 0.0;
    releaseAge = 0.0;
    ampState = envRelease;
    filterEnvState = envRelease;
}

// Fades an active voice out instead of cutting it, which would click; render() must go on being
// called until the fade ends. The filter envelope drops to zero at once.
void SynthVoice::kill() noexcept
{
    if (active)
    {
        fastFade = true;
        filterEnvState = envIdle;
        filterEnvLevel = 0.0;
        releaseStart = ampLevel;
        releasePosition = 0.0;
        ampState = envRelease;
    }
    else
    {
        ampState = envIdle;
        ampLevel = 0.0;
    }
}

// Maps a 0..1 input through a drawn table when there is one, otherwise through a power: 0.5 with
// exponent 2 gives 0.25. At v = 1 both table indices are the last entry, so nothing is read past
// the end.
double SynthVoice::response (int tableIndex, double v, double exponent) const noexcept
{
    v = std::clamp (v, 0.0, 1.0);
    if (params != nullptr && params->hasResponseTable[tableIndex])
    {
        const float* t = params->responseTable[tableIndex];
        const double pos = v * (SynthParams::tableSize - 1);
        const int i = std::min ((int)pos, SynthParams::tableSize - 1);
        const int j = std::min (i + 1, SynthParams::tableSize - 1);
        return t[i] + (t[j] - t[i]) * (pos - i);
    }
    return exponent == 1.0 ? v : std::pow (v, exponent);
}

// Sources are read as they stand when render() applies the routes: LFO values belong to this span,
// while the two envelopes still hold their level from the end of the last one. Unknown sources
// give 0.
double SynthVoice::modSourceValue (int source) const noexcept
{
    if (params == nullptr)
        return 0.0;
    switch (source)
    {
        case 0:
        case 1:
        case 2:
        case 3:
            return params->macros[source];
        case modSrcVelocity:
            // The amount blends towards full velocity: a response of 0.4 with amount 0.5 gives 1 -
            // 0.6 * 0.5 = 0.7, and amount 0 gives 1 however hard the key is struck.
            return 1.0 - (1.0 - response (0, velocity, params->velocityCurve)) * params->velocityAmount;
        case modSrcPressure:
            return response (1, pressure, params->pressureCurve);
        case modSrcSlide:
            return response (2, slide, params->slideCurve);
        case modSrcFilterEnv:
            return filterEnvLevel;
        case 8:
        case 9:
        case 10:
        case 11:
            // The index is 0 to 3 only while modSrcLfo1 is 8, so the literal cases above and the
            // enum must change together.
            return lfos[source - modSrcLfo1].value;
        case modSrcAmpEnv:
            return ampLevel;
        case modSrcX:
            return response (3, x, 1.0);
        default:
            return 0.0;
    }
}

// Expects xp within 0..1 and returns 0..1 for the built-in shapes; a route's bipolar flag is what
// turns that into a swing around zero. Shapes 5 and 6 depend on random values that runLfos()
// renews with each cycle.
double SynthVoice::lfoShapeValue (int k, double xp) const noexcept
{
    const auto& l = lfos[k];
    switch (std::clamp (params->lfo[k].shape, 0, 7))
    {
        case 0:
            return 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * xp);
        case 1:
            return xp < 0.5 ? 2.0 * xp : 2.0 - 2.0 * xp;
        case 2:
            return xp;
        case 3:
            return 1.0 - xp;
        case 4:
            return xp < 0.5 ? 1.0 : 0.0;
        case 5:
            return l.heldValue;
        case 6:
            // Eases from heldValue at 0 to nextValue at 1. runLfos() then moves nextValue into
            // heldValue, so the curve joins up across cycles.
            return l.heldValue + (0.5 - 0.5 * std::cos (std::numbers::pi * xp)) * (l.nextValue - l.heldValue);
        default:
        {
            const float* t = params->lfoTable[k];
            const double pos = std::clamp (xp, 0.0, 1.0) * (SynthParams::tableSize - 1);
            const int i = (int)pos;
            const int j = std::min (i + 1, SynthParams::tableSize - 1);
            return t[i] + (t[j] - t[i]) * (pos - i);
        }
    }
}

// Evaluates each LFO once for the span and only then moves its phase on by n samples, so the value
// belongs to the span's start. Free-running LFOs read sharedPhase, which this method does not
// advance; without a context the rate is 0 and the voice's own phases stand still.
void SynthVoice::runLfos (int n) noexcept
{
    const double fs = sampleRate;
    for (int k = 0; k < SynthParams::numLfos; ++k)
    {
        auto& l = lfos[k];
        const auto& lp = params->lfo[k];
        const bool oneShot = lp.mode == 1;
        const bool retrig = lp.retrigger || oneShot;
        const double rate = context != nullptr ? context->lfoRate[k] : 0.0;
        const double smoothing = std::clamp (lp.smooth, 0.0, 1.0);
        const int shape = std::clamp (lp.shape, 0, 7);

        const double ph = retrig ? l.phase : l.sharedPhase;
        double xp;
        if (oneShot && l.finished)
            xp = shape == 7 ? 1.0 : 0.99999;
        else if (oneShot)
            xp = std::min (ph, 1.0);
        else
            xp = frac (ph);
        const double raw = lfoShapeValue (k, xp);
        l.position = xp;

        if (smoothing > 0.0001 && !l.fresh)
        {
            // The smoothing time follows the rate: smooth 0.5 at 2 Hz gives 0.5 * 0.15 / 2 =
            // 0.0375 s. The floor of 0.05 Hz avoids a division by zero, and 2 s is the longest.
            const double tau = std::min (2.0, smoothing * 0.15 / std::max (rate, 0.05));
            l.smoothed += (1.0 - std::exp (-n / (tau * fs))) * (raw - l.smoothed);
            l.value = l.smoothed;
        }
        else
        {
            l.value = raw;
            l.smoothed = raw;
        }
        l.fresh = false;

        if (!retrig)
        {
            const auto cycle = (int32_t)std::floor (l.sharedPhase);
            // A change in the whole part of sharedPhase marks a new cycle. The new random value is
            // heard from the next span, as this one's was read above.
            if (cycle != l.lastCycle)
            {
                l.lastCycle = cycle;
                l.heldValue = l.nextValue;
                l.nextValue = rng.uniform();
            }
        }
        else if (!l.finished)
        {
            l.phase += n * rate / fs;
            if (l.phase >= 1.0)
            {
                if (oneShot)
                {
                    l.finished = true;
                    l.phase = 1.0;
                }
                else
                {
                    l.phase = frac (l.phase);
                    l.heldValue = l.nextValue;
                    l.nextValue = rng.uniform();
                }
            }
        }
    }
}

// Adds each route that is on to acc, which must arrive zeroed with numDirectModTargets + 1
// entries, the last being a flag. Effect-slot sums go into slotMods, which is cleared only if an
// earlier call wrote to it; slotModsPending tells render() whether to read it.
void SynthVoice::applyRoutes (double* acc) noexcept
{
    if (slotModsPending)
    {
        std::fill (std::begin (slotMods), std::end (slotMods), 0.0f);
        slotModsPending = false;
    }
    const int count = std::clamp (params->routeCount, 0, SynthParams::maxRoutes);
    for (int r = 0; r < count; ++r)
    {
        const auto& route = params->routes[r];
        if (!route.on)
            continue;
        double v = modSourceValue (route.source);
        if (route.curveOn)
        {
            v = std::clamp (v, 0.0, 1.0);
            // The curve has 33 points and 32 segments: v = 0.51 falls in segment 16 at t = 0.32.
            // The cap at 31 makes v = 1 read the last point through t = 1.
            const int i = std::min (31, (int)std::floor (32.0 * v));
            const double t = 32.0 * v - i;
            v = route.curve[i] + (route.curve[i + 1] - route.curve[i]) * t;
        }
        if (route.bipolar)
            v = 2.0 * v - 1.0;
        const double m = v * route.amount;
        const int t = route.target;
        // Level counts in octaves of gain and is doubled, so a route at full amount adds 2, which
        // render() turns into a factor of 4.
        if (t >= 0 && t < numDirectModTargets)
            acc[t] += t == modTgtLevel ? 2.0 * m : m;
        else if (t >= modTgtFirstSlot && t <= modTgtLastSlot)
        {
            // Targets 0 to 47 are parameters 0 to 3 of twelve slots, those from 48 on are
            // parameters 4 to 7. For u = 53, slot is 5 / 4 = 1 and param is 1 + 4 = 5, giving
            // slotMods[13].
            const int u = t - modTgtFirstSlot;
            const int slot = (u % 48) / 4;
            const int param = u >= 48 ? (u % 4) + 4 : u % 4;
            slotMods[slot * 8 + param] += (float)m;
            slotModsPending = true;
        }
        if (route.source == modSrcX && t >= modTgtPanA && t <= modTgtNoisePan)
            acc[numDirectModTargets] = 1.0; // the route takes over X from the default panning
    }
}

// Adds n samples to left and right, so the caller must supply buffers with defined contents. The
// early return leaves both the buffers and the voice's state as they were.
void SynthVoice::render (float* left, float* right, int n) noexcept
{
    if (!active || params == nullptr || osc[0].wavetable == nullptr || n <= 0)
        return;
    const SynthParams& P = *params;
    const double fs = sampleRate;

    // The floor of one sample stands in for a time of zero: the level then covers 99.9 % of the
    // distance in a single step.
    decayCoeff = std::exp (-ln1000 / std::max (1.0, fs * std::max (0.0, P.decay)));
    fastFadeCoeff = std::exp (-ln1000 / std::max (1.0, fs * 0.003));
    filterDecayCoeff = std::exp (-ln1000 / std::max (1.0, fs * std::max (0.0, P.filterEnvDecay)));
    filterReleaseCoeff = std::exp (-ln1000 / std::max (1.0, fs * std::max (0.0, P.filterEnvRelease)));

    age += n / fs;
    if (releaseAge >= 0.0)
        releaseAge += n / fs;

    if (seenRoutesGeneration != P.routesGeneration)
    {
        seenRoutesGeneration = P.routesGeneration;
        osc[0].unisonDirty = osc[1].unisonDirty = true;
    }
    routesReadFilterEnv = false;
    for (int r = 0; r < std::clamp (P.routeCount, 0, SynthParams::maxRoutes); ++r)
        routesReadFilterEnv = routesReadFilterEnv || P.routes[r].source == modSrcFilterEnv;

    for (int i = 0; i < 2; ++i)
        if (osc[i].unisonDirty || osc[i].seenUnisonGeneration != P.osc[i].unisonGeneration)
        {
            osc[i].seenUnisonGeneration = P.osc[i].unisonGeneration;
            osc[i].updateUnison (P.osc[i]);
        }

    const double glide = std::clamp (P.glide, 0.0, 2.0);
    // Covers 63 % of the remaining distance per glide time, with the whole span as one step. An
    // octave with glide 0.1 has about 4.4 semitones to go after 0.1 s.
    if (glide > 0.0001)
        currentPitch += (1.0 - std::exp (-n / (glide * fs))) * (note - currentPitch);
    else
        currentPitch = note;

    const double basePitch = 12.0 * P.octave + currentPitch + bend + P.semitone;

    runLfos (n);

    double m[numDirectModTargets + 1]{};
    applyRoutes (m);
    const bool defaultXPan = m[numDirectModTargets] == 0.0;

    // Modulated unison layouts are rebuilt only when the route sums actually moved.
    const double detuneMods[2] = {100.0 * m[modTgtDetuneA], 100.0 * m[modTgtDetuneB]};
    const double blendMods[2] = {m[modTgtBlendA], m[modTgtBlendB]};
    const double widthMods[2] = {m[modTgtWidthA], m[modTgtWidthB]};
    for (int i = 0; i < 2; ++i)
    {
        auto& o = osc[i];
        // Compared with the values of the last rebuild, not the last span, so a slow drift adds up
        // until it passes the threshold.
        if (std::abs (detuneMods[i] - o.detuneMod) > 0.001 || std::abs (blendMods[i] - o.blendMod) > 0.0001 ||
            std::abs (widthMods[i] - o.widthMod) > 0.0001)
        {
            o.detuneMod = detuneMods[i];
            o.blendMod = blendMods[i];
            o.widthMod = widthMods[i];
            o.updateUnison (P.osc[i]);
        }
    }

    filter.enabled = P.filterOn;
    filter.type = P.filterType;
    filter.setResonance (std::clamp (P.resonance + m[modTgtResonance], 0.0, 1.0));
    filter.setDrive (std::clamp (P.drive + m[modTgtDrive], 0.0, 1.0));

    const double w = std::clamp (P.filterMix + m[modTgtFilterMix], 0.0, 1.0);
    voiceGain = m[modTgtLevel] == 0.0 ? 1.0 : std::pow (2.0, std::clamp (m[modTgtLevel], -10.0, 2.0));
    const double g = voiceGain;

    // X pans the voice by default: x = 0 gives -1 and x = 0.5 the centre. The pan works as a
    // balance: at 0.5 the left gain drops to 0.5 and the right stays at 1.
    const double panP = std::clamp (P.pan + m[modTgtPan] + (defaultXPan ? 2.0 * (x - 0.5) : 0.0), -1.0, 1.0);
    const double panL = std::min (1.0, 1.0 - panP);
    const double panR = std::min (1.0, 1.0 + panP);

    if (P.filterOn)
    {
        const double velSource = 1.0 - (1.0 - response (0, velocity, P.velocityCurve)) * P.velocityAmount;
        // Sums the influences in octaves, so they multiply in Hz: with the response and
        // pressureToCutoff at 1, pressure adds 2 octaves and 1000 Hz becomes 4000 Hz. Key tracking
        // is neutral at note 60.
        const double octaves = P.keyTrack * (basePitch - 60.0) / 12.0 +
                               2.0 * response (1, pressure, P.pressureCurve) * P.pressureToCutoff +
                               2.5 * response (2, slide, P.slideCurve) * P.slideToCutoff + 10.0 * m[modTgtCutoff] +
                               P.velocityToCutoff * velSource + P.filterEnvAmount * filterEnvLevel;
        const double target = std::clamp (P.cutoff * std::pow (2.0, octaves), 20.0, 20000.0);
        // A 15 ms time constant softens the steps between spans. firstSpan is cleared only while
        // the filter is on, so a hard-started note whose filter comes on later also begins at the
        // target.
        if (!firstSpan)
            smoothedCutoff += (1.0 - std::exp (-n / (0.015 * fs))) * (target - smoothedCutoff);
        else
            smoothedCutoff = target;
        firstSpan = false;
        filter.setCutoff (std::clamp (smoothedCutoff, 20.0, 20000.0));
    }

    // Per-voice effects: coefficient targets once per span, smoothing and DSP per sample.
    const bool fxOn = fx != nullptr && fx->published;
    const int fxCount = fxOn ? (int)std::min<uint32_t> (fx->count[0], SynthFxSnapshot::slotsPerChain) : 0;
    for (int j = 0; j < fxCount; ++j)
        if (fx->records[0][j].kind == fxKindShaper)
            fxTargets[j] = ShaperSlot::coefficients (fx->records[0][j], slotModsPending ? slotMods + j * 8 : nullptr);
    bool sendOn = false;
    float sendTarget = 0.0f;
    if (fxOn && sendLeft != nullptr && sendRight != nullptr && fx->sendSlot >= 0)
    {
        // Parameter 6 of the slot in chain 1 is the send amount. slotMods holds chain 0's slots
        // first, hence the offset by slotsPerChain, with 8 values to each slot.
        const int s = fx->sendSlot;
        const float off = slotModsPending ? slotMods[(SynthFxSnapshot::slotsPerChain + s) * 8 + 6] : 0.0f;
        sendTarget = std::clamp (fx->records[1][s].p[6] + off, 0.0f, 1.0f);
        if (sendFirst)
            sendLevel = sendTarget;
        sendFirst = false;
        sendOn = true;
    }

    // Oscillator spans. The phase-modulation cap needs the modulator's increment up front.
    OscSpanInput in[2];
    const double levelMods[2] = {m[modTgtLevelA], m[modTgtLevelB]};
    const double panMods[2] = {m[modTgtPanA], m[modTgtPanB]};
    const double posMods[2] = {m[modTgtWtPosA], m[modTgtWtPosB]};
    const double pitchMods[2] = {m[modTgtPitchA], m[modTgtPitchB]};
    const double shapeMods[2] = {m[modTgtShapeA], m[modTgtShapeB]};
    const double crossMods[2] = {m[modTgtCrossA], m[modTgtCrossB]};
    for (int i = 0; i < 2; ++i)
    {
        in[i].basePitch = basePitch;
        in[i].pitchMod = pitchMods[i];
        in[i].levelMod = levelMods[i];
        in[i].panMod = panMods[i];
        in[i].positionMod = posMods[i];
        in[i].shapeMod = shapeMods[i];
        in[i].crossMod = crossMods[i];
        in[i].sampleRate = fs;
        in[i].tuningA4 = P.tuningA4;
    }

    const Wavetable* subTable =
        basicTables != nullptr ? basicTables[subTableIndex[std::clamp (P.subShape, 0, 3)]] : nullptr;
    const bool aSounding = P.osc[0].enabled && osc[0].wavetable != nullptr;
    const bool bSounding = P.osc[1].enabled && osc[1].wavetable != nullptr;
    // Cross mode 4 uses the sub as modulator, so the sub has to run for it even when switched off;
    // it is then kept out of the mix.
    const bool subNeededForCross = (aSounding && P.osc[0].crossMode == 4) || (bSounding && P.osc[1].crossMode == 4);
    const bool subRuns = subTable != nullptr && (P.subOn || subNeededForCross);
    const double subInc = std::pow (2.0, (12.0 * P.subOctave + basePitch - 69.0) / 12.0) * P.tuningA4 / fs;
    const int subMip = mipLevelForIncrement (subInc);
    const double subLv = std::clamp (P.subLevel + m[modTgtSubLevel], 0.0, 1.0);
    const double subP = std::clamp (P.subPan + m[modTgtSubPan], -1.0, 1.0);
    const double subGainL = subLv * 0.70710678 * std::min (1.0, 1.0 - subP);
    const double subGainR = subLv * 0.70710678 * std::min (1.0, 1.0 + subP);

    const double firstIncA =
        aSounding ? SynthOscillator::baseIncrement (P.osc[0], in[0]) * osc[0].unison[0].ratio : 0.0;
    const double firstIncB =
        bSounding ? SynthOscillator::baseIncrement (P.osc[1], in[1]) * osc[1].unison[0].ratio : 0.0;
    // Must be set before prepareSpan(). Mode 1 takes the other oscillator's increment, mode 4 the
    // sub's, and the remaining modes pass 0.
    in[0].modulatorIncrement = P.osc[0].crossMode == 4 ? subInc : (P.osc[0].crossMode == 1 ? firstIncB : 0.0);
    in[1].modulatorIncrement = P.osc[1].crossMode == 4 ? subInc : (P.osc[1].crossMode == 1 ? firstIncA : 0.0);
    osc[0].prepareSpan (P.osc[0], in[0], n);
    osc[1].prepareSpan (P.osc[1], in[1], n);
    const bool runA = osc[0].spanActive, runB = osc[1].spanActive;

    const double noiseLv = P.noiseOn ? std::clamp (P.noiseLevel + m[modTgtNoiseLevel], 0.0, 1.0) : 0.0;
    const double noiseP = std::clamp (P.noisePan + m[modTgtNoisePan], -1.0, 1.0);
    static constexpr double colourGain[4] = {1.0, 1.38, 0.655, 1.29};
    const int colour = P.noiseColour;
    const double noiseGain = noiseLv * 0.5 * colourGain[std::clamp (colour, 0, 3)];
    const double noiseGainL = noiseGain * std::min (1.0, 1.0 - noiseP);
    const double noiseGainR = noiseGain * std::min (1.0, 1.0 + noiseP);

    const uint32_t routing = P.filterRouting;
    const double attackStep = 1.0 / std::max (1.0, fs * std::max (0.0, P.attack));
    const double holdSamples = fs * std::max (0.0, P.hold);
    const double sustain = std::clamp (P.sustain, 0.0, 1.0);
    const double releaseStep = 1.0 / std::max (1.0, fs * std::max (0.0, P.release));
    const double releaseCurve = P.releaseCurve;
    // The filter envelope costs work on each sample, so it runs only when the cutoff or a route
    // reads it; otherwise it stands still.
    const bool filterEnvRuns = P.filterEnvAmount != 0.0 || routesReadFilterEnv;
    const double fAttackStep = 1.0 / std::max (1.0, std::max (0.0, P.filterEnvAttack) * fs);
    const double fSustain = std::clamp (P.filterEnvSustain, 0.0, 1.0);
    const uint32_t crossA = P.osc[0].crossMode;
    const uint32_t crossB = P.osc[1].crossMode;

    // Without cross modulation the oscillators do not read each other sample by sample, so each
    // renders a chunk at a time with its unison voices as packed lanes.
    const bool chunked = !perSampleOscillators && (!runA || crossA == 0) && (!runB || crossB == 0);
    constexpr int chunk = SynthOscillator::chunkSize;
    alignas (64) float chunkL[2][chunk];
    alignas (64) float chunkR[2][chunk];
    int chunkStart = 0;

    for (int i = 0; i < n; ++i)
    {
        if (chunked && (i == 0 || i - chunkStart == chunk))
        {
            chunkStart = i;
            const int count = std::min (chunk, n - i);
            if (runA)
                osc[0].renderChunk (P.osc[0], chunkL[0], chunkR[0], count);
            if (runB)
                osc[1].renderChunk (P.osc[1], chunkL[1], chunkR[1], count);
        }

        switch (ampState)
        {
            case envAttack:
                ampLevel += attackStep;
                if (ampLevel >= 1.0)
                {
                    ampLevel = 1.0;
                    holdCounter = 0.0;
                    ampState = envHold;
                }
                break;
            case envHold:
                holdCounter += 1.0;
                if (holdSamples <= holdCounter + 1.0)
                    ampState = envDecay;
                break;
            case envDecay:
                ampLevel = sustain + (ampLevel - sustain) * decayCoeff;
                // The decay approaches sustain without reaching it, so it snaps there once within
                // 0.0005. Raising sustain above the current level in mid-decay also ends the
                // stage.
                if (ampLevel - sustain <= 0.0005)
                {
                    ampLevel = sustain;
                    ampState = envSustain;
                }
                break;
            case envSustain:
                ampLevel = sustain;
                break;
            case envRelease:
                if (fastFade)
                {
                    ampLevel *= fastFadeCoeff;
                    if (ampLevel <= 0.0001)
                    {
                        ampLevel = 0.0;
                        active = false;
                        ampState = envIdle;
                        fastFade = false;
                    }
                }
                else
                {
                    releasePosition += releaseStep;
                    // releaseCurve bends the fade: with 5, about 3 % of releaseStart (0.5 to the
                    // fifth power) is left half-way through. Steep curves pass 0.0001 early, which
                    // ends the voice before its release time is up.
                    if (releasePosition < 1.0)
                        ampLevel = releaseStart * std::pow (1.0 - releasePosition, releaseCurve);
                    if (releasePosition >= 1.0 || ampLevel <= 0.0001)
                    {
                        ampLevel = 0.0;
                        active = false;
                        ampState = envIdle;
                    }
                }
                break;
            default:
                break;
        }

        if (filterEnvRuns)
        {
            switch (filterEnvState)
            {
                case envAttack:
                    filterEnvLevel += fAttackStep;
                    if (filterEnvLevel >= 1.0)
                    {
                        filterEnvLevel = 1.0;
                        filterEnvState = envDecay;
                    }
                    break;
                case envDecay:
                    filterEnvLevel = fSustain + (filterEnvLevel - fSustain) * filterDecayCoeff;
                    if (filterEnvLevel - fSustain <= 0.0005)
                    {
                        filterEnvLevel = fSustain;
                        filterEnvState = envSustain;
                    }
                    break;
                case envSustain:
                    filterEnvLevel = fSustain;
                    break;
                case envRelease:
                    filterEnvLevel *= filterReleaseCoeff;
                    if (filterEnvLevel <= 0.0001)
                    {
                        filterEnvLevel = 0.0;
                        filterEnvState = envIdle;
                    }
                    break;
                default:
                    break;
            }
        }

        if (!active)
            return;

        float dryL = 0.0f, dryR = 0.0f, wetL = 0.0f, wetR = 0.0f;
        // Bits 1, 2, 4 and 8 of filterRouting send oscillator A, oscillator B, sub and noise to
        // the filtered bus; a clear bit keeps the source dry.
        auto toBus = [&] (uint32_t bit, float l, float r)
        {
            if ((routing & bit) != 0)
                wetL += l, wetR += r;
            else
                dryL += l, dryR += r;
        };

        if (chunked)
        {
            if (runA)
                toBus (1u, chunkL[0][i - chunkStart], chunkR[0][i - chunkStart]);
            if (runB)
                toBus (2u, chunkL[1][i - chunkStart], chunkR[1][i - chunkStart]);
        }
        else if (runA)
        {
            float md = 0.0f;
            // A runs before B and the sub, so it is modulated by their previous sample, while B
            // gets A's current one.
            if (crossA != 0 && P.osc[0].crossAmount + m[modTgtCrossA] > 0.0)
                md = P.osc[0].crossMode == 4 ? subSample : osc[1].latestSample;
            float l, r;
            osc[0].renderSample (P.osc[0], md, l, r);
            toBus (1u, l, r);
        }
        if (runB && !chunked)
        {
            float md = 0.0f;
            if (crossB != 0 && P.osc[1].crossAmount + m[modTgtCrossB] > 0.0)
                md = P.osc[1].crossMode == 4 ? subSample : osc[0].latestSample;
            float l, r;
            osc[1].renderSample (P.osc[1], md, l, r);
            toBus (2u, l, r);
        }
        if (subRuns)
        {
            subPhase += subInc;
            subPhase -= std::floor (subPhase);
            const float y = subTable->readFrame (0, subMip, subPhase);
            // Stored before the sub's gain, so the sub's level does not change the modulation
            // depth.
            subSample = y;
            if (P.subOn)
                toBus (4u, (float)(y * subGainL), (float)(y * subGainR));
        }
        if (noiseLv > 0.0)
        {
            const double wn = 2.0 * rng.uniform() - 1.0;
            double nz;
            switch (colour)
            {
                case 1:
                    noiseState[0] = 0.99765 * noiseState[0] + 0.099046 * wn;
                    noiseState[1] = 0.963 * noiseState[1] + 0.2965164 * wn;
                    noiseState[2] = 0.57 * noiseState[2] + 1.0526913 * wn;
                    nz = (noiseState[0] + noiseState[1] + noiseState[2] + 0.1848 * wn) * 0.25;
                    break;
                case 2:
                    noiseState[0] = 0.985 * noiseState[0] + 0.12 * wn;
                    nz = 2.2 * noiseState[0];
                    break;
                case 3:
                    nz = 0.55 * (wn - lastWhite);
                    break;
                default:
                    nz = wn;
                    break;
            }
            // Kept for each colour, so that a switch to colour 3 takes its difference against the
            // noise value drawn just before.
            lastWhite = wn;
            toBus (8u, (float)(nz * noiseGainL), (float)(nz * noiseGainR));
        }

        if (P.filterOn)
        {
            const float fl = filter.processSample (wetL, 0);
            const float fr = filter.processSample (wetR, 1);
            if (w < 0.999)
            {
                wetL = (float)(wetL + (fl - wetL) * w);
                wetR = (float)(wetR + (fr - wetR) * w);
            }
            else
            {
                wetL = fl;
                wetR = fr;
            }
        }

        // Envelope and voice gain come after the filter but before the shapers, so a shaper's
        // distortion follows the level of the note.
        float L = (float)((dryL + wetL) * ampLevel * g);
        float R = (float)((dryR + wetR) * ampLevel * g);
        for (int j = 0; j < fxCount; ++j)
        {
            const FxRenderRecord& rec = fx->records[0][j];
            if (rec.kind != fxKindShaper)
                continue;
            FxSlotState& st = fxSlots[j];
            const ShaperCoeffs& tg = fxTargets[j];
            // The first sample takes the targets as they are; gliding there from the default
            // values would be heard at the start of the note.
            if (!st.initialised)
            {
                st.smoothed = tg;
                st.initialised = true;
            }
            else
            {
                const float k = paramSmoothing;
                st.smoothed.drive += (tg.drive - st.smoothed.drive) * k;
                st.smoothed.bias += (tg.bias - st.smoothed.bias) * k;
                st.smoothed.low += (tg.low - st.smoothed.low) * k;
                st.smoothed.high += (tg.high - st.smoothed.high) * k;
                st.smoothed.mix += (tg.mix - st.smoothed.mix) * k;
            }
            const float level = std::max (std::abs (L), std::abs (R)) * st.smoothed.drive;
            // Peak meter: rises at once, falls with an 80 ms time constant, and reads the driven
            // level ahead of the shaper.
            st.meter = level > st.meter ? level : st.meter * followerRelease;
            L = ShaperSlot::processSample (rec, st.smoothed, st.left, L, tiltCoeff);
            R = ShaperSlot::processSample (rec, st.smoothed, st.right, R, tiltCoeff);
        }
        const float outL = (float)(L * panL), outR = (float)(R * panR);
        left[i] += outL;
        right[i] += outR;
        if (sendOn)
        {
            sendLevel += (sendTarget - sendLevel) * paramSmoothing;
            sendLeft[i] += outL * sendLevel;
            sendRight[i] += outR * sendLevel;
        }
    }
}
