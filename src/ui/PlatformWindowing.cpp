#include "ui/PlatformWindowing.h"

#include "settings/AppSettings.h"

namespace
{
    PlatformWindowing* replacementWindowing = nullptr;
}

std::optional<PlatformWindowing::DisplayAreas> PlatformWindowing::displayFor (juce::Rectangle<int> area) const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* d = displays.getDisplayForRect (area);
    if (d == nullptr)
        d = displays.getPrimaryDisplay();
    if (d == nullptr)
        return std::nullopt;
    return DisplayAreas {d->totalArea, d->userArea};
}

std::optional<PlatformWindowing::DisplayAreas> PlatformWindowing::mainDisplay() const
{
    if (auto* d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return DisplayAreas {d->totalArea, d->userArea};
    return std::nullopt;
}

std::optional<PlatformWindowing::DisplayAreas> PlatformWindowing::displayUnderMouse() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* d = displays.getDisplayForPoint (juce::Desktop::getMousePosition());
    if (d == nullptr)
        return mainDisplay();
    return DisplayAreas {d->totalArea, d->userArea};
}

juce::Rectangle<int> PlatformWindowing::allDisplaysArea() const
{
    return juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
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
