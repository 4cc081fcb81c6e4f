// The oscilloscope window's 16 ms tick: whether it is on screen, the processor's clock, the note
// pick, the live frequency, then the view's work, and the repaint it asks for.

#include "pianoroll/scope/OscilloscopeWindow.h"

#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"

namespace quillotone
{
// A window with no parent sits on the desktop and has a peer of its own. One placed inside another
// component must also be showing through all its ancestors, and there the top-level component's
// peer is the one that can be minimised.
bool OscilloscopeWindow::onScreen() const
{
    if (!isVisible())
        return false;
    if (getParentComponent() == nullptr)
    {
        const auto* peer = getPeer();
        return peer != nullptr && !peer->isMinimised();
    }
    const auto* top = getTopLevelComponent();
    const auto* peer = top != nullptr ? top->getPeer() : nullptr;
    return isShowing() && peer != nullptr && !peer->isMinimised();
}

void OscilloscopeWindow::timerCallback() { tick(); }

// False means nothing was captured, measured or repainted, so a hidden window costs little more
// than this check.
bool OscilloscopeWindow::tick()
{
    if (!onScreen())
    {
        groove.lastQueryBeat = -1.0; // shown again, it asks afresh rather than drawing a backlog
        return false;
    }
    tickOnScreen();
    return true;
}

// Gathers three clocks side by side, the audio block's, the host's and the internal one, and does
// not choose between them; that is left to the view that gets the reading.
scope::TransportReading OscilloscopeWindow::readTransport() const
{
    auto& p = const_cast<QuillotoneAudioProcessor&> (processor);
    const auto& display = p.getBlockDisplay();
    scope::TransportReading t;
    t.blockPlaying = display.scopePlaying();
    t.blockStart = display.scopeBlockStart();
    t.blockBeat = display.scopePosition();
    t.hostPlaying = p.isHostPlaying();
    t.hostBeat = p.getHostPosition();
    t.internalRunning = p.isInternalTransportPlaying();
    t.internalBeat = p.getInternalPosition();
    std::tie (t.numerator, t.denominator) = p.getTimeSignature();
    return t;
}

// The second ring is passed as null unless asked for: the wave view needs the left channel alone,
// while the XY view plots one against the other.
void OscilloscopeWindow::captureAndMeasure (bool bothRings)
{
    const auto& display = processor.getBlockDisplay();
    // The position first, then the samples: every sample before it is a finished one.
    const int w = display.scopeIndex();
    scope::captureRings (capturing, display.scopeRing (0), bothRings ? display.scopeRing (1) : nullptr, w);
    scope::measurePeak (capturing, bothRings);
}

void OscilloscopeWindow::tickOnScreen()
{
    setSampleRateAndTempo (processor.getSampleRate(), processor.getTempoBpm());
    // A pending pick is polled on each tick; a negative id means no note yet and leaves it
    // pending.
    if (capturing.pickPending && pickedNote)
    {
        const auto [id, number] = pickedNote();
        if (id >= 0)
            lockToNote (id, number);
    }
    const auto& display = processor.getBlockDisplay();
    scope::updateLiveFrequency (capturing, noteFrequency, display.lastFrequency());

    const auto plain = customOn ? customColour : accent();
    const auto transport = readTransport();
    bool moving = false;
    switch (view)
    {
        case View::groove:
            drawColour = plain;
            moving = groove.tick (playheadBeat, grooveHits, clocks.hiResMs());
            break;
        case View::chord:
            drawColour = plain;
            moving = chord.tick (chordPitches, transport, capturing.tempo, clocks.hiResMs());
            break;
        case View::wave:
            captureAndMeasure (false);
            if (capturing.mode == scope::TriggerMode::follow)
                scope::followFrequency (capturing, capturing.followTop ? display.highestFrequency() : display.lowestFrequency());
            moving = wave.tick (capturing, transport);
            // Chosen after wave.tick, because the level is taken over the window that call has
            // just set. A custom colour wins over the level colour.
            drawColour = customOn ? customColour
                       : byVolume ? scope::colourForLevel (capturing, wave.windowStart, wave.windowLength, accent())
                                  : accent();
            break;
        case View::xy:
            captureAndMeasure (true);
            moving = xy.tick (capturing);
            drawColour = plain;
            break;
    }
    requestRepaint (moving);
}

// Idle ticks stop asking after one last repaint: with idleRepaints at 0 the first idle tick still
// paints and leaves 1, and the next one returns early.
void OscilloscopeWindow::requestRepaint (bool activeNow)
{
    const bool hovered = mouseInside || isMouseOverOrDragging();
    const bool changed = view != lastView || hidden != lastHidden || getBounds() != lastBounds || drawColour != lastColour;
    const bool dragging = chord.orbiting || groove.fadeDrag || chord.spinDrag;
    // wasHovered buys one more repaint after the mouse has left, so the window is drawn again
    // without it.
    const bool busy = activeNow || changed || hovered || wasHovered || colourPanel.open || dragging || capturing.pickPending;
    // Stored before the early return, so the next tick compares with this one whether or not it
    // painted.
    lastView = view;
    lastHidden = hidden;
    lastBounds = getBounds();
    lastColour = drawColour;
    wasHovered = hovered;
    if (busy)
        idleRepaints = 0;
    else if (idleRepaints++ > 0)
        return; // the one repaint after activity was made
    ++repaintsAsked;
    repaint();
}
} // namespace quillotone
