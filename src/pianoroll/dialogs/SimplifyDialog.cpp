/*
 * Draws a small panel for choosing a point budget and two options, and reports each choice through
 * callbacks while the owner does the work on the notes. paint computes the layout and stores the
 * hit rectangles that the mouse handlers read, so presses match what was last drawn. The slider
 * and both options report through onBudgetChanged, and Apply, Cancel, Escape and Return end in
 * onApply or onCancel. Sizes follow the panel's own width.
 */
#include "pianoroll/dialogs/SimplifyDialog.h"

#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"

#include <cmath>

namespace quillotone
{

namespace
{
const juce::Colour dim (0xFF64748B), muted (0xFF94A3B8), label (0xFFB0BEC5), track (0xFF1E293B), outline (0xFF334155);

// The box and its text share the rectangle that paint also keeps as the hit area, so pressing the
// text toggles the option too.
void checkOption (juce::Graphics& g, juce::Rectangle<float> half, const juce::String& text, bool on, juce::Colour accent, float s)
{
    const auto box = juce::Rectangle<float> (half.getX(), half.getCentreY() - 6.5f * s, 13.0f * s, 13.0f * s);
    g.setColour (on ? accent.withAlpha (0.25f) : track);
    g.fillRoundedRectangle (box, 2.5f);
    g.setColour (on ? accent : outline);
    g.drawRoundedRectangle (box, 2.5f, 0.7f);
    if (on)
    {
        g.setColour (juce::Colours::white);
        g.setFont (fallbackMarkFont (juraSemiBoldFont (9.0f * s)));
        g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x93")), box, juce::Justification::centred, false);
    }
    g.setColour (label);
    g.setFont (juraMediumFont (10.5f * s));
    g.drawText (text, half.withLeft (box.getRight() + 6.0f * s), juce::Justification::centredLeft, false);
}

// One colour serves for everything: two alphas shade the fill from top to bottom, a third draws
// the outline, and the text is opaque.
void button (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, juce::Colour c, juce::uint8 topAlpha, juce::uint8 bottomAlpha,
             juce::uint8 outlineAlpha, float s)
{
    g.setGradientFill (juce::ColourGradient (c.withAlpha (topAlpha), r.getX(), r.getY(), c.withAlpha (bottomAlpha), r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (c.withAlpha (outlineAlpha));
    g.drawRoundedRectangle (r, 4.0f, 0.8f);
    g.setColour (c);
    g.setFont (juraSemiBoldFont (11.0f * s));
    g.drawText (text, r, juce::Justification::centred, false);
}
} // namespace

// Without keyboard focus keyPressed would not get Escape and Return.
SimplifyDialog::SimplifyDialog() { setWantsKeyboardFocus (true); }

// Taken from the width the owner gave the panel, not from the settings: at twice baseWidth the
// scale is 2. The height plays no part.
float SimplifyDialog::scale() const noexcept { return (float) getWidth() / (float) baseWidth; }

// Keeps the upper end of the slider from falling below its lower end of 2, even when maximumBudget
// is 0.
int SimplifyDialog::clampedMaximum() const noexcept { return std::max (2, maximumBudget); }

juce::String SimplifyDialog::subtitle() const
{
    // Only the note count changes the wording: 12 points give "12 points on 1 note" or "12 points
    // across 3 notes".
    return juce::String (pointCount) + (noteCount == 1 ? " points on 1 note" : " points across " + juce::String (noteCount) + " notes");
}

void SimplifyDialog::setPointsFromX (float x)
{
    const float s = scale();
    // The same 20 unit margins as the track in paint. The minimum of 1 avoids a division by zero
    // in a very narrow panel, and the limits hold a drag past the ends.
    const float frac = juce::jlimit (0.0f, 1.0f, (x - 20.0f * s) / std::max ((float) getWidth() - 40.0f * s, 1.0f));
    // With a maximum of 10, a press at 0.3 of the track gives 8 * 0.3 = 2.4, rounded to 2, plus 2:
    // a budget of 4.
    const int points = juce::jlimit (2, clampedMaximum(), (int) std::lround ((double) (clampedMaximum() - 2) * frac) + 2);
    // Many drag moves land on the same whole number; leaving here spares the owner a callback for
    // each of them.
    if (points == budget)
        return;
    budget = points;
    if (onBudgetChanged)
        onBudgetChanged (budget);
    repaint();
}

void SimplifyDialog::paint (juce::Graphics& g)
{
    const float s = scale();
    const auto b = getLocalBounds().toFloat();
    const auto accent = juce::Colour (PianoColors::accent());
    const float left = 20.0f * s, right = b.getWidth() - 20.0f * s;

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), 0.0f, 0.0f, juce::Colour (0xF2060A12), 0.0f, b.getHeight(), false));
    g.fillRoundedRectangle (b, 5.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (b.reduced (0.5f), 5.0f, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFF));
    g.fillRect (juce::Rectangle<float> (5.0f, 1.0f, b.getWidth() - 10.0f, 1.0f));

    g.setColour (juce::Colours::white);
    g.setFont (juraSemiBoldFont (15.0f * s));
    g.drawText ("Simplify Pitch Points", juce::Rectangle<float> (left, 14.0f * s, 240.0f * s, 22.0f * s), juce::Justification::centredLeft, false);
    hits.close = { b.getWidth() - 38.0f * s, 14.0f * s, 24.0f * s, 24.0f * s };
    g.setColour (hits.close.contains (hover) ? juce::Colours::white : dim);
    g.setFont (fallbackMarkFont (juraMediumFont (13.0f * s)));
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x95")), hits.close, juce::Justification::centred, false);

    g.setColour (muted);
    g.setFont (juraMediumFont (10.5f * s));
    g.drawText (subtitle(), juce::Rectangle<float> (left, 40.0f * s, right - left, 14.0f * s), juce::Justification::centredLeft, false);

    const auto pointsRow = juce::Rectangle<float> (left, 58.0f * s, right - left, 16.0f * s);
    g.setColour (label);
    g.setFont (juraSemiBoldFont (11.0f * s));
    g.drawText ("Points", pointsRow, juce::Justification::centredLeft, false);
    g.setColour (juce::Colours::white);
    g.drawText (juce::String (budget), pointsRow, juce::Justification::centredRight, false);

    // The budget slider; its hit area is wider and taller than the track.
    const auto bar = juce::Rectangle<float> (left, 85.0f * s - 2.5f * s, right - left, 5.0f * s);
    // The 7 added at each side is the knob's radius, so the knob can be grabbed across its full
    // width at both ends of the track.
    hits.slider = { bar.getX() - 7.0f * s, bar.getY() - 9.0f * s, bar.getWidth() + 14.0f * s, 18.0f * s };
    g.setColour (track);
    g.fillRoundedRectangle (bar, 2.5f);
    // With a maximum of 2 there is one possible value and the division would be by zero, so the
    // knob rests at the left. Otherwise this reverses setPointsFromX: 6 of 10 gives 4 / 8, the
    // middle.
    const float frac = clampedMaximum() > 2 ? (float) (budget - 2) / (float) (clampedMaximum() - 2) : 0.0f;
    const float x = bar.getX() + juce::jlimit (0.0f, 1.0f, frac) * bar.getWidth();
    g.setColour (accent.withAlpha ((juce::uint8) 0x8C));
    g.fillRoundedRectangle (bar.withRight (x), 2.5f);
    g.setColour (accent);
    g.fillEllipse (juce::Rectangle<float> (14.0f * s, 14.0f * s).withCentre ({ x, bar.getCentreY() }));
    g.setColour (juce::Colours::white);
    g.fillEllipse (juce::Rectangle<float> (5.0f * s, 5.0f * s).withCentre ({ x, bar.getCentreY() }));
    g.setColour (dim);
    g.setFont (juraMediumFont (8.5f * s));
    const auto ends = juce::Rectangle<float> (left, bar.getBottom() + 5.0f * s, right - left, 11.0f * s);
    g.drawText ("2", ends, juce::Justification::centredLeft, false);
    g.drawText (juce::String (clampedMaximum()), ends, juce::Justification::centredRight, false);

    const float halfWidth = (right - left) / 2.0f;
    hits.removeBeziers = { left, 108.0f * s, halfWidth, 17.0f * s };
    hits.roundToSemitone = hits.removeBeziers.translated (halfWidth, 0.0f);
    checkOption (g, hits.removeBeziers, "Remove Beziers", removeBeziers, accent, s);
    checkOption (g, hits.roundToSemitone, "Round to Semitone", roundToSemitone, accent, s);

    // Centres the pair: two widths of 90 and the gap of 8 are taken from the panel's width, and
    // half of the rest goes on each side.
    const float w = 90.0f * s, gap = 8.0f * s, startX = (b.getWidth() - 2.0f * w - gap) / 2.0f;
    hits.cancel = { startX, 132.0f * s, w, 28.0f * s };
    hits.apply = hits.cancel.translated (w + gap, 0.0f);
    button (g, hits.cancel, "Cancel", juce::Colour (0xFFEF4444), 0x1A, 0x0D, 0x73, s);
    button (g, hits.apply, "Apply", juce::Colour (0xFF22C55E), 0x26, 0x14, 0x80, s);
}

void SimplifyDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto run = [] (const std::function<void()>& f)
    {
        if (f)
            f();
    };
    // Has to come before the strip test below, as the close button lies inside the strip that
    // moves the panel.
    if (hits.close.contains (p))
        return run (onCancel);
    if (p.y < 42.0f * scale())
    {
        movingPanel = true;
        // Screen coordinates, because the panel moves under the pointer during the drag and
        // positions relative to it would shift along.
        pressAt = e.getScreenPosition();
        panelAtPress = getPosition();
        return;
    }
    if (hits.slider.contains (p))
    {
        sliderDragging = true;
        return setPointsFromX (p.x);
    }
    for (auto* option : { &removeBeziers, &roundToSemitone })
        if ((option == &removeBeziers ? hits.removeBeziers : hits.roundToSemitone).contains (p))
        {
            *option = !*option;
            // The budget is unchanged here; the call tells the owner that an option was toggled,
            // as the options have no callback of their own in this handler.
            if (onBudgetChanged)
                onBudgetChanged (budget);
            return repaint();
        }
    if (hits.apply.contains (p))
        return run (onApply);
    if (hits.cancel.contains (p))
        return run (onCancel);
}

void SimplifyDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (sliderDragging)
        return setPointsFromX (e.position.x);
    if (!movingPanel)
        return;
    // Measured from the press and not from the last move, so after being stopped at an edge the
    // panel lines up with the pointer again on the way back.
    auto to = panelAtPress + (e.getScreenPosition() - pressAt);
    // Keeps the whole panel inside its parent: 300 wide in 800 allows x from 0 to 500. If the
    // panel is larger than the parent, the inner maximum leaves 0 as the only position.
    if (auto* parent = getParentComponent())
        to = { juce::jlimit (0, std::max (0, parent->getWidth() - getWidth()), to.x), juce::jlimit (0, std::max (0, parent->getHeight() - getHeight()), to.y) };
    setTopLeftPosition (to);
}

void SimplifyDialog::mouseUp (const juce::MouseEvent&)
{
    sliderDragging = false;
    movingPanel = false;
}

void SimplifyDialog::mouseMove (const juce::MouseEvent& e)
{
    hover = e.position;
    bool pointing = false;
    for (const auto& r : { hits.close, hits.slider, hits.removeBeziers, hits.roundToSemitone, hits.apply, hits.cancel })
        pointing = pointing || r.contains (hover);
    // Hit areas win over the strip, so the close button shows the pointing hand and the rest of
    // the strip the dragging hand.
    if (pointing)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else
        setMouseCursor (hover.y < 42.0f * scale() ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void SimplifyDialog::mouseExit (const juce::MouseEvent&)
{
    // A point outside all the hit rectangles, so the close mark goes back to its dim colour.
    hover = { -1.0f, -1.0f };
    repaint();
}

bool SimplifyDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // With a modifier held the key is left unhandled and can travel on to the parent components.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;
    const auto run = [] (const std::function<void()>& f)
    {
        if (f)
            f();
        // The key counts as handled even when no callback is set, so Escape and Return go no
        // further.
        return true;
    };
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        return run (onCancel);
    if (key.getKeyCode() == juce::KeyPress::returnKey)
        return run (onApply);
    return false;
}

} // namespace quillotone
