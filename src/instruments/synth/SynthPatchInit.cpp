#include "instruments/synth/SynthPatchInit.h"

#include "instruments/synth/BuiltInSynth.h"
#include "instruments/synth/Wavetable.h"

#include <vector>

namespace
{
    PitchPoint point (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }
} // namespace

void initialiseSynthPatch (BuiltInSynth& s)
{
    // Held through the steps, so the table step 5 installs is not built again after step 1 lets
    // go of the one playing (building a factory table costs far more than the rest).
    const auto shapeSteps = sharedFactoryWavetable (9);

    // 1. Oscillator A: the basic sine (which also drops a custom table), no transposition, one voice.
    s.setOscWave (0, 0);
    s.setOctave (0);
    s.setSemitone (0);
    s.setUnison (1, 0);
    s.setWavetablePosition (0.0, 0);

    // 2. The four LFOs: drawn shape, synced quarter notes, retriggered, and a plain triangle.
    const std::vector<PitchPoint> triangle{point (0.0, -1.0), point (0.5, 1.0), point (1.0, -1.0)};
    for (int n = 0; n < SynthParams::numLfos; ++n)
    {
        s.setLfoShape (7, n);
        s.setLfoDivision (4, n);
        s.setLfoSync (true, n);
        s.setLfoRetrigger (true, n);
        s.setLfoRate (2.0, n);
        s.setLfoPhase (0.0, n);
        s.setLfoMode (0, n);
        s.setLfoSmooth (0.0, n);
        s.setLfoCustomShape (triangle, n);
    }
    // The rates follow on the audio thread, which derives them from the published record at every
    // block start (deriving them here would write the render's own state from this thread).

    // 3. No drawn expression curves.
    for (int i = 0; i < 4; ++i)
        s.setExpressionCurve (i, {});

    // 4. Oscillator A's unison and the spreads.
    s.setUnisonMode (0, 0);
    s.setUnisonStack (0, 0);
    s.setDetune (25.0, 0);
    s.setBlend (0.75, 0);
    s.setStereoWidth (1.0, 0);
    s.setWavetableSpread (0.0, 0);
    s.setWavetableSpread (0.0, 1);
    s.setFilterKeyTrack (0.0);

    // 5. Oscillator A plays factory table 9, "Shape Steps".
    s.loadFactoryWavetable (9, 0);

    // 6. The two layers: A on, B off, both centred and untransposed.
    for (int o = 0; o < 2; ++o)
    {
        s.setOscOn (o == 0, o);
        s.setOscLevel (1.0, o);
        s.setOscPan (0.0, o);
        s.setOscPitch (o, 0, 0, 0.0);
    }

    // 7. Per oscillator.
    s.setOscFalloff (0.0, 0);
    s.setOscPhaseOffset (0.0, 0);
    s.setOscPhaseRandom (1.0, 0);
    s.setOscWave (1, 1);
    s.setWavetablePosition (0.0, 1);
    s.setOscFalloff (0.0, 1);
    s.setOscPhaseOffset (0.0, 1);
    s.setOscPhaseRandom (0.0, 1);
    for (int o = 0; o < 2; ++o)
    {
        s.setUnison (1, o);
        s.setDetune (25.0, o);
        s.setBlend (0.75, o);
        s.setStereoWidth (1.0, o);
        s.setUnisonMode (0, o);
        s.setUnisonStack (0, o);
        s.setOscShape (0, 0.0, o);
        s.setOscCross (0, 0.0, o);
    }

    // 8. Sub and noise off.
    s.setSubOscillator (false, 0, -1, 0.5);
    s.setNoise (false, 0, 0.3);

    // 9. Output level.
    s.setLevelDb (-8.0f);

    // 10. Amplitude envelope.
    s.setAttack (0.005);
    s.setHold (0.0);
    s.setDecay (0.1);
    s.setSustain (0.7);
    s.setRelease (0.05);
    s.setReleaseCurve (5.0);

    // 11. Filter off and open.
    s.setFilterOn (false);
    s.setFilterType (1);
    s.setFilterCutoff (20000.0);
    s.setFilterResonance (0.0);
    s.setFilterDrive (0.0);
    s.setFilterMix (1.0);

    // 12. Phase, tuning, glide, pan.
    s.setPhase (0.0);
    s.setPhaseRandom (1.0);
    s.setTuning (440.0);
    s.setGlide (0.0);
    s.setPan (0.0);

    // 13. Expression.
    s.setPressureToCutoff (0.0);
    s.setPressureCurve (1.0);
    s.setSlideToCutoff (0.0);
    s.setSlideCurve (1.0);
    s.setVelocityAmount (1.0);
    s.setVelocityCurve (1.0);
    s.setVelocityToCutoff (0.0);
    s.setFilterEnvAmount (0.0);

    // 14. All four sources through the filter.
    s.setFilterRouting (15);

    // 15. Filter envelope.
    s.setFilterEnvAttack (0.005);
    s.setFilterEnvDecay (0.2);
    s.setFilterEnvSustain (0.0);
    s.setFilterEnvRelease (0.1);

    // 16. Sub and noise pans.
    s.setSubPan (0.0);
    s.setNoisePan (0.0);

    // 17. Macros.
    for (int i = 0; i < 4; ++i)
    {
        s.setMacro (i, 0.0);
        s.setMacroName (i, {});
    }

    // 18. No modulation routes; the voices get the new list.
    s.clearModRoutes();
    s.rebuildModRoutes();
}

void resetSynthExpressionPads (BuiltInSynth& s)
{
    s.setPressureToCutoff (1.0);
    s.setPressureCurve (1.0);
    s.setSlideToCutoff (1.0);
    s.setSlideCurve (1.0);
    s.setPan (0.0);
    s.setVelocityAmount (1.0);
    s.setVelocityCurve (1.0);
}
