/*
 * Paints and drives the groove panel, whose pills, knobs and buttons are plain rectangles and not
 * child components. layout() places them in unscaled base units, and painting, clicks, tooltips
 * and lookups run it first, so they agree on what is visible. The painter scales its drawing by
 * `s`, while mouse positions are divided by `s` before being compared. An edit changes `settings`
 * and goes through changed(), which previews it and repaints. Cancel, bake and apply are callbacks
 * that may delete the dialog, so nothing touches a member after them.
 */
#include "pianoroll/dialogs/GrooveDialog.h"

#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <cmath>

namespace quillotone
{

namespace
{
// All positions here are in base units, before scaling.
constexpr float knobY = 126.0f, knobSize = 58.0f, pillH = 24.0f, buttonH = 22.0f;
// Indexed by knob number, as are the captions and the tips below, so the tables must keep the same
// order.
constexpr float knobX[] = { 34.0f, 146.0f, 258.0f, 370.0f };
const char* const knobCaptions[] = { "SWING", "TIGHTEN", "ACCENT", "TAIL" };
constexpr juce::uint32 muted = 0xFF94A3B8, pillFill = 0xFF0D1320, pillOutline = 0xFF243044, dividerColour = 0xFF1E293B;

const char* const closeTip = "Close and put everything back (Esc)";
const char* const keepLiveTip = "Keep the groove running: the grid stays swung, notes sit in the pocket, and new notes are born in it. Re-open any time to change or remove it.";
const char* const selectionApplyTip = "Write the groove into the selected notes";
const char* const emptyBakeTip = "Nothing to bake yet - there are no notes on the roll. The groove still runs on the grid, and anything you draw is born in it.";
const char* const bakeTip = "Bake: the notes stay exactly where they are and the groove is forgotten, so the grid springs back to straight and the notes carry the feel themselves.";
// Index 0 goes with division 2 and index 1 with division 4, the order of the two pills.
const char* const pairTips[] = {
    "Swing the 8th offbeats - the jazz and shuffle feel. Applying 8th swing to a 16th part is the classic mistake: it sounds like someone tripping over.",
    "Swing the 16ths - what most groove boxes and beat makers swing by default, and where modern bounce lives"
};

// The parts of one knob's tooltip, put together by joinTip().
struct KnobTip
{
    const char *description, *low, *high, *note;
};
const KnobTip knobTips[] = {
    { "How far the groove's offbeats move against the downbeats, which never move at all. This is the swing itself.",
      "-100% - offbeats land EARLY, the rushed or reverse feel (MPC 33)", "+150% - a hard shuffle well past the triplet (MPC 75)",
      "0 is straight and has a detent. +100% is the exact triplet, MPC 66 - the classic swing everything else is measured against. Double-click to reset." },
    { "What happens to notes that are NOT sitting exactly on the groove's grid - how strongly each one belongs to its nearest step.",
      "0% - the push is shared smoothly, so an off-grid note keeps a proportional amount of it (a true timeline warp)",
      "100% - a note anywhere inside a step takes that step's FULL push, which is how groove templates behave",
      "Only does anything on material that is already off the grid - on a perfectly quantized part the two ends look identical." },
    { "Velocity, the other half of groove: how hard the offbeats are played. Downbeats are never touched.",
      "-100% - offbeats duck away and the downbeats dominate", "+100% - offbeats are leant on, the pushed and syncopated feel",
      "Swing moves the offbeats, accent hits them harder. Together they are what most people actually mean by groove." },
    { "How much of a note's END travels with its start when the groove moves it.",
      "-100% - the end is pulled back a further step, finishing EARLIER than you played it: the shortest, most clipped reading of the note",
      "+100% - the end follows and the note keeps its length (the whole note simply slides)",
      "0 is the centre and has a detent: the end holds exactly where you played it, so a note pushed late is trimmed instead of overhanging the next one. Go negative on legato lines that still bleed at 0. Double-click to reset." },
};

juce::String joinTip (const KnobTip& t)
{
    return juce::String (t.description) + "\n\nLowest:  " + t.low + "\nHighest:  " + t.high + "\n\n" + t.note;
}
} // namespace

GrooveDialog::GrooveDialog() : ToolDialog ("Groove", baseWidth, baseHeight)
{
    // The base class starts at the base size; this brings the window to the current UI scale.
    setScale (currentUiScaleFactor());
    enableTooltips();
}

void GrooveDialog::setScale (float scale)
{
    // Mouse positions are divided by this, so it must stay above zero. The window size is cut down
    // to whole pixels.
    s = std::max (scale, 0.1f);
    setSize ((int) (baseWidth * s), (int) (baseHeight * s));
}

const GrooveDialog::Hits& GrooveDialog::getHits()
{
    // Placed afresh so that the caller doesn't see rectangles from before a change of selection.
    layout();
    return hits;
}

// Cheap enough to run before each use, so no rectangle has to be refreshed when the selection
// state changes. A control that isn't shown gets an empty rectangle, which contains no point and
// so can't be clicked.
void GrooveDialog::layout()
{
    const float w = (float) baseWidth, h = (float) baseHeight;
    hits.close = { w - 16.0f - 22.0f, 10.0f, 22.0f, 22.0f };
    const float buttonY = h - 32.0f;
    // Cancel, Bake and Apply stand 8 units apart with 14 left at the right edge. Without Bake, its
    // place stays blank and the others don't move.
    hits.cancel = { w - 250.0f, buttonY, 70.0f, buttonH };
    hits.apply = { w - 94.0f, buttonY, 80.0f, buttonH };
    hits.bake = isSelectionMode() ? juce::Rectangle<float>() : juce::Rectangle<float> (w - 172.0f, buttonY, 70.0f, buttonH);
    if (hasSelection)
    {
        // The two pills touch at 210; the gap seen between them comes from the painter drawing
        // each one narrower.
        hits.scope[0] = { 100.0f, 38.0f, 110.0f, pillH };
        hits.scope[1] = { 210.0f, 38.0f, 180.0f, pillH };
    }
    else
        hits.scope = {};
    hits.pairs[0] = { w - 16.0f - 200.0f, 82.0f, 100.0f, pillH };
    hits.pairs[1] = { w - 16.0f - 100.0f, 82.0f, 100.0f, pillH };
    for (size_t i = 0; i < 4; ++i)
        hits.knobs[i] = { knobX[i], knobY, knobSize, knobSize };
}

float GrooveDialog::knobValue (int knob) const noexcept
{
    switch (knob)
    {
        case swingKnob: return settings.swing;
        case tightenKnob: return settings.curve;
        case accentKnob: return settings.velocityAccent;
        case tailKnob: return settings.endFollow;
        // An unknown knob reads 0 here and is ignored by setKnob().
        default: return 0.0f;
    }
}

void GrooveDialog::setKnob (int knob, float v)
{
    switch (knob)
    {
        case swingKnob: settings.swing = v; break;
        case tightenKnob: settings.curve = v; break;
        case accentKnob: settings.velocityAccent = v; break;
        case tailKnob: settings.endFollow = v; break;
        default: break;
    }
}

juce::String GrooveDialog::knobText (int knob, float v)
{
    const juce::String number = juce::String ((int) std::lroundf (v * 100.0f)) + "%";
    // Tighten runs from 0 to 1 and needs no sign. The others show one: 0.25 reads "+25%" and -0.4
    // reads "-40%".
    if (knob == tightenKnob)
        return number;
    return (v > 0.0005f ? "+" : "") + number;
}

juce::String GrooveDialog::mpcText (float swing)
{
    if (std::abs (swing) <= 0.001f)
        return "straight";
    // The first character is the "almost equal" sign. The scale puts 0 at 50: swing 1.0 gives
    // 66.7, -1.0 gives 33.3 and 1.5 gives 75.0.
    return juce::String::charToString ((juce::juce_wchar) 0x2248) + " MPC " + juce::String (swing * 100.0 / 6.0 + 50.0, 1);
}

void GrooveDialog::changed()
{
    // The hook gets the complete settings, not just the value that moved, and fires on each step
    // of a knob drag.
    if (onPreview)
        onPreview (settings);
    repaint();
}

void GrooveDialog::paint (juce::Graphics& g)
{
    layout();
    // From here on the base units in `hits` can be drawn as they are.
    g.addTransform (juce::AffineTransform::scale (s));
    const float w = (float) baseWidth, h = (float) baseHeight;
    paintPanel (g, { 0.0f, 0.0f, w, h }, 5.0f);

    g.setColour (juce::Colours::white);
    g.setFont (panelFont (juraSemiBoldFont (20.0f)));
    g.drawText ("Groove", juce::Rectangle<float> (16.0f, 8.0f, 200.0f, 26.0f), juce::Justification::centredLeft, false);
    paintGrip (g, w * 0.5f, 8.0f);
    // The transform applies to drawing alone, so the mouse position has to be brought into base
    // units by hand.
    const auto mouse = getMouseXYRelative().toFloat() / s;
    paintCloseMark (g, hits.close, isMouseOver() && hits.close.contains (mouse), 14.0f);

    const auto accent = juce::Colour (PianoColors::accent());
    const auto pill = [&] (juce::Rectangle<float> r, const juce::String& text, bool on)
    {
        // 2 units off each side leave a gap of 4 between neighbours, while the full rectangle
        // still takes the click.
        const auto body = r.reduced (2.0f, 0.0f);
        g.setColour (on ? accent : juce::Colour (pillFill));
        g.fillRoundedRectangle (body, 5.0f);
        g.setColour (on ? accent.brighter (0.2f) : juce::Colour (pillOutline));
        g.drawRoundedRectangle (body.reduced (0.5f), 5.0f, 1.0f);
        g.setColour (on ? juce::Colours::white : juce::Colour (muted));
        g.setFont (panelFont (on ? juraSemiBoldFont (12.5f) : juraMediumFont (12.5f)));
        g.drawText (text, body, juce::Justification::centred, false);
    };
    const auto heading = [&] (const juce::String& text, float y)
    {
        g.setColour (juce::Colour (muted));
        g.setFont (panelFont (juraMediumFont (13.0f)));
        g.drawText (text, juce::Rectangle<float> (16.0f, y, 120.0f, pillH), juce::Justification::centredLeft, false);
    };

    // The scope pills and the track line share this row, matching the empty scope rectangles that
    // layout() sets without a selection.
    if (hasSelection)
    {
        heading ("APPLY TO", 38.0f);
        pill (hits.scope[0], "Whole track", scopeIndex == 0);
        pill (hits.scope[1], selectionTitle, scopeIndex == 1);
    }
    else
    {
        g.setColour (juce::Colour (muted));
        g.setFont (panelFont (juraMediumFont (12.0f)));
        g.drawText (trackLine, juce::Rectangle<float> (16.0f, 40.0f, w - 32.0f, 20.0f), juce::Justification::centredLeft, false);
    }
    g.setColour (juce::Colour (dividerColour));
    g.fillRect (juce::Rectangle<float> (16.0f, 74.0f, w - 32.0f, 1.0f));
    heading ("SWING", 82.0f);
    // Any division other than 2 lights the second pill, so exactly one of them is lit.
    pill (hits.pairs[0], "1/8 pairs", settings.division == 2);
    pill (hits.pairs[1], "1/16 pairs", settings.division != 2);
    g.setColour (juce::Colour (dividerColour));
    g.fillRect (juce::Rectangle<float> (16.0f, 118.0f, w - 32.0f, 1.0f));

    for (int k = 0; k < 4; ++k)
    {
        const auto r = hits.knobs[(size_t) k];
        const float v = knobValue (k);
        // Position along the arc from 0 to 1. Swing covers -1 to 1.5, so 0.25 is halfway: 1.25 /
        // 2.5 = 0.5. Accent and tail cover -1 to 1, so their 0 is halfway.
        const float shown = k == swingKnob ? (v + 1.0f) / 2.5f : k == tightenKnob ? v : v * 0.5f + 0.5f;
        // Where the value 0 lies on the same arc; for swing that is 1 / 2.5 = 0.4, a little left
        // of the top.
        const float zero = k == swingKnob ? 0.4f : k == tightenKnob ? 0.0f : 0.5f;
        const auto c = r.getCentre();
        const float radius = r.getWidth() * 0.5f - 4.0f;
        // Angles run clockwise from the top, so this is a sweep of 288 degrees with a gap of 72 at
        // the bottom. The middle of the arc, 2 pi, is straight up.
        constexpr float from = juce::MathConstants<float>::pi * 1.2f, to = juce::MathConstants<float>::pi * 2.8f;
        juce::Path track;
        track.addCentredArc (c.x, c.y, radius, radius, 0.0f, from, to, true);
        const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (juce::Colour (pillOutline));
        g.strokePath (track, stroke);
        // The accent runs between zero and the value in either direction: swing -0.5 is at 0.2, so
        // 0.2 to 0.4 is filled. The clamp keeps a setting outside the knob's range on the track.
        const float a = juce::jlimit (0.0f, 1.0f, std::min (zero, shown)), b = juce::jlimit (0.0f, 1.0f, std::max (zero, shown));
        // With rounded ends even an empty arc could leave a dot, so a knob at zero draws no fill.
        if (b - a > 0.0005f)
        {
            juce::Path fill;
            fill.addCentredArc (c.x, c.y, radius, radius, 0.0f, from + (to - from) * a, from + (to - from) * b, true);
            g.setColour (accent);
            g.strokePath (fill, stroke);
        }
        g.setColour (juce::Colours::white);
        g.setFont (panelFont (juraSemiBoldFont (13.0f)));
        g.drawText (knobText (k, v), r, juce::Justification::centred, false);
        g.setColour (juce::Colour (muted));
        g.setFont (panelFont (juraMediumFont (11.0f)));
        g.drawText (knobCaptions[k], juce::Rectangle<float> (r.getX() - 16.0f, r.getBottom() + 4.0f, r.getWidth() + 32.0f, 14.0f),
                    juce::Justification::centred, false);
        // Swing alone has a second line below its caption, with the MPC figure.
        if (k == swingKnob)
            drawTextWithMarks (g, mpcText (v), panelFont (juraMediumFont (11.0f)), juce::Colour (muted),
                               juce::Rectangle<float> (r.getX() - 24.0f, r.getBottom() + 20.0f, r.getWidth() + 48.0f, 14.0f),
                               juce::Justification::centred);
    }

    if (hasChops)
    {
        g.setColour (juce::Colour (muted));
        g.setFont (panelFont (juraMediumFont (11.0f)));
        // Starts at 16 and ends 8 units before Cancel, so a long note can't run into the buttons.
        g.drawText (chopsNote, juce::Rectangle<float> (16.0f, h - 32.0f, w - 250.0f - 24.0f, buttonH), juce::Justification::centredLeft, false);
    }

    // `enabled` changes just the look; mouseDown() and pressButton() make their own check of
    // hasNotes.
    const auto button = [&] (juce::Rectangle<float> r, const juce::String& text, bool primary, bool enabled)
    {
        const float alpha = enabled ? 1.0f : 0.35f;
        g.setColour ((primary ? accent : juce::Colour (pillFill)).withMultipliedAlpha (alpha));
        g.fillRoundedRectangle (r, 5.0f);
        g.setColour ((primary ? accent.brighter (0.2f) : juce::Colour (pillOutline)).withMultipliedAlpha (alpha));
        g.drawRoundedRectangle (r.reduced (0.5f), 5.0f, 1.0f);
        g.setColour (juce::Colours::white.withMultipliedAlpha (alpha));
        g.setFont (panelFont (juraSemiBoldFont (12.5f)));
        g.drawText (text, r, juce::Justification::centred, false);
    };
    button (hits.cancel, "Cancel", false, true);
    if (isSelectionMode())
        button (hits.apply, "Apply", true, true);
    else
    {
        button (hits.bake, "Bake", false, hasNotes);
        button (hits.apply, "Keep live", true, true);
    }
}

int GrooveDialog::knobAt (juce::Point<float> p)
{
    // A margin of 8 makes a target of 74 units. The knobs are 112 apart, so two targets don't
    // overlap and the order of the search doesn't matter. The caller must have run layout().
    for (int k = 0; k < 4; ++k)
        if (hits.knobs[(size_t) k].expanded (8.0f).contains (p))
            return k;
    return noKnob;
}

void GrooveDialog::mouseDown (const juce::MouseEvent& e)
{
    layout();
    const auto p = e.position / s;
    if (hits.close.contains (p) || hits.cancel.contains (p))
        return (void) (onCancel ? onCancel() : void()); // the dialog may be gone after
    // Without notes the click is still used up here, so pressing the dimmed Bake doesn't start
    // moving the window.
    if (hits.bake.contains (p))
        return (void) (hasNotes && onBake ? onBake() : void());
    if (hits.apply.contains (p))
        return (void) (onApply ? onApply() : void());
    if (hasSelection)
        for (int i = 0; i < 2; ++i)
            if (hits.scope[(size_t) i].contains (p))
            {
                // A click on the scope already chosen tells the owner nothing; it just repaints.
                if (scopeIndex != i)
                {
                    scopeIndex = i;
                    if (onScopeChanged)
                        onScopeChanged (i == 1);
                }
                return repaint();
            }
    for (int i = 0; i < 2; ++i)
        if (hits.pairs[(size_t) i].contains (p))
        {
            settings.division = i == 0 ? 2 : 4;
            return changed();
        }
    if (const int k = knobAt (p); k != noKnob)
    {
        // Drags are measured from this press, with y kept in unscaled component pixels.
        dragKnob = k;
        pressY = e.position.y;
        valueAtPress = knobValue (k);
        return;
    }
    beginMove (e, s); // the on-screen limits grow with the scale
}

void GrooveDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (dragKnob == noKnob)
        return continueMove (e);
    // Up raises the value, as y grows downwards. Dividing by the scale, floored at 0.5, makes a
    // drag feel the same at other sizes.
    const float d = (pressY - e.position.y) / std::max (s, 0.5f);
    float v = 0.0f;
    switch (dragKnob)
    {
        case swingKnob:
            // Each knob crosses its whole range in 125 units: here 0.02 a unit over 2.5, for
            // tighten 0.008 over 1, for the others 0.016 over 2.
            v = juce::jlimit (-1.0f, 1.5f, valueAtPress + d * 0.008f * 2.5f);
            // The detent at 0. The value is worked out from the press and not from the last step,
            // so dragging on leaves the detent instead of sticking in it.
            if (std::abs (v) < 0.025f)
                v = 0.0f;
            break;
        case tightenKnob:
            // No detent: 0 is already the end of this range.
            v = juce::jlimit (0.0f, 1.0f, valueAtPress + d * 0.008f);
            break;
        default:
            // Accent and tail share this range and detent.
            v = juce::jlimit (-1.0f, 1.0f, valueAtPress + d * 0.016f);
            if (std::abs (v) < 0.03f)
                v = 0.0f;
            break;
    }
    setKnob (dragKnob, v);
    changed();
}

void GrooveDialog::mouseUp (const juce::MouseEvent&)
{
    // Both kinds of drag end here, whether a knob was turned or the window moved.
    dragKnob = noKnob;
    endMove();
}

void GrooveDialog::mouseDoubleClick (const juce::MouseEvent& e)
{
    layout();
    if (const int k = knobAt (e.position / s); k != noKnob)
    {
        // The second press of the double-click has already begun a knob drag in mouseDown().
        // Ending it keeps a small movement before the release from pulling the value off 0.
        dragKnob = noKnob;
        setKnob (k, 0.0f);
        changed();
    }
}

bool GrooveDialog::keyPressed (const juce::KeyPress& key)
{
    // The key counts as handled even when no callback is set, so it doesn't pass on to the roll.
    if (key == juce::KeyPress::escapeKey)
        return (onCancel ? onCancel() : void()), true;
    if (key == juce::KeyPress::returnKey)
        return (onApply ? onApply() : void()), true;
    return false; // every other key is the roll's
}

juce::Rectangle<float> GrooveDialog::findControl (const juce::String& label, int part)
{
    layout();
    juce::Rectangle<float> r;
    // `part` picks one of the two pills in a pair and is clamped, so any number is accepted;
    // labels with a single control ignore it.
    const int i = juce::jlimit (0, 1, part);
    if (label == "Cancel")
        r = hits.cancel;
    else if (label == "Bake")
        r = hits.bake;
    else if (label == (isSelectionMode() ? "Apply" : "Keep live"))
        r = hits.apply;
    else if (label == "APPLY TO")
        r = hits.scope[(size_t) i];
    else if (label == "pairs")
        r = hits.pairs[(size_t) i];
    else if (label == chopsNote && hasChops)
        r = { 16.0f, (float) baseHeight - 32.0f, 200.0f, buttonH };
    // Runs last, so "SWING" finds the knob and not the heading of the same name.
    for (int k = 0; k < 4; ++k)
        if (label == knobCaptions[k])
            r = hits.knobs[(size_t) k];
    // Returned in component pixels, unlike the base units in `hits`. An unknown label gives an
    // empty rectangle.
    return r * s;
}

bool GrooveDialog::pressButton (const juce::String& label)
{
    if (label == "Cancel")
        return (onCancel ? onCancel() : void()), true;
    if (label == "Bake")
    {
        // Follows the same conditions as a click, but reports false where a click would do
        // nothing.
        if (isSelectionMode() || !hasNotes)
            return false;
        return (onBake ? onBake() : void()), true;
    }
    // The label depends on the mode, so "Apply" outside selection mode is refused, and so is "Keep
    // live" within it.
    if (label == (isSelectionMode() ? "Apply" : "Keep live"))
        return (onApply ? onApply() : void()), true;
    return false;
}

juce::String GrooveDialog::getTooltip() { return tooltipAt (getMouseXYRelative().toFloat() / s); }

// Takes base units, as the hit rectangles do; getTooltip() converts the mouse position first.
juce::String GrooveDialog::tooltipAt (juce::Point<float> p)
{
    layout();
    if (hits.close.contains (p) || hits.cancel.contains (p))
        return closeTip;
    if (hits.apply.contains (p))
        return isSelectionMode() ? selectionApplyTip : keepLiveTip;
    if (hits.bake.contains (p))
        return hasNotes ? bakeTip : emptyBakeTip;
    for (int i = 0; i < 2; ++i)
        if (hits.pairs[(size_t) i].contains (p))
            return pairTips[i];
    // Uses the same margin of 8 as knobAt(), so a tip appears wherever a press would grab the
    // knob.
    for (const int k : { (int) swingKnob, (int) tailKnob, (int) accentKnob, (int) tightenKnob })
        if (hits.knobs[(size_t) k].expanded (8.0f).contains (p))
            return joinTip (knobTips[k]);
    return {};
}

} // namespace quillotone
