#include "pianoroll/dialogs/QuantizeDialog.h"

#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <cmath>

namespace quillotone
{

namespace
{
constexpr float gridLeft = 106.0f, pillH = 24.0f, startRowY = 64.0f, endRowY = 98.0f, knobY = 142.0f, knobSize = 54.0f,
                anchorRowY = 219.0f;
constexpr int gridDivisions[] = { 1, 2, 4, 8 }; // the pills after Auto
const char* const gridLabels[] = { "Auto", "1/4", "1/8", "1/16", "1/32" };
const char* const tupletLabels[] = { "Str", "Trip", "Auto" };
const char* const anchorLabels[] = { "None", "Middle", "End" };
constexpr juce::uint32 muted = 0xFF94A3B8, pillFill = 0xFF0D1320, pillOutline = 0xFF243044, dividerColour = 0xFF1E293B;

float pillWidthOf (std::initializer_list<const char*> labels)
{
    float widest = 0.0f;
    for (const auto* l : labels)
        for (const auto& f : { juraMediumFont (12.5f), juraSemiBoldFont (12.5f) })
            widest = std::max (widest, textWidthWithMarks (l, ToolDialog::panelFont (f)));
    return std::ceil (widest) + 20.0f;
}

juce::String gridTip (bool starts, int pill)
{
    const juce::String what = starts ? "starts" : "ends";
    if (pill == 0)
        return "One division inferred for all " + what + " - the coarsest that explains them. The ringed pill shows what it picked.";
    return "Pull note " + what + " to " + juce::String (gridLabels[pill]) + " gridlines";
}
} // namespace

QuantizeDialog::QuantizeDialog() : ToolDialog ("Quantize", baseWidth, baseHeight)
{
    setScale (std::max (currentUiScaleFactor(), 0.5f));
    enableTooltips();
}

void QuantizeDialog::setScale (float scale)
{
    s = std::max (scale, 0.5f);
    setSize ((int) (baseWidth * s), (int) (baseHeight * s));
}

int QuantizeDialog::ringedPill (int d) noexcept { return d == 1 ? 1 : d == 2 ? 2 : d == 4 ? 3 : 4; }

const QuantizeDialog::Hits& QuantizeDialog::getHits()
{
    if (!laidOut)
        layout();
    return hits;
}

void QuantizeDialog::layout()
{
    const float w = (float) baseWidth, h = (float) baseHeight;
    const float pw = pillWidthOf ({ "Auto", "1/4", "1/8", "1/16", "1/32", "Str", "Trip" });
    for (int i = 0; i < 5; ++i)
    {
        hits.startGrid[(size_t) i] = { gridLeft + pw * (float) i, startRowY, pw, pillH };
        hits.endGrid[(size_t) i] = { gridLeft + pw * (float) i, endRowY, pw, pillH };
    }
    const float tupletLeft = std::max (w - 16.0f - 3.0f * pw, gridLeft + 5.0f * pw + 16.0f + 48.0f + 12.0f);
    for (int i = 0; i < 3; ++i)
        hits.tuplet[(size_t) i] = { tupletLeft + pw * (float) i, startRowY, pw, pillH };
    const float aw = pillWidthOf ({ "None", "Middle", "End" });
    for (int i = 0; i < 3; ++i)
        hits.anchor[(size_t) i] = { gridLeft + aw * (float) i, anchorRowY, aw, pillH };
    hits.startKnob = { gridLeft, knobY, knobSize, knobSize };
    hits.endKnob = { 238.0f, knobY, knobSize, knobSize };
    hits.close = { w - 16.0f - 22.0f, 10.0f, 22.0f, 22.0f };
    hits.cancel = { w - 178.0f, h - 38.0f, 76.0f, 22.0f };
    hits.apply = { w - 94.0f, h - 38.0f, 78.0f, 22.0f };
    laidOut = true;
}

void QuantizeDialog::changed()
{
    if (onPreview)
        onPreview (settings);
    repaint();
}

void QuantizeDialog::paint (juce::Graphics& g)
{
    layout(); // the fonts may have changed with the theme or the scale
    g.addTransform (juce::AffineTransform::scale (s));
    const float w = (float) baseWidth, h = (float) baseHeight;
    paintPanel (g, { 0.0f, 0.0f, w, h }, 5.0f);

    g.setColour (juce::Colours::white);
    g.setFont (panelFont (juraSemiBoldFont (20.0f)));
    g.drawText ("Quantize", juce::Rectangle<float> (16.0f, 8.0f, 200.0f, 26.0f), juce::Justification::centredLeft, false);
    paintGrip (g, w * 0.5f, 8.0f);
    const auto mouse = getMouseXYRelative().toFloat() / s;
    paintCloseMark (g, hits.close, isMouseOver() && hits.close.contains (mouse), 14.0f);

    g.setColour (juce::Colour (muted));
    g.setFont (panelFont (juraMediumFont (11.0f)));
    g.drawText ("Live preview on selection  |  Shift+Q opens this  |  Q repeats it",
                juce::Rectangle<float> (16.0f, 36.0f, w - 32.0f, 16.0f), juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (dividerColour));
    g.fillRect (juce::Rectangle<float> (16.0f, 58.0f, w - 32.0f, 1.0f));
    g.fillRect (juce::Rectangle<float> (16.0f, 132.0f, w - 32.0f, 1.0f));

    const auto accent = juce::Colour (PianoColors::accent());
    const auto pill = [&] (juce::Rectangle<float> r, const juce::String& text, bool on, bool ringed)
    {
        const auto body = r.reduced (2.0f, 0.0f);
        g.setColour (on ? accent : juce::Colour (pillFill));
        g.fillRoundedRectangle (body, 5.0f);
        g.setColour (on ? accent.brighter (0.2f) : juce::Colour (pillOutline));
        g.drawRoundedRectangle (body.reduced (0.5f), 5.0f, 1.0f);
        if (ringed)
        {
            g.setColour (accent);
            g.drawRoundedRectangle (body.reduced (1.0f), 5.0f, 2.0f);
        }
        g.setColour (on ? juce::Colours::white : juce::Colour (muted));
        g.setFont (panelFont (on ? juraSemiBoldFont (12.5f) : juraMediumFont (12.5f)));
        g.drawText (text, body, juce::Justification::centred, false);
    };
    const auto rowLabel = [&] (const juce::String& text, float x, float y, float width)
    {
        g.setColour (juce::Colour (muted));
        g.setFont (panelFont (juraMediumFont (13.0f)));
        g.drawText (text, juce::Rectangle<float> (x, y, width, pillH), juce::Justification::centredLeft, false);
    };
    const auto gridRow = [&] (const std::array<juce::Rectangle<float>, 5>& pills, bool autoOn, int division, int detected)
    {
        for (int i = 0; i < 5; ++i)
        {
            const bool on = i == 0 ? autoOn : (!autoOn && gridDivisions[i - 1] == division);
            pill (pills[(size_t) i], gridLabels[i], on, autoOn && i == ringedPill (detected));
        }
    };
    rowLabel ("START GRID", 16.0f, startRowY, 88.0f);
    gridRow (hits.startGrid, settings.inferStartDivision, settings.startDivisions, shownStartDivisions);
    rowLabel ("TUPLET", hits.tuplet[0].getX() - 60.0f, startRowY, 48.0f);
    for (int i = 0; i < 3; ++i)
        pill (hits.tuplet[(size_t) i], tupletLabels[i], settings.tupletMode == i, false);
    rowLabel ("END GRID", 16.0f, endRowY, 88.0f);
    gridRow (hits.endGrid, settings.inferEndDivision, settings.endDivisions, shownEndDivisions);

    const auto knob = [&] (juce::Rectangle<float> r, float value, const juce::String& caption)
    {
        const auto c = r.getCentre();
        const float radius = r.getWidth() * 0.5f - 4.0f;
        constexpr float from = juce::MathConstants<float>::pi * 1.2f, to = juce::MathConstants<float>::pi * 2.8f;
        juce::Path track, fill;
        track.addCentredArc (c.x, c.y, radius, radius, 0.0f, from, to, true);
        g.setColour (juce::Colour (pillOutline));
        g.strokePath (track, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        const float v = juce::jlimit (0.0f, 1.0f, value);
        if (v > 0.0f)
        {
            fill.addCentredArc (c.x, c.y, radius, radius, 0.0f, from, from + (to - from) * v, true);
            g.setColour (accent);
            g.strokePath (fill, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        g.setColour (juce::Colours::white);
        g.setFont (panelFont (juraSemiBoldFont (13.0f)));
        g.drawText (juce::String ((int) std::lroundf (value * 100.0f)) + "%", r, juce::Justification::centred, false);
        g.setColour (juce::Colour (muted));
        g.setFont (panelFont (juraMediumFont (11.0f)));
        g.drawText (caption, juce::Rectangle<float> (r.getX() - 10.0f, 199.0f, r.getWidth() + 20.0f, 14.0f),
                    juce::Justification::centred, false);
    };
    knob (hits.startKnob, settings.startStrength, "START");
    knob (hits.endKnob, settings.endStrength, "END");

    rowLabel ("ANCHOR", 16.0f, anchorRowY, 88.0f);
    const int anchor = settings.anchorMidpoint ? 1 : settings.anchorEnd ? 2 : 0;
    for (int i = 0; i < 3; ++i)
        pill (hits.anchor[(size_t) i], anchorLabels[i], anchor == i, false);

    const auto button = [&] (juce::Rectangle<float> r, const juce::String& text, bool primary)
    {
        g.setColour (primary ? accent : juce::Colour (pillFill));
        g.fillRoundedRectangle (r, 5.0f);
        g.setColour (primary ? accent.brighter (0.2f) : juce::Colour (pillOutline));
        g.drawRoundedRectangle (r.reduced (0.5f), 5.0f, 1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (panelFont (juraSemiBoldFont (12.5f)));
        g.drawText (text, r, juce::Justification::centred, false);
    };
    button (hits.cancel, "Cancel", false);
    button (hits.apply, "Apply", true);
}

void QuantizeDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto& r = getHits();
    const auto p = e.position / s;
    if (r.close.contains (p) || r.cancel.contains (p))
        return (void) (onCancel ? onCancel() : void()); // the dialog may be gone after
    if (r.apply.contains (p))
        return (void) (onApply ? onApply() : void());
    for (int i = 0; i < 5; ++i)
    {
        if (r.startGrid[(size_t) i].contains (p))
        {
            settings.inferStartDivision = i == 0;
            if (i > 0)
                settings.startDivisions = gridDivisions[i - 1];
            return changed();
        }
        if (r.endGrid[(size_t) i].contains (p))
        {
            settings.inferEndDivision = i == 0;
            if (i > 0)
                settings.endDivisions = gridDivisions[i - 1];
            return changed();
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        if (r.tuplet[(size_t) i].contains (p))
        {
            settings.tupletMode = i;
            return changed();
        }
        if (r.anchor[(size_t) i].contains (p))
        {
            settings.anchorMidpoint = i == 1;
            settings.anchorEnd = i == 2;
            return changed();
        }
    }
    for (const int k : { 1, 2 })
        if ((k == 1 ? r.startKnob : r.endKnob).expanded (8.0f).contains (p))
        {
            dragKnob = k;
            pressY = p.y;
            valueAtPress = k == 1 ? settings.startStrength : settings.endStrength;
            return;
        }
    beginMove (e);
}

void QuantizeDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (dragKnob == 0)
        return continueMove (e);
    const float y = (float) e.getPosition().y / s;
    const float v = juce::jlimit (0.0f, 1.0f, valueAtPress + (pressY - y) * 0.008f);
    (dragKnob == 1 ? settings.startStrength : settings.endStrength) = v;
    changed();
}

void QuantizeDialog::mouseUp (const juce::MouseEvent&)
{
    dragKnob = 0;
    endMove();
}

bool QuantizeDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
        return (onCancel ? onCancel() : void()), true;
    if (key == juce::KeyPress::returnKey)
        return (onApply ? onApply() : void()), true;
    return false; // every other key is the roll's
}

bool QuantizeDialog::pressButton (const juce::String& label)
{
    if (label == "Cancel")
        return (onCancel ? onCancel() : void()), true;
    if (label == "Apply")
        return (onApply ? onApply() : void()), true;
    return false;
}

juce::String QuantizeDialog::getTooltip() { return tooltipAt (getMouseXYRelative().toFloat() / s); }

juce::String QuantizeDialog::tooltipAt (juce::Point<float> p)
{
    const auto& r = getHits();
    if (r.close.contains (p) || r.cancel.contains (p))
        return "Close and restore everything (Esc)";
    if (r.apply.contains (p))
        return "Commit as one undo step (Enter)";
    for (int i = 0; i < 5; ++i)
    {
        if (r.startGrid[(size_t) i].contains (p))
            return gridTip (true, i);
        if (r.endGrid[(size_t) i].contains (p))
            return gridTip (false, i);
    }
    static const char* const tupletTips[] = {
        "Straight subdivisions only", "Triplet subdivisions only",
        "Each note picks straight or triplet. Straight is favoured - triplets only win when clearly closer."
    };
    static const char* const anchorTips[] = {
        "Anchor nothing: the whole note slides to the grid, keeping the length it was played with.",
        "Anchor each note's midpoint where it sits. Pull the start and the first half stretches to fit while the second half stays exactly as played - and the mirror for the end.",
        "Anchor the end wherever the END knob put it. The start still moves and the note stretches, but the end no longer rides along with it."
    };
    for (int i = 0; i < 3; ++i)
    {
        if (r.tuplet[(size_t) i].contains (p))
            return tupletTips[i];
    }
    if (r.startKnob.expanded (8.0f).contains (p))
        return "Moves the whole note toward the grid by its start. A note that scoops into its pitch anchors on the arrival. 100% lands exactly on the line.";
    if (r.endKnob.expanded (8.0f).contains (p))
        return "Additionally pulls the note's END to the END GRID above, stretching the note. Ends usually want a finer grid than starts. Start 0 + End up = only the tails move.";
    for (int i = 0; i < 3; ++i)
        if (r.anchor[(size_t) i].contains (p))
            return anchorTips[i];
    return {};
}

} // namespace quillotone
