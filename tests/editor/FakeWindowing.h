#pragma once

#include "ui/PlatformWindowing.h"

// A desktop of the test's choosing, in place of the real one while it lives.
struct FakeWindowing : PlatformWindowing
{
    std::optional<DisplayAreas> display;
    juce::Rectangle<int> screen {0, 0, 800, 600};
    bool onDesktop = true, standalone = false;
    mutable int desktopQueries = 0;

    FakeWindowing() { PlatformWindowing::setForTesting (this); }
    ~FakeWindowing() override { PlatformWindowing::setForTesting (nullptr); }

    void setUserArea (int w, int h) { display = DisplayAreas {{0, 0, w, h + 40}, {0, 0, w, h}}; }

    std::optional<DisplayAreas> displayFor (juce::Rectangle<int>) const override { return display; }
    std::optional<DisplayAreas> mainDisplay() const override { return display; }
    std::optional<DisplayAreas> displayUnderMouse() const override { return display; }
    juce::Rectangle<int> allDisplaysArea() const override { return display ? display->total : juce::Rectangle<int>(); }
    bool isOnDesktop (const juce::Component&) const override
    {
        ++desktopQueries;
        return onDesktop;
    }
    juce::Rectangle<int> screenBoundsOf (const juce::Component&) const override { return screen; }
    bool isStandalone() const override { return standalone; }
};
