// The docked editor's frame: its title strip (name, MPE badge, "Check MPE", the Space target,
// "Reset Size", the crop state, float, grip and close), painted immediate-mode with the hit
// rectangles kept for the mouse, and the title-strip drag that pans a large editor.
#include "mixer/HostedPluginEditor.h"

#include "settings/AppSettings.h"
#include "ui/PlatformWindowing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

namespace
{
    constexpr const char* spaceRollText = "SPACE: ROLL";
    constexpr const char* spaceSynthText = "SPACE: SYNTH";

    // Above a UI scale of 1 the nominal height is divided by it: scale 2.0 asks for 5.0, while
    // 0.75 is lifted to 1 and keeps 10.0.
    juce::Font labelFont()
    {
        return juraSemiBoldFont (10.0f / juce::jmax (currentUiScaleFactor(), 1.0f));
    }

    float textWidth (const juce::Font& f, const juce::String& s)
    {
        return f.getStringWidthFloat (s);
    }

    // Tiers outside 0 to 2 fall through to the grey, so an unset or unexpected number still paints
    // a badge.
    juce::Colour tierColour (int tier)
    {
        switch (tier)
        {
            case 0: return juce::Colour (0xFF22C55Eu);
            case 1: return juce::Colour (0xFFF59E0Bu);
            case 2: return juce::Colour (0xFFEF4444u);
            default: return juce::Colour (0xFF64748Bu);
        }
    }

    // A zero-sized rectangle stands for a button that was not placed. paintDockedFrame leaves such
    // entries empty, and painting and hovering skip them through this test.
    bool has (const juce::Rectangle<float>& r) { return r.getWidth() > 0.0f && r.getHeight() > 0.0f; }
} // namespace

// Active takes precedence over hovered in fill, outline and text alike, so a lit toggle looks the
// same under the pointer.
void HostedPluginEditor::paintHeaderButton (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool active,
                                            bool hovered) const
{
    g.setColour (juce::Colour (active ? 0xFF14361Fu : hovered ? 0xFF1D2838u : 0xFF111827u));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (juce::Colour (active ? 0xCC22C55Eu : hovered ? 0xFF64748Bu : 0xFF334155u));
    // Pulling the outline in by half its one-pixel width keeps the whole stroke inside r, so
    // neighbours placed a few pixels away are not touched.
    g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 1.0f);
    g.setColour (juce::Colour (active ? 0xFF4ADE80u : hovered ? 0xFFFFFFFFu : 0xFFCBD5E1u));
    g.setFont (labelFont());
    g.drawText (text, r, juce::Justification::centred, false);
}

// Layout and painting are one pass: the rectangles stored here are the ones mouseDown and
// mouseMove test afterwards. A change to the order or widths therefore moves the clickable areas
// with the picture.
void HostedPluginEditor::paintDockedFrame (juce::Graphics& g)
{
    const auto a = getAvailableArea();
    const auto frame = frameAround (getDockedEditorBounds()).toFloat();
    // Starting from an empty strip drops the rectangles of the previous paint. Without it, a
    // button left out this time would still answer clicks at its old place.
    titleStrip = {};
    titleStrip.strip = frame.withHeight (32.0f);
    titleStrip.cropped = isCropped();

    juce::DropShadow (juce::Colour (0x90000000u), 20, {0, 7}).drawForRectangle (g, frame.toNearestInt());
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF161D2Bu), 0.0f, frame.getY(), juce::Colour (0xFF0A0E18u), 0.0f,
                                             frame.getBottom(), false));
    g.fillRoundedRectangle (frame, 8.0f);
    g.setColour (juce::Colour (0xFF334155u));
    g.drawRoundedRectangle (frame.reduced (0.5f), 8.0f, 1.0f);
    g.setColour (juce::Colour (0x14FFFFFFu));
    g.fillRect (frame.getX() + 8.0f, frame.getY(), frame.getWidth() - 16.0f, 1.0f);
    g.setColour (juce::Colour (0x50000000u));
    g.fillRect (frame.getX() + 1.0f, frame.getY() + 31.0f, frame.getWidth() - 2.0f, 1.0f);

    // The title.
    const auto titleFont = juraSemiBoldFont (13.0f);
    const auto title = pluginName.isEmpty() ? juce::String ("Synth") : pluginName;
    // The title may take at most 35% of the frame: in a 600 pixel frame it stops at 210, and
    // drawText then shortens it with an ellipsis. The badge and Check MPE are positioned from this
    // width.
    const float titleW = juce::jmin (textWidth (titleFont, title) + 2.0f, 0.35f * frame.getWidth());
    g.setFont (titleFont);
    g.setColour (juce::Colour (0xFFE2E8F0u));
    g.drawText (title, juce::Rectangle<float> (frame.getX() + 14.0f, frame.getY() + 1.0f, titleW + 2.0f, 30.0f),
                juce::Justification::centredLeft, true);

    // The buttons, from the right.
    const float y = frame.getY() + 6.0f, h = 20.0f;
    const auto font = labelFont();
    // The smaller of the two right edges keeps the close button in view when the frame is wider
    // than the panel: with an area width of 500 and a frame ending at 900, closeX is 462 and the
    // button ends at 492.
    const float closeX = juce::jmin ((float) a.getWidth(), frame.getRight()) - 38.0f;
    titleStrip.closeButton = {closeX, y, 30.0f, h};
    // The grip exists only when somebody listens for resize drags. It pushes float 28 pixels
    // further left: with closeX at 462 the grip starts at 434 and float at 400, otherwise float
    // starts at 428.
    if (onDragResizeMove)
    {
        titleStrip.buttons[resizeGrip] = {closeX - 4.0f - 24.0f, y, 24.0f, h};
        titleStrip.floatButton = {titleStrip.buttons[resizeGrip].getX() - 4.0f - 30.0f, y, 30.0f, h};
    }
    else
        titleStrip.floatButton = {closeX - 4.0f - 30.0f, y, 30.0f, h};
    titleStrip.buttons[tierBadge] = {frame.getX() + 14.0f + titleW + 8.0f, y, 20.0f, 20.0f};
    auto checkMpe = juce::Rectangle<float> (titleStrip.buttons[tierBadge].getRight() + 5.0f, y, textWidth (font, "Check MPE") + 18.0f, h);
    // Optional items coming from the right must stay clear of this edge, which reserves the room
    // for Check MPE plus 10 pixels.
    const float leftLimit = checkMpe.getRight() + 10.0f;
    float cursor = titleStrip.floatButton.getX() - 6.0f;
    // Places a button with its right edge on the cursor, then moves the cursor left past it and
    // the gap: from 394, a width of 80 with gap 5 gives x 314 and leaves the cursor at 309. The
    // call order is thus the right-to-left order on screen.
    const auto place = [&] (int index, float width, float gap)
    {
        titleStrip.buttons[(size_t) index] = {cursor - width, y, width, h};
        cursor -= width + gap;
    };
    juce::Rectangle<float> croppedBox;
    if (!titleStrip.cropped)
    {
        const float resetW = textWidth (font, "Reset Size") + 18.0f;
        // The wider of the two texts sets the width, so the toggle and its neighbours do not shift
        // when the target changes.
        const float spaceW = juce::jmax (textWidth (font, spaceRollText), textWidth (font, spaceSynthText)) + 18.0f;
        // Reset Size is placed only if the Space toggle would still fit beside it, so on a
        // narrowing strip it disappears first and the toggle later.
        if (onFitWindow && cursor - resetW - 5.0f - spaceW >= leftLimit)
            place (resetSizeButton, resetW, 5.0f);
        if (cursor - spaceW >= leftLimit)
            place (spaceToggle, spaceW, 5.0f);
    }
    else
    {
        // While cropped, Fit window and Float are placed without testing leftLimit. They may run
        // into the room kept for Check MPE, which then gives way below.
        if (onFitWindow)
            place (fitWindowButton, textWidth (font, "Fit window") + 18.0f, 5.0f);
        place (floatTextButton, textWidth (font, "Float") + 18.0f, 6.0f);
        const float boxW = textWidth (font, "Cropped") + 6.0f;
        // The crop label is only text: it has no entry in titleStrip.buttons, so a press on it
        // counts as a press on the strip and starts a pan.
        if (cursor - boxW >= leftLimit)
        {
            croppedBox = {cursor - boxW, y, boxW, h};
            cursor -= boxW + 6.0f;
        }
    }
    // Decided last, once the cursor shows how far the right-hand group reaches. If they would
    // overlap, the rectangle stays empty and Check MPE is neither drawn nor clickable.
    if (checkMpe.getRight() <= cursor)
        titleStrip.buttons[checkMpeButton] = checkMpe;

    const auto& b = titleStrip.buttons;
    const bool spaceOn = AppSettings::instance().synthSpaceLock;
    if (has (b[checkMpeButton]))
        paintHeaderButton (g, b[checkMpeButton], "Check MPE", false, hoveredIndex == checkMpeButton);
    if (has (b[spaceToggle]))
        paintHeaderButton (g, b[spaceToggle], spaceOn ? spaceRollText : spaceSynthText, spaceOn, hoveredIndex == spaceToggle);
    if (has (b[resetSizeButton]))
        paintHeaderButton (g, b[resetSizeButton], "Reset Size", false, hoveredIndex == resetSizeButton);
    if (has (b[fitWindowButton]))
        paintHeaderButton (g, b[fitWindowButton], "Fit window", false, hoveredIndex == fitWindowButton);
    if (has (b[floatTextButton]))
        paintHeaderButton (g, b[floatTextButton], "Float", false, hoveredIndex == floatTextButton);
    if (has (croppedBox))
    {
        g.setColour (juce::Colour (0xFFF59E0Bu));
        g.setFont (font);
        g.drawText ("Cropped", croppedBox, juce::Justification::centredRight, false);
    }

    // The tier badge.
    {
        const auto badge = b[tierBadge];
        const auto colour = tierColour (synthTier);
        g.setColour (colour.withAlpha (hoveredIndex == tierBadge ? 0.35f : 0.22f));
        g.fillEllipse (badge.reduced (1.0f));
        g.setColour (colour);
        g.drawEllipse (badge.reduced (1.5f), 1.2f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xEB));
        g.setFont (juraSemiBoldFont (11.0f / juce::jmax (currentUiScaleFactor(), 1.0f)));
        g.drawText ("?", badge, juce::Justification::centred, false);
    }

    // The icon buttons: a rounded fill while lit, the icon white then, else grey.
    const auto iconButton = [&g] (juce::Rectangle<float> r, bool lit, juce::uint32 fill)
    {
        if (lit)
        {
            g.setColour (juce::Colour (fill));
            g.fillRoundedRectangle (r, 4.0f);
        }
        // This colour stays set on the graphics context, and the strokes drawn after the call rely
        // on it.
        g.setColour (lit ? juce::Colours::white : juce::Colour (0xFF94A3B8u));
    };
    // Float: a square with an arrow out of its corner.
    {
        const auto r = titleStrip.floatButton;
        iconButton (r, floatHover, 0xFF1D2838u);
        const auto c = r.getCentre();
        g.drawRect (juce::Rectangle<float> (c.x - 5.0f, c.y - 2.0f, 7.0f, 7.0f), 1.2f);
        g.drawLine (c.x + 0.5f, c.y - 1.0f, c.x + 5.0f, c.y - 5.5f, 1.3f);
        g.drawLine (c.x + 5.0f, c.y - 5.5f, c.x + 1.5f, c.y - 5.5f, 1.3f);
        g.drawLine (c.x + 5.0f, c.y - 5.5f, c.x + 5.0f, c.y - 2.0f, 1.3f);
    }
    // The resize grip: three diagonal strokes.
    if (has (b[resizeGrip]))
    {
        const auto r = b[resizeGrip];
        // resizingWindow keeps the grip lit during a drag even when the pointer has left it.
        iconButton (r, hoveredIndex == resizeGrip || resizingWindow, 0xFF1D2838u);
        const auto corner = r.getCentre().translated (5.5f, 5.5f);
        // Each d is measured back from the corner along both axes, which gives parallel 45 degree
        // strokes of growing length.
        for (const float d : {3.6f, 7.2f, 10.8f})
            g.drawLine (corner.x - d, corner.y, corner.x, corner.y - d, 1.3f);
    }
    // Close.
    {
        const auto r = titleStrip.closeButton;
        iconButton (r, closeHover, 0xD9D92626u);
        const auto c = r.getCentre();
        g.drawLine (c.x - 4.0f, c.y - 4.0f, c.x + 4.0f, c.y + 4.0f, 1.4f);
        g.drawLine (c.x - 4.0f, c.y + 4.0f, c.x + 4.0f, c.y - 4.0f, 1.4f);
    }
}

void HostedPluginEditor::repaintTitleStrip()
{
    // The strip rectangle comes from the last paint, so hover changes redraw the title area
    // without invalidating the whole panel.
    repaint (titleStrip.strip.expanded (6.0f).getSmallestIntegerContainer());
}

// Follows hoveredIndex, which mouseMove maintains. The float and close icons are tracked by flags
// of their own and leave the index at -1, so they yield an empty string.
juce::String HostedPluginEditor::getTooltip()
{
    switch (hoveredIndex)
    {
        case resizeGrip: return "Drag to resize the window";
        case floatTextButton: return "The synth is bigger than this panel: open it in its own window";
        case fitWindowButton: return "The synth is bigger than this panel: make Quillotone's window fit it";
        default: return {};
    }
}

void HostedPluginEditor::mouseDown (const juce::MouseEvent& e)
{
    // Presses from other components arrive through the mouse listener, and their position is
    // relative to that component. They must leave here, before the hit tests in panel coordinates.
    if (pluginEditor != nullptr && e.eventComponent != this)
    {
        // A press inside the embedded editor brings its window up, without taking the focus.
        if (!nativeChild && !floating)
        {
            pluginEditor->toFront (false);
            PlatformWindowing::get().raiseChildWindowAt (*pluginEditor);
        }
        return;
    }
    // The card reports whether one of its buttons took the press; otherwise handling continues
    // with the docked checks.
    if (floating && e.eventComponent == this && floatingCardMouseDown (e.position))
        return;
    if (!dockedWithEditor())
        return;
    const auto p = e.position;
    const auto& b = titleStrip.buttons;
    const auto later = [this] (std::function<void (HostedPluginEditor&)> action)
    {
        // The action may take this panel's editor away: it runs after this handler.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<HostedPluginEditor> (this), action]
                                         {
                                             if (safe != nullptr)
                                                 action (*safe);
                                         });
    };
    // The tests run in order and the first hit wins, with the bare strip last. An unplaced button
    // is an empty rectangle that contains no point, so the later branches need no has() test.
    if (titleStrip.floatButton.contains (p) || (has (b[floatTextButton]) && b[floatTextButton].contains (p)))
        later ([] (HostedPluginEditor& panel) { panel.setFloating (true); });
    else if (titleStrip.closeButton.contains (p))
    {
        if (onCloseSynth)
            later ([] (HostedPluginEditor& panel)
                   {
                       // Asked again because the callback may have been cleared between the press
                       // and this posted call.
                       if (panel.onCloseSynth)
                           panel.onCloseSynth();
                   });
    }
    else if (b[tierBadge].contains (p))
    {
        if (onMpeGuide)
            onMpeGuide();
    }
    else if (b[checkMpeButton].contains (p))
    {
        if (onMpeCheck)
            onMpeCheck();
    }
    else if (b[spaceToggle].contains (p))
    {
        auto& settings = AppSettings::instance();
        // The new value is stored before the callback runs, so a listener that reads the setting
        // sees the new target.
        settings.synthSpaceLock = !settings.synthSpaceLock;
        settings.save();
        if (onSpaceTargetChanged)
            onSpaceTargetChanged();
        repaintTitleStrip();
    }
    else if (b[resetSizeButton].contains (p) || b[fitWindowButton].contains (p))
    {
        // Both buttons share one action. They belong to opposite crop states, so at most one of
        // them is placed at a time.
        if (onFitWindow)
            onFitWindow();
    }
    else if (onDragResizeMove && b[resizeGrip].contains (p))
    {
        resizingWindow = true;
        // Kept in screen coordinates, since the panel's own coordinates can shift while its window
        // is being resized.
        resizePressScreen = e.getScreenPosition();
        if (onDragResizeStart)
            onDragResizeStart();
    }
    else if (titleStrip.strip.contains (p))
    {
        if (!nativeChild)
        {
            pluginEditor->toFront (false);
            PlatformWindowing::get().raiseChildWindowAt (*pluginEditor);
        }
        draggingEditor = true;
        // The anchor is the press point less the current pan. Pressing at x 200 with a pan of -50
        // gives 250; dragging to 180 then gives a pan of -70, so the editor does not jump when the
        // drag begins.
        dragAnchor = e.getPosition() - panOffset;
    }
}

void HostedPluginEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    if (resizingWindow)
    {
        // This is the total distance since the press, not the step since the last event, so the
        // receiver has to apply it to the size it had at the start.
        const auto moved = e.getScreenPosition() - resizePressScreen;
        if (onDragResizeMove)
            onDragResizeMove (moved.x, moved.y);
        return;
    }
    if (!draggingEditor || pluginEditor == nullptr)
        return;
    userMoved = true;
    // The raw offset may go out of range. Clamping has to come before the placement below, or the
    // editor would be moved to the unclamped spot first.
    panOffset = e.getPosition() - dragAnchor;
    clampEditorOffset();
    if (nativeChild)
        placeNativeChild();
    else
        placeDockedEditor();
    repaint();
}

void HostedPluginEditor::mouseMove (const juce::MouseEvent& e)
{
    if (e.eventComponent == this && floating)
        return floatingCardMouseMove (e.position);
    if (e.eventComponent != this || !dockedWithEditor())
        return;
    const auto p = e.position;
    const bool f = titleStrip.floatButton.contains (p), c = titleStrip.closeButton.contains (p);
    int index = -1;
    // The lowest index wins and ends the search; -1 means that no placed button is under the
    // pointer.
    for (int i = 0; i < numTitleButtons && index < 0; ++i)
        if (has (titleStrip.buttons[(size_t) i]) && titleStrip.buttons[(size_t) i].contains (p))
            index = i;
    // Repaints only when something changed, since moves arrive far more often than the hover state
    // alters.
    if (f != floatHover || c != closeHover || index != hoveredIndex)
    {
        floatHover = f;
        closeHover = c;
        hoveredIndex = index;
        repaintTitleStrip();
    }
    setMouseCursor (index == resizeGrip ? juce::MouseCursor::BottomRightCornerResizeCursor
                    : (f || c || index >= 0) ? juce::MouseCursor::PointingHandCursor
                                             : juce::MouseCursor::NormalCursor);
}

void HostedPluginEditor::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    // One exit handler serves both the docked strip and the floating card, so it clears the hover
    // state of both and repaints the whole panel.
    if (floatHover || closeHover || hoveredIndex != -1 || cardHover[0] || cardHover[1] || cardHover[2])
    {
        floatHover = closeHover = false;
        hoveredIndex = -1;
        cardHover = {};
        repaint();
    }
}
