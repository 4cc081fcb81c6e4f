// The equation dialog's drawing: frame, title and hint, status line, preset chips, slider letters,
// the graph of the notes the settings would place, the toggles, captions and the More section.
// Paint also records the chip rectangles that mouseDown tests.
#include "pianoroll/equation/EquationDialog.h"

#include "ui/StyleFonts.h"

#include <cmath>

namespace quillotone
{

// Picks one message by priority: a running generation hides an old error, and an error hides the
// note count. paint() repeats this order for the colour, so change both together.
juce::String EquationDialog::statusText() const
{
    if (generating)
        return juce::String (juce::CharPointer_UTF8 ("Generating\xe2\x80\xa6"));
    if (errorText.isNotEmpty())
        return errorText;
    const int n = (int) previewNotes.size();
    juce::String text = juce::String (n) + (n == 1 ? " note" : " notes");
    // In glide mode one unbroken curve gives one note, so two or more mean that it was split.
    if (!settings.notePerStep && n > 1)
        text << "  -  breaks where the curve jumps or leaves the window";
    return text;
}

// Draws from the state passed in and keeps nothing. Hover is read from the mouse position at this
// moment, so it changes only with a repaint. Selection is tested before hover and wins.
void EquationDialog::drawChip (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool selected) const
{
    const float s = scale();
    const bool hovered = r.contains (getMouseXYRelative().toFloat());
    g.setColour (juce::Colour (selected ? 0x2E22C55Eu : 0xFF0D1320u));
    g.fillRoundedRectangle (r, 3.0f * s);
    g.setColour (juce::Colour (selected ? 0xE622C55Eu : hovered ? 0xFF475569u : 0xFF243044u));
    // The half-pixel inset keeps the one-pixel stroke inside r: for a chip 40 wide the path runs
    // from 0.5 to 39.5 and the stroke covers 0 to 40.
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (0.0f, r.getWidth() - 1.0f), std::max (0.0f, r.getHeight() - 1.0f),
                            3.0f * s, 1.0f);
    g.setColour (selected ? juce::Colours::white : juce::Colour (0xFF94A3B8));
    g.setFont (selected ? juraSemiBoldFont (10.5f) : juraMediumFont (10.5f));
    g.drawText (text, r.toNearestInt(), juce::Justification::centred, true);
}

// Places a caption from the field's current bounds, so the fields must be laid out before
// painting. A hidden field gets no caption.
void EquationDialog::drawFieldLabel (const juce::String& text, juce::Graphics& g, const juce::Component& field) const
{
    if (!field.isVisible())
        return;
    const float s = scale();
    g.setColour (juce::Colour (0xFF64748B));
    g.setFont (juraMediumFont (10.0f));
    g.drawText (text, juce::Rectangle<float> ((float) field.getX(), (float) field.getY() - 14.0f * s, (float) field.getWidth(), 13.0f * s),
                juce::Justification::bottomLeft, true);
}

// Draws back to front, so later sections cover earlier ones. It also rebuilds chipRects and sets
// the three toggle rectangles, which therefore match a new layout only after the next paint.
void EquationDialog::paint (juce::Graphics& g)
{
    const float s = scale(), W = (float) getWidth(), H = (float) getHeight();
    const auto mouse = getMouseXYRelative().toFloat();

    // 1. Frame.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF40E1220), 0.0f, 0.0f, juce::Colour (0xF4060A12), 0.0f, H, false));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 6.0f * s);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, W - 1.0f), std::max (0.0f, H - 1.0f), 6.0f * s, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFF));
    g.fillRect (6.0f * s, 0.0f, W - 12.0f * s, 1.0f);

    // 2.-4. Title, hint and close cross.
    g.setColour (juce::Colours::white);
    g.setFont (sairaSemiBoldFont (13.0f));
    g.drawText ("EQUATION", titleRect, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xFF64748B));
    g.setFont (juraMediumFont (10.5f));
    const juce::String hint = juce::String (settings.xIsBeats ? "x = beats from the start, 1 y = an octave" : "x runs across the bars, y is pitch")
                              + "  -  Cmd/Ctrl+Enter: place  (Y)";
    g.drawText (hint, titleRect.withTrimmedLeft (84.0f * s), juce::Justification::centredLeft, true);
    g.setColour (closeRect.contains (mouse) ? juce::Colours::white : juce::Colour (0xFF94A3B8));
    g.setFont (juraSemiBoldFont (14.0f));
    g.drawText ("x", closeRect, juce::Justification::centred, false);

    // 5. Status line.
    g.setFont (juraMediumFont (10.5f));
    // Red is used just when statusText() returns the error. While generating, a leftover error
    // stays grey, as the text then reads as progress.
    g.setColour (juce::Colour (!generating && errorText.isNotEmpty() ? 0xFFF87171u : 0xFF94A3B8u));
    g.drawText (statusText(), statusRect, juce::Justification::centredLeft, true);

    // 6. Preset chips.
    chipRects.clear();
    {
        // Widths are measured with the unselected font for all chips, so selecting one, which
        // switches it to semi-bold, doesn't move its neighbours.
        const auto font = juraMediumFont (10.5f);
        float x = chipArea.getX(), y = chipArea.getY();
        for (const auto& p : equation::equationPresets())
        {
            const float w = font.getStringWidthFloat (p.name) + 16.0f * s;
            // In an area from 0 to 300, a chip 60 wide at x = 250 would end at 310, so it wraps.
            // The second test stops a chip wider than the area from leaving an empty row above it.
            if (x + w > chipArea.getRight() && x > chipArea.getX())
            {
                x = chipArea.getX();
                y += 23.0f * s;
            }
            const juce::Rectangle<float> r (x, y, w, 18.0f * s);
            // Pushed in preset order, so index i here belongs to preset i.
            chipRects.push_back (r);
            drawChip (g, r, p.name, settings.equation == p.equation);
            x += w + 5.0f * s;
        }
    }

    // 7. Slider letters.
    g.setColour (juce::Colour (0xFF94A3B8));
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f * s, juce::Font::bold));
    // The letter comes from the index, so slider 0 is a and slider 3 is d, and a hidden slider
    // doesn't shift the letters after it.
    for (size_t i = 0; i < sliders.size(); ++i)
        if (sliders[i].isVisible())
            g.drawText (juce::String::charToString ((juce::juce_wchar) ('a' + (int) i)),
                        juce::Rectangle<float> ((float) sliders[i].getX() - 16.0f * s, (float) sliders[i].getY(), 12.0f * s,
                                                (float) sliders[i].getHeight()),
                        juce::Justification::centredRight, false);

    // 8. Graph of the notes.
    g.setColour (juce::Colour (0xFF12161D));
    g.fillRoundedRectangle (graphRect, 4.0f * s);
    g.setColour (juce::Colour (0xFF1F2630));
    // The lines mark quarters of the height and not fixed pitches, since the curve is fitted to
    // the box. Rounding down puts each on a whole pixel row: 35.25 becomes 35.
    for (int k = 1; k <= 3; ++k)
        g.fillRect (juce::Rectangle<float> (graphRect.getX(), std::floor (graphRect.getY() + graphRect.getHeight() * (float) k / 4.0f),
                                            graphRect.getWidth(), 1.0f));
    if (!previewNotes.empty())
    {
        double tmin = 1e18, tmax = -1e18, pmin = 1e9, pmax = -1e9;
        for (const auto& n : previewNotes)
        {
            tmin = std::min (tmin, n.startBeat);
            tmax = std::max (tmax, n.startBeat + n.lengthBeats);
            const double base = n.noteNumber + n.microPitch;
            // A note with pitch points takes its range from those points alone, since its base
            // pitch need not lie on the curve.
            if (n.pitchPoints.empty())
                pmin = std::min (pmin, base), pmax = std::max (pmax, base);
            for (const auto& p : n.pitchPoints)
                pmin = std::min (pmin, base + p.value), pmax = std::max (pmax, base + p.value);
        }
        // A flat curve would make yOf divide by zero. With all pitches at 60 the range becomes
        // 59.5 to 60.5 and the line sits at mid-height.
        if (pmax - pmin < 1.0)
            pmin -= 0.5, pmax += 0.5;
        const auto box = juce::Rectangle<float> (graphRect.getX() + 8.0f * s, graphRect.getY() + 8.0f * s,
                                                 std::max (0.0f, graphRect.getWidth() - 16.0f * s),
                                                 std::max (0.0f, graphRect.getHeight() - 16.0f * s));
        auto xOf = [&] (double t) { return box.getX() + (float) ((t - tmin) / std::max (tmax - tmin, 1e-9)) * box.getWidth(); };
        // Screen y grows downwards, so this measures up from the bottom: pmin lands on the lower
        // edge of the box and pmax on the upper.
        auto yOf = [&] (double p) { return box.getBottom() - (float) ((p - pmin) / (pmax - pmin)) * box.getHeight(); };
        g.setColour (juce::Colour (0xFF22C55E));
        const juce::PathStrokeType stroke (2.2f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        for (const auto& n : previewNotes)
        {
            juce::Path path;
            const double base = n.noteNumber + n.microPitch;
            if (n.pitchPoints.empty())
            {
                path.startNewSubPath (xOf (n.startBeat), yOf (base));
                path.lineTo (xOf (n.startBeat + n.lengthBeats) - 1.0f, yOf (base));
            }
            else
                for (size_t k = 0; k < n.pitchPoints.size(); ++k)
                {
                    const auto& p = n.pitchPoints[k];
                    // A point's time is a fraction of the note's length and its value an offset
                    // from the base pitch: in a note at beat 2 lasting 4 beats, time 0.5 is beat
                    // 4.
                    const juce::Point<float> at (xOf (n.startBeat + n.lengthBeats * p.time), yOf (base + p.value));
                    if (k == 0)
                        path.startNewSubPath (at);
                    else
                        path.lineTo (at);
                }
            g.strokePath (path, stroke);
        }
    }

    // 9. Toggle row.
    glideRect = {toggleRow.getX(), toggleRow.getY(), 64.0f * s, toggleRow.getHeight()};
    notesRect = {toggleRow.getX() + 68.0f * s, toggleRow.getY(), 64.0f * s, toggleRow.getHeight()};
    beatsRect = {toggleRow.getRight() - 118.0f * s, toggleRow.getY(), 118.0f * s, toggleRow.getHeight()};
    drawChip (g, glideRect, "Glide", !settings.notePerStep);
    drawChip (g, notesRect, "Notes", settings.notePerStep);
    // Lights when x counts beats and the span isn't fitted; with a fitted span one unit of y has
    // no fixed size, so it can't mean an octave.
    drawChip (g, beatsRect, juce::String::fromUTF8 ("Beats \xc2\xb7 octaves"), settings.xIsBeats && !settings.fitSpan);
    g.setColour (juce::Colour (0xFF64748B));
    g.setFont (juraMediumFont (10.0f));
    // The caption fills what the chips leave. At scale 1, in a row 400 wide, it starts at 140, 8
    // past Notes, and gets 400 - 140 - 124 = 136, ending 6 before Beats at 282.
    const float textX = toggleRow.getX() + 140.0f * s;
    g.drawText (settings.notePerStep ? "one note per step" : "one bending MPE note per piece",
                juce::Rectangle<float> (textX, toggleRow.getY(), std::max (0.0f, std::max (0.0f, toggleRow.getRight() - textX) - 124.0f * s),
                                        toggleRow.getHeight()),
                juce::Justification::centredLeft, true);

    // 10. Captions of the main fields.
    drawFieldLabel ("Start bar", g, startBar);
    drawFieldLabel ("Length (bars)", g, length);
    drawFieldLabel (settings.fitSpan ? "Pitch span (st)" : "1 y = (st)", g, mapping);
    drawFieldLabel ("Centre", g, centreField);

    // 11. More.
    g.setColour (moreRect.contains (mouse) ? juce::Colours::white : juce::Colour (0xFF94A3B8));
    g.setFont (juraMediumFont (11.0f));
    g.drawText (moreOpen ? "More  ^" : "More  v", moreRect, juce::Justification::centredLeft, false);

    // 12. The More section.
    if (!moreOpen)
        return;
    // The captions below would hide with their fields, but the chips and plain texts have no such
    // test and rely on the return above.
    drawFieldLabel ("x from", g, xFromField);
    drawFieldLabel ("x to", g, xToField);
    drawFieldLabel ("Break at jumps over (st)", g, breakField);
    drawFieldLabel ("Clip past span (st)", g, clipField);
    g.setColour (juce::Colour (0xFF64748B));
    g.setFont (juraMediumFont (10.5f));
    g.drawText ("Mapping", mappingCaption, juce::Justification::centredLeft, true);
    g.drawText ("Step (Notes)", stepCaption, juce::Justification::centredLeft, true);
    g.drawText ("Snap", snapCaption, juce::Justification::centredLeft, true);
    drawChip (g, spanChip, "Span (fit)", settings.fitSpan);
    drawChip (g, fixedChip, "1 y = N st", !settings.fitSpan);
    const char* stepLabels[4] = {"1/4", "1/8", "1/16", "1/32"};
    // Lengths in beats, a quarter note being 1, in the same order as stepLabels. A step outside
    // this list, such as 1/3, lights none of the chips.
    const double steps[4] = {1.0, 0.5, 0.25, 0.125};
    for (int k = 0; k < 4; ++k)
        drawChip (g, stepChips[(size_t) k], stepLabels[k], std::abs (settings.stepBeats - steps[k]) < 1e-9);
    // The index is compared with settings.snapMode, so the order here must follow the mode's
    // numbers 0, 1 and 2.
    const char* snapLabels[3] = {"Off", "Semitone", "Scale / grid"};
    for (int k = 0; k < 3; ++k)
        drawChip (g, snapChips[(size_t) k], snapLabels[k], settings.snapMode == k);
    g.setColour (juce::Colour (0xFF64748B));
    g.setFont (juraMediumFont (9.5f));
    g.drawFittedText ("One statement per line:  K(d) = 4.7e^(-12d) - 2.2   u = x mod 4   c = (0, 7, 12)  (c[i] wraps)   y = ...   "
                      "Piecewise: { a if cond, b otherwise } - no otherwise = silence.  defined for cond.  sin cos tan abs sqrt log "
                      "exp floor ceil round min max mod clamp, pi e, |x|, a b c d = sliders",
                      helpRect.toNearestInt(), juce::Justification::topLeft, 3, 1.0f);
}

} // namespace quillotone
