/*
 * Lays out, edits and draws the custom chord panel without keeping any state of its own. Each
 * rectangle is derived from the panel's bounds, so a caller first gets those from panelBounds and
 * then passes the same panel to the layout functions, whether to paint or to test a click. Edits
 * go through toggleInterval, which keeps the interval list sorted and its root in place, and
 * canSave reads that list to decide whether Save is live. Painting runs from back to front and
 * changes nothing in the editor state.
 */
#include "pianoroll/chords/CustomChordEditor.h"

#include "ui/StyleFonts.h"

#include <algorithm>

namespace quillotone::customchords
{
namespace
{
    // Fifteen white keys share the 300 wide column, 20 each; with the inset of 20 on both sides
    // this fills the panel width of 340.
    constexpr float keyboardTop = 112.0f, columnInset = 20.0f, columnWidth = 300.0f, keyPitch = columnWidth / 15.0f;
    constexpr int whiteIntervals[15] = { 0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24 };
    // The black-key slots: interval and position in white-key widths (-1: no key in that slot).
    constexpr int blackIntervals[13] = { 1, 3, -1, 6, 8, 10, -1, 13, 15, -1, 18, 20, 22 };
    // Runs parallel to blackIntervals, so both arrays need the same length and order. Slot 3
    // (interval 6) starts at (3.7 + 0.2) x 20 = 78, across the edge at 80 between the white keys 5
    // and 7.
    constexpr float blackPositions[13] = { 0.7f, 1.7f, 2.7f, 3.7f, 4.7f, 5.7f, 6.7f, 7.7f, 8.7f, 9.7f, 10.7f, 11.7f, 12.7f };

    float columnLeft (juce::Rectangle<float> panel) { return panel.getX() + columnInset; }
    float keysTop (juce::Rectangle<float> panel) { return panel.getY() + keyboardTop; }
    // 92 and 14 are the offset and height of inversionsRow, 24 the gap below it; a change to that
    // row has to be made here too.
    float buttonsTop (juce::Rectangle<float> panel) { return keysTop (panel) + 92.0f + 14.0f + 24.0f; }

    bool selected (const EditorState& s, int interval)
    {
        return std::find (s.intervals.begin(), s.intervals.end(), interval) != s.intervals.end();
    }
} // namespace

juce::Rectangle<float> panelBounds (const EditorState& s, float rollWidth, float rollHeight, juce::Rectangle<float> grid)
{
    float x = rollWidth * 0.5f - panelWidth * 0.5f + s.dragOffset.x;
    float y = rollHeight * 0.5f - panelHeight * 0.5f + s.dragOffset.y;
    // The maximum is applied last, so in a grid narrower than the panel the left edge wins;
    // std::clamp would be undefined with its limits crossed like that. Only the returned position
    // is limited: dragOffset keeps the full pointer travel, so the panel meets the pointer again
    // when a drag comes back from beyond the edge.
    x = std::max (std::min (x, grid.getRight() - panelWidth), grid.getX());
    y = std::max (std::min (y, rollHeight - panelHeight), 0.0f);
    return { x, y, panelWidth, panelHeight };
}

std::vector<Key> intervalKeys (juce::Rectangle<float> panel)
{
    std::vector<Key> keys;
    const float left = columnLeft (panel), top = keysTop (panel);
    // Black keys go first because the click handler takes the first key that contains the point.
    // They are 38 high against 60 for the white ones, so the lower 22 of a white key is free of
    // them.
    for (int i = 0; i < 13; ++i)
        if (blackIntervals[i] >= 0)
            keys.push_back ({ blackIntervals[i], true, { left + keyPitch * (blackPositions[i] + 0.2f), top, 0.6f * keyPitch, 38.0f } });
    for (int i = 0; i < 15; ++i)
        keys.push_back ({ whiteIntervals[i], false, { left + (float) i * keyPitch, top, keyPitch - 1.0f, 60.0f } });
    return keys;
}

juce::Rectangle<float> nameBox (juce::Rectangle<float> panel) { return { columnLeft (panel), panel.getY() + 60.0f, columnWidth, 26.0f }; }
juce::Rectangle<float> inversionsRow (juce::Rectangle<float> panel) { return { columnLeft (panel), keysTop (panel) + 92.0f, 140.0f, 14.0f }; }

juce::Rectangle<float> cancelButton (juce::Rectangle<float> panel)
{
    return { columnLeft (panel) + columnWidth - 192.0f, buttonsTop (panel), 90.0f, 28.0f };
}

juce::Rectangle<float> saveButton (juce::Rectangle<float> panel)
{
    return { columnLeft (panel) + columnWidth - 90.0f, buttonsTop (panel), 90.0f, 28.0f };
}

// Two entries mean one interval above the root, because the list always holds 0: opening the
// editor inserts it and toggleInterval refuses to remove it.
bool canSave (const EditorState& s) { return s.name.isNotEmpty() && s.intervals.size() >= 2; }

void toggleInterval (EditorState& s, int interval)
{
    if (interval <= 0 || interval > maxInterval)
        return;
    auto& v = s.intervals;
    if (const auto it = std::find (v.begin(), v.end(), interval); it != v.end())
        v.erase (it);
    else
        v.push_back (interval);
    // Toggling 4 in {0, 4, 7} leaves {0, 7}; toggling 10 gives {0, 4, 7, 10}. applyChordInversion
    // relies on this order, since it lifts the front tone first.
    std::sort (v.begin(), v.end());
}

juce::Colour keyColour (juce::Colour accent)
{
    // Shrinks each channel's distance to 255 by about 13 %: 0 becomes 33, 100 becomes 120, and 255
    // stays. The result is opaque whatever the accent's alpha.
    const auto lift = [] (juce::uint8 c) { return (juce::uint8) juce::roundToInt (255.0 - (255.0 - c) * 0.86956525); };
    return juce::Colour (lift (accent.getRed()), lift (accent.getGreen()), lift (accent.getBlue()));
}

void paint (juce::Graphics& g, const EditorState& s, juce::Rectangle<float> panel, juce::Rectangle<float> roll, juce::Colour accent)
{
    // The cast selects the 0..255 overload of withAlpha, a plain int being ambiguous with the
    // float one; 0x99 is 153 of 255, or 60 %.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.fillRect (roll);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220u), 0.0f, panel.getY(), juce::Colour (0xF2060A12u), 0.0f,
                                             panel.getBottom(), false));
    g.fillRoundedRectangle (panel, 3.0f);
    g.setColour (juce::Colour (0xFF334155u));
    g.drawRoundedRectangle (panel, 3.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
    g.fillRect (panel.getX() + 3.0f, panel.getY(), panel.getWidth() - 6.0f, 1.0f);

    const float left = columnLeft (panel), top = panel.getY();
    g.setColour (juce::Colours::white);
    g.setFont (juraSemiBoldFont (16.0f));
    g.drawText (s.editIndex < 0 ? "Create Custom Chord" : "Edit Custom Chord", juce::Rectangle<float> (left, top + 16.0f, 270.0f, 20.0f),
                juce::Justification::centredLeft, true);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x28));
    // Six grip dots inside the title bar, the strip that starts a drag; the title's box ends at
    // 290, short of the first dot at 310.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 2; ++r)
            g.fillRect (panel.getX() + 310.0f + 8.0f * (float) c, top + 10.0f + 6.0f * (float) r, 2.5f, 2.5f);

    const juce::Colour label (0xFF94A3B8u);
    g.setColour (label);
    g.setFont (juraMediumFont (10.0f));
    g.drawText ("Name", juce::Rectangle<float> (left, top + 44.0f, columnWidth, 14.0f), juce::Justification::centredLeft, false);
    const auto box = nameBox (panel);
    g.setColour (juce::Colour (0xFF111827u));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (juce::Colour (0xFF334155u));
    g.drawRoundedRectangle (box, 3.0f, 1.0f);
    g.setFont (juraMediumFont (12.0f));
    g.setColour (s.name.isEmpty() ? juce::Colour (0xFF64748Bu) : juce::Colours::white);
    g.drawText (s.name.isEmpty() ? juce::String ("Enter chord name...") : s.name, box.reduced (8.0f, 0.0f), juce::Justification::centredLeft,
                true);

    g.setColour (label);
    g.setFont (juraMediumFont (10.0f));
    g.drawText ("Intervals (click to toggle)", juce::Rectangle<float> (left, top + 94.0f, columnWidth, 14.0f),
                juce::Justification::centredLeft, false);

    const auto key = keyColour (accent);
    const auto keys = intervalKeys (panel);
    // White keys under the black ones: the list has the black keys first.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& k : keys)
        {
            if (k.black != (pass == 1))
                continue;
            const bool root = k.interval == 0, on = selected (s, k.interval);
            // The root is tested before the selection because 0 is in the list as well; its
            // fainter fill sets apart the one key that can't be toggled.
            if (root)
                g.setColour (key.withAlpha (0.3f));
            else if (on)
                g.setColour (key);
            else
                g.setColour (k.black ? juce::Colour (0xFF1A2236u) : juce::Colour (240, 232, 226));
            g.fillRect (k.bounds);
            if (k.black && !on && !root)
            {
                g.setColour (juce::Colour (0xFF2D3A52u));
                g.drawRect (k.bounds, 1.0f);
            }
            if (root || on)
            {
                g.setColour (juce::Colour (0xFF0B1220u));
                g.setFont (juraSemiBoldFont (k.black ? 7.0f : 8.0f));
                // The number sits in the lowest 14 of the key. On a white key that is 46 to 60,
                // below the black keys' edge at 38, so they don't cover it.
                g.drawText (juce::String (k.interval), k.bounds.withTrimmedTop (k.bounds.getHeight() - 14.0f),
                            juce::Justification::centred, false);
            }
        }

    juce::StringArray shown;
    for (int i : s.intervals)
        shown.add (juce::String (i));
    // 60 is the white key height from intervalKeys. The text line spans 72 to 86 below the keys'
    // top and ends before the inversions row at 92.
    const float keysBottom = keysTop (panel) + 60.0f;
    g.setColour (label);
    g.setFont (juraMediumFont (10.0f));
    g.drawText ("Intervals: " + shown.joinIntoString (", "), juce::Rectangle<float> (left, keysBottom + 12.0f, columnWidth, 14.0f),
                juce::Justification::centredLeft, true);

    const auto row = inversionsRow (panel);
    const juce::Rectangle<float> check (row.getX(), row.getY(), 14.0f, 14.0f);
    g.setColour (s.allowInversions ? key : juce::Colour (0xFF1A2236u));
    g.fillRoundedRectangle (check, 3.0f);
    g.setColour (juce::Colour (0xFF2D3A52u));
    g.drawRoundedRectangle (check, 3.0f, 1.0f);
    if (s.allowInversions)
    {
        juce::Path tick;
        tick.startNewSubPath (check.getX() + 3.0f, check.getCentreY());
        tick.lineTo (check.getX() + 6.0f, check.getBottom() - 3.5f);
        tick.lineTo (check.getRight() - 3.0f, check.getY() + 3.5f);
        g.setColour (juce::Colour (0xFF0B1220u));
        g.strokePath (tick, juce::PathStrokeType (1.6f));
    }
    g.setColour (juce::Colours::white);
    // Still drawn in the 10 point font set for the interval list.
    g.drawText ("Allow inversions", juce::Rectangle<float> (check.getRight() + 20.0f, row.getY(), 120.0f, 14.0f),
                juce::Justification::centredLeft, false);

    const auto cancel = cancelButton (panel), save = saveButton (panel);
    g.setColour (juce::Colour (0xFF1E293Bu));
    g.fillRoundedRectangle (cancel, 3.0f);
    g.setColour (juce::Colour (0xFF475569u));
    g.drawRoundedRectangle (cancel, 3.0f, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juraSemiBoldFont (12.0f));
    g.drawText ("Cancel", cancel, juce::Justification::centred, false);
    // The click handler asks the same question, so a greyed Save is also one that does nothing.
    const bool ready = canSave (s);
    g.setColour (ready ? key : juce::Colour (0xFF252530u));
    g.fillRoundedRectangle (save, 3.0f);
    g.setColour (ready ? key.brighter (0.3f) : juce::Colour (0xFF3A3A48u));
    g.drawRoundedRectangle (save, 3.0f, ready ? 1.5f : 0.5f);
    g.setColour (ready ? juce::Colour (0xFF0B1220u) : juce::Colour (0xFF64748Bu));
    g.drawText ("Save", save, juce::Justification::centred, false);
}

} // namespace quillotone::customchords
