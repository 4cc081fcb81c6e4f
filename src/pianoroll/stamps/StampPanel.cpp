/*
 * Measures, draws and hit-tests the chord stamp panel, both open and as a collapsed bar. layout()
 * turns the inputs into rectangles and chips, paint() draws from that Layout and press() tests a
 * point against it, so both need a Layout built from the current selection and tab. Parts that do
 * not apply are left empty in the Layout, which is how drawing and hit-testing pass over them. No
 * state is kept here between calls: press() changes the caller's selection and tab, and positions
 * follow only when the next Layout is made.
 */
#include "pianoroll/stamps/StampPanel.h"

#include "ui/StyleFonts.h"

#include <algorithm>
#include <array>

namespace quillotone::stamppanel
{
// Declared ahead of its definition because switchLayout, in the unnamed namespace below, measures
// this text.
juce::String previewLabelText (bool on);

namespace
{
    // Jura's height multiplier is 1, so a font at h x s is the painter's at scale s.
    juce::Font semiBold (float height, float s) { return juraSemiBoldFont (height).withHeight (height * s); }
    juce::Font medium (float height, float s) { return juraMediumFont (height).withHeight (height * s); }
    float widthOf (const juce::String& text, const juce::Font& f) { return f.getStringWidthFloat (text); }

    // The gap between sections jumps above scale 1.2 instead of growing evenly: 7.2 at scale 1.2,
    // 12.5 at 1.25. layout() and the divider in paint() both read it from here, which keeps the
    // line inside the gap left for it.
    float spacing (float s) noexcept { return s > 1.2f ? 10.0f * s : 6.0f * s; }

    // A label's place in its table decides the value its chip carries, and press() stores that
    // value in the selection. Inversions, feels and patterns count from 0, while the rates start
    // at 2, so "1/4" is 2 and "1/32" is 5. Reordering a table changes what a press selects.
    const char* const inversionTexts[] = { "Root", "1st", "2nd", "3rd" };
    const char* const rateTexts[] = { "1/4", "1/8", "1/16", "1/32" };
    const char* const feelTexts[] = { "Norm", "Dot", "Trip" };
    const char* const patternTexts[] = { "Up", "Dn", "UD", "DU", "Conv", "Rnd" };

    // Chips left to right from x on one row, 3 s apart, each its label (semi-bold when chosen) plus
    // 10 s wide; returns where the next would start.
    float chipRow (std::vector<Chip>& out, const char* const* texts, int count, int firstValue, int chosen, float x,
                   float y, float s)
    {
        for (int i = 0; i < count; ++i)
        {
            const int value = firstValue + i;
            // The chosen chip is measured in the semi-bold face that paint() also uses for it, so
            // choosing another chip can shift the ones after it.
            const auto font = value == chosen ? semiBold (11.0f, s) : medium (11.0f, s);
            const float w = widthOf (texts[i], font) + 10.0f * s;
            out.push_back ({ { x, y, w, 22.0f * s }, value, texts[i] });
            x += w + 3.0f * s;
        }
        // x already holds the 3 s gap after the last chip; callers take it off again before adding
        // a gap of their own.
        return x;
    }

    // Lays chips of the given widths out from (left, top), wrapped at 348 s; returns the rows used.
    int wrap (std::vector<Chip>& chips, const std::vector<float>& widths, float left, float top, float height,
              float rowStep, float s)
    {
        // run is the next chip's offset from left, with the 5 s gap after the previous chip
        // included, so run + width is the right edge the chip would reach. At scale 1, four chips
        // 100 wide start at 0, 105 and 210, and then, as 315 + 100 exceeds 348, at 0 on the next
        // row.
        float run = 0.0f;
        int row = 0;
        for (size_t i = 0; i < widths.size(); ++i)
        {
            // The run > 0 test keeps a chip wider than the limit on the row it opens; without it
            // an empty row would come before that chip.
            if (run > 0.0f && run + widths[i] > wrapWidth * s)
            {
                ++row;
                run = 0.0f;
            }
            // chips needs at least as many entries as widths; values and texts already in them are
            // kept.
            chips[i].bounds = { left + run, top + (float) row * rowStep, widths[i], height };
            run += widths[i] + 5.0f * s;
        }
        return row + 1;
    }

    // The caller picks the border only for the selected state; an unselected chip has a 0.5 s
    // outline. Text is centred without an ellipsis, so r should have been measured with the same
    // font that is passed here.
    void drawChip (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool selected,
                   juce::Colour accent, const juce::Font& font, float s, float selectedBorder)
    {
        g.setColour (selected ? accent.withAlpha (0.2f) : juce::Colour (0xFF0F0F14));
        g.fillRoundedRectangle (r, 3.0f * s);
        g.setColour (selected ? accent : juce::Colour (0xFF252530));
        g.drawRoundedRectangle (r, 3.0f * s, selected ? selectedBorder * s : 0.5f * s);
        g.setColour (selected ? accent.brighter (0.3f) : juce::Colour (0xFF94A3B8));
        g.setFont (font);
        g.drawText (text, r, juce::Justification::centred, false);
    }
    // The collapsed bar anchored by its right edge (it starts at 0 when it is wider than that).
    void collapsedLayout (Layout& l, const Inputs& in, float right, float top)
    {
        const float s = in.scale;
        const auto font = semiBold (11.0f, s);
        const auto& sel = *in.selection;
        if (in.tab == 0)
        {
            // The bounds are filled in further down, once the bar's width and so its left edge are
            // known. The second member is what press() reports through stepperHit; the -1 given to
            // "Patterns" makes press() pass over it, so that label acts as part of the grip.
            l.steppers.push_back ({ {}, 0, chordFamilyName (sel.family) });
            l.steppers.push_back ({ {}, 1, currentStampChord (sel).name });
            l.steppers.push_back ({ {}, 2, inversionLabel (sel.inversion) });
        }
        else
            l.steppers.push_back ({ {}, -1, "Patterns" });
        const float h = 30.0f * s;
        // The fixed parts add up to 74 s: 21 before the steppers (margin 7, grip 10, gap 4) and 53
        // after them (gap 6, square 18, gap 4, square 18, margin 7). Each stepper then adds its
        // text, 16 s of padding and a 4 s gap. The offsets used for cx and the two squares below
        // have to keep to the same figures.
        float w = 10.0f * s + 7.0f * s + 4.0f * s + 6.0f * s + 18.0f * s + 4.0f * s + 18.0f * s + 7.0f * s;
        for (const auto& c : l.steppers)
            w += widthOf (c.text, font) + 16.0f * s + 4.0f * s;
        const float x = std::max (right - w, 0.0f), mid = top + h / 2.0f;
        l.panel = { x, top, w, h };
        float cx = x + 7.0f * s + 10.0f * s + 4.0f * s;
        for (auto& c : l.steppers)
        {
            const float cw = widthOf (c.text, font) + 16.0f * s;
            c.bounds = { cx, mid - 10.0f * s, cw, 20.0f * s };
            cx += cw + 4.0f * s;
        }
        l.previewSquare = l.previewToggle = { cx + 6.0f * s, mid - 9.0f * s, 18.0f * s, 18.0f * s };
        l.collapseButton = l.previewSquare.translated (18.0f * s + 4.0f * s, 0.0f);
    }

    // The open panel's switch with its right edge at `right`, centred on `centreY`; its label only
    // when label, square and gap fit the width available.
    void switchLayout (Layout& l, float right, float centreY, float s, float available)
    {
        const float q = 18.0f * s;
        // Set before the label is tried, so the square alone is the clickable area when the label
        // does not fit. At scale 1 a label 70 wide needs 70 + 18 + 3 = 91 of available width; a
        // negative available width simply drops the label.
        l.previewSquare = l.previewToggle = { right - q, centreY - q / 2.0f, q, q };
        const float labelWidth = widthOf (previewLabelText (l.previewOn), semiBold (9.0f, s)) + 1.0f;
        if (labelWidth + q + 3.0f * s > available)
            return;
        l.previewLabel = { right - q - labelWidth - 3.0f * s, centreY - q / 2.0f, labelWidth, q };
        l.previewToggle = l.previewSquare.getUnion (l.previewLabel);
    }
} // namespace

juce::String previewLabelText (bool on) { return on ? "CHORD PREVIEW" : "PREVIEW OFF"; }

// The padding in these three widths is a fixed number of pixels and does not grow with s, unlike
// that of the other chips. Row counting and placing both measure through these functions, which is
// what makes their line breaks agree.
float familyTabWidth (const juce::String& text, float s) { return widthOf (text, semiBold (13.0f, s)) + 16.0f; }
float chordChipWidth (const juce::String& text, float s) { return widthOf (text, semiBold (13.0f, s)) + 18.0f; }
float createChipWidth (float s) { return widthOf ("+ Create", semiBold (12.0f, s)) + 14.0f; }

int countChipRows (const std::vector<float>& widths, float s)
{
    // Runs wrap() on throwaway chips with zero heights, as only the row count matters. An empty
    // list still counts as one row, so its space stays reserved.
    std::vector<Chip> chips (widths.size());
    return widths.empty() ? 1 : wrap (chips, widths, 0.0f, 0.0f, 0.0f, 0.0f, s);
}

// The largest number of rows any family needs, not just the chosen one. layout() reserves that
// many, so the panel's height and everything below the chords stay put when the family changes.
int chordPaletteRowCount (const Inputs& in)
{
    int rows = 1;
    for (int family = 0; family < chordFamilyCount; ++family)
    {
        std::vector<float> widths;
        for (const auto& c : in.familyChords (family))
            widths.push_back (chordChipWidth (c.name, in.scale));
        // "+ Create" wraps along with the chords, so it can add a row by itself and has to be
        // counted.
        widths.push_back (createChipWidth (in.scale));
        rows = std::max (rows, countChipRows (widths, in.scale));
    }
    return rows;
}

Layout layout (const Inputs& in)
{
    Layout l;
    const float s = in.scale, p = spacing (s);
    const auto& sel = *in.selection;
    l.scale = s;
    l.tab = in.tab;
    const auto& grid = in.gridArea;
    const float x0 = in.rollWidth - panelWidth * s - 52.0f * s + in.offset.x;
    const float y0 = grid.getY() + 6.0f * s + in.offset.y;
    // The inner max keeps the upper limit from dropping below the lower one, which std::clamp does
    // not allow. A grid too narrow for the panel pins it at x 0; one that starts lower than 80 s
    // above the roll's bottom pins the panel's top to the grid's top.
    const float x = std::clamp (x0, 0.0f, std::max (0.0f, grid.getRight() - panelWidth * s));
    const float y = std::clamp (y0, grid.getY(), std::max (grid.getY(), in.rollHeight - 80.0f * s));
    // Distance from the panel's top to its first section: 54 at scale 1, which is 14 + 34 + a
    // spacing of 6. The tabs, from 18 s to 42 s, lie inside it.
    const float header = 14.0f * s + 34.0f * s + p;
    const float left = x + contentInset * s, content = (panelWidth - 2.0f * contentInset) * s;
    l.collapsed = in.collapsed;
    l.previewOn = in.previewOn;
    l.mouse = in.mouse;
    if (in.collapsed)
    {
        // Passes the open panel's right edge, so collapsing and expanding keep the collapse button
        // near the same side. The returned Layout has no tabs, chips or option rectangles.
        collapsedLayout (l, in, x + panelWidth * s, y);
        return l;
    }
    l.collapseButton = { x + 354.0f * s, y + 2.0f * s, 16.0f * s, 16.0f * s };

    l.chordsTab = { left, y + 18.0f * s, (content - 4.0f * s) / 2.0f, 24.0f * s };
    l.patternsTab = l.chordsTab.translated (l.chordsTab.getWidth() + 4.0f * s, 0.0f);

    std::vector<float> familyWidths;
    for (int f = 0; f < chordFamilyCount; ++f)
    {
        // Bounds stay empty until wrap() places them; the widths are collected in the same order
        // because wrap() pairs the two lists by index.
        l.families.push_back ({ {}, f, chordFamilyName (f) });
        familyWidths.push_back (familyTabWidth (chordFamilyName (f), s));
    }
    const int familyRows = countChipRows (familyWidths, s);
    const int reservedRows = chordPaletteRowCount (in);

    if (in.tab != 0)
    {
        l.families.clear();
        // The body takes the room left down to 6 s above the roll's bottom, held between 180 s and
        // 440 s. At scale 1 with y 100 and header 54, a roll 500 high leaves 500 - 154 - 6 = 340.
        // Returning here leaves the options, audition row and preview switch empty, so press()
        // cannot hit them on this tab.
        const float h = header + std::clamp (in.rollHeight - (y + header) - 6.0f * s, 180.0f * s, 440.0f * s);
        l.panel = { x, y, panelWidth * s, h };
        return l;
    }

    float cy = y + header + 18.0f * s; // below the "Family" label
    wrap (l.families, familyWidths, left, cy, 24.0f * s, 26.0f * s, s);
    cy += (float) familyRows * 26.0f * s + p + 18.0f * s; // and the "Chord" label

    const auto& chords = in.familyChords (sel.family);
    std::vector<float> chipWidths;
    for (size_t i = 0; i < chords.size(); ++i)
    {
        l.chords.push_back ({ {}, (int) i, chords[i].name });
        chipWidths.push_back (chordChipWidth (chords[i].name, s));
    }
    // Appended only so that it wraps as the last chip of the row. Its bounds are copied out before
    // the pop, and after the pop l.chords holds nothing but real chords, whose values are their
    // indices in the family.
    l.chords.push_back ({ {}, -1, "+ Create" });
    chipWidths.push_back (createChipWidth (s));
    wrap (l.chords, chipWidths, left, cy, 26.0f * s, 30.0f * s, s);
    l.createChip = l.chords.back().bounds;
    l.chords.pop_back();
    // Advances by the reserved rows rather than the rows this family fills, so the inversions do
    // not move between families.
    cy += (float) reservedRows * 30.0f * s + p + 20.0f * s; // and the "Inversion" label

    // The cast to int matters for a chord without intervals: tones - 1 is then -1 and the loop
    // adds nothing, where an unsigned size would wrap round. Three tones give Root, 1st and 2nd;
    // the cap of 3 keeps the index inside the four texts.
    const int tones = (int) currentStampChord (sel).intervals.size();
    const auto invFont = semiBold (12.0f, s);
    float ix = left;
    for (int i = 0; i <= std::min (tones - 1, 3); ++i)
    {
        const float w = widthOf (inversionTexts[i], invFont) + 14.0f * s;
        l.inversions.push_back ({ { ix, cy, w, 24.0f * s }, i, inversionTexts[i] });
        ix += w + 5.0f * s;
    }
    cy += 28.0f * s + p;

    const auto optFont = semiBold (12.0f, s), smallFont = medium (11.0f, s);
    l.arp = { left, cy, widthOf ("Arp", optFont) + 16.0f * s, 20.0f * s };
    l.bass = { l.arp.getRight() + 4.0f * s, cy, widthOf ("Bass", optFont) + 16.0f * s, 20.0f * s };
    // This button and the one below exist only while their options are on. Left empty otherwise,
    // they are neither drawn nor hit.
    if (sel.bassOn)
    {
        const juce::String text = sel.bassBelow ? "Bass below" : "Root is bass";
        l.bassPosition = { l.bass.getRight() + 4.0f * s, cy, widthOf (text, smallFont) + 14.0f * s, 20.0f * s };
    }
    cy += 26.0f * s;
    if (sel.bassOn && sel.arpOn)
    {
        l.includeBass = { left, cy, widthOf ("Include Bass in Arp", smallFont) + 16.0f * s, 20.0f * s };
        cy += 28.0f * s;
    }
    // The height is summed separately from cy, so a row added or resized above needs the same
    // change here. At scale 1 with one family row and two reserved chord rows it comes to 326; cy
    // stands at 268 after the options, and the bottom row starts at 326 - 40 = 286, leaving 18
    // between them.
    float h = header + 18.0f * s + (float) familyRows * 26.0f * s + p + 18.0f * s + (float) reservedRows * 30.0f * s
              + 20.0f * s + 28.0f * s + p + 40.0f * s + 32.0f * s + 18.0f * s;
    if (sel.bassOn && sel.arpOn)
        h += 28.0f * s;
    if (sel.arpOn)
    {
        // 104 s for the three arp rows, which themselves take 74 s (three of 22 and two gaps of
        // 4); the rest is space above the bottom row.
        h += 36.0f * s + 34.0f * s + 34.0f * s;
        // Rate and feel rows come first; the gate row is the third.
        l.gateRow = { left, cy + 2.0f * (22.0f * s + 4.0f * s), content, 22.0f * s };
        // One column width serves the labels of all three rows, so the rate chips, feel chips and
        // gate track start at the same x.
        const float labels = std::max (std::max (widthOf ("Gate", smallFont), widthOf ("Rate", smallFont)) + 6.0f * s, 32.0f * s);
        const float chipsFrom = left + labels + 2.0f * s;
        l.rateLabel = { left, cy, labels, 22.0f * s };
        // Rate values run from 2 to 5. Taking 3 s off and adding 8 s replaces the gap after the
        // last chip with a wider one before "Oct".
        const float octaveAt = chipRow (l.rates, rateTexts, 4, 2, chordArpRateIndex (sel), chipsFrom, cy, s) - 3.0f * s + 8.0f * s;
        l.octaveLabel = { octaveAt, cy, widthOf ("Oct", smallFont), 22.0f * s };
        // The temporary array lives until the call returns, which is long enough since chipRow
        // reads it only while running. The values are the octave counts themselves, 1 to 4.
        chipRow (l.octaves, std::array<const char*, 4> { "1", "2", "3", "4" }.data(), 4, 1, chordArpOctaves (sel),
                 l.octaveLabel.getRight() + 4.0f * s, cy, s);
        const float row2 = cy + 22.0f * s + 4.0f * s;
        l.feelLabel = { left, row2, labels, 22.0f * s };
        const float patternsAt = chipRow (l.feels, feelTexts, 3, 0, chordArpFeel (sel), chipsFrom, row2, s) - 3.0f * s + 6.0f * s;
        chipRow (l.patterns, patternTexts, 6, 0, chordArpDirection (sel), patternsAt, row2, s);
        // Reserves room for the widest reading, "100%", so the track keeps its length while the
        // gate changes. The track in turn never gets shorter than 20 s.
        const float value = std::max (widthOf ("100%", semiBold (12.0f, s)) + 6.0f * s, 34.0f * s);
        const float track = std::max (content - labels - 2.0f * s - 4.0f * s - value, 20.0f * s);
        l.gateTrack = { left + labels + 2.0f * s, l.gateRow.getCentreY() - 3.0f * s, track, 6.0f * s };
    }
    l.panel = { x, y, panelWidth * s, h };

    // Bottom row: "Hold to hear", the audition-key button and, for a key of the user's, "Reset".
    const float rowTop = l.panel.getBottom() - 40.0f * s;
    const auto holdFont = medium (11.0f, s);
    l.holdLabel = { left, rowTop, widthOf ("Hold to hear", holdFont), 22.0f * s };
    l.auditionCaptureOn = in.auditionCaptureOn;
    // The button's width follows the text it shows, so starting or ending a capture moves what
    // comes after it. "Reset" is left out during a capture.
    l.auditionKeyText = in.auditionCaptureOn ? juce::String ("Press a key...") : in.auditionKeyText;
    l.auditionKey = { l.holdLabel.getRight() + 8.0f * s, rowTop, widthOf (l.auditionKeyText, semiBold (11.5f, s)) + 18.0f * s, 22.0f * s };
    if (in.auditionKeyStored && !in.auditionCaptureOn)
        l.auditionReset = { l.auditionKey.getRight() + 6.0f * s, rowTop, widthOf ("Reset", medium (10.5f, s)) + 10.0f * s, 22.0f * s };
    // The preview switch in what is left of the row, up to 10 s short of the content's right edge.
    const float used = (l.auditionReset.isEmpty() ? l.auditionKey : l.auditionReset).getRight() + 6.0f * s;
    const float right = left + content - 10.0f * s;
    // The label depends on the space after the audition key or "Reset", so a long key name can
    // reduce the switch to its square.
    switchLayout (l, right, rowTop + 11.0f * s, s, right - used);
    return l;
}

// Maps x linearly along the track and clamps to 0.05..1.0. With a track from 100 to 300, x 150
// gives 0.25, x 90 gives 0.05 and x 300 or more gives 1.0. A track without width, as when the arp
// is off, gives 0.05 and avoids dividing by zero.
double gateAt (const Layout& l, float x) noexcept
{
    if (l.gateTrack.getWidth() <= 0.0f)
        return 0.05;
    return std::clamp ((double) ((x - l.gateTrack.getX()) / l.gateTrack.getWidth()), 0.05, 1.0);
}

// Draws a box whose top right corner is cut by 5 s, with an outlined rectangle inside for
// expanding or a low bar for collapsing. Hover is worked out here from the mouse position, so
// callers pass the point in the same coordinates as r.
void drawCornerCutButton (juce::Graphics& g, juce::Rectangle<float> r, float s, bool expand, juce::Point<float> mouse)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    juce::Path shape;
    shape.startNewSubPath (x, y);
    shape.lineTo (x + w - 5.0f * s, y);
    shape.lineTo (x + w, y + 5.0f * s);
    shape.lineTo (x + w, y + h);
    shape.lineTo (x, y + h);
    shape.closeSubPath();
    const bool over = r.contains (mouse);
    g.setColour (juce::Colour (over ? 0xFF1E293B : 0xFF111827));
    g.fillPath (shape);
    g.setColour (juce::Colour (over ? 0xFF64748B : 0xFF334155));
    g.strokePath (shape, juce::PathStrokeType (s));
    g.setColour (juce::Colour (over ? 0xFFF1F5F9 : 0xFFCBD5E1));
    // reduced() trims each side, so 30 percent per side leaves the middle 40 percent: 6.4 of a
    // button 16 wide.
    const auto glyph = r.reduced (0.3f * w, 0.3f * h);
    if (expand)
    {
        const float line = std::max (1.0f, std::round (1.2f * s));
        g.drawRect (glyph.withTrimmedTop (glyph.getHeight() * 0.1f), line);
    }
    else
    {
        // Thickness and top are rounded to whole units, with at least 1, so that the bar neither
        // vanishes nor blurs at small scales.
        const float bar = std::max (std::round (1.6f * s), 1.0f);
        const float top = std::round (glyph.getBottom() - bar);
        g.fillRect (juce::Rectangle<float> (glyph.getX(), top, glyph.getWidth(), bar));
    }
}

void drawChordPreviewGlyph (juce::Graphics& g, juce::Rectangle<float> r, bool on, juce::Colour accent, juce::Point<float> mouse)
{
    // Everything is placed on an 18-unit grid taken from the width, so the glyph follows the size
    // of r and needs no scale argument.
    const float x = r.getX(), y = r.getY(), u = r.getWidth() / 18.0f;
    if (r.contains (mouse))
    {
        g.setColour (juce::Colour (0x18FFFFFF));
        g.fillRoundedRectangle (r, 3.0f);
    }
    g.setColour (on ? accent : juce::Colour (0xFF64748B));
    juce::Path speaker;
    speaker.startNewSubPath (x + 3.0f * u, y + 7.0f * u);
    speaker.lineTo (x + 6.0f * u, y + 7.0f * u);
    speaker.lineTo (x + 10.0f * u, y + 3.5f * u);
    speaker.lineTo (x + 10.0f * u, y + 14.5f * u);
    speaker.lineTo (x + 6.0f * u, y + 11.0f * u);
    speaker.lineTo (x + 3.0f * u, y + 11.0f * u);
    speaker.closeSubPath();
    g.fillPath (speaker);
    const juce::PathStrokeType stroke (1.4f * u);
    if (on)
    {
        for (const float radius : { 3.0f, 6.0f })
        {
            juce::Path wave;
            // JUCE measures arc angles clockwise from the top, in radians. These two lie evenly
            // around pi / 2, so both waves open to the right; the last argument starts each arc as
            // its own sub-path.
            wave.addCentredArc (x + 10.5f * u, y + 9.0f * u, radius * u, radius * u, 0.0f, 0.6912f, 2.4504f, true);
            g.strokePath (wave, stroke);
        }
    }
    else
    {
        juce::Path cross;
        cross.startNewSubPath (x + 12.5f * u, y + 6.5f * u);
        cross.lineTo (x + 16.5f * u, y + 11.5f * u);
        cross.startNewSubPath (x + 12.5f * u, y + 11.5f * u);
        cross.lineTo (x + 16.5f * u, y + 6.5f * u);
        g.strokePath (cross, stroke);
    }
}

void drawChordPreviewSwitch (juce::Graphics& g, const Layout& l, juce::Colour accent)
{
    if (l.previewSquare.isEmpty())
        return;
    drawChordPreviewGlyph (g, l.previewSquare, l.previewOn, accent, l.mouse);
    if (l.previewLabel.isEmpty())
        return;
    // The label brightens when the mouse is anywhere over the toggle, while the glyph's own
    // highlight covers only the square.
    const bool over = l.previewToggle.contains (l.mouse);
    g.setFont (semiBold (9.0f, l.scale));
    // The cast picks the 0..255 overload of withAlpha; a plain int would be ambiguous between that
    // one and the float overload.
    g.setColour ((l.previewOn ? accent : juce::Colour (0xFF64748B)).withAlpha ((juce::uint8) (over ? 242 : 178)));
    g.drawText (previewLabelText (l.previewOn), l.previewLabel, juce::Justification::centredRight, false);
}

void drawCollapsedStampBar (juce::Graphics& g, const Layout& l, juce::Colour accent)
{
    const float s = l.scale;
    const auto r = l.panel;
    const float mid = r.getCentreY();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), r.getX(), r.getY(), juce::Colour (0xF2060A12), r.getX(),
                                             r.getBottom(), false));
    g.fillRoundedRectangle (r, 3.0f * s);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (r.reduced (s / 2.0f), 3.0f * s, s);
    g.setColour (juce::Colour (0x28FFFFFF));
    for (int col = 0; col < 2; ++col)
        for (int row = 0; row < 3; ++row)
            g.fillEllipse (r.getX() + (7.0f + 5.0f * (float) col) * s, mid + (-6.0f + 5.0f * (float) row) * s, 2.5f * s, 2.5f * s);

    const auto font = semiBold (11.0f, s);
    g.setFont (font);
    for (const auto& c : l.steppers)
    {
        const bool over = c.bounds.contains (l.mouse);
        // Value 1 is the chord's name, the one stepper shown in the accent colour.
        if (c.value == 1)
        {
            g.setColour (accent.withAlpha (over ? 0.3f : 0.18f));
            g.fillRoundedRectangle (c.bounds, 2.0f * s);
            g.setColour (accent);
            g.drawRoundedRectangle (c.bounds, 2.0f * s, 1.0f);
            // The accent moved two sevenths of the way to white.
            const auto lift = [] (juce::uint8 v) { return (juce::uint8) (255 - (255 - v) * 5 / 7); };
            // A channel of 45 becomes 255 - 210 * 5 / 7 = 105, and 255 stays 255. Multiplying
            // before dividing matters, since 5 / 7 in integers is 0.
            g.setColour (juce::Colour (lift (accent.getRed()), lift (accent.getGreen()), lift (accent.getBlue())));
        }
        else
        {
            g.setColour (juce::Colour (over ? 0xFF1E293B : 0xFF111827));
            g.fillRoundedRectangle (c.bounds, 2.0f * s);
            g.setColour (juce::Colour (0xFF334155));
            g.drawRoundedRectangle (c.bounds, 2.0f * s, 1.0f);
            g.setColour (juce::Colour (0xFFCBD5E1));
        }
        g.drawText (c.text, c.bounds, juce::Justification::centred, false);
    }
    // The same x at which collapsedLayout stopped placing steppers; the divider falls in the 6 s
    // gap before the preview square. The 21 s for an empty list equals the offset of the first
    // stepper.
    const float end = (l.steppers.empty() ? r.getX() + 21.0f * s : l.steppers.back().bounds.getRight() + 4.0f * s);
    g.setColour (juce::Colour (0xFF2A3442));
    g.fillRect (juce::Rectangle<float> (end + s, mid - 8.0f * s, s, 16.0f * s));
    drawChordPreviewGlyph (g, l.previewSquare, l.previewOn, accent, l.mouse);
    drawCornerCutButton (g, l.collapseButton, s, true, l.mouse);
}

// Positions and the tab come from l, the highlighted choices from sel, so the two must belong
// together. Later shapes cover earlier ones, which is why the background is painted first.
void paint (juce::Graphics& g, const Layout& l, const ChordSelection& sel, juce::Colour accent)
{
    if (l.isEmpty())
        return;
    if (l.collapsed)
        return drawCollapsedStampBar (g, l, accent);
    const float s = l.scale;
    const auto r = l.panel;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), r.getX(), r.getY(), juce::Colour (0xF2060A12), r.getX(),
                                             r.getBottom(), false));
    g.fillRoundedRectangle (r, 3.0f * s);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (r.reduced (0.5f * s), 3.0f * s, 1.0f * s);
    g.setColour (juce::Colour (0x12FFFFFF));
    g.fillRect (r.getX(), r.getY(), r.getWidth(), 1.0f * s);
    g.setColour (juce::Colour (0x28FFFFFF));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            g.fillEllipse (r.getX() + (180.0f + 8.0f * (float) col) * s, r.getY() + (4.0f + 6.0f * (float) row) * s, 2.5f * s, 2.5f * s);

    drawCornerCutButton (g, l.collapseButton, s, false, l.mouse);

    const auto tabFont = semiBold (13.0f, s);
    drawChip (g, l.chordsTab, "Chords", l.tab == 0, accent, tabFont, s, 1.5f);
    drawChip (g, l.patternsTab, "Patterns", l.tab == 1, accent, tabFont, s, 1.5f);
    if (l.tab != 0)
        return;

    const float left = r.getX() + contentInset * s;
    // Draws a heading and, 8 s after its measured text, a dimmer hint. The tops passed in reach
    // back into the space layout() kept above each row: 18 s for families and chords, 20 s for
    // inversions.
    const auto sectionLabel = [&] (const juce::String& label, const juce::String& hint, float top)
    {
        const auto f = semiBold (13.0f, s);
        g.setFont (f);
        g.setColour (juce::Colours::white);
        g.drawText (label, juce::Rectangle<float> (left, top, 200.0f * s, 18.0f * s), juce::Justification::centredLeft, false);
        g.setFont (medium (11.0f, s));
        g.setColour (juce::Colour (0xFF64748B));
        g.drawText (hint, juce::Rectangle<float> (left + widthOf (label, f) + 8.0f * s, top, 200.0f * s, 18.0f * s),
                    juce::Justification::centredLeft, false);
    };
    if (!l.families.empty())
        sectionLabel ("Family", "Ctrl+Scroll", l.families.front().bounds.getY() - 18.0f * s);
    // The family with value 6 gets a lighter accent, and so do its chord chips below.
    for (const auto& f : l.families)
        drawChip (g, f.bounds, f.text, f.value == sel.family, f.value == 6 ? accent.brighter (0.15f) : accent, tabFont, s, 1.0f);

    const juce::Colour chipAccent = sel.family == 6 ? accent.brighter (0.15f) : accent;
    // Above the first chip row ("+ Create" may sit on a later one).
    sectionLabel ("Chord", "Scroll", (l.chords.empty() ? l.createChip : l.chords.front().bounds).getY() - 18.0f * s);
    for (const auto& c : l.chords)
    {
        const bool on = c.value == sel.index;
        g.setColour (on ? chipAccent.withAlpha (0.25f) : juce::Colour (0xFF0F0F14));
        g.fillRoundedRectangle (c.bounds, 3.0f * s);
        g.setColour (on ? chipAccent : juce::Colour (0xFF252530));
        g.drawRoundedRectangle (c.bounds, 3.0f * s, on ? 1.5f * s : 0.5f * s);
        g.setColour (on ? juce::Colours::white : sel.family == 6 ? accent.brighter (0.4f) : juce::Colour (0xFFE2E8F0));
        g.setFont (tabFont);
        g.drawText (c.text, c.bounds, juce::Justification::centred, false);
    }
    const auto create = accent.brighter (0.15f);
    g.setColour (create.withAlpha (0.15f));
    g.fillRoundedRectangle (l.createChip, 3.0f * s);
    g.setColour (create.withAlpha (0.6f));
    g.drawRoundedRectangle (l.createChip, 3.0f * s, 1.0f * s);
    g.setColour (create);
    g.setFont (semiBold (12.0f, s));
    g.drawText ("+ Create", l.createChip, juce::Justification::centred, false);

    if (!l.inversions.empty())
        sectionLabel ("Inversion", "Shift+Scroll", l.inversions.front().bounds.getY() - 20.0f * s);
    for (const auto& i : l.inversions)
        drawChip (g, i.bounds, i.text, i.value == sel.inversion, accent, semiBold (12.0f, s), s, 1.0f);

    g.setColour (juce::Colour (0xFF252530).withAlpha (0.5f));
    // Sits one spacing and 1 s above the option row, inside the gap layout() added after the
    // inversions, so both must use the same spacing().
    g.fillRect (left, l.arp.getY() - spacing (s) - 1.0f * s, (panelWidth - 2.0f * contentInset) * s, 1.0f * s);
    drawChip (g, l.arp, "Arp", sel.arpOn, juce::Colour (0xFF22C55E), semiBold (12.0f, s), s, 1.5f);
    drawChip (g, l.bass, "Bass", sel.bassOn, juce::Colour (0xFFF59E0B), semiBold (12.0f, s), s, 1.5f);
    if (!l.bassPosition.isEmpty())
    {
        const juce::Colour amber (0xFFF59E0B);
        g.setColour (amber.withAlpha (0.1f));
        g.fillRoundedRectangle (l.bassPosition, 3.0f * s);
        g.setColour (amber.withAlpha (0.55f));
        g.drawRoundedRectangle (l.bassPosition, 3.0f * s, 1.0f * s);
        g.setColour (amber.brighter (0.2f));
        g.setFont (medium (11.0f, s));
        g.drawText (sel.bassBelow ? "Bass below" : "Root is bass", l.bassPosition, juce::Justification::centred, false);
    }
    if (!l.includeBass.isEmpty())
        drawChip (g, l.includeBass, "Include Bass in Arp", sel.arpIncludesBass, juce::Colour (0xFF22C55E), medium (11.0f, s), s, 1.0f);
    const juce::Colour arpGreen (0xFF22C55E);
    // With the arp off these label rectangles are empty and the chip lists below have no entries,
    // so the arp rows vanish without a test of sel.arpOn.
    const auto rowLabel = [&] (const juce::String& text, juce::Rectangle<float> r)
    {
        if (r.isEmpty())
            return;
        g.setFont (medium (11.0f, s));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
        g.drawText (text, r, juce::Justification::centredLeft, false);
    };
    rowLabel ("Rate", l.rateLabel);
    rowLabel ("Oct", l.octaveLabel);
    rowLabel ("Feel", l.feelLabel);
    const auto arpChips = [&] (const std::vector<Chip>& chips, int chosen)
    {
        // The fonts repeat the choice made in chipRow; with others the texts would no longer match
        // the measured chip widths.
        for (const auto& c : chips)
            drawChip (g, c.bounds, c.text, c.value == chosen, arpGreen, c.value == chosen ? semiBold (11.0f, s) : medium (11.0f, s), s,
                      1.0f);
    };
    arpChips (l.rates, chordArpRateIndex (sel));
    arpChips (l.octaves, chordArpOctaves (sel));
    arpChips (l.feels, chordArpFeel (sel));
    arpChips (l.patterns, chordArpDirection (sel));
    if (!l.gateTrack.isEmpty())
    {
        const juce::Colour green (0xFF22C55E);
        g.setFont (medium (11.0f, s));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
        g.drawText ("Gate", juce::Rectangle<float> (left, l.gateRow.getY(), l.gateTrack.getX() - left, l.gateRow.getHeight()),
                    juce::Justification::centredLeft, false);
        const auto& t = l.gateTrack;
        g.setColour (juce::Colour (0xFF0F0F14));
        g.fillRoundedRectangle (t, 3.0f * s);
        g.setColour (juce::Colour (0xFF252530));
        g.drawRoundedRectangle (t, 3.0f * s, 0.5f * s);
        // The same range as gateAt, so a stored value outside it cannot push the fill or the knob
        // off the track.
        const double gate = std::clamp (sel.arpGate, 0.05, 1.0);
        const float at = t.getX() + t.getWidth() * (float) gate;
        g.setColour (green.withAlpha ((juce::uint8) 0x80));
        g.fillRoundedRectangle (t.withRight (at), 3.0f * s);
        g.setColour (green);
        g.fillEllipse (at - 5.0f * s, t.getCentreY() - 5.0f * s, 10.0f * s, 10.0f * s);
        g.setFont (semiBold (12.0f, s));
        // Cut down to a whole percent, not rounded: 0.999 reads 99%.
        g.drawText (juce::String ((int) (gate * 100.0)) + "%",
                    juce::Rectangle<float> (t.getRight() + 4.0f * s, l.gateRow.getY(), l.gateRow.getRight() - t.getRight() - 4.0f * s,
                                            l.gateRow.getHeight()),
                    juce::Justification::centredRight, false);
    }

    if (!l.auditionKey.isEmpty())
    {
        g.setColour (juce::Colour (0xFF252530).withAlpha ((juce::uint8) 0x80));
        g.fillRect (left, l.auditionKey.getY() - 6.0f * s - 1.0f * s, (panelWidth - 2.0f * contentInset) * s, 1.0f * s);
        g.setFont (medium (11.0f, s));
        g.setColour (juce::Colour (0xFF94A3B8));
        g.drawText ("Hold to hear", l.holdLabel, juce::Justification::centredLeft, false);
        // While a key is awaited the accent look wins over hover; otherwise hover only recolours
        // the border.
        const bool waiting = l.auditionCaptureOn;
        const bool over = l.auditionKey.contains (l.mouse);
        g.setColour (waiting ? accent.withAlpha (0.2f) : juce::Colour (0xFF0F0F14));
        g.fillRoundedRectangle (l.auditionKey, 3.0f * s);
        g.setColour (waiting || over ? accent : juce::Colour (0xFF252530));
        g.drawRoundedRectangle (l.auditionKey, 3.0f * s, waiting ? 1.5f * s : 0.8f * s);
        g.setFont (semiBold (11.5f, s));
        g.setColour (waiting ? accent.brighter (0.3f) : juce::Colours::white.withAlpha (0.9f));
        g.drawText (l.auditionKeyText, l.auditionKey, juce::Justification::centred, false);
        if (!l.auditionReset.isEmpty())
        {
            g.setFont (medium (10.5f, s));
            g.setColour (l.auditionReset.contains (l.mouse) ? accent : juce::Colour (0xFF64748B));
            g.drawText ("Reset", l.auditionReset, juce::Justification::centred, false);
        }
    }
    drawChordPreviewSwitch (g, l, accent);
}

// Finds what lies under p, applies simple changes to sel and tab at once, and returns the kind of
// hit so the caller can do the rest. Tests run from specific to general and the first match wins.
// stepperHit may be null and is written only for a stepper.
Press press (const Layout& l, juce::Point<float> p, ChordSelection& sel, int& tab,
             const std::function<const std::vector<ChordType>& (int family)>& familyChords, int* stepperHit)
{
    if (l.isEmpty() || !l.panel.contains (p))
        return Press::none;
    // Has to come before the header test, because this button lies within the top 18 s that
    // otherwise count as the grip.
    if (l.collapseButton.contains (p))
        return Press::collapse;
    if (l.collapsed)
    {
        // Only the steppers and the switch react; the rest of the bar is its grip.
        for (const auto& c : l.steppers)
            if (c.value >= 0 && c.bounds.contains (p))
            {
                if (stepperHit != nullptr)
                    *stepperHit = c.value;
                return Press::stepper;
            }
        if (!l.previewToggle.contains (p))
            return Press::header;
    }
    // The comma operator makes the change first and then returns the second value; the returns
    // below work the same way. The collapsed bar also ends here, as its other cases have already
    // returned.
    if (l.previewToggle.contains (p))
        return sel.chordPreviewOn = !sel.chordPreviewOn, Press::previewToggle;
    // Call this only after family and index are set, since it looks up the chord they name.
    // Inversion 3 carried from a four-tone chord to one of three tones becomes 2; a chord without
    // tones gives 0, as the outer max keeps the clamp's limits in order.
    const auto clampInversion = [&]
    {
        const int tones = (int) currentStampChord (sel).intervals.size();
        sel.inversion = std::clamp (sel.inversion, 0, std::max (0, tones - 1));
    };
    if (l.chordsTab.contains (p))
        return tab = 0, Press::tab;
    if (l.patternsTab.contains (p))
        return tab = 1, Press::tab;
    if (p.y < l.panel.getY() + 18.0f * l.scale)
        return Press::header;
    // A press inside the patterns area belongs to the panel, but nothing here handles it, so the
    // caller only learns that it was consumed.
    if (tab != 0)
        return Press::consumed;
    if (l.createChip.contains (p))
        return Press::createChip;
    if (l.auditionKey.contains (p))
        return Press::auditionKey;
    if (l.auditionReset.contains (p))
        return Press::auditionReset;
    for (const auto& f : l.families)
        if (f.bounds.contains (p))
        {
            sel.family = f.value;
            const int count = (int) familyChords (f.value).size();
            // Keeps the chord's position where the new family allows it: index 5 in a family of
            // three becomes 2, and -1 becomes 0. An empty family gives -1, meaning no chord.
            sel.index = count == 0 ? -1 : std::min (std::max (sel.index, 0), count - 1);
            clampInversion();
            return Press::family;
        }
    for (const auto& c : l.chords)
        if (c.bounds.contains (p))
        {
            sel.index = c.value;
            clampInversion();
            return Press::chord;
        }
    for (const auto& i : l.inversions)
        if (i.bounds.contains (p))
            return sel.inversion = i.value, Press::inversion;
    if (l.arp.contains (p))
        return sel.arpOn = !sel.arpOn, Press::option;
    if (l.bass.contains (p))
        return sel.bassOn = !sel.bassOn, Press::option;
    if (l.bassPosition.contains (p))
        return sel.bassBelow = !sel.bassBelow, Press::option;
    if (l.includeBass.contains (p))
        return sel.arpIncludesBass = !sel.arpIncludesBass, Press::option;
    // Returns a pointer into the Layout's own list, valid as long as l is unchanged, or null when
    // no chip is under p.
    const auto chipUnder = [&p] (const std::vector<Chip>& chips) -> const Chip*
    {
        for (const auto& c : chips)
            if (c.bounds.contains (p))
                return &c;
        return nullptr;
    };
    if (const auto* c = chipUnder (l.rates))
        return sel.arpRateIndex = c->value, Press::option;
    if (const auto* c = chipUnder (l.octaves))
        return sel.arpOctaves = c->value, Press::option;
    if (const auto* c = chipUnder (l.feels))
        return sel.arpRateFeel = c->value, Press::option;
    if (const auto* c = chipUnder (l.patterns))
        return sel.arpDirection = c->value, Press::option;
    // The whole 22 s height of the row accepts the press, not just the 6 s track, but x must lie
    // on the track so that the label and the percentage do not react.
    if (!l.gateTrack.isEmpty() && l.gateRow.contains (p) && p.x >= l.gateTrack.getX() && p.x < l.gateTrack.getRight())
        return sel.arpGate = gateAt (l, p.x), Press::gate;
    // Inside the panel but on no control: still reported as taken, unlike Press::none for a point
    // outside.
    return Press::consumed;
}
} // namespace quillotone::stamppanel
