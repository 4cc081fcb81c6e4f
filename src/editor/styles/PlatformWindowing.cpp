/*
 * Answers display and run-mode questions through the one object that get hands out, which
 * setForTesting can swap.
 */
#include "editor/styles/PlatformWindowing.h"

#include "settings/AppSettings.h"

namespace
{
    // Not owned: the replacement must live as long as it is set, and null brings the real object
    // back.
    PlatformWindowing* replacementWindowing = nullptr;
}

std::optional<PlatformWindowing::DisplayAreas> PlatformWindowing::displayFor (juce::Rectangle<int> area) const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* d = displays.getDisplayForRect (area);
    if (d == nullptr)
        d = displays.getPrimaryDisplay();
    // The primary display stands in when none matches the area; with no display at all the result
    // is empty.
    if (d == nullptr)
        return std::nullopt;
    return DisplayAreas {d->totalArea, d->userArea};
}

bool PlatformWindowing::isStandalone() const
{
    return !AppSettings::instance().isPluginInstance;
}

PlatformWindowing& PlatformWindowing::get()
{
    static PlatformWindowing real;
    return replacementWindowing != nullptr ? *replacementWindowing : real;
}

void PlatformWindowing::setForTesting (PlatformWindowing* replacement)
{
    replacementWindowing = replacement;
}
