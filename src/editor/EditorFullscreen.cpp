// The standalone program's full-screen switch: the window loses its title bar and frame and covers
// its display; leaving puts back the frame and the bounds it had, kept inside the display.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "ui/PlatformWindowing.h"

#include <algorithm>

juce::Rectangle<int> QuillotoneAudioProcessorEditor::windowedBoundsAfterFullscreen (juce::Rectangle<int> saved,
                                                                                      juce::Rectangle<int> area)
{
    juce::Rectangle<int> b;
    if (saved.getWidth() >= 1 && saved.getHeight() >= 1 && saved.getWidth() < area.getWidth() - 8
        && saved.getHeight() < area.getHeight() - 8)
        b = saved;
    else
        b = juce::Rectangle<int> (std::min (area.getWidth() - 120, 1280), std::min (area.getHeight() - 120, 860))
                .withCentre (area.getCentre());
    b.setSize (std::min (b.getWidth(), area.getWidth()), std::min (b.getHeight(), area.getHeight()));
    b.setPosition (std::clamp (b.getX(), area.getX(), area.getX() + std::max (0, area.getWidth() - b.getWidth())),
                   std::clamp (b.getY(), area.getY(), area.getY() + std::max (0, area.getHeight() - b.getHeight())));
    return b;
}

void QuillotoneAudioProcessorEditor::toggleFullscreen()
{
    // Plug-in windows belong to the host.
    if (!PlatformWindowing::get().isStandalone())
        return;
    auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent());
    if (window == nullptr)
        return;
    auto& windowing = PlatformWindowing::get();
    const auto display = windowing.displayFor (windowing.screenBoundsOf (*window));

    auto enter = [this, window, &display, &windowing]
    {
        if (!fullscreenRestorePending)
            fullscreenSavedBounds = window->getBounds();
        const auto area = display ? display->total : windowing.allDisplaysArea();
        const int maxW = area.getWidth() + 64, maxH = area.getHeight() + 64;
        if (auto* limits = getConstrainer())
            setResizeLimits (std::max (0, limits->getMinimumWidth()), std::max (0, limits->getMinimumHeight()),
                             std::max (limits->getMaximumWidth(), maxW), std::max (limits->getMaximumHeight(), maxH));
        if (auto* limits = window->getConstrainer())
            window->setResizeLimits (std::max (0, limits->getMinimumWidth()), std::max (0, limits->getMinimumHeight()),
                                     std::max (limits->getMaximumWidth(), maxW), std::max (limits->getMaximumHeight(), maxH));
        auto* document = dynamic_cast<juce::DocumentWindow*> (window);
        if (!fullscreenRestorePending)
            fullscreenSavedNativeTitleBar = window->isUsingNativeTitleBar();
        window->setUsingNativeTitleBar (false);
        // Re-entering over a shrunk full-screen window keeps what the windowed state had.
        if (!fullscreenRestorePending)
            fullscreenSavedResizable = window->isResizable();
        window->setResizable (false, false);
        if (resizableCorner != nullptr)
            resizableCorner->setVisible (false);
        if (grips[0] != nullptr)
            grips[0]->setVisible (false);
        if (document != nullptr)
        {
            if (!fullscreenRestorePending)
                fullscreenSavedTitleBarHeight = document->getTitleBarHeight();
            document->setTitleBarHeight (0);
        }
        window->setBounds (std::max (0, area.getX() - 1), std::max (0, area.getY() - 1), area.getWidth() + 2, area.getHeight() + 2);
        fullscreenOn = true;
        resized();
        fullscreenButton.repaint();
    };

    if (!fullscreenOn)
        return enter();

    // The system shrank the window while it was full screen: cover the display again instead.
    if (display && (window->getWidth() < display->total.getWidth() - 40 || window->getHeight() < display->total.getHeight() - 40))
    {
        fullscreenRestorePending = true;
        enter();
        fullscreenRestorePending = false;
        return;
    }
    fullscreenOn = false;
    if (auto* document = dynamic_cast<juce::DocumentWindow*> (window))
        document->setTitleBarHeight (fullscreenSavedTitleBarHeight);
    window->setResizable (fullscreenSavedResizable, false);
    if (resizableCorner != nullptr)
        resizableCorner->setVisible (true);
    if (grips[0] != nullptr)
        grips[0]->setVisible (true);
    // The frame it had before: on Linux the standalone window draws its own title bar.
    window->setUsingNativeTitleBar (fullscreenSavedNativeTitleBar);
    const auto area = display ? display->user : windowing.allDisplaysArea();
    const auto bounds = windowedBoundsAfterFullscreen (fullscreenSavedBounds, area);
    window->setBounds (bounds);
    // The system may still move the window while it regains its frame: set the bounds once more.
    juce::Component::SafePointer<juce::Component> safe (window);
    juce::MessageManager::callAsync ([safe, bounds]
    {
        if (safe != nullptr && safe->getBounds() != bounds)
            safe->setBounds (bounds);
    });
    fullscreenButton.repaint();
}
