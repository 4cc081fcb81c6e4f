// Sizing the editor's window: the start size, the grips' resizing and the display fit.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "ui/PlatformWindowing.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

QuillotoneAudioProcessorEditor::StartSize
QuillotoneAudioProcessorEditor::chooseStartSize (int savedW, int savedH, float s, std::optional<juce::Rectangle<int>> user)
{
    StartSize r;
    r.minWidth = (int)(600.0f * s);
    r.minHeight = (int)(400.0f * s);
    r.width = std::max (savedW, r.minWidth);
    r.height = std::max (savedH, r.minHeight);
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
    return std::max (2000, PlatformWindowing::get().allDisplaysArea().getWidth() + 64);
}

int QuillotoneAudioProcessorEditor::getMaxEditorHeight() const
{
    return std::max (1200, PlatformWindowing::get().allDisplaysArea().getHeight() + 64);
}

void QuillotoneAudioProcessorEditor::applyInitialWindowSize (int width, int height, int minWidth, int minHeight)
{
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
    if (AppSettings::instance().useSoftwareRenderer)
        if (auto* peer = getTopLevelComponent()->getPeer())
            peer->setCurrentRenderingEngine (0);
}

void QuillotoneAudioProcessorEditor::beginWindowResize()
{
    dragFlush.stopTimer();
    resizeStart = getBounds();
    resizing = true;
}

void QuillotoneAudioProcessorEditor::dragWindowResize (int dx, int dy)
{
    auto* limits = getConstrainer();
    const int w = limits != nullptr ? juce::jlimit (limits->getMinimumWidth(), limits->getMaximumWidth(), resizeStart.getWidth() + dx)
                                    : resizeStart.getWidth() + dx;
    const int h = limits != nullptr ? juce::jlimit (limits->getMinimumHeight(), limits->getMaximumHeight(), resizeStart.getHeight() + dy)
                                    : resizeStart.getHeight() + dy;
    pendingSize = {w, h};
    pendingResize = true;
    // Sizes are applied at most every 16 ms while dragging; the flush timer catches the last one.
    if (!dragFlush.isTimerRunning())
        dragFlush.startTimer (16);
}

void QuillotoneAudioProcessorEditor::flushPendingResize()
{
    dragFlush.stopTimer();
    if (pendingResize)
    {
        pendingResize = false;
        setSize (pendingSize.x, pendingSize.y);
    }
}
