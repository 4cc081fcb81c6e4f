/*
 * Sets a voice count, a detune and a depth envelope for one source note and previews the unison
 * notes they yield. Sliders, typed fields and the envelope canvas write the same members, and
 * accepted changes go through rebuildVoices(), which rewrites the fields, hands newly built notes
 * to onPreview and repaints. The detune is held in the unit shown, semitones or cents, and passes
 * through detuneSemitones() on its way to the note builder. resized() places the fields and canvas
 * by finding the rows of controls() by label, so those labels must match.
 */
#include "pianoroll/dialogs/UnisonDialog.h"

#include "model/UnisonNotes.h"
#include "settings/ThemeColours.h"
#include "settings/ToolCatalog.h"
#include "ui/StyleFonts.h"
#include "settings/SafeFiles.h"

#include <cmath>

namespace quillotone
{
namespace
{
constexpr int unisonToolId = 12;
constexpr juce::uint32 amber = 0xFFF59E0B, fieldBackground = 0xFF1E293B;

PitchPoint envelopePoint (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

void styleField (juce::Label& field, juce::uint32 colour)
{
    // Single and double clicks both open the editor, and the last false means that losing focus
    // commits the text instead of discarding it.
    field.setEditable (true, true, false);
    field.setJustificationType (juce::Justification::centredRight);
    field.setColour (juce::Label::textColourId, juce::Colour (colour));
    field.setColour (juce::Label::textWhenEditingColourId, juce::Colour (colour));
    field.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (colour));
    field.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (fieldBackground));
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (fieldBackground));
}

// The leading decimal integer of a text (blanks, a sign, digits); 0 when there is none.
int leadingInteger (const juce::String& text)
{
    const auto t = text.trimStart();
    int i = 0, sign = 1;
    if (i < t.length() && (t[i] == '+' || t[i] == '-'))
        sign = t[i++] == '-' ? -1 : 1;
    // The bound is tested before each digit is added, so v ends at 9999999 at most and fits an int
    // however many digits are typed. "12ab" gives 12.
    long long v = 0;
    for (; i < t.length() && juce::CharacterFunctions::isDigit (t[i]) && v < 1000000; ++i)
        v = v * 10 + (t[i] - '0');
    return sign * (int) v;
}
} // namespace

UnisonDialog::UnisonDialog (NoteData s) : ToolDialog ("Detuned Unison", baseWidth, baseHeight), source (std::move (s))
{
    // Two points of value 1 at either end make a flat envelope at full depth.
    depthEnvelope = { envelopePoint (0.0, 1.0), envelopePoint (1.0, 1.0) };

    styleField (voicesField, PianoColors::accent());
    styleField (detuneField, amber);
    voicesField.onTextChange = [this] { typeVoices (voicesField.getText()); };
    detuneField.onTextChange = [this] { typeDetune (detuneField.getText()); };
    addAndMakeVisible (voicesField);
    addAndMakeVisible (detuneField);

    // The canvas works on its own copy of the points; onChange copies them back before rebuilding,
    // so depthEnvelope is what the notes are built from.
    depthCanvas.points = depthEnvelope;
    depthCanvas.minValue = 0.0;
    depthCanvas.maxValue = 1.0;
    depthCanvas.curveColour = amber;
    depthCanvas.onChange = [this]
    {
        depthEnvelope = depthCanvas.points;
        rebuildVoices();
    };
    addAndMakeVisible (depthCanvas);
    refreshFields();
    // Lays the children out now that they exist. A virtual call made while the base class was
    // being constructed could not have reached this override.
    resized();
}

UnisonDialog::~UnisonDialog() = default;

std::vector<NoteData> UnisonDialog::buildVoices() const
{
    return buildUnisonNotes (source, voices, detuneSemitones(), depthEnvelope);
}

void UnisonDialog::rebuildVoices()
{
    // The fields come first so that they show the accepted values, also when the change came from
    // a slider. A missing onPreview skips only the preview, not the repaint.
    refreshFields();
    if (onPreview)
        onPreview (buildVoices());
    repaint();
}

double UnisonDialog::snapDetune (double value, bool cents, bool altDown) noexcept
{
    // Both units share the same magnets: whole semitones, caught within a tenth of one. 6.93
    // semitones becomes 7 and 693 cents becomes 700, while 685 cents is 15 away and stays. Alt
    // returns the value untouched.
    const double step = cents ? 100.0 : 1.0, width = cents ? 10.0 : 0.1;
    if (altDown)
        return value;
    const double r = std::round (value / step) * step;
    return std::abs (value - r) <= width ? std::clamp (r, 0.0, cents ? 1200.0 : 12.0) : value;
}

void UnisonDialog::setDetuneInCents (bool cents)
{
    // Converts only on a real change of unit, so choosing the current unit again does not scale
    // the value twice: 2.5 semitones becomes 250 cents once. The limit is asked for after inCents
    // is set, so that it is the new unit's.
    if (cents != inCents)
        detune = cents ? detune * 100.0 : detune / 100.0;
    inCents = cents;
    detune = std::clamp (detune, 0.0, detuneMax());
    rebuildVoices();
}

void UnisonDialog::typeVoices (const juce::String& text)
{
    const int n = leadingInteger (text);
    // A count outside 2..9 is ignored rather than clamped: "12" leaves the voices as they were,
    // while "7 voices" sets 7.
    if (n < 2 || n > 9)
        return; // the field keeps what was typed until the count next changes
    voices = n;
    rebuildVoices();
}

void UnisonDialog::typeDetune (const juce::String& text)
{
    auto t = text;
    // Strips the unit from the end, one character at a time, until a digit or a point is left:
    // "250 c" becomes "250". The number is then read in the current unit whatever suffix was
    // typed.
    while (t.isNotEmpty() && !(juce::CharacterFunctions::isDigit (t.getLastCharacter()) || t.getLastCharacter() == '.'))
        t = t.dropLastCharacters (1);
    // Text without a digit changes nothing; the field goes back to the current detune.
    if (!t.containsAnyOf ("0123456789"))
        return refreshFields();
    // Text before the number reads as 0, as juce's own number reading does.
    const double v = safefiles::decimalOf (t.trimStart());
    // A typed value is limited but not snapped, unlike the slider's: 3.97 stays 3.97. Negative and
    // non-finite numbers end up as 0.
    detune = std::clamp (std::isfinite (v) ? v : 0.0, 0.0, detuneMax());
    rebuildVoices();
}

juce::String UnisonDialog::detuneFieldText() const
{
    return inCents ? juce::String ((int) std::trunc (detune)) + " c" : juce::String (detune, 2) + " st";
}

void UnisonDialog::refreshFields()
{
    // Set without notification, because onTextChange would otherwise run the typing handlers,
    // which call back into this method.
    voicesField.setText (juce::String (voices), juce::dontSendNotification);
    detuneField.setText (detuneFieldText(), juce::dontSendNotification);
}

std::vector<ToolDialog::Control> UnisonDialog::controls()
{
    std::vector<Control> list;
    Control count;
    count.kind = Kind::slider;
    count.label = "Voices";
    count.min = 2.0;
    count.max = 9.0;
    count.get = [this] { return (double) voices; };
    // The slider delivers a continuous value, so it is rounded to a whole count and limited to the
    // range typeVoices accepts.
    count.set = [this] (double v) { voices = juce::jlimit (2, 9, (int) std::lround (v)); };
    count.format = [] (double) { return juce::String(); }; // the field shows it
    list.push_back (count);
    Control amount;
    amount.kind = Kind::slider;
    amount.label = "Detune";
    // Read when the list is built, so a list made after a unit switch carries the new range.
    amount.max = detuneMax();
    amount.get = [this] { return detune; };
    amount.set = [this] (double v)
    {
        // Rounds to what the field can show, a whole cent or a hundredth of a semitone, and then
        // snaps. 4.913 semitones becomes 4.91 and snaps to 5; 487.4 cents becomes 487, which is 13
        // from 500 and stays.
        const double step = inCents ? 1.0 : 0.01;
        v = std::round (v / step) * step;
        detune = snapDetune (v, inCents, juce::ModifierKeys::currentModifiers.isAltDown());
    };
    amount.format = [] (double) { return juce::String(); };
    list.push_back (amount);
    Control unit;
    unit.kind = Kind::choice;
    unit.label = "Unit";
    unit.options = { "Semitones", "Cents" };
    unit.silent = true; // setDetuneInCents previews
    unit.get = [this] { return inCents ? 1.0 : 0.0; };
    unit.set = [this] (double v) { setDetuneInCents (v > 0.5); };
    list.push_back (unit);
    // Has no getter or setter; its row marks where resized() hangs the envelope canvas.
    Control caption;
    caption.label = "Depth Env";
    list.push_back (caption);

    // onApply is tested on the click, so it may be assigned after the dialog is built.
    addCancelAndApply (list, [this] { if (onApply) onApply(); });
    return list;
}

juce::String UnisonDialog::subtitle()
{
    const auto& tool = ToolCatalog::instance().getTool (unisonToolId);
    const auto key = juce::String::charToString ((juce::juce_wchar) tool.key).toUpperCase();
    return "Apply: " + key + "    Click: add  |  Right: del  |  Shift: snap";
}

void UnisonDialog::resized()
{
    const float s = scale();
    for (const auto& h : layoutHits())
    {
        if (h.part != -1)
            continue;
        // h.control is an index into the list, so controls() must return the same order on each
        // call for the label to belong to this row.
        const auto label = controls()[(size_t) h.control].label;
        // At scale 1 a row rectangle ending at x = 300, with y = 100 and height 12, puts the field
        // at x = 304, y = 96, 60 wide and 20 high.
        const auto field = juce::Rectangle<float> (h.rect.getRight() + 4.0f * s, h.rect.getY() - 4.0f * s, 60.0f * s,
                                                   h.rect.getHeight() + 8.0f * s).toNearestInt();
        if (label == "Voices")
            voicesField.setBounds (field);
        else if (label == "Detune")
            detuneField.setBounds (field);
    }
    const auto caption = findControl ("Depth Env");
    const int pad = (int) (16.0f * s);
    const int top = (int) (caption.getBottom() + 2.0f * s);
    depthCanvas.setBounds (pad, top, getWidth() - 2 * pad, (int) (64.0f * s));
    // Measured from the canvas's bottom edge, so the canvas bounds must be set first. The spread
    // is painted rather than being a child component, so its rectangle is kept for
    // paintOverChildren.
    spreadArea = { pad, depthCanvas.getBottom() + (int) (8.0f * s), getWidth() - 2 * pad, (int) (26.0f * s) };
    voicesField.setFont (juraMediumFont (11.0f * s));
    detuneField.setFont (juraMediumFont (11.0f * s));
}

// The spread panel: one tick per voice at its offset over -detune..+detune, its height the envelope's mean.
void UnisonDialog::paintOverChildren (juce::Graphics& g)
{
    const float s = scale();
    const auto area = spreadArea.toFloat();
    g.setColour (juce::Colour (0xFF0D1320));
    g.fillRoundedRectangle (area, 4.0f * s);
    g.setColour (juce::Colour (0x0FFFFFFF));
    g.drawHorizontalLine ((int) area.getCentreY(), area.getX(), area.getRight());
    const double d = detuneSemitones();
    const auto offsets = unisonOffsets (voices, d);
    const auto accent = juce::Colour (PianoColors::accent());
    for (double o : offsets)
    {
        // Offsets are scaled by the detune, so the outermost reach is 45% of the width either
        // side. In an area 400 wide, an offset of 0.25 at a detune of 0.5 lies 90 pixels right of
        // centre. With no detune the ticks sit in the centre and the division is skipped.
        const float x = area.getCentreX() + (d > 0.0 ? (float) (o / d) : 0.0f) * (area.getWidth() * 0.45f);
        // The tolerance lets a centre voice count as undetuned despite rounding in its computed
        // offset.
        g.setColour (std::abs (o) < 0.0001 ? juce::Colours::white : accent);
        g.fillRoundedRectangle (juce::Rectangle<float> (x - 1.5f * s, area.getY() + 4.0f * s, 3.0f * s, area.getHeight() - 8.0f * s), 1.5f * s);
    }
    g.setColour (juce::Colour (0xFF64748B));
    g.setFont (juraMediumFont (10.0f * s));
    g.drawText (juce::String (voices) + " voices  +-" + detuneFieldText(), area.reduced (6.0f * s, 0.0f),
                juce::Justification::centredLeft, false);
}

void UnisonDialog::mouseDown (const juce::MouseEvent& e)
{
    // The top 44 scaled pixels act as a handle for moving the dialog, apart from the close box.
    // Such a press is kept from the base class, and the flag routes the drags that follow to the
    // dragger.
    if (e.position.y < 44.0f * scale() && !getCloseBox().contains (e.position))
    {
        moving = true;
        dragger.startDraggingComponent (this, e);
        return;
    }
    ToolDialog::mouseDown (e);
}

void UnisonDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (moving)
        return dragger.dragComponent (this, e, nullptr);
    ToolDialog::mouseDrag (e);
}

void UnisonDialog::mouseUp (const juce::MouseEvent& e)
{
    // Cleared on each release, or the next drag on a slider would move the dialog instead.
    moving = false;
    ToolDialog::mouseUp (e);
}

void UnisonDialog::controlChanged() { rebuildVoices(); }

void UnisonDialog::cancelled()
{
    if (onCancel)
        onCancel();
}

} // namespace quillotone
