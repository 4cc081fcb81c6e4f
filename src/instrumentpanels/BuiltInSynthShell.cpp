/*
 * Draws the card that frames one of four instrument panels, places the panels in it, and turns
 * mouse input into moves, resizes and button callbacks. Layout, painting and hit tests take the
 * card from getCardBounds, which works it out from the shell's size, sizeOverride and offset.
 * Painting stores the button rectangles that the mouse handlers test, so a button can be hit only
 * after the card or notice has been painted. The detached flag switches layout, painting and input
 * to the notice. A drag changes offset and, when resizing, sizeOverride, then lays out and
 * repaints.
 */
#include "instrumentpanels/BuiltInSynthShell.h"
#include "ui/StandardCursors.h"

#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Low bound first and high bound last, so a shell smaller than the minimum card wins.
    float clampLowFirst (float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
} // namespace

// The page number is clamped before it indexes the table, so 7 gives the last title and -1 the
// first. The table needs pageCount entries in the order of the Page enum.
juce::String BuiltInSynthShell::pageTitle (int p)
{
    static const char* titles[] = {"Quillotone Synth", "Quillotone Sampler", "Quillotone SF Loader", "Quillotone Kit"};
    return titles[juce::jlimit (0, pageCount - 1, p)];
}

// addChildComponent adds a panel without making it visible, so no panel is shown until a page is.
// A null panel is allowed here and skipped wherever the array is walked.
BuiltInSynthShell::BuiltInSynthShell (juce::Component* synthPanel, juce::Component* samplerPanel,
                                      juce::Component* soundFontPanel, juce::Component* kitPanel)
    : panels {synthPanel, samplerPanel, soundFontPanel, kitPanel}
{
    // An opaque component must cover all its pixels when painting; the fillAll at the start of
    // paint keeps that promise.
    setOpaque (true);
    for (auto* panel : panels)
        if (panel != nullptr)
            addChildComponent (panel);
}

BuiltInSynthShell::~BuiltInSynthShell()
{
    // Whatever the callbacks captured is released here, while the shell's other members still
    // exist.
    onDetach = nullptr;
    onClose = nullptr;
    onDockBack = nullptr;
}

void BuiltInSynthShell::showPage (int p)
{
    page = juce::jlimit (0, pageCount - 1, p);
    // While detached, panel visibility is left alone, because the floating panel is no longer this
    // shell's to show or hide. Only the notice text follows the new page.
    if (!detached)
        updatePageVisibility();
    // This comes before resized(), which refreshes panel visibility only when the shell itself is
    // visible.
    setVisible (true);
    resized();
    repaint();
}

void BuiltInSynthShell::updatePageVisibility()
{
    for (int i = 0; i < pageCount; ++i)
        if (auto* panel = panels[(size_t) i])
            panel->setVisible (i == page);
}

// The flag is set first because resized() and paint() branch on it. For true, the caller must
// already have moved the floating panel to its new parent: a panel that is still a child here gets
// hidden.
void BuiltInSynthShell::setDetached (bool isDetached)
{
    detached = isDetached;
    if (detached)
    {
        // The panel the editor already moved into its window keeps showing there.
        for (auto* panel : panels)
            if (panel != nullptr && panel->getParentComponent() == this)
                panel->setVisible (false);
    }
    else
    {
        // addChildComponent takes a panel away from its current parent, which is how the floating
        // one returns. For a panel that is already a child here it changes nothing.
        for (auto* panel : panels)
            if (panel != nullptr)
                addChildComponent (panel);
        updatePageVisibility();
    }
    resized();
    repaint();
}

// Rounded to whole pixels because the panels are placed on integer bounds: a scale of 1.25 gives
// 40.
int BuiltInSynthShell::titleBarHeight() const
{
    return juce::roundToInt (32.0f * currentUiScaleFactor());
}

// At scale 1, a 1200 x 700 shell with no override and no offset gets a card of 1004 x 676 at (98,
// 12): the width is the preferred one, the height is the shell's less 24.
juce::Rectangle<float> BuiltInSynthShell::getCardBounds() const
{
    const float s = currentUiScaleFactor();
    const auto W = (float) getWidth(), H = (float) getHeight();
    // Zero in sizeOverride means the user has not resized the card, so the preferred size follows
    // the shell.
    const float w0 = sizeOverride.x > 0.0f ? sizeOverride.x : std::min (1004.0f * s, W - 24.0f * s);
    const float h0 = sizeOverride.y > 0.0f ? sizeOverride.y : std::min (816.0f * s, H - 24.0f * s);
    // The lower bound is itself capped by the space available. In a shell 500 wide at scale 1 both
    // bounds are 492, so the card shrinks below 640 instead of overflowing.
    const float w = clampLowFirst (w0, std::min (640.0f * s, W - 8.0f * s), W - 8.0f * s);
    const float h = clampLowFirst (h0, std::min (420.0f * s, H - 8.0f * s), H - 8.0f * s);
    const float m = 4.0f * s;
    // The offset counts from the centred position, so a card that has not been moved stays centred
    // as the shell changes size.
    const float cx = (W - w) / 2.0f + offset.x, cy = (H - h) / 2.0f + offset.y;
    // Only the resulting position is limited to the margin; the offset keeps its value, so a card
    // pushed inwards by a smaller shell moves back when the shell grows.
    const float x = std::min (std::max (cx, m), std::max (W - w - m, m));
    const float y = std::min (std::max (cy, m), std::max (H - h - m, m));
    return {x, y, w, h};
}

juce::Rectangle<float> BuiltInSynthShell::getGripBounds() const
{
    const float g = 22.0f * currentUiScaleFactor();
    const auto card = getCardBounds();
    return {card.getRight() - g, card.getBottom() - g, g, g};
}

void BuiltInSynthShell::resized()
{
    // The floating panel's bounds belong to its new parent and must not be overwritten here.
    if (detached)
        return;
    // A shell not shown yet leaves its panels hidden until a page is shown.
    if (isVisible())
        updatePageVisibility();
    const int inset = juce::roundToInt (5.0f * currentUiScaleFactor());
    const int T = titleBarHeight();
    const auto card = getCardBounds();
    // At scale 1, a card of 1004 x 676 at (98, 12) gives panels of 994 x 639 at (103, 44). Hidden
    // panels get the same bounds, so changing page needs no other layout.
    const juce::Rectangle<int> area (juce::roundToInt (card.getX()) + inset, juce::roundToInt (card.getY()) + T,
                                     juce::roundToInt (card.getWidth()) - 2 * inset,
                                     juce::roundToInt (card.getHeight()) - T - inset);
    for (auto* panel : panels)
        if (panel != nullptr)
            panel->setBounds (area);
}

//==================================================================================================
void BuiltInSynthShell::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    g.fillAll (juce::Colour (0xFF080B14u));
    if (detached)
        paintNotice (g, s);
    else
        paintCard (g, s);
}

void BuiltInSynthShell::paintCard (juce::Graphics& g, float s)
{
    const auto card = getCardBounds();
    const auto T = (float) titleBarHeight();
    const float corner = 8.0f * s;

    // The path serves both the shadow and the body. The shadow goes first so that the body covers
    // its inner part.
    juce::Path body;
    body.addRoundedRectangle (card, corner);
    juce::DropShadow (juce::Colour (0x90000000u), juce::roundToInt (20.0f * s), {0, juce::roundToInt (7.0f * s)})
        .drawForPath (g, body);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF161D2Bu), 0.0f, card.getY(), juce::Colour (0xFF0A0E18u), 0.0f,
                                             card.getBottom(), false));
    g.fillPath (body);
    g.setColour (juce::Colour (0xFF334155u));
    g.drawRoundedRectangle (card.reduced (0.5f), corner, 1.0f);

    g.setColour (juce::Colour (0x14FFFFFFu));
    g.fillRect (card.getX() + 8.0f * s, card.getY(), card.getWidth() - 16.0f * s, 1.0f);
    g.setColour (juce::Colour (0x50000000u));
    g.fillRect (card.getX() + 1.0f, card.getY() + T - 1.0f, card.getWidth() - 2.0f, 1.0f);

    // These rectangles are members because mouseMove and mouseDown test against them. The float
    // button sits 34 units left of the close button: 30 of width and a gap of 4.
    const float bw = 30.0f * s, bh = 20.0f * s, by = card.getY() + (T - bh) / 2.0f;
    closeButton = {card.getRight() - bw - 8.0f * s, by, bw, bh};
    floatButton = closeButton.translated (-34.0f * s, 0.0f);

    g.setColour (juce::Colour (0xFFE2E8F0u));
    g.setFont (juraSemiBoldFont (13.0f));
    // The text stops 10 units before the float button, but its box never gets narrower than 40
    // pixels.
    g.drawText (getPageTitle(),
                juce::Rectangle<float> ((float) juce::roundToInt (card.getX() + 14.0f * s), card.getY() + 1.0f,
                                        std::max (40.0f, floatButton.getX() - card.getX() - 24.0f * s), T - 2.0f),
                juce::Justification::centredLeft, true);

    const auto idle = juce::Colour (0xFF94A3B8u);
    if (floatHover)
    {
        g.setColour (juce::Colour (0xFF1D2838u));
        g.fillRoundedRectangle (floatButton, 4.0f * s);
    }
    {
        // A small window with an arrow leaving its top-right corner.
        const auto c = floatButton.getCentre();
        g.setColour (floatHover ? juce::Colours::white : idle);
        const float stroke = 1.3f * s;
        g.drawRoundedRectangle (c.x - 5.0f * s, c.y - 2.0f * s, 7.0f * s, 7.0f * s, 1.5f * s, stroke);
        const juce::Point<float> from (c.x - 0.5f * s, c.y + 0.5f * s), to (c.x + 5.0f * s, c.y - 5.0f * s);
        g.drawLine ({from, to}, stroke);
        g.drawLine ({to, to.translated (-3.5f * s, 0.0f)}, stroke);
        g.drawLine ({to, to.translated (0.0f, 3.5f * s)}, stroke);
    }
    if (closeHover)
    {
        g.setColour (juce::Colour (0xD9D92626u));
        g.fillRoundedRectangle (closeButton, 4.0f * s);
    }
    {
        const auto c = closeButton.getCentre();
        const float d = 4.0f * s;
        g.setColour (closeHover ? juce::Colours::white : idle);
        g.drawLine (c.x - d, c.y - d, c.x + d, c.y + d, 1.4f * s);
        g.drawLine (c.x - d, c.y + d, c.x + d, c.y - d, 1.4f * s);
    }

    const auto grip = getGripBounds();
    const float right = card.getRight(), bottom = card.getBottom();
    juce::Path triangle;
    triangle.addTriangle (right - 2.0f * s, grip.getY() + 2.0f * s, right - 2.0f * s, bottom - 2.0f * s, grip.getX() + 2.0f * s,
                          bottom - 2.0f * s);
    // The cast picks the 0 to 255 overload of withAlpha; a plain int would be ambiguous with the
    // float one.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (gripHover ? 0x2E : 0x14)));
    g.fillPath (triangle);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (gripHover ? 0xC0 : 0x60)));
    for (int k = 0; k < 3; ++k)
    {
        // The distances are 5, 9.5 and 14 units, so the strokes lengthen away from the corner.
        const float d = (5.0f + 4.5f * (float) k) * s;
        g.drawLine (right - d, bottom - 4.0f * s, right - 4.0f * s, bottom - d, 1.2f * s);
    }
}

void BuiltInSynthShell::paintNotice (juce::Graphics& g, float s)
{
    // Centred on the shell and not on the card, so the card's offset and size have no effect on
    // the notice.
    const auto box = juce::Rectangle<float> (320.0f * s, 110.0f * s).withCentre (getLocalBounds().toFloat().getCentre());
    const float corner = 8.0f * s;
    g.setColour (juce::Colour (0xF20D1322u));
    g.fillRoundedRectangle (box, corner);
    g.setColour (juce::Colour (0xFF334155u));
    g.drawRoundedRectangle (box.reduced (0.5f), corner, 1.0f);

    g.setColour (juce::Colour (0xFFC4D0E2u));
    g.setFont (juraSemiBoldFont (13.0f));
    g.drawText (getNoticeText(), box.withTrimmedBottom (38.0f * s), juce::Justification::centred, true);

    const auto font = juraSemiBoldFont (11.5f);
    const float w = std::max (font.getStringWidthFloat ("Re-dock") + 24.0f * s, 88.0f * s), h = 26.0f * s;
    // Stored for the hit tests in mouseMove and mouseDown. The width follows the label but is at
    // least 88 units.
    redockButton = {box.getCentreX() - w / 2.0f, box.getBottom() - 14.0f * s - h, w, h};
    // The highlight comes straight from lastMouse, which starts at (-100, -100) so that nothing is
    // lit before the pointer has moved over the shell.
    const bool hot = redockButton.contains (lastMouse);
    const auto accent = juce::Colour (PianoColors::accent());
    g.setColour (hot ? accent.withAlpha ((juce::uint8) 0x40) : juce::Colour (0x14FFFFFFu));
    g.fillRoundedRectangle (redockButton, 6.0f * s);
    g.setColour (hot ? accent : juce::Colour (0x2EFFFFFFu));
    g.drawRoundedRectangle (redockButton.reduced (0.5f), 6.0f * s, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText ("Re-dock", redockButton, juce::Justification::centred, false);
}

//==================================================================================================
void BuiltInSynthShell::mouseMove (const juce::MouseEvent& e)
{
    lastMouse = e.position;
    if (detached)
    {
        // Cleared so that the card does not come back with an old highlight after re-docking.
        gripHover = floatHover = closeHover = false;
        setMouseCursor (standardCursor (redockButton.contains (lastMouse) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor));
    }
    else
    {
        const auto card = getCardBounds();
        gripHover = getGripBounds().contains (lastMouse);
        floatHover = floatButton.contains (lastMouse);
        closeHover = closeButton.contains (lastMouse);
        if (gripHover)
            setMouseCursor (standardCursor (juce::MouseCursor::BottomRightCornerResizeCursor));
        else if (floatHover || closeHover)
            setMouseCursor (standardCursor (juce::MouseCursor::PointingHandCursor));
        else if (card.contains (lastMouse) && lastMouse.y < card.getY() + (float) titleBarHeight())
            setMouseCursor (standardCursor (juce::MouseCursor::DraggingHandCursor));
        else
            setMouseCursor (standardCursor (juce::MouseCursor::NormalCursor));
    }
    repaint();
}

// Buttons act on the press, not the release. They are tested before the grip and the title bar, so
// pressing one never starts a drag.
void BuiltInSynthShell::mouseDown (const juce::MouseEvent& e)
{
    lastMouse = e.position;
    if (detached)
    {
        if (redockButton.contains (lastMouse) && onDockBack)
            onDockBack();
        return;
    }
    const auto card = getCardBounds();
    if (floatButton.contains (lastMouse))
    {
        if (onDetach)
            onDetach();
    }
    else if (closeButton.contains (lastMouse))
    {
        if (onClose)
            onClose();
    }
    else if (getGripBounds().contains (lastMouse))
    {
        drag = Drag::resizing;
        dragStartMouse = lastMouse;
        // Resizing starts from the card as drawn, since sizeOverride may still be zero.
        dragStartCard = card;
    }
    else if (card.contains (lastMouse) && lastMouse.y < card.getY() + (float) titleBarHeight())
    {
        drag = Drag::moving;
        dragStartMouse = lastMouse;
        dragStartOffset = offset;
    }
}

void BuiltInSynthShell::mouseDrag (const juce::MouseEvent& e)
{
    // Measured from the press and not from the previous event, so clamping in one event leaves no
    // error in the next.
    const auto delta = e.position - dragStartMouse;
    if (drag == Drag::moving)
    {
        offset = {juce::jlimit (-offsetLimit, offsetLimit, dragStartOffset.x + delta.x),
                  juce::jlimit (-offsetLimit, offsetLimit, dragStartOffset.y + delta.y)};
    }
    else if (drag == Drag::resizing)
    {
        const float s = currentUiScaleFactor();
        const auto W = (float) getWidth(), H = (float) getHeight();
        // The same limits as in getCardBounds, so the stored size is the size drawn and the offset
        // worked out from it below holds.
        const float w = clampLowFirst (dragStartCard.getWidth() + delta.x, std::min (640.0f * s, W - 8.0f * s), W - 8.0f * s);
        const float h = clampLowFirst (dragStartCard.getHeight() + delta.y, std::min (420.0f * s, H - 8.0f * s), H - 8.0f * s);
        // The offset undoes the centring. With a shell 1200 wide and a card 1004 wide at x = 98,
        // dragging 100 to the left gives w = 904 and offset.x = 98 - 148 = -50, which puts the
        // card at 148 - 50 = 98 again.
        sizeOverride = {w, h};
        // The top-left corner stays where it was.
        offset = {dragStartCard.getX() - (W - w) / 2.0f, dragStartCard.getY() - (H - h) / 2.0f};
        setMouseCursor (standardCursor (juce::MouseCursor::BottomRightCornerResizeCursor));
    }
    else
        return;
    // The shell's own size has not changed, so JUCE will not call this; the panels follow the card
    // only through this call.
    resized();
    repaint();
}

void BuiltInSynthShell::mouseUp (const juce::MouseEvent&)
{
    // Offset and sizeOverride keep their last values, so the card stays where the drag left it.
    drag = Drag::none;
}
