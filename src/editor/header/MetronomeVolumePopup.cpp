/*
 * Draws a small panel for a metronome's mode, volume and MIDI note and channel, and edits them
 * with the mouse. paint cuts rows off the panel from the top and stores the button rectangles it
 * arrives at; the mouse handlers test against those rectangles, so before the first paint no
 * button can be hit. An edit changes the member first, then calls its callback if one is set, then
 * asks for a repaint. The MIDI effect build has no header, so neither mode buttons nor volume
 * track are drawn there.
 */
#include "editor/header/MetronomeVolumePopup.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "settings/ThemeColours.h"

namespace
{
    const juce::Colour caption (0xFF555568u), dimValue (0xFFA0AEC0u), brightValue (0xFFCBD5E1u), line (0xFF252530u);

    juce::Font kerned (juce::Font f)
    {
        f.setExtraKerningFactor (0.01f);
        return f;
    }
} // namespace

MetronomeVolumePopup::MetronomeVolumePopup (float v, int m, MidiClick c, bool midiEffectBuild)
    : mode (m), click (c), midiEffect (midiEffectBuild), volume (juce::jlimit (0.0f, 2.0f, v))
{
    const float s = currentUiScaleFactor();
    // At scale 1 the panel is 214 by 148, or 214 by 72 without the header; paint lays its rows out
    // on the same 76 and 72.
    setSize ((int)(214.0f * s), (int)((midiEffect ? 72.0f : 76.0f + 72.0f) * s));
}

float MetronomeVolumePopup::headerHeight() const
{
    return midiEffect ? 0.0f : 76.0f * currentUiScaleFactor();
}

juce::String MetronomeVolumePopup::noteName (int note)
{
    static const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Adding 12 before the second modulo keeps the index in 0..11 even for a negative remainder.
    // Note 69 gives index 9 and octave 69 / 12 - 1 = 4, so "A4".
    return juce::String (names[((note % 12) + 12) % 12]) + juce::String (note / 12 - 1);
}

juce::String MetronomeVolumePopup::levelText() const
{
    if (mode == 2)
        return "no audio";
    // 0.005 is half a percent, about where rounding starts to give 1, so a tiny volume reads MUTED
    // rather than 0%.
    if (volume > 0.005f)
        return juce::String (juce::roundToInt (volume * 100.0f)) + "%";
    return "MUTED";
}

juce::Rectangle<float> MetronomeVolumePopup::getTrack() const
{
    const float s = currentUiScaleFactor(), H = headerHeight();
    // At scale 1 with the 76 high header this gives x 2, y 42, width 210 and height 6. With no
    // header the height is clamped to 0, so the track is empty.
    const float top = std::min (H - 4 * s, 40 * s);
    return {2 * s, 2 * s + top, (float)getWidth() - 4 * s, std::max (0.0f, std::min (H - 4 * s - 40 * s, 6 * s))};
}

void MetronomeVolumePopup::setVolume (float v)
{
    volume = juce::jlimit (0.0f, 2.0f, v);
    // The listener runs even when the clamp leaves the volume as it was, and getVolume already
    // returns the new value by then.
    if (onVolumeChanged)
        onVolumeChanged (volume);
    repaint();
}

void MetronomeVolumePopup::step (int stepper, int delta)
{
    // With beat 1 a fifth higher, as the painted hint says, a top note of 120 still gives 120 + 7
    // = 127, the highest MIDI note. Any stepper index but 0 moves the channel.
    if (stepper == 0)
        click.note = juce::jlimit (0, 120, click.note + delta);
    else
        click.channel = juce::jlimit (1, 16, click.channel + delta);
    if (onMidiClickChanged)
        onMidiClickChanged (click);
    repaint();
}

void MetronomeVolumePopup::volumeFromX (float x)
{
    const auto track = getTrack();
    // Guards the division below against an empty or hairline track.
    if (track.getWidth() <= 1.0f)
        return;
    // The track spans 0 to 2, so its middle is 100%: at scale 1, x = 107 gives (107 - 2) / 210 =
    // 0.5 and a volume of 1. Positions beyond either end stick to 0 or 2.
    setVolume (juce::jlimit (0.0f, 1.0f, (x - track.getX()) / track.getWidth()) * 2.0f);
}

void MetronomeVolumePopup::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const bool shift = e.mods.isShiftDown();
    for (int i = 0; i < 2; ++i)
    {
        const int big = i == 0 ? 12 : 4;
        if (minusButtons[(size_t)i].contains (p))
            return step (i, shift ? -big : -1);
        if (plusButtons[(size_t)i].contains (p))
            return step (i, shift ? big : 1);
    }
    downInHeader = !midiEffect && p.y < headerHeight();
    if (!downInHeader)
        return;
    for (int i = 0; i < 3; ++i)
        if (modeButtons[(size_t)i].contains (p))
        {
            if (mode != i)
            {
                mode = i;
                if (onModeChanged)
                    onModeChanged (mode);
                repaint();
            }
            return;
        }
    // A header press that missed the mode buttons sets the volume, so the thin track need not be
    // hit exactly.
    volumeFromX (p.x);
}

void MetronomeVolumePopup::mouseDrag (const juce::MouseEvent& e)
{
    if (downInHeader)
        volumeFromX (e.position.x);
}

void MetronomeVolumePopup::mouseDoubleClick (const juce::MouseEvent&)
{
    if (!midiEffect)
        setVolume (1.0f);
}

void MetronomeVolumePopup::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f)
        return;
    // Only the sign of the wheel counts, so an event is worth one step, or one shift jump, however
    // large its delta.
    const int dir = wheel.deltaY > 0 ? 1 : -1;
    if (valueAreas[0].contains (e.position))
        step (0, dir * (e.mods.isShiftDown() ? 12 : 1));
    else if (valueAreas[1].contains (e.position))
        step (1, dir * (e.mods.isShiftDown() ? 4 : 1));
}

//==================================================================================================
void MetronomeVolumePopup::paintStepper (juce::Graphics& g, int index, const juce::String& value, juce::Rectangle<float> field)
{
    const float s = currentUiScaleFactor();
    auto rest = field;
    auto minus = rest.removeFromLeft (std::min (14 * s, rest.getWidth()));
    auto plus = rest.removeFromRight (std::min (14 * s, rest.getWidth()));
    // These rectangles are both what is drawn and what the mouse handlers test. A 72 wide note
    // field at scale 1 splits into 14 for minus, 44 for the value and 14 for plus.
    minusButtons[(size_t)index] = minus.reduced (0.0f, 2 * s);
    plusButtons[(size_t)index] = plus.reduced (0.0f, 2 * s);
    valueAreas[(size_t)index] = rest;
    const auto mouse = getMouseXYRelative().toFloat();
    for (int k = 0; k < 2; ++k)
    {
        const auto b = (k == 0 ? minusButtons : plusButtons)[(size_t)index];
        // isMouseOver is needed too, because the relative position is still reported after the
        // mouse has left the panel.
        const bool hovered = isMouseOver() && b.contains (mouse);
        const auto r = b.reduced (0.5f);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (hovered ? 0xFF141420u : 0xFF0F0F14u), r.getY(),
                                                           juce::Colour (hovered ? 0xFF0F0F18u : 0xFF0A0A10u), r.getBottom()));
        g.fillRoundedRectangle (r, 2.0f);
        g.setColour (juce::Colour (0x10FFFFFFu));
        g.fillRect (r.getX() + 2, r.getY(), r.getWidth() - 4, 1.0f);
        g.setColour (juce::Colour (hovered ? 0xFF3A3A48u : 0xFF252530u));
        g.drawRoundedRectangle (r, 2.0f, 0.8f);
        g.setColour (juce::Colours::white);
        g.setFont (kerned (juraSemiBoldFont (10.0f)));
        g.drawText (k == 0 ? "-" : "+", b, juce::Justification::centred, false);
    }
    g.setFont (kerned (juraSemiBoldFont (9.5f)));
    g.setColour (mode == 2 || midiEffect ? brightValue : dimValue);
    g.drawText (value, rest, juce::Justification::centred, false);
}

void MetronomeVolumePopup::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor(), W = (float)getWidth(), H = headerHeight();
    juce::Rectangle<float> area (2 * s, H, W - 4 * s, (float)getHeight() - H);
    // Takes the next row off the top, cut to what is left, so rows can't run past the panel's
    // bottom. At scale 1 they add up to 67 of the 72 available.
    auto row = [&area] (float h) { return area.removeFromTop (std::min (h, area.getHeight())); };
    if (H > 0.0f)
    {
        g.setColour (line);
        g.fillRect (area.getX(), area.getY(), area.getWidth(), 1.0f);
    }
    row (5 * s);
    g.setColour (caption);
    g.setFont (kerned (juraSemiBoldFont (9.0f)));
    g.drawText (midiEffect ? "METRONOME: MIDI NOTE" : mode == 2 ? "MIDI NOTE" : "MIDI NOTE  (pick MIDI above)", row (14 * s),
                juce::Justification::centredLeft, false);
    row (4 * s);
    auto steppers = row (18 * s);
    g.setColour (caption);
    g.setFont (kerned (juraMediumFont (9.0f)));
    g.drawText ("Note", steppers.removeFromLeft (28 * s), juce::Justification::centredLeft, false);
    paintStepper (g, 0, noteName (click.note), steppers.removeFromLeft (72 * s));
    steppers.removeFromLeft (12 * s);
    // paintStepper leaves its own font and colour on g, so the caption's are set again.
    g.setColour (caption);
    g.setFont (kerned (juraMediumFont (9.0f)));
    g.drawText ("Ch", steppers.removeFromLeft (20 * s), juce::Justification::centredLeft, false);
    paintStepper (g, 1, juce::String (click.channel), steppers.removeFromLeft (58 * s));
    row (4 * s);
    g.setColour (caption);
    g.setFont (kerned (juraMediumFont (8.5f)));
    g.drawText ("Beat 1 plays a fifth higher, louder", row (11 * s), juce::Justification::centredLeft, false);
    g.drawText (midiEffect ? "MIDI FX has no audio: this is its click" : "Plays through your synth, like your notes", row (11 * s),
                juce::Justification::centredLeft, false);
    if (midiEffect)
        return;

    auto header = juce::Rectangle<float> (0, 0, W, 76 * s).reduced (2 * s);
    const auto title = header.removeFromTop (11 * s);
    g.setColour (caption);
    g.setFont (kerned (juraSemiBoldFont (9.0f)));
    g.drawText ("METRONOME", title, juce::Justification::centredLeft, false);
    auto modes = header.removeFromTop (18 * s).reduced (0.0f, 2 * s);
    const auto mouse = getMouseXYRelative().toFloat();
    const char* labels[] = {"CLICK", "TONE", "MIDI"};
    for (int i = 0; i < 3; ++i)
    {
        // Dividing what remains by the slots still to place gives equal thirds: 210 / 3, 140 / 2
        // and 70 / 1 are all 70. The gaps are cut afterwards from inside the slot.
        auto slot = modes.removeFromLeft (std::min (modes.getWidth() / (float)(3 - i), modes.getWidth()));
        slot.removeFromRight (2 * s);
        if (i > 0)
            slot.removeFromLeft (2 * s);
        modeButtons[(size_t)i] = slot;
        VoiceStyle::drawButtonBox (g, slot, mode == i, isMouseOver() && slot.contains (mouse), juce::Colours::transparentBlack);
        g.setColour (mode == i ? juce::Colours::white : dimValue);
        g.setFont (kerned (juraSemiBoldFont (8.5f)));
        g.drawText (labels[i], slot, juce::Justification::centred, false);
    }
    header.removeFromTop (2 * s);
    const auto text = levelText();
    g.setColour (mode == 2 ? dimValue : text == "MUTED" ? juce::Colour (0xFFF87171u) : brightValue);
    g.drawText (text, title, juce::Justification::centredRight, false);
    const auto track = getTrack();
    g.setColour (juce::Colour (0xFF16161Eu));
    g.fillRoundedRectangle (track, 2.0f);
    g.setColour (line);
    g.drawRoundedRectangle (track.reduced (0.5f), 2.0f, 0.8f);
    if (volume * 0.5f > 0.001f)
    {
        g.setColour (juce::Colour (PianoColors::accent()).withAlpha (mode == 2 ? 0.25f : 0.85f));
        g.fillRoundedRectangle (track.withWidth (std::max (2 * s, track.getWidth() * volume * 0.5f)), 2.0f);
    }
    g.setColour (juce::Colour (0x66FFFFFFu));
    g.fillRect (track.getCentreX() - 0.5f, track.getY() - 3 * s, 1.0f, track.getHeight() + 6 * s);
    g.setColour (juce::Colours::white);
    const float tx = track.getX() + track.getWidth() * volume * 0.5f;
    // The thumb reaches 2 scaled pixels past the value on both sides, the same margin getTrack
    // leaves, so at 0 and 200% it touches the panel's edge without crossing it.
    g.fillRoundedRectangle (tx - 2 * s, track.getY() - 4 * s, 4 * s, track.getHeight() + 8 * s, 1.5f);
    g.setColour (caption);
    g.setFont (kerned (juraMediumFont (9.0f)));
    g.drawText ("drag  -  double-click for 100%", header.removeFromBottom (std::min (11 * s, header.getHeight())),
                juce::Justification::centred, false);
}

//==================================================================================================
void GlassCallOutLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path, juce::Image&)
{
    // The gradient spans the box's full height, not the path's bounds.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF0F0F14u), 0.0f, juce::Colour (0xFF0A0A10u), (float)box.getHeight()));
    g.fillPath (path);
    g.setColour (juce::Colour (0xFF3A3A48u));
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

int GlassCallOutLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox&)
{
    return (int)(9.0f * currentUiScaleFactor());
}
