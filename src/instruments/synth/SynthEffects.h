#pragma once

#include "model/PitchPoint.h"

#include <array>
#include <cstdint>
#include <vector>

// The synthesizer's effect slots: chain 0 runs inside every voice, chain 1 on the mixed output.
// Slots are edited on the message thread and rendered from an immutable snapshot (SynthFxSnapshot)
// that the audio thread picks up at the start of a block.

enum SynthFxKind : uint32_t
{
    fxKindShaper = 0,
    fxKindReverb = 4
};

// Editing-side slot.
struct SynthEffectSlot
{
    static constexpr int numParams = 8;
    uint32_t kind = fxKindShaper;
    bool enabled = true;
    float p[numParams]{};
    std::vector<PitchPoint> curve; // x 0..1 stands for inputs -1..1
    int32_t subMode = 0;

    // A new slot of this kind with its defaults (shaper: soft tanh curve, 12 dB drive; reverb: plate).
    static SynthEffectSlot makeDefault (uint32_t kind);
    static std::vector<PitchPoint> defaultShaperCurve();
};

struct ShaperCoeffs
{
    float drive = 1.0f, bias = 0.0f, low = 1.0f, high = 1.0f, mix = 1.0f;
};

// One slot as the renderers read it.
struct FxRenderRecord
{
    static constexpr int tableSize = 2048;
    int32_t kind = -1;
    float drive = 1.0f, bias = 0.0f, low = 1.0f, high = 1.0f, mix = 1.0f, outGain = 1.0f;
    float p[SynthEffectSlot::numParams]{};
    int32_t subMode = 0;
    float transfer[tableSize]{};
    float integral[tableSize]{};
    float fPlus = 1.0f, fMinus = -1.0f, integralPlus = 0.0f;

    void makeEmpty() noexcept;
};

struct SynthFxSnapshot
{
    static constexpr int slotsPerChain = 6;
    uint32_t count[2]{};
    int32_t sendSlot = -1;
    bool published = false; // false stands for "no snapshot" (both chains empty)
    FxRenderRecord records[2][slotsPerChain];
};

// Per channel state of one shaper: input history, the 2x stream, the antiderivative memory, the DC
// blocker, the tilt low-pass and the dry delay.
struct ShaperChannelState
{
    float in[4]{};     // s0 newest
    float stream[7]{}; // shaped samples and midpoints, newest first
    float prevX = 0.0f, prevF = 0.0f;
    bool started = false;
    float dcIn = 0.0f, dcOut = 0.0f;
    float lp = 0.0f;
    float dry[3]{}; // dry[2] is the input of three samples ago

    void reset() noexcept { *this = ShaperChannelState{}; }
};

struct ShaperSlot
{
    // Five coefficients of a record with four modulation offsets (p0..p3), may be null for none.
    static ShaperCoeffs coefficients (const FxRenderRecord& r, const float* mods) noexcept;
    static float processSample (const FxRenderRecord& r, const ShaperCoeffs& c, ShaperChannelState& s, float x,
                                float tilt) noexcept;

    static float transferAt (const FxRenderRecord& r, float x) noexcept;
    static float integralAt (const FxRenderRecord& r, float x) noexcept;
};

// Fills a render record from a slot of the given chain (message thread): kind -1 for anything that
// cannot be rendered there.
void buildFxRecord (const SynthEffectSlot& slot, int chain, FxRenderRecord& out);

// Effect-slot modulation target of parameter p (0..7) of slot s (0..11).
constexpr int fxModTarget (int slot, int param)
{
    return param < 4 ? 64 + 4 * slot + param : 112 + 4 * slot + (param - 4);
}
