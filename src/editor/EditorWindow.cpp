// Sizing the editor's window: the start size, the grips' resizing and the display fit.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "ui/PlatformWindowing.h"
#include "ui/UiScale.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <cmath>

// Works from its arguments alone. With a saved 500 x 300, scale 1.5 and a user area of 800 x 640,
// the minimum starts at 900 x 600 and so does the size; the display then brings both to 800 x 600.
QuillotoneAudioProcessorEditor::StartSize
QuillotoneAudioProcessorEditor::chooseStartSize (int savedW, int savedH, float s, std::optional<juce::Rectangle<int>> user)
{
    StartSize r;
    r.minWidth = (int)(600.0f * s);
    r.minHeight = (int)(400.0f * s);
    r.width = std::max (savedW, r.minWidth);
    r.height = std::max (savedH, r.minHeight);
    // A missing display, or one reporting 200 or less on a side, is ignored and the scaled minimum
    // stands.
    if (user && user->getWidth() > 200 && user->getHeight() > 200)
    {
        r.width = std::min (r.width, user->getWidth());
        r.height = std::min (r.height, user->getHeight() - 40);
        r.minWidth = std::max (std::min (user->getWidth(), r.minWidth), 320);
        r.minHeight = std::max (std::min (user->getHeight() - 40, r.minHeight), 240);
    }
    return r;
}

int QuillotoneAudioProcessorEditor::getMaxEditorWidth() const
{
    // Two displays 1920 wide side by side give 3840 + 64 = 3904; a single one gives 1984, so the
    // floor of 2000 holds.
    return std::max (2000, PlatformWindowing::get().allDisplaysArea().getWidth() + 64);
}

int QuillotoneAudioProcessorEditor::getMaxEditorHeight() const
{
    return std::max (1200, PlatformWindowing::get().allDisplaysArea().getHeight() + 64);
}

void QuillotoneAudioProcessorEditor::applyInitialWindowSize (int width, int height, int minWidth, int minHeight)
{
    // The size is set first and read back, because the clamp takes the width and height by
    // reference and changes them in place.
    setSize (width, height);
    int w = getWidth(), h = getHeight();
    if (clampSizeToDisplay (*this, w, h, minWidth, minHeight, 8))
        setSize (w, h);
    // Once more when the window has settled on the desktop.
    juce::Component::SafePointer<QuillotoneAudioProcessorEditor> safe (this);
    delayedCalls.after (400, [safe, minWidth, minHeight]
    {
        if (safe == nullptr)
            return;
        int cw = safe->getWidth(), ch = safe->getHeight();
        if (clampSizeToDisplay (*safe, cw, ch, minWidth, minHeight, 8))
            safe->setSize (cw, ch);
    });
    // The rendering engine belongs to the native window, so it can be set only if a peer already
    // exists at this point.
    if (AppSettings::instance().useSoftwareRenderer)
        if (auto* peer = getTopLevelComponent()->getPeer())
            peer->setCurrentRenderingEngine (0);
}

double QuillotoneAudioProcessorEditor::resizeClockMs() const
{
    // Both sources count in milliseconds. The throttle in dragWindowResize uses only differences,
    // so the starting point of the clock does not matter between two applied sizes.
    return loopClock != nullptr ? (double) loopClock() : juce::Time::getMillisecondCounterHiRes();
}

void QuillotoneAudioProcessorEditor::beginWindowResize()
{
    // A timer left from an earlier drag must not fire into this one, so it stops before the new
    // start bounds are taken.
    dragFlush.stopTimer();
    resizeStart = getBounds();
    pendingResize = false;
    lastResizeAppliedMs = 0.0;
    resizing = true;
    resizeStartMouse = juce::Desktop::getMousePosition();
}

void QuillotoneAudioProcessorEditor::dragWindowResize (int dx, int dy)
{
    if (!resizing || fullscreenOn)
        return;
    // The offsets count from the bounds at the start of the drag, not from the last size. From
    // 1000 wide, offsets of 30 and then 50 give 1050, not 1080, and skipped moves add no error.
    int w = resizeStart.getWidth() + dx, h = resizeStart.getHeight() + dy;
    if (auto* limits = getConstrainer())
    {
        // A maximum below the minimum loses: the minimum is the floor either way.
        w = juce::jlimit (limits->getMinimumWidth(), std::max (limits->getMinimumWidth(), limits->getMaximumWidth()), w);
        h = juce::jlimit (limits->getMinimumHeight(), std::max (limits->getMinimumHeight(), limits->getMaximumHeight()), h);
    }
    pendingSize = {w, h};
    // The pointer may return to the size already shown while another one waits for the timer. That
    // waiting size is dropped, or the window would jump to it later.
    if (w == getWidth() && h == getHeight())
    {
        pendingResize = false;
        dragFlush.stopTimer();
        return;
    }
    pendingResize = true;
    // A docked plug-in editor repaints slowly inside the window: one size per 25 ms then, the
    // timer bringing in the last size of a burst. Otherwise every move is applied at once.
    const bool dockedPluginShows = hostedPanel.isVisible() && hostedPanel.hasPluginEditor() && !hostedPanel.isFloating();
    if (dockedPluginShows)
    {
        const double elapsed = resizeClockMs() - lastResizeAppliedMs;
        if (elapsed >= 25.0)
        {
            dragFlush.stopTimer();
            flushPendingResize();
        }
        else if (!dragFlush.isTimerRunning())
        {
            dragFlush.startTimer (std::max (1, (int) std::ceil (25.0 - elapsed)));
        }
        return;
    }
    // The timer may still be running from a moment when the docked editor was showing.
    dragFlush.stopTimer();
    flushPendingResize();
}

void QuillotoneAudioProcessorEditor::flushPendingResize()
{
    if (!pendingResize)
        return;
    // The flag is cleared before setBounds, so a call arriving during the layout finds nothing
    // left to apply.
    pendingResize = false;
    lastResizeAppliedMs = resizeClockMs();
    setBounds (getX(), getY(), pendingSize.x, pendingSize.y);
}

void QuillotoneAudioProcessorEditor::endWindowResize()
{
    dragFlush.stopTimer();
    // A size still held back by the throttle is applied here, so the window ends where the drag
    // did.
    flushPendingResize();
    resizing = false;
}

// Sets the limits that dragWindowResize and clampWindowToDisplay read back through the
// constrainer. A wanted size of zero or less means no wish.
void QuillotoneAudioProcessorEditor::updateResizeLimits (int wantedW, int wantedH)
{
    const float s = uiScaleFactor (AppSettings::instance());
    int minW = (int) (600.0f * s), minH = (int) (400.0f * s);
    const auto& windowing = PlatformWindowing::get();
    // With a native window, its own display counts. Before that, a standalone program takes the
    // main display and a plug-in the one under the mouse.
    const auto display = getPeer() != nullptr ? windowing.displayFor (windowing.screenBoundsOf (*this))
                         : windowing.isStandalone()    ? windowing.mainDisplay()
                                                       : windowing.displayUnderMouse();
    if (display && display->user.getWidth() > 200 && display->user.getHeight() > 200)
    {
        minW = std::max (320, std::min (display->user.getWidth(), minW));
        minH = std::max (240, std::min (display->user.getHeight() - 40, minH));
    }
    const auto all = windowing.allDisplaysArea();
    int maxW = 2000, maxH = 1200;
    if (!all.isEmpty())
    {
        maxW = std::max (maxW, all.getWidth() + 64);
        maxH = std::max (maxH, all.getHeight() + 64);
    }
    // Leaves room above a wanted size: 2500 raises the maximum width to at least 2700.
    if (wantedW > 0)
        maxW = std::max (maxW, wantedW + 200);
    if (wantedH > 0)
        maxH = std::max (maxH, wantedH + 200);
    setResizeLimits (minW, minH, maxW, maxH);
}

void QuillotoneAudioProcessorEditor::clampWindowToDisplay()
{
    if (fullscreenOn)
        return;
    const auto* limits = getConstrainer();
    // Without a constrainer, the floors are the same 320 x 240 that updateResizeLimits never goes
    // below.
    setSizeClampedToDisplay (*this, getWidth(), getHeight(), limits != nullptr ? limits->getMinimumWidth() : 320,
                             limits != nullptr ? limits->getMinimumHeight() : 240, 8);
}

int QuillotoneAudioProcessorEditor::headerRowHeight() const
{
    // The row grows with the scale but does not shrink below 28: scale 1.5 gives 42, scale 0.75
    // still 28.
    return std::max (28, juce::roundToInt (28.0f * uiScaleFactor (AppSettings::instance())));
}
