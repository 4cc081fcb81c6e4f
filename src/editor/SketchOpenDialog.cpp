/*
 * Draws a card that asks how much of a sketch to load and passes on a single answer. The
 * rectangles are computed afresh from the component's current size, and both hit testing and
 * painting use them, so what is drawn is what can be clicked. The mouse handlers work with item
 * numbers: 0 to 2 for the choices, 3 for Cancel, 4 and 5 for the toggles, -1 for nothing. Choices,
 * Cancel and the keys end in deliver, which calls onResult at most once; toggles only flip flags
 * that the receiver reads from the dialog when the answer arrives.
 */
#include "editor/SketchOpenDialog.h"

#include "settings/ThemeColours.h"

namespace
{
    struct ItemText
    {
        const char* title;
        const char* detail;
    };

    // The position is the item number, and a click delivers the position plus one. Reordering
    // these rows would change which result each label sends.
    const ItemText choiceTexts[3] = {
        {"Everything", "Notes, expression, and the sketch's synth"},
        {"MIDI only", "Notes and expression \xe2\x80\x94 keeps your current synth"},
        {"Synth only", "Synth and its settings \xe2\x80\x94 keeps your current notes"},
    };

    // Position 0 goes with addToRoll and position 1 with keepLook, in both mouseDown and paint.
    const ItemText toggleTexts[2] = {
        {"Add to what's on the roll", "your notes and tempo stay; the sketch's notes land on top"},
        {"Keep my colours & theme", "ignore the sketch's theme, designs, note colours and look"},
    };

    // The detail texts may hold UTF-8 bytes, such as the em dash above, which juce::String's plain
    // char constructor does not decode.
    juce::String utf8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }

    juce::Font semiBold (float size)
    {
        return juce::Font (size, juce::Font::bold);
    }
    juce::Font medium (float size)
    {
        return juce::Font (size, juce::Font::plain);
    }
} // namespace

// The clamp keeps every size positive: a scale of 0 becomes 0.25.
SketchOpenDialog::SketchOpenDialog (juce::String name, float interfaceScale)
    : sketchName (std::move (name)), scale (juce::jlimit (0.25f, 8.0f, interfaceScale))
{
    // Without this the component could not take the focus, and Enter and Escape would not arrive.
    setWantsKeyboardFocus (true);
}

juce::Rectangle<int> SketchOpenDialog::getPanelBounds() const
{
    // From the top: 65 for the heading, 168 for three choices of 56, 72 for two toggles of 36,
    // then 8, 40 and 14 around Cancel, 367 in all. The same numbers recur in the functions below
    // and must change together.
    const int w = scaled (390.0), h = scaled (65.0 + 168.0 + 72.0 + 8.0 + 40.0 + 14.0);
    const int left = (getWidth() - w) / 2;
    // Sits slightly above the middle: at scale 1 in a height of 767, 180 pixels stay above and 220
    // below. floor also rounds downwards when the panel is taller than the component and the value
    // is negative.
    const int top = (int)std::floor ((getHeight() - h) * 0.45);
    return {left, top, w, h};
}

juce::Rectangle<int> SketchOpenDialog::getChoiceBounds (int index) const
{
    const auto panel = getPanelBounds();
    // Rows are 48 high at a step of 56, which leaves gaps of 8. The step is scaled before it is
    // multiplied, so rounding cannot make the gaps uneven.
    return {panel.getX() + scaled (18.0), panel.getY() + scaled (65.0) + scaled (56.0) * index,
            panel.getWidth() - scaled (36.0), scaled (48.0)};
}

juce::Rectangle<int> SketchOpenDialog::getToggleBounds (int index) const
{
    const auto panel = getPanelBounds();
    // At scale 1 the first toggle starts at 237 and the second ends at 305, exactly where the 72
    // reserved for them runs out.
    return {panel.getX() + scaled (18.0), panel.getY() + scaled (65.0 + 168.0 + 4.0) + scaled (36.0) * index,
            panel.getWidth() - scaled (36.0), scaled (32.0)};
}

juce::Rectangle<int> SketchOpenDialog::getCancelBounds() const
{
    const auto panel = getPanelBounds();
    const int w = scaled (90.0);
    return {panel.getX() + (panel.getWidth() - w) / 2, panel.getY() + scaled (65.0 + 168.0 + 72.0 + 12.0), w,
            scaled (30.0)};
}

int SketchOpenDialog::itemAt (juce::Point<int> position) const
{
    for (int i = 0; i < 3; ++i)
        if (getChoiceBounds (i).contains (position))
            return i;
    if (getCancelBounds().contains (position))
        return 3;
    for (int j = 0; j < 2; ++j)
        if (getToggleBounds (j).contains (position))
            return 4 + j;
    return -1;
}

void SketchOpenDialog::deliver (int result)
{
    if (resultSent)
        return;
    // Set before the call, because the receiver keeps the dialog alive for a moment afterwards and
    // a second click or key could still arrive.
    resultSent = true;
    if (onResult)
        onResult (result);
}

void SketchOpenDialog::mouseMove (const juce::MouseEvent& e)
{
    const int item = itemAt (e.getPosition());
    // Moving within one item changes nothing, so only crossing into another one causes a repaint.
    if (item == hoverItem)
        return;
    hoverItem = item;
    setMouseCursor (item >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void SketchOpenDialog::mouseExit (const juce::MouseEvent&)
{
    if (hoverItem == -1)
        return;
    hoverItem = -1;
    repaint();
}

void SketchOpenDialog::mouseDown (const juce::MouseEvent& e)
{
    // A click on the panel's bare surface does nothing, while one outside the panel cancels.
    const auto position = e.getPosition();
    const int item = itemAt (position);
    if (item >= 0 && item <= 2)
        deliver (item + 1);
    else if (item == 3)
        deliver (cancelled);
    else if (item == 4 || item == 5)
    {
        // Toggling sends no result; the dialog stays up until a choice or Cancel.
        auto& flag = item == 4 ? addToRoll : keepLook;
        flag = !flag;
        repaint();
    }
    else if (!getPanelBounds().contains (position))
        deliver (cancelled);
}

bool SketchOpenDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Shift, Ctrl or Alt disables both keys: Shift+Enter is swallowed without an answer. Plain
    // Enter takes everything, with the toggles as they stand.
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    if (plain && key.getKeyCode() == juce::KeyPress::escapeKey)
        deliver (cancelled);
    else if (plain && key.getKeyCode() == juce::KeyPress::returnKey)
        deliver (everything);
    // Nothing reaches the editor while the card is up.
    return true;
}

void SketchOpenDialog::visibilityChanged()
{
    // Focus can only go to a component on screen; a parent shown later hands it over then.
    if (isShowing())
        grabKeyboardFocus();
}

void SketchOpenDialog::parentHierarchyChanged()
{
    // addAndMakeVisible makes a child visible before it has a parent, when it is not yet showing,
    // so the focus is usually taken here. The check counts focus in a child too and avoids
    // grabbing it twice.
    if (isShowing() && !hasKeyboardFocus (true))
        grabKeyboardFocus();
}

void SketchOpenDialog::paint (juce::Graphics& g)
{
    const float s = scale;
    const juce::Colour accent (PianoColors::accent());
    const juce::Colour play (PianoColors::playColour());

    // A translucent veil over the whole component dims what lies behind the card.
    g.fillAll (juce::Colour (0xB8060A12));

    const auto panel = getPanelBounds().toFloat();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), 0.0f, panel.getY(), juce::Colour (0xF2060A12),
                                             0.0f, panel.getBottom(), false));
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (juce::Colour (0xFF334155));
    // Pulled in by half a pixel so the one-pixel outline stays inside the filled shape. The
    // highlight below is inset by the corner radius of 6 to keep clear of the rounded corners.
    g.drawRoundedRectangle (panel.reduced (0.5f), 6.0f, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFF));
    g.fillRect (panel.getX() + 6.0f, panel.getY(), panel.getWidth() - 12.0f, 1.0f);

    const int textLeft = (int)panel.getX() + scaled (18.0);
    const int textWidth = (int)panel.getWidth() - scaled (36.0);
    g.setColour (juce::Colours::white);
    g.setFont (semiBold (19.0f * s));
    g.drawText ("Open Sketch", textLeft, (int)panel.getY() + scaled (14.0), textWidth, scaled (24.0),
                juce::Justification::centredLeft, true);
    g.setColour (accent);
    g.setFont (medium (12.5f * s));
    g.drawText (sketchName + ".qo", textLeft, (int)panel.getY() + scaled (38.0), textWidth, scaled (17.0),
                juce::Justification::centredLeft, true);

    for (int i = 0; i < 3; ++i)
    {
        const bool hovered = hoverItem == i;
        const auto card = getChoiceBounds (i).toFloat();
        g.setGradientFill (juce::ColourGradient (juce::Colour (hovered ? 0xE8141C2C : 0xE0080C14), 0.0f, card.getY(),
                                                 juce::Colour (hovered ? 0xF00A1120 : 0xF0040810), 0.0f,
                                                 card.getBottom(), false));
        g.fillRoundedRectangle (card, 5.0f);
        g.setColour (hovered ? accent.withMultipliedAlpha (0.85f) : juce::Colour (0xFF475569));
        g.drawRoundedRectangle (card.reduced (0.5f), 5.0f, 1.0f);
        g.setColour (juce::Colour (hovered ? 0x20FFFFFF : 0x12FFFFFF));
        g.fillRect (card.getX() + 5.0f, card.getY(), card.getWidth() - 10.0f, 1.0f);

        const auto box = getChoiceBounds (i);
        g.setColour (hovered ? juce::Colours::white : juce::Colour (0xFFE2E8F0));
        g.setFont (semiBold (14.0f * s));
        g.drawText (choiceTexts[i].title, box.getX() + scaled (14.0), box.getY() + scaled (7.0),
                    box.getWidth() - scaled (22.0), scaled (18.0), juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (hovered ? 0xFFA8B6C8 : 0xFF7C8A9C));
        g.setFont (medium (11.0f * s));
        g.drawText (utf8 (choiceTexts[i].detail), box.getX() + scaled (14.0), box.getY() + scaled (25.0),
                    box.getWidth() - scaled (22.0), scaled (15.0), juce::Justification::centredLeft, true);
        if (i == 0)
        {
            g.setColour (juce::Colour (hovered ? 0xFF94A3B8 : 0xFF64748B));
            // Shown on the first row only, as Enter delivers that choice in keyPressed.
            g.drawText ("Enter", box.getX(), box.getY(), box.getWidth() - scaled (12.0), box.getHeight(),
                        juce::Justification::centredRight, false);
        }
    }

    for (int j = 0; j < 2; ++j)
    {
        const bool hovered = hoverItem == 4 + j;
        const bool on = j == 0 ? addToRoll : keepLook;
        const auto row = getToggleBounds (j);
        const float boxSize = 16.0f * s;
        // Centred in the row: at scale 1 a box of 16 in a row of 32 starts 8 down.
        const juce::Rectangle<float> box ((float)row.getX(), row.getY() + (row.getHeight() - boxSize) * 0.5f, boxSize,
                                          boxSize);
        if (on)
        {
            g.setColour (play.withMultipliedAlpha (0.25f));
            g.fillRoundedRectangle (box, 3.0f * s);
            g.setColour (play);
            g.drawRoundedRectangle (box.reduced (0.5f), 3.0f * s, 1.0f);
            juce::Path tick;
            // At scale 1 the tick runs from (4, 8) through (7, 11.5) to (12.5, 4), measured from
            // the box's corner.
            tick.startNewSubPath (box.getX() + 4.0f * s, box.getCentreY());
            tick.lineTo (box.getX() + 7.0f * s, box.getBottom() - 4.5f * s);
            tick.lineTo (box.getRight() - 3.5f * s, box.getY() + 4.0f * s);
            g.strokePath (tick, juce::PathStrokeType (1.8f * s));
        }
        else
        {
            g.setColour (juce::Colour (0xFF0F1522));
            g.fillRoundedRectangle (box, 3.0f * s);
            g.setColour (juce::Colour (hovered ? 0xFF94A3B8 : 0xFF475569));
            g.drawRoundedRectangle (box.reduced (0.5f), 3.0f * s, 1.0f);
        }

        // The label begins 26 pixels into the row at scale 1 and takes the remaining 328 of its
        // 354.
        const int labelLeft = row.getX() + juce::roundToInt (boxSize) + scaled (10.0);
        const int labelWidth = row.getRight() - labelLeft;
        g.setColour (hovered || on ? juce::Colours::white : juce::Colour (0xFFCBD5E1));
        g.setFont (semiBold (12.5f * s));
        // The title sits at the bottom of the upper half and the detail at the top of the lower
        // half, so the two lines meet at the row's middle at any scale.
        g.drawText (toggleTexts[j].title, labelLeft, row.getY(), labelWidth, row.getHeight() / 2,
                    juce::Justification::bottomLeft, true);
        g.setColour (juce::Colour (0xFF64748B));
        g.setFont (medium (10.5f * s));
        g.drawText (toggleTexts[j].detail, labelLeft, row.getY() + row.getHeight() / 2, labelWidth, row.getHeight() / 2,
                    juce::Justification::topLeft, true);
    }

    g.setColour (hoverItem == 3 ? juce::Colours::white : juce::Colour (0xFF64748B));
    g.setFont (medium (13.0f * s));
    g.drawText ("Cancel", getCancelBounds(), juce::Justification::centred, false);
}
