/*
 * Paints the scope window and turns mouse and menu input into changes of its state. Each paint
 * pass first clears the hit rectangles and then records those of the controls it draws, and the
 * press, hover and tooltip code tests the pointer against them, so input follows the last painted
 * layout. A press is claimed by the first area that contains it and leaves a flag (moving,
 * resizing, forwarding, or a drag state in a view or the colour panel) that mouseDrag acts on and
 * mouseUp clears. Nearly all sizes are multiplied by the UI scale, and the hidden flag switches
 * between the framed and the compact layout.
 */
#include "pianoroll/scope/OscilloscopeWindow.h"

#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "pianoroll/menus/MenuEntries.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
    const char* viewTitle (OscilloscopeWindow::View v)
    {
        // Wave leaves the switch and shares the final return, which also covers a value outside
        // the enum. The titles serve both the header pill and the views menu.
        switch (v)
        {
            case OscilloscopeWindow::View::xy: return "XY";
            case OscilloscopeWindow::View::groove: return "Groove";
            case OscilloscopeWindow::View::chord: return "Chord";
            case OscilloscopeWindow::View::wave: break;
        }
        return "Wave";
    }

    // The square of the background toggle: dashed while the controls show, solid and half filled
    // while they are hidden.
    void paintToggleIcon (juce::Graphics& g, juce::Rectangle<float> button, juce::Colour colour, bool hiddenNow)
    {
        // The icon is a square 5 px smaller than the button's shorter side: a button of 18 by 16
        // gives a side of 11.
        const float side = std::min (button.getWidth(), button.getHeight()) - 5.0f;
        const auto sq = juce::Rectangle<float> (side, side).withCentre (button.getCentre());
        g.setColour (colour);
        juce::Path outline;
        outline.addRectangle (sq);
        if (hiddenNow)
        {
            g.strokePath (outline, juce::PathStrokeType (1.2f));
            g.setColour (colour.withMultipliedAlpha (0.35f));
            g.fillRect (sq.reduced (2.0f));
        }
        else
        {
            // createDashedStroke returns the outline of the finished dashes, so the result is
            // filled, not stroked again. The array holds pairs of dash and gap lengths.
            juce::Path dashed;
            const float dashes[] { 2.2f, 1.8f };
            juce::PathStrokeType (1.2f).createDashedStroke (dashed, outline, dashes, 2);
            g.fillPath (dashed);
        }
    }

    // A cross of four arrows, the compact window's move handle.
    void paintMoveHandle (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, float s)
    {
        // Each arrow is a shaft from the centre plus two barbs. The side vector is the direction
        // turned by 90 degrees, so for (1, 0) at scale 1 the tip lies 6 px to the right and the
        // barbs end 2.2 px behind it, 2.2 px above and below.
        const auto c = r.getCentre();
        const float arm = 6.0f * s, back = 2.2f * s;
        juce::Path p;
        for (const auto d : { juce::Point<float> (1, 0), juce::Point<float> (-1, 0), juce::Point<float> (0, 1), juce::Point<float> (0, -1) })
        {
            const auto tip = c + d * arm;
            const juce::Point<float> side (-d.y, d.x);
            p.startNewSubPath (c);
            p.lineTo (tip);
            p.startNewSubPath (tip);
            p.lineTo (tip - d * back + side * back);
            p.startNewSubPath (tip);
            p.lineTo (tip - d * back - side * back);
        }
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (1.2f));
    }
} // namespace

OscilloscopeWindow::OscilloscopeWindow (QuillotoneAudioProcessor& p) : processor (p)
{
    // An opaque component promises to cover all its pixels; paintChrome keeps that with its
    // fillAll. setControlsHidden withdraws the promise for the compact look.
    setOpaque (true);
    // The mouse handlers call repaint themselves, so the framework's automatic repaints are not
    // needed.
    setRepaintsOnMouseActivity (false);
}

// Stops the callbacks before the members they work on are destroyed.
OscilloscopeWindow::~OscilloscopeWindow() { stopTimer(); }

void OscilloscopeWindow::setSampleRateAndTempo (double sampleRate, double tempo) noexcept
{
    // Each value is judged on its own, so a call with (48000, 0) updates the rate and keeps the
    // earlier tempo.
    if (sampleRate > 0.0)
        capturing.sampleRate = sampleRate;
    if (tempo > 0.0)
        capturing.tempo = tempo;
}

void OscilloscopeWindow::lockToNote (int noteId, int noteNumber)
{
    if (scope::lockToNote (capturing, noteId, noteNumber))
        repaint();
}

float OscilloscopeWindow::scale() const { return currentUiScaleFactor(); }
juce::Colour OscilloscopeWindow::accent() const { return juce::Colour (PianoColors::accent()); }

void OscilloscopeWindow::setView (View v)
{
    view = v;
    xy.dropTrail();
    repaint();
}

void OscilloscopeWindow::setControlsHidden (bool h)
{
    // The flag must be set before constrainBounds runs, since that picks its margins by it. A
    // compact window may hang over the top edge, for example at y = -50; showing the controls
    // again moves it to y = 0 so the header can be reached.
    hidden = h;
    // The compact window paints no background, so it must not be opaque, or the parent would not
    // be drawn beneath it.
    setOpaque (!h);
    if (h)
        colourPanel.open = false;
    setBounds (constrainBounds (getBounds()));
    repaint();
}

void OscilloscopeWindow::setCustomColour (juce::Colour c)
{
    // Does not repaint by itself; the press and drag handlers do so after the call.
    customColour = c;
    customOn = true;
    xy.dropTrail();
}

// Only moves the rectangle and never resizes it; without a parent it comes back unchanged. In a
// 1000 by 600 parent at scale 1, a 300 by 200 window with controls may have x from -220 to 920 and
// y from 0 to 568. With them hidden the ranges are -260 to 960 and -160 to 560.
juce::Rectangle<int> OscilloscopeWindow::constrainBounds (juce::Rectangle<int> r) const
{
    const auto* parent = getParentComponent();
    if (parent == nullptr)
        return r;
    const float s = scale();
    const int W = parent->getWidth(), H = parent->getHeight(), w = r.getWidth(), h = r.getHeight();
    // Capping the margin at the window's own size means that a window narrower than the margin
    // must stay wholly inside across.
    const int kx = std::min (w, (int) ((hidden ? 40.0f : 80.0f) * s));
    const int ky = std::min (h, (int) ((hidden ? 40.0f : 32.0f) * s));
    const int x = std::max (kx - w, std::min (r.getX(), W - kx));
    // The lower bound is applied last and wins when the two conflict: with controls shown, a
    // parent 20 px high gives an upper limit of -12, yet y becomes 0.
    const int y = std::max (hidden ? ky - h : 0, std::min (r.getY(), H - ky));
    return r.withPosition (x, y);
}

juce::Rectangle<float> OscilloscopeWindow::plotArea() const
{
    // With controls shown, the header takes 32 px, the bottom 8 and each side 8, so a 300 by 200
    // window at scale 1 has a plot of 284 by 160 at (8, 32). Compact, the plot is the whole
    // window. Painting and the Chord view's press tests share this result.
    const float s = scale();
    const auto b = getLocalBounds().toFloat();
    if (hidden)
        return b;
    return { 8.0f * s, 32.0f * s, b.getWidth() - 16.0f * s, std::max (b.getHeight() - 40.0f * s, 0.0f) };
}

scope::ViewFrame OscilloscopeWindow::frameFor (juce::Rectangle<float> plot) const
{
    // Leaves the control flag and the two control rows at their defaults; paintChrome sets them
    // after the view itself has been drawn.
    scope::ViewFrame f;
    f.plot = plot;
    f.s = scale();
    f.accent = accent();
    f.colour = customOn ? customColour : drawColour;
    return f;
}

// --- paint -------------------------------------------------------------------------------------

void OscilloscopeWindow::paint (juce::Graphics& g)
{
    // Everything is cleared before drawing, so a control that this pass leaves out cannot be hit
    // at its old place. After a switch to compact, for instance, the close button's rectangle is
    // empty and contains no point.
    hit = {};
    wave.clearHits();
    xy.sliders = {};
    groove.fadeTrack = groove.sustainToggle = {};
    chord.spinTrack = chord.syncButton = {};
    colourPanel.clearHits();
    if (hidden)
        paintCompact (g);
    else
        paintChrome (g);
}

void OscilloscopeWindow::paintView (juce::Graphics& g, const scope::ViewFrame& f, juce::Colour background)
{
    // Both layouts draw the view through here. The background argument tells Wave what lies behind
    // it: the plot fill with controls, transparent in compact.
    switch (view)
    {
        case View::wave: wave.paint (g, f, capturing, background); break;
        case View::xy: xy.paint (g, f); break;
        case View::groove: groove.paint (g, f, clocks.hiResMs()); break;
        case View::chord: chord.paint (g, f); break;
    }
}

void OscilloscopeWindow::paintChrome (juce::Graphics& g)
{
    // Paints from back to front: frame, header, plot, control strip, then the overlay. The header
    // buttons are placed from the right edge, each from its neighbour: at scale 1 in a 300 px
    // window the cross starts at x = 272, the background toggle at 248 and the swatch at 226.
    const float s = scale();
    const auto b = getLocalBounds().toFloat();
    const auto ac = accent();
    g.fillAll (juce::Colour (0xFF0A1520u));
    g.setColour (juce::Colour (0x30FFFFFFu));
    g.drawRect (b, 1.0f);
    const float header = 32.0f * s;
    // mousePoint keeps its last position after the pointer leaves, so it counts as hovering only
    // together with mouseInside.
    const auto hovering = [this] (juce::Rectangle<float> r) { return mouseInside && r.contains (mousePoint); };

    // The title and its down triangle; the triangle and the cross are drawn, the house font has
    // neither glyph.
    const auto titleFont = juraSemiBoldFont (10.0f * s);
    // The two trailing spaces are measured with the title and make the gap before the triangle.
    const auto title = juce::String (viewTitle (view)) + "  ";
    const float pillH = 20.0f * s, textW = titleFont.getStringWidthFloat (title), triangle = 6.0f * s;
    hit.titlePill = { 8.0f * s, (header - pillH) / 2.0f, textW + triangle + 18.0f * s, pillH };
    const bool overPill = hovering (hit.titlePill);
    g.setColour (juce::Colour (overPill ? 0x26FFFFFFu : 0x14FFFFFFu));
    g.fillRoundedRectangle (hit.titlePill, 3.0f * s);
    g.setColour (ac.withAlpha (overPill ? 0.8f : 0.5f));
    g.drawRoundedRectangle (hit.titlePill.reduced (0.5f), 3.0f * s, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.92f));
    g.setFont (titleFont);
    const auto content = hit.titlePill.withSizeKeepingCentre (textW + triangle, pillH);
    g.drawText (title, content.withWidth (textW), juce::Justification::centredLeft, true);
    juce::Path down;
    // The triangle is 0.6 of its width high, so starting 0.3 above the centre line centres it
    // vertically.
    const float tx = content.getX() + textW, ty = content.getCentreY() - triangle * 0.3f;
    down.addTriangle (tx, ty, tx + triangle, ty, tx + triangle / 2.0f, ty + triangle * 0.6f);
    g.fillPath (down);

    hit.closeButton = { b.getWidth() - 28.0f * s, (header - 20.0f * s) / 2.0f, 20.0f * s, 20.0f * s };
    g.setColour (juce::Colour (0x66FFFFFFu));
    const auto cross = hit.closeButton.withSizeKeepingCentre (8.0f * s, 8.0f * s);
    g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, 1.4f * s);
    g.drawLine ({ cross.getBottomLeft(), cross.getTopRight() }, 1.4f * s);
    hit.backgroundToggle = { hit.closeButton.getX() - 24.0f * s, (header - 16.0f * s) / 2.0f, 18.0f * s, 16.0f * s };
    paintToggleIcon (g, hit.backgroundToggle, juce::Colour (hovering (hit.backgroundToggle) ? 0xDDFFFFFFu : 0x88FFFFFFu), false);
    hit.swatch = { hit.backgroundToggle.getX() - 22.0f * s, (header - 16.0f * s) / 2.0f, 16.0f * s, 16.0f * s };
    g.setColour (customOn ? customColour : ac);
    g.fillRect (hit.swatch);
    g.setColour (colourPanel.open ? juce::Colours::white : juce::Colour (0x66FFFFFFu));
    g.drawRect (hit.swatch, 1.0f);

    auto f = frameFor (plotArea());
    g.setColour (juce::Colour (scope::plotFill));
    g.fillRect (f.plot);
    paintView (g, f, juce::Colour (scope::plotFill));

    // isMouseOverOrDragging keeps the strip up during a drag that has left the window, and an open
    // colour panel keeps it up without the pointer.
    if (mouseInside || isMouseOverOrDragging() || colourPanel.open)
    {
        const bool twoRows = view == View::wave || view == View::xy;
        // Wave and XY get 46 px for two rows, the other views 24 px for one. A plot too low for
        // the strip limits it to the plot's height.
        const float stripH = (24.0f + (twoRows ? 22.0f : 0.0f)) * s;
        const auto strip = f.plot.withTop (std::max (f.plot.getY(), f.plot.getBottom() - stripH));
        g.setColour (juce::Colour (0xE0060A12u));
        g.fillRect (strip);
        g.setColour (juce::Colour (0x18FFFFFFu));
        g.fillRect (strip.withHeight (1.0f));
        f.controls = true;
        // With a plot from y = 32 to 192 at scale 1, the tall strip starts at 146, this row spans
        // 149 to 169 and the last row 172 to 188. In the 24 px strip the two rectangles overlap.
        f.secondRow = juce::Rectangle<float> (f.plot.getX() + 4.0f * s, strip.getY() + 3.0f * s, f.plot.getWidth() - 12.0f * s, 20.0f * s);
        f.lastRow = juce::Rectangle<float> (f.plot.getX() + 4.0f * s, strip.getBottom() - 20.0f * s, f.plot.getWidth() - 12.0f * s, 16.0f * s);
        switch (view)
        {
            case View::wave:
                // noteName is tested first because calling an empty std::function throws; the bare
                // number stands in for it.
                wave.paintControlRow (g, f, capturing,
                                      noteName ? noteName (capturing.lockedNoteNumber) : juce::String (capturing.lockedNoteNumber),
                                      (double) clocks.millisecondCounter());
                break;
            case View::xy: xy.paintControls (g, f); break;
            case View::groove: groove.paintControls (g, f); break;
            case View::chord: chord.paintControls (g, f); break;
        }
    }
    // Comes last so that the resize marks and the colour panel lie over the plot and the strip.
    paintOverlay (g);
}

void OscilloscopeWindow::paintCompact (juce::Graphics& g)
{
    const float s = scale();
    const auto b = getLocalBounds().toFloat();
    paintView (g, frameFor (b), juce::Colours::transparentBlack);
    hit.resizeGrip = { b.getRight() - 17.0f * s, b.getBottom() - 17.0f * s, 14.0f * s, 14.0f * s }; // hit-tested, not drawn
    // The early returns here leave the move handle and the toggle with the empty rectangles set in
    // paint, so while locked, or without the pointer near, neither can be hit. The resize grip is
    // recorded before them and does not depend on hovering.
    if (locked)
    {
        g.setFont (juraSemiBoldFont (9.0f * s));
        g.setColour (juce::Colour (0xAAF59E0Bu));
        g.drawText ("LOCKED", juce::Rectangle<float> (0.0f, 4.0f * s, b.getWidth() - 4.0f * s, 14.0f * s), juce::Justification::centredRight, false);
        return;
    }
    if (!mouseInside && !isMouseOverOrDragging())
        return;
    hit.moveHandle = { 4.0f * s, 4.0f * s, 18.0f * s, 18.0f * s };
    paintMoveHandle (g, hit.moveHandle, juce::Colour (hit.moveHandle.contains (mousePoint) ? 0x88FFFFFFu : 0x33FFFFFFu), s);
    hit.backgroundToggle = { b.getWidth() - 28.0f * s, b.getHeight() - 24.0f * s, 20.0f * s, 18.0f * s };
    paintToggleIcon (g, hit.backgroundToggle, juce::Colour (hit.backgroundToggle.contains (mousePoint) ? 0xAAFFFFFFu : 0x44FFFFFFu), true);
}

void OscilloscopeWindow::paintOverlay (juce::Graphics& g)
{
    const float s = scale();
    const auto b = getLocalBounds().toFloat();
    hit.resizeGrip = { b.getRight() - 17.0f * s, b.getBottom() - 17.0f * s, 14.0f * s, 14.0f * s };
    g.setColour (juce::Colour (0x44FFFFFFu));
    const auto corner = hit.resizeGrip.getBottomRight();
    // Two diagonals across the corner, joining points 4 and 8 px from it on the bottom and right
    // edges of the grip.
    for (float d : { 4.0f * s, 8.0f * s })
        g.drawLine (corner.x - d, corner.y, corner.x, corner.y - d, 1.0f);
    if (colourPanel.open)
        colourPanel.paint (g, hit.swatch, b.getWidth(), s, byVolume, customOn, accent());
}

// --- menus -------------------------------------------------------------------------------------

menus::MenuEntries OscilloscopeWindow::contextMenuEntries() const
{
    return { menus::MenuEntry::item (lockItem, locked ? "Unlock" : "Lock"),
             menus::MenuEntry::item (controlsItem, hidden ? "Show Controls" : "Hide Controls"), menus::MenuEntry::sep(),
             menus::MenuEntry::item (closeItem, "Close") };
}

menus::MenuEntries OscilloscopeWindow::viewMenuEntries() const
{
    menus::MenuEntries entries;
    // Item ids are the view's enum value plus one, because a result of 0 means the menu was
    // dismissed. Groove, value 2, is item 3, and handleViewMenu takes the one off again. A new
    // view needs this loop's limit, the range check there and viewTitle changed together.
    for (int i = 0; i < 4; ++i)
        entries.push_back (menus::MenuEntry::item (i + 1, viewTitle ((View) i), true, (int) view == i));
    return entries;
}

void OscilloscopeWindow::handleContextMenu (int id)
{
    if (id == lockItem)
        locked = !locked;
    else if (id == controlsItem)
        setControlsHidden (!hidden);
    else if (id == closeItem)
    {
        // The owner may destroy the window inside this callback, so the branch returns without
        // touching a member afterwards, not even for the repaint below.
        if (onClose)
            onClose (*this);
        return;
    }
    repaint();
}

void OscilloscopeWindow::handleViewMenu (int id)
{
    if (id >= 1 && id <= 4)
        setView ((View) (id - 1));
}

void OscilloscopeWindow::showMenu (const menus::MenuEntries& entries, juce::Rectangle<int> screenArea, bool views)
{
    auto menu = menus::toPopupMenu (entries);
    const auto options = juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (screenArea);
    // The answer comes later: the window may be gone by then.
    menus::MenuCallback done = [safe = juce::Component::SafePointer<OscilloscopeWindow> (this), views] (int result)
    {
        if (safe == nullptr || result == 0)
            return;
        // The ids of the two menus overlap, so the flag captured when the menu opened decides
        // their meaning: 2 is the controls item in one and XY in the other.
        if (views)
            safe->handleViewMenu (result);
        else
            safe->handleContextMenu (result);
    };
    quillotone::menus::present (presentMenu, menu, options, std::move (done));
}

// --- mouse -------------------------------------------------------------------------------------

bool OscilloscopeWindow::mouseNear() const { return mouseInside || isMouseOverOrDragging(); }

void OscilloscopeWindow::forwardToParent (const juce::MouseEvent& e, void (juce::Component::*handler) (const juce::MouseEvent&))
{
    // The call goes through a member pointer but is still virtual, so the parent's own override
    // runs. The event is converted to the parent's coordinates first; without a parent it is
    // dropped.
    if (auto* parent = getParentComponent())
        (parent->*handler) (e.getEventRelativeTo (parent));
}

void OscilloscopeWindow::mouseEnter (const juce::MouseEvent& e)
{
    mouseInside = true;
    mousePoint = e.position;
    repaint();
}

void OscilloscopeWindow::mouseExit (const juce::MouseEvent&)
{
    mouseInside = false;
    repaint();
}

void OscilloscopeWindow::mouseMove (const juce::MouseEvent& e)
{
    mouseInside = true;
    mousePoint = e.position;
    const float s = scale();
    // Until a paint has set it, the grip is empty, and expanding an empty rectangle would still
    // cover a small square around the origin, hence the isEmpty test.
    if (!hit.resizeGrip.isEmpty() && hit.resizeGrip.expanded (4.0f * s).contains (e.position))
        setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
    else if (hidden && !locked && hit.moveHandle.contains (e.position))
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
    // Hover tints are worked out during paint, so each move asks for one.
    repaint();
}

void OscilloscopeWindow::mouseDown (const juce::MouseEvent& e)
{
    moving = resizing = forwarding = false;
    // Tested before the lock, so that a locked window still opens its context menu and can be
    // unlocked from it.
    if (e.mods.isPopupMenu())
    {
        showMenu (contextMenuEntries(), juce::Rectangle<int> (e.getScreenX(), e.getScreenY(), 1, 1), false);
        return;
    }
    if (locked)
    {
        forwarding = true; // click-through: the notes below take the press
        forwardToParent (e, &juce::Component::mouseDown);
        return;
    }
    mouseInside = true;
    mousePoint = e.position;
    if (hidden)
        pressCompact (e, e.position);
    else
        pressWithControls (e, e.position);
}

void OscilloscopeWindow::startMove (juce::Point<int> at)
{
    moving = true;
    // The grab point is in the window's own coordinates; mouseDrag moves the window until the
    // pointer is over that point again.
    grab = at;
}

void OscilloscopeWindow::startResize (const juce::MouseEvent& e)
{
    resizing = true;
    // Resizing measures in screen coordinates from the bounds at the press, so later steps do not
    // depend on how the window has changed meanwhile.
    resizeFrom = e.getScreenPosition();
    resizeBounds = getBounds();
}

void OscilloscopeWindow::pressCompact (const juce::MouseEvent& e, juce::Point<float> p)
{
    const float s = scale();
    // The toggle goes first because it overlaps the grip's enlarged area: in a 300 by 200 window
    // at scale 1 it spans x 272 to 292 and the grip reaches from 279 to 301.
    if (hit.backgroundToggle.contains (p))
    {
        setControlsHidden (false);
        return;
    }
    if (hit.resizeGrip.expanded (4.0f * s).contains (p))
        return startResize (e);
    // In Chord a plain drag turns the curve, so moving the window takes Shift or the handle. In
    // the other views a press anywhere else moves it.
    if (view == View::chord && !e.mods.isShiftDown() && !hit.moveHandle.expanded (3.0f * s).contains (p))
    {
        chord.startOrbit (p);
        return;
    }
    startMove (e.getPosition());
}

void OscilloscopeWindow::pressWithControls (const juce::MouseEvent& e, juce::Point<float> p)
{
    const float s = scale();
    const double now = clocks.hiResMs();
    // The open panel is drawn on top, so it gets the press first. A press outside it closes the
    // panel and then still does its normal work below.
    if (colourPanel.open)
    {
        using Hit = scope::ScopeColourPanel::Hit;
        switch (colourPanel.press (p))
        {
            case Hit::colour: setCustomColour (colourPanel.colour()); repaint(); return;
            case Hit::reset:
                // Only the flag is cleared: customColour keeps its value, and frameFor goes back
                // to drawColour.
                customOn = false;
                colourPanel.open = false;
                repaint();
                return;
            case Hit::byVolume: byVolume = !byVolume; repaint(); return;
            case Hit::inside: return;
            case Hit::none: break;
        }
        // The swatch is left out because its own branch below toggles the panel; closing it here
        // would make that branch open it again.
        if (!hit.swatch.contains (p))
        {
            colourPanel.open = false;
            repaint();
        }
    }
    if (hit.backgroundToggle.contains (p))
        return setControlsHidden (true);
    if (hit.closeButton.contains (p))
    {
        // As with the menu's Close, nothing of the window is used after this call, since the owner
        // may have destroyed it.
        if (onClose)
            onClose (*this);
        return;
    }
    const auto t = readTransport();
    // The view is tested before its controls are asked, so only the view on show can take the
    // press.
    if ((view == View::groove && groove.press (p, now)) || (view == View::chord && chord.pressControls (p, t, capturing.tempo, now)))
    {
        repaint();
        return;
    }
    if (hit.titlePill.contains (p))
    {
        showMenu (viewMenuEntries(), localAreaToGlobal (hit.titlePill.toNearestInt()), true);
        return;
    }
    if (view == View::wave && wave.pressLearn (capturing, p))
    {
        repaint();
        return;
    }
    if (hit.swatch.contains (p))
    {
        colourPanel.open = !colourPanel.open;
        // Starts the panel from the custom colour in use; without one it keeps the hue, saturation
        // and brightness it had.
        if (colourPanel.open && customOn)
            customColour.getHSB (colourPanel.hue, colourPanel.saturation, colourPanel.brightness);
        repaint();
        return;
    }
    if ((view == View::wave && wave.pressControlRow (capturing, p)) || (view == View::xy && xy.press (p)))
    {
        repaint();
        return;
    }
    // Comes before the grip, so in Chord the part of the grip's corner that lies inside the plot
    // turns the curve.
    if (view == View::chord && plotArea().contains (p))
    {
        chord.startOrbit (p);
        return;
    }
    if (hit.resizeGrip.expanded (4.0f * s).contains (p))
        return startResize (e);
    // Whatever no control has claimed moves the window, including the plot in the other views.
    startMove (e.getPosition());
}

void OscilloscopeWindow::mouseDrag (const juce::MouseEvent& e)
{
    // Follows the flag set at the press, not the lock itself, so the parent gets the whole gesture
    // from press to release.
    if (forwarding)
        return forwardToParent (e, &juce::Component::mouseDrag);
    const float s = scale();
    const auto p = e.position;
    // e.getPosition() is relative to the window, which moves too, so the difference from the grab
    // is the remaining step. Grabbed at x = 20 with the pointer now at 25, the window moves 5 px
    // right.
    if (moving)
        setBounds (constrainBounds (getBounds().withPosition (getPosition() + e.getPosition() - grab)));
    else if (resizing)
    {
        // The full distance since the press is added to the starting size each time, so nothing
        // accumulates. From 300 by 200, a drag of (-150, 40) at scale 1 gives 200 by 240, the
        // width being held at its minimum.
        const auto d = e.getScreenPosition() - resizeFrom;
        const int w = std::max ((int) (200.0f * s), resizeBounds.getWidth() + d.x);
        const int h = std::max ((int) (120.0f * s), resizeBounds.getHeight() + d.y);
        setBounds (constrainBounds (resizeBounds.withSize (w, h)));
    }
    else if (colourPanel.dragging != 0)
    {
        colourPanel.drag (p);
        setCustomColour (colourPanel.colour());
        repaint();
    }
    else if (xy.drag (p) || groove.drag (p))
        repaint();
    else if (chord.spinDrag)
    {
        chord.setSpinFromSlider (p.x);
        repaint();
    }
    else if (chord.orbiting)
    {
        // The transport is read anew for each drag event, as playback may go on during the turn.
        chord.dragOrbit (p, readTransport(), capturing.tempo, clocks.hiResMs());
        repaint();
    }
}

void OscilloscopeWindow::mouseUp (const juce::MouseEvent& e)
{
    // Clears the drag state of every view, whichever is shown, so no later drag can continue this
    // one.
    moving = resizing = false;
    colourPanel.dragging = 0;
    xy.activeSlider = -1;
    groove.fadeDrag = false;
    chord.spinDrag = chord.orbiting = false;
    if (forwarding)
    {
        // Cleared before the call, so the gesture is already over here when the parent's handler
        // runs.
        forwarding = false;
        forwardToParent (e, &juce::Component::mouseUp);
    }
}

void OscilloscopeWindow::mouseDoubleClick (const juce::MouseEvent& e)
{
    // In compact the plot is the whole window, so a double click anywhere resets the orbit.
    if (view == View::chord && plotArea().contains (e.position))
    {
        chord.resetOrbit();
        repaint();
    }
}

void OscilloscopeWindow::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    juce::Component::mouseWheelMove (e, wheel); // the roll below scrolls
}

// Pulls the window back when the parent shrinks: at x = 700 in a parent cut to 500 px wide, a
// window with controls moves to 420 at scale 1.
void OscilloscopeWindow::parentSizeChanged() { setBounds (constrainBounds (getBounds())); }

juce::String OscilloscopeWindow::getTooltip()
{
    const auto p = mousePoint; // where the last move left the pointer
    // The hidden tests are needed because the same button offers opposite actions in the two
    // layouts.
    if (hit.backgroundToggle.contains (p))
        return hidden ? "Show background" : "Hide background";
    if (hidden && hit.moveHandle.contains (p))
        return "Move (or Shift+drag anywhere)";
    if (!hidden && hit.closeButton.contains (p))
        return "Close";
    if (!hidden && hit.swatch.contains (p))
        return "Colour";
    return {};
}
} // namespace quillotone
