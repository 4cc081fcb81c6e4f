#pragma once

#include "pianoroll/core/RollContext.h"

#include <cstdint>
#include <vector>

class ScanLayerList;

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
    double internalPosition = 0.0; // the processor's own playhead (beats)
    std::uint32_t hostSignature = 0; // packed (numerator << 16 | denominator), 0 none
    bool recordArmed = false;
    int processorSoloCount = 0;
    std::array<std::uint64_t, 2> heldKeys{};
    bool heldKeysActive = false;
    float uiScale = 1.0f;
    double tempoBpm = 0.0;
    bool noteDragFlag = false;     // the processor's flag that a note drag runs
    bool hasLinkedSource = false;  // the processor mirrors another instance's notes
    ScanLayerList* scanLayers = nullptr; // the processor's scan layers (message thread)
};

// What a tick asks of the roll and the processor beyond the context.
struct TickActions
{
    juce::Timer& timer;
    std::function<void (int numerator, int denominator, bool fromHost)> setTimeSignature {};
    std::function<void (int count)> setProcessorSoloCount {};
    std::function<void (int ms)> restartTimer {}; // step 36
    std::function<void()> clearNoteDragFlag {};
    // The processor copies its linked source's notes again when they moved on.
    std::function<void()> resyncLinkedNotes {};
    // Other registered instances of the program in this process.
    std::function<int()> countOtherInstances {};
    // A scan notice ("Scanned the first ..."): title and text.
    std::function<void (const juce::String& title, const juce::String& text)> showStatusToast {};
    // The host's signature differs while playback runs: it waits (the roll says so once).
    std::function<void (int numerator, int denominator)> hostSignatureWaits {};
    // The watched instances brought up to date and handed to the registry when they changed.
    std::function<void()> refreshLinkWatch {};
    // What the tick began with (runRollTick sets it): whether it had work, and the layout its steps
    // set without a repaint of their own. Going idle shows the last frame only after work or a
    // layout change; a tick woken with nothing to do leaves the roll as it is. Steps run one by
    // one (no start seen) repaint on going idle.
    struct Start
    {
        bool seen = false, hadWork = false;
        int bottomBarHeight = 0;
        double beatsPerBar = 0.0;
    } start {};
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
