// The effect picker: a search field over the copied scan entries, effects first then the ones of
// unknown kind, each group in the scanner's order; Return takes the first row shown.
#include "mixer/FxPickerPopup.h"

#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

namespace
{
    using C = juce::Colour;
}

// Builds the list from entries that are fixed from here on; typing only changes which of them are
// shown. The callbacks are set by the creator afterwards, before the popup is launched.
FxPickerPopup::FxPickerPopup (std::vector<Entry> list, bool deepScan, juce::String kind)
    : kindWord (std::move (kind)), entries (std::move (list)), deepScanDone (deepScan)
{
    const float s = currentUiScaleFactor();
    search.setMultiLine (false);
    search.setColour (juce::TextEditor::textColourId, C (0xFFE2E8F0u));
    search.setColour (juce::TextEditor::backgroundColourId, C (0xFF060A12u));
    search.setColour (juce::TextEditor::outlineColourId, C (0xFF334155u));
    search.setColour (juce::TextEditor::focusedOutlineColourId,
                      C (PianoColors::accent()).withAlpha ((juce::uint8)0xB2));
    search.setFont (juraMediumFont (13.0f));
    search.setTextToShowWhenEmpty ("Search effects...", C (0xFF64748Bu));
    search.addListener (this);
    addAndMakeVisible (search);
    // Called directly because no text change has happened yet to trigger it; without it the popup
    // would open with no rows.
    rebuildFilter();
    // Setting the size also runs resized(), which places the search box and sets listTop, so it
    // comes after the box is set up. At a scale of 1.5 the popup is 408 by 522.
    setSize ((int)(272.0f * s), (int)(348.0f * s));
}

FxPickerPopup::~FxPickerPopup()
{
    search.removeListener (this);
}

int FxPickerPopup::getRowHeight() const noexcept
{
    return (int)(24.0f * currentUiScaleFactor());
}

float FxPickerPopup::getListHeight() const noexcept
{
    const float s = currentUiScaleFactor();
    // What remains between listTop and the 40-unit bottom strip, less a gap of 6. At scale 1 that
    // is 348 - 40 - 6 - 40 = 262, or nearly eleven rows of 24. It is held at zero for a popup too
    // small for any row.
    return std::max (0.0f, (float)getHeight() - 40.0f * s - 6.0f * s - listTop);
}

juce::Rectangle<float> FxPickerPopup::getFooterArea() const noexcept
{
    const float s = currentUiScaleFactor();
    // The clickable footer takes the upper 22 units of the 40-unit bottom strip; the rest holds
    // the hint line and does not react to a press.
    return {0.0f, (float)getHeight() - 40.0f * s, (float)getWidth(), 22.0f * s};
}

void FxPickerPopup::resized()
{
    const float s = currentUiScaleFactor();
    search.setBounds ((int)(8.0f * s), (int)(8.0f * s), getWidth() - (int)(16.0f * s), (int)(26.0f * s));
    listTop = 40.0f * s;
}

void FxPickerPopup::rebuildFilter()
{
    filtered.clear();
    const auto query = search.getText().trim().toLowerCase();
    // filtered holds indexes into entries, not rows or copies. Two passes put the categorised
    // entries first: if entry 0 is uncategorised and 1 and 2 are not, an empty query gives 1, 2,
    // 0. The query is trimmed, so spaces alone show everything.
    for (const bool categorisedPass : {true, false})
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].categorised == categorisedPass &&
                (query.isEmpty() || entries[i].name.toLowerCase().contains (query)))
                filtered.push_back ((int)i);
}

void FxPickerPopup::pick (int entryIndex)
{
    // Takes an index into entries, not a row number. One out of range leaves the path empty, and
    // the resulting default File is ignored by the panel's callbacks.
    const auto path =
        entryIndex >= 0 && entryIndex < (int)entries.size() ? entries[(size_t)entryIndex].file : juce::String();
    // Copied first: dismissing may end the popup once the loop runs again.
    auto picked = onPick;
    dismiss();
    if (picked)
        picked (juce::File (path));
}

void FxPickerPopup::dismiss()
{
    // Outside a call-out box there is nothing to close, and the call does nothing.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void FxPickerPopup::textEditorTextChanged (juce::TextEditor&)
{
    // Back to the top, since the new list may be shorter than the old scroll offset and would
    // otherwise be drawn out of view.
    scroll = 0;
    rebuildFilter();
    repaint();
}

void FxPickerPopup::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (!filtered.empty())
        pick (filtered.front());
}

void FxPickerPopup::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    dismiss();
}

bool FxPickerPopup::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Handles Escape when the key reaches the popup itself; while the search box has the focus,
    // its listener callback above does the same. Escape with Shift, Ctrl or Alt is left unhandled
    // and passes on.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
    {
        dismiss();
        return true;
    }
    return false;
}

void FxPickerPopup::focusSearch()
{
    // Focus can only be taken once the component is on screen. The popup is built before it has a
    // parent, so both the visibility and the hierarchy callback try, and whichever comes too early
    // does nothing.
    if (isShowing())
        search.grabKeyboardFocus();
}

void FxPickerPopup::visibilityChanged()
{
    focusSearch();
}
void FxPickerPopup::parentHierarchyChanged()
{
    focusSearch();
}

void FxPickerPopup::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const int rows = getRowHeight() * (int)filtered.size();
    // The offset is in pixels and stops where the last row meets the list's end: at scale 1, 20
    // rows make 480, less 262 visible, so at most 218. A list that fits stays at 0. A positive
    // wheel delta moves back towards the top.
    scroll = juce::jlimit (0, std::max (0, rows - (int)getListHeight()), scroll - (int)(wheel.deltaY * 90.0f));
    repaint();
}

void FxPickerPopup::mouseMove (const juce::MouseEvent& e)
{
    int row = -1;
    for (size_t i = 0; i < rowAreas.size(); ++i)
        if (rowAreas[i].contains (e.position))
            row = (int)i;
    const bool footer = getFooterArea().contains (e.position);
    // Repaints only when the row or the footer state changes, not on each movement of the mouse.
    if (row != hoverRow || footer != footerHover)
    {
        hoverRow = row;
        footerHover = footer;
        repaint();
    }
}

void FxPickerPopup::mouseDown (const juce::MouseEvent& e)
{
    if (getFooterArea().contains (e.position))
    {
        // Copied before the dismissal for the same reason as in pick(), so the call does not
        // depend on the popup's member.
        auto browse = onBrowse;
        dismiss();
        if (browse)
            browse();
        return;
    }
    // rowAreas dates from the last paint while filtered may have been rebuilt since, so both sizes
    // bound the loop.
    for (size_t i = 0; i < rowAreas.size() && i < filtered.size(); ++i)
        if (rowAreas[i].contains (e.position))
        {
            pick (filtered[i]);
            return;
        }
}

void FxPickerPopup::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    const float W = (float)getWidth(), H = (float)getHeight();
    const float L = getListHeight();
    const int R = getRowHeight();
    const juce::Rectangle<float> list (0.0f, listTop, W, L);
    const C accent (PianoColors::accent());
    g.fillAll (C (0xFF0D1220u));

    // Painting also supplies the hit areas: mouseMove and mouseDown use these rectangles, with one
    // per filtered row in the same order.
    rowAreas.assign (filtered.size(), {});
    bool anyShown = false;
    const juce::Font nameFont (juraMediumTypeface());
    for (size_t i = 0; i < filtered.size(); ++i)
    {
        const float y = listTop - (float)scroll + (float)(i * (size_t)R);
        const juce::Rectangle<float> row (6.0f * s, y, W - 12.0f * s, (float)R);
        // Clipped to the list and stored before the visibility test, so rows scrolled away get an
        // empty area that no press can hit. At scale 1 with a scroll of 30, row 1 spans 34 to 58
        // but reacts only from 40.
        rowAreas[i] = row.getIntersection (list);
        // Skips rows wholly outside the popup. Rows running past the list's end are still drawn,
        // and the strip filled further down covers them.
        if (!(y + (float)R > listTop - 2.0f && y < H))
            continue;
        anyShown = true;
        const auto& entry = entries[(size_t)filtered[i]];
        if ((int)i == hoverRow)
        {
            g.setColour (accent.withAlpha ((juce::uint8)0x2E));
            g.fillRoundedRectangle (row, 4.0f * s);
        }
        else if (i == 0)
        {
            g.setColour (C (0x10FFFFFFu));
            g.fillRoundedRectangle (row, 4.0f * s);
        }
        g.setFont (nameFont.withHeight (12.0f * s));
        g.setColour (C (!entry.categorised ? 0xFF8A97A8u : (int)i == hoverRow ? 0xFFFFFFFFu : 0xFFE2E8F0u));
        g.drawText (entry.name,
                    juce::Rectangle<float> ((float)(int)(14.0f * s), y, (float)(int)(W - 52.0f * s), (float)R),
                    juce::Justification::centredLeft, true);
        g.setFont (juraMediumFont (8.5f));
        g.setColour (C (0xFF64748Bu));
        if (!entry.categorised)
            g.drawText ("?", juce::Rectangle<float> ((float)(int)(W - 24.0f * s), y, (float)(int)(12.0f * s), (float)R),
                        juce::Justification::centred, false);
        // The first row carries this label, and a faint background when not hovered, because it is
        // the one Return picks.
        if (i == 0)
            g.drawText ("Enter",
                        juce::Rectangle<float> ((float)(int)(W - 52.0f * s), y, (float)(int)(38.0f * s), (float)R),
                        juce::Justification::centredRight, false);
    }

    if (!anyShown)
    {
        g.setFont (juraMediumFont (11.0f));
        g.setColour (C (0xFF64748Bu));
        // Tells an empty scan from a search without hits. The hint to run a deep scan appears only
        // if none has been done.
        if (search.getText().isEmpty() && entries.empty())
        {
            g.drawText ("No " + kindWord + " found", juce::Rectangle<float> (0.0f, listTop + 8.0f * s, W, 20.0f * s),
                        juce::Justification::centred, false);
            if (!deepScanDone)
                g.drawText ("Run Deep Scan in the Synth tab",
                            juce::Rectangle<float> (0.0f, listTop + 26.0f * s, W, 20.0f * s),
                            juce::Justification::centred, false);
        }
        else
            g.drawText ("No matches", juce::Rectangle<float> (0.0f, listTop + 8.0f * s, W, 20.0f * s),
                        juce::Justification::centred, false);
    }

    g.setColour (C (0xFF0A0E18u));
    // Must come after the rows and before the footer text: it paints over whatever row hangs below
    // the list, at scale 1 from 302 down to 348.
    g.fillRect (juce::Rectangle<float> (0.0f, listTop + L, W, H - listTop - L));
    const auto footer = getFooterArea();
    g.setFont (juraMediumFont (11.5f));
    g.setColour (C (footerHover ? 0xFFFFFFFFu : 0xFF94A3B8u));
    g.drawText ("Browse for effect...", footer, juce::Justification::centred, false);
    g.setFont (juraMediumFont (8.5f));
    g.setColour (C (0xFF4A5568u));
    g.drawText ("? = uncategorized. Deep Scan sorts effects from synths.",
                juce::Rectangle<float> (0.0f, H - 40.0f * s + 22.0f * s + 1.0f, W, 12.0f * s),
                juce::Justification::centred, false);
}
