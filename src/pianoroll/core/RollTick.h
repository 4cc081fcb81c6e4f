#pragma once

#include "pianoroll/core/RollContext.h"

#include <cstdint>
#include <vector>

namespace quillotone
{

// What one tick reads of the processor, loaded once (atomics) at its start; a roll without a
// processor ticks with the defaults.
struct TickInputs
{
    bool hasProcessor = false;
    bool isPlugin = false;
    bool internalPlaying = false;
    bool hostPlaying = false;
    bool hostPositionValid = false;
    double hostPosition = 0.0;
    std::uint32_t hostSignature = 0; // packed (numerator << 16 | denominator), 0 none
    bool recordArmed = false;
    int processorSoloCount = 0;
    std::array<std::uint64_t, 2> heldKeys{};
    bool heldKeysActive = false;
    float uiScale = 1.0f;
};

// What a tick asks of the roll and the processor beyond the context.
struct TickActions
{
    juce::Timer& timer;
    std::function<void (int numerator, int denominator, bool fromHost)> setTimeSignature;
    std::function<void (int count)> setProcessorSoloCount;
    std::function<void (int ms)> restartTimer; // step 36
};

struct TickStep
{
    const char* name;
    // False ends the tick after this step.
    bool (*run) (RollContext&, const TickInputs&, TickActions&);
};

// The roll's 33 ms loop as named steps, in order.
const std::vector<TickStep>& getRollTickSteps();
void runRollTick (RollContext&, const TickInputs&, TickActions&);

// Whether anything keeps the loop running (the idle test of the last step).
bool rollTickHasWork (const RollContext&, const TickInputs&);

} // namespace quillotone
