/*
 * Runs the equation panel's controls around one shared equation::Settings. Typed text, sliders,
 * chips and presets all write into it, after which the change is handed to onSettingsChanged.
 * Going the other way, syncFieldsFromSettings writes the settings into the fields without
 * notifying, so the two directions don't feed each other. The texts remembered in takenText tell a
 * field that still holds pending typing from one already taken in. layoutControls recomputes the
 * geometry from the equation, the scale and the More state, and mouseDown tests clicks against
 * those rectangles and the ones painting leaves.
 */
#include "pianoroll/equation/EquationDialog.h"

#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

#include <cmath>

namespace quillotone
{

namespace
{
    // Text that reads as a number: digits, point, signs, exponent letters and blanks.
    bool validNumberText (const juce::String& t)
    {
        // Filters characters only: "1e3" and "-2.5" pass, while "1,5", "1/2" and an empty field
        // don't, so those leave the setting as it was.
        return t.isNotEmpty() && t.containsOnly ("0123456789.-+eE ");
    }
    double leadingNumber (const juce::String& t) { return safefiles::decimalOf (t.trim()); }
} // namespace

bool EquationDialog::NumberEditor::keyPressed (const juce::KeyPress& key)
{
    // Space with Shift, Ctrl/Cmd or Alt held is left to the text editor's own handling.
    if (key.getKeyCode() == juce::KeyPress::spaceKey && !key.getModifiers().isShiftDown() && !key.getModifiers().isCommandDown()
        && !key.getModifiers().isAltDown())
    {
        if (onSpace)
            onSpace();
        // Consumed even when no onSpace is set, so the key doesn't go on to the text editor.
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}

void EquationDialog::NumberEditor::insertTextAtCaret (const juce::String& text)
{
    // A blank can also arrive as inserted text rather than as a key press, and a lone one counts
    // as the Space key here too. In longer text the blanks are dropped, so pasting "1 200" gives
    // "1200".
    if (text == " ")
    {
        if (onSpace)
            onSpace();
        return;
    }
    juce::TextEditor::insertTextAtCaret (text.removeCharacters (" "));
}

EquationDialog::EquationDialog (const equation::Settings& initial) : settings (initial)
{
    setWantsKeyboardFocus (false);
    makeEditor (equationEditor, true);
    equationEditor.setText (settings.equation, false);
    equationEditor.setReturnKeyStartsNewLine (true);
    equationEditor.setJustification (juce::Justification::topLeft);
    equationEditor.setTextToShowWhenEmpty ("y = sin(x)", juce::Colour (0xFF475569));
    // As a key listener the dialog sees a key before the editor does, which lets Ctrl+Return place
    // the notes instead of starting a new line.
    equationEditor.addKeyListener (this);

    for (auto* field : {&startBar, &length, &mapping})
        makeEditor (*field, false);
    // The centre is a plain TextEditor because it takes pitch names as well as numbers, so Space
    // there is typed as usual.
    makeEditor (centreField, false);
    for (auto* field : {&xFromField, &xToField, &nField, &breakField, &clipField})
        makeEditor (*field, false);
    for (auto* field : {&startBar, &length, &mapping, &xFromField, &xToField, &nField, &breakField, &clipField})
    {
        // Looks up the dialog's onSpace when the key is pressed, so the owner may set it after
        // construction.
        field->onSpace = [this] {
            if (onSpace)
                onSpace();
        };
        field->addKeyListener (this);
    }

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        auto& s = sliders[i];
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setTextBoxStyle (juce::Slider::TextBoxRight, false, 44, 16);
        s.setRange (-10.0, 10.0, 0.01);
        s.setColour (juce::Slider::trackColourId, juce::Colour (0xCC22C55E));
        s.setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF1E293B));
        s.setColour (juce::Slider::thumbColourId, juce::Colours::white);
        s.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xFFE2E8F0));
        s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xFF243044));
        s.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xFF0A0E18));
        // The index is captured and the table is built on each call, so slider 0 writes a and
        // slider 3 writes d. Values set by syncFieldsFromSettings use dontSendNotification and
        // don't come back through here.
        s.onValueChange = [this, i] {
            double* values[4] = {&settings.a, &settings.b, &settings.c, &settings.d};
            *values[i] = sliders[i].getValue();
            repaint();
            if (onSettingsChanged)
                onSettingsChanged (settings);
        };
        s.onDragStart = [this] {
            if (onFocusRoll)
                onFocusRoll();
        };
        addAndMakeVisible (s);
    }

    placeButton.setActive (true);
    placeButton.onClick = [this] {
        // Takes in typing whose change message is still queued, so that onPlace sees the settings
        // as the fields show them.
        takeTypedFields();
        if (onPlace)
            onPlace();
    };
    cancelButton.onClick = [this] {
        if (onCancel)
            onCancel();
    };
    playButton.onClick = [this] {
        if (onPlayToggle)
            onPlayToggle();
    };
    for (auto* b : {&placeButton, &cancelButton, &playButton})
        addAndMakeVisible (*b);

    // Fills takenText for each value field before anything can be typed. The owner's callbacks
    // aren't set yet, so the centre shows as a number until a later sync finds pitchName.
    syncFieldsFromSettings();
    layoutControls();
    startTimer (100);
}

EquationDialog::~EquationDialog()
{
    stopTimer();
    equationEditor.removeKeyListener (this);
    for (auto* field : {&startBar, &length, &mapping, &xFromField, &xToField, &nField, &breakField, &clipField})
        field->removeKeyListener (this);
}

float EquationDialog::scale() const { return uiScaleFactor (AppSettings::instance()); }

void EquationDialog::makeEditor (juce::TextEditor& editor, bool multiLine)
{
    if (multiLine)
    {
        editor.setMultiLine (true, true);
        editor.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f * scale(), juce::Font::plain));
    }
    else
    {
        editor.setFont (juraMediumFont (12.0f));
        editor.setSelectAllWhenFocused (true);
    }
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0A0E18));
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (0xFFE2E8F0));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF243044));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFF22C55E));
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x4C22C55E));
    editor.setJustification (juce::Justification::centredLeft);
    editor.addListener (this);
    addAndMakeVisible (editor);
}

// Shows at most three decimals without trailing zeros: 4.5 goes "4.500" to "4.5", and 12 goes
// "12.000" to "12." to "12". Zeros are trimmed only after a decimal point, since otherwise "100"
// would become "1". A tiny negative such as -0.0001 rounds to "-0.000", trims to "-0" and is shown
// as "0".
juce::String EquationDialog::formatNumber (double v)
{
    auto text = juce::String (v, 3);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text == "-0" ? juce::String ("0") : text;
}

// Writes the settings into the fields and sliders without sending change messages. Call it after
// changing settings from code. Bars are shown counting from 1: with 4 beats per bar, startBeat 6
// reads 6 / 4 + 1 = "2.5".
void EquationDialog::syncFieldsFromSettings()
{
    // Keeps the divisions below away from a zero or negative bar length.
    const double bpb = beatsPerBar <= 1e-9 ? 1e-9 : beatsPerBar;
    auto put = [this] (juce::TextEditor& field, const juce::String& text) {
        // An unchanged field isn't rewritten, which leaves its caret and selection alone.
        if (field.getText() != text)
            field.setText (text, false);
        // Marks the text as already taken, so takeTypedFields won't read the rounded text back. A
        // length of 4/3 beats in a 4-beat bar shows as "0.333", and re-reading that would shorten
        // it to 1.332 beats.
        takenText[&field] = text;
    };
    put (startBar, formatNumber (settings.startBeat / bpb + 1.0));
    put (length, formatNumber (settings.lengthBeats / bpb));
    // This one field edits either of two settings, depending on fitSpan, so it needs a new sync
    // whenever fitSpan flips.
    put (mapping, formatNumber (settings.fitSpan ? settings.spanSemitones : settings.semitonesPerY));
    put (centreField, pitchName ? pitchName (settings.centre) : formatNumber (settings.centre));
    put (xFromField, formatNumber (settings.xFrom));
    put (xToField, formatNumber (settings.xTo));
    put (nField, formatNumber (settings.semitonesPerY));
    put (breakField, formatNumber (settings.breakSemitones));
    put (clipField, formatNumber (settings.clipSemitones));
    const double values[4] = {settings.a, settings.b, settings.c, settings.d};
    for (size_t i = 0; i < sliders.size(); ++i)
        sliders[i].setValue (values[i], juce::dontSendNotification);
}

void EquationDialog::notifySettingsChanged()
{
    repaint();
    if (onSettingsChanged)
        onSettingsChanged (settings);
}

// Height before scaling, from the line breaks in the equation, kept between 2 and 7 lines: one or
// two lines give 18 * 2 + 12 = 48, three give 66, and seven or more give 138. Lines the editor
// wraps by itself aren't counted.
float EquationDialog::equationEditorHeight() const
{
    int lines = 1 + settings.equation.retainCharacters ("\n").length();
    if (settings.equation.isEmpty() || lines < 2)
        lines = 2;
    lines = std::min (lines, 7);
    return 18.0f * (float) lines + 12.0f;
}

// Height of the preset rows before scaling, found by wrapping the chips as layoutControls does;
// the widths and gaps in both loops must stay in step. Three rows give 18 + 23 * 2 = 64.
float EquationDialog::presetChipsHeight() const
{
    const float s = scale();
    // A dialog that has no width yet is measured as 460 wide, which leaves 432 between the two
    // 14-unit margins.
    const float available = (getWidth() < 1 ? 460.0f : (float) getWidth() / s) - 28.0f;
    const auto font = juraMediumFont (10.5f);
    float x = 0.0f;
    int rows = 1;
    bool rowEmpty = true;
    for (const auto& p : equation::equationPresets())
    {
        const float w = font.getStringWidthFloat (p.name) / s + 16.0f;
        // The first chip of a row is accepted whatever its width, so a chip wider than the row
        // doesn't leave an empty row above it.
        if (!rowEmpty && x + w > available)
        {
            ++rows;
            x = 0.0f;
        }
        x += w + 5.0f;
        rowEmpty = false;
    }
    return 18.0f + 23.0f * (float) (rows - 1);
}

// Places everything from top to bottom, each block starting from the one above, so the order of
// the steps matters. At scale 1 with a two-line equation the editor covers 38 to 86, the status
// line starts at 90 and the chips at 110. One chip row ends at 128, which puts the first slider,
// or the graph's 6-unit gap, at 136. It only sets bounds of child components, so calling it from
// resized() doesn't recurse.
void EquationDialog::layoutControls()
{
    const float s = scale(), W = (float) getWidth(), Wi = W - 28.0f * s;
    auto place = [] (juce::Component& c, float x, float y, float w, float h) {
        c.setBounds (juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h));
    };
    titleRect = {14.0f * s, 10.0f * s, Wi - 20.0f * s, 22.0f * s};
    closeRect = {W - 32.0f * s, 10.0f * s, 18.0f * s, 22.0f * s};
    const float E = equationEditorHeight() * s;
    place (equationEditor, 14.0f * s, 38.0f * s, Wi, E);
    equationEditor.setVisible (true);
    statusRect = {14.0f * s, 38.0f * s + E + 4.0f * s, Wi, 14.0f * s};

    // Preset chips in rows; paint writes the same rectangles.
    const float y0 = statusRect.getY() + 20.0f * s;
    {
        const auto font = juraMediumFont (10.5f);
        float x = 0.0f;
        int rows = 1;
        bool rowEmpty = true;
        for (const auto& p : equation::equationPresets())
        {
            const float w = font.getStringWidthFloat (p.name) + 16.0f * s;
            if (!rowEmpty && x + w > Wi)
                ++rows, x = 0.0f;
            x += w + 5.0f * s;
            rowEmpty = false;
        }
        chipArea = {14.0f * s, y0, Wi, 18.0f * s + 23.0f * s * (float) (rows - 1)};
    }

    float y = chipArea.getBottom() + 8.0f * s;
    const auto compiled = equation::compileEquation (settings.equation);
    const bool flags[4] = {compiled.usesA, compiled.usesB, compiled.usesC, compiled.usesD};
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        // A slider shows only for a constant used by an equation that compiles. While a half-typed
        // equation has an error all four are hidden, but their values stay in the settings.
        const bool shown = compiled.error.isEmpty() && compiled.yRoot >= 0 && flags[i];
        sliders[i].setVisible (shown);
        if (shown)
        {
            place (sliders[i], 32.0f * s, y, Wi - 18.0f * s, 20.0f * s);
            // Only shown sliders take up height, so each one moves the graph and everything below
            // it down by 22 units.
            y += 22.0f * s;
        }
    }
    graphRect = {14.0f * s, y + 6.0f * s, Wi, 110.0f * s};
    toggleRow = {14.0f * s, graphRect.getY() + 118.0f * s, Wi, 20.0f * s};

    // Four equal columns with three gaps of 8: at width 460 and scale 1, fw is (432 - 24) / 4 =
    // 102, and the last column ends at 14 + 3 * 110 + 102 = 446, on the right margin.
    const float y1 = graphRect.getY() + 160.0f * s, fw = (Wi - 24.0f * s) / 4.0f;
    juce::Component* mainFields[4] = {&startBar, &length, &mapping, &centreField};
    for (int k = 0; k < 4; ++k)
    {
        place (*mainFields[k], 14.0f * s + (float) k * (fw + 8.0f * s), y1, fw, 26.0f * s);
        mainFields[k]->setVisible (true);
    }
    const float y2 = y1 + 40.0f * s;
    moreRect = {14.0f * s, y2, 80.0f * s, 28.0f * s};
    place (playButton, W - 14.0f * s - 286.0f * s, y2, 90.0f * s, 28.0f * s);
    place (cancelButton, W - 14.0f * s - 190.0f * s, y2, 90.0f * s, 28.0f * s);
    place (placeButton, W - 14.0f * s - 94.0f * s, y2, 94.0f * s, 28.0f * s);

    for (auto* f : {&xFromField, &xToField, &breakField, &clipField})
        f->setVisible (moreOpen);
    // Semitones per y has a meaning only in the fixed mapping, so its field goes away while a span
    // is being fitted.
    nField.setVisible (moreOpen && !settings.fitSpan);
    // These rectangles are written only while More is open and keep their old values once it
    // closes, so whoever reads them must check moreOpen first.
    if (moreOpen)
    {
        const float y3 = y2 + 60.0f * s;
        juce::Component* moreFields[4] = {&xFromField, &xToField, &breakField, &clipField};
        for (int k = 0; k < 4; ++k)
            place (*moreFields[k], 14.0f * s + (float) k * (fw + 8.0f * s), y3, fw, 24.0f * s);
        const float y4 = y3 + 26.0f * s;
        mappingCaption = {14.0f * s, y4, 90.0f * s, 20.0f * s};
        spanChip = {104.0f * s, y4, 80.0f * s, 20.0f * s};
        fixedChip = {188.0f * s, y4, 80.0f * s, 20.0f * s};
        place (nField, 276.0f * s, y4, Wi - 262.0f * s, 20.0f * s);
        const float y5 = y4 + 26.0f * s;
        stepCaption = {14.0f * s, y5, 90.0f * s, 20.0f * s};
        for (int k = 0; k < 4; ++k)
            stepChips[(size_t) k] = {104.0f * s + (float) k * 50.0f * s, y5, 46.0f * s, 20.0f * s};
        const float y6 = y5 + 26.0f * s;
        snapCaption = {14.0f * s, y6, 90.0f * s, 20.0f * s};
        for (int k = 0; k < 3; ++k)
            snapChips[(size_t) k] = {104.0f * s + (float) k * 82.0f * s, y6, 78.0f * s, 20.0f * s};
        helpRect = {14.0f * s, y6 + 30.0f * s, Wi, 36.0f * s};
    }
    repaint();
}

// Takes one field's text into the settings, called by the editor's change message and directly by
// takeTypedFields. Text that can't be used leaves the old setting in place and the typed text
// untouched, so a half-typed number isn't overwritten under the caret.
void EquationDialog::textEditorTextChanged (juce::TextEditor& field)
{
    const auto text = field.getText();
    takenText[&field] = text;
    const bool valid = validNumberText (text);
    const double v = leadingNumber (text);
    if (&field == &startBar)
    {
        // Bar numbers start at 1, so "2.5" in a 4-beat bar gives (2.5 - 1) * 4 = 6 beats.
        if (valid && v >= 1.0)
            settings.startBeat = (v - 1.0) * beatsPerBar;
    }
    else if (&field == &length)
    {
        if (valid && v > 0.0)
            settings.lengthBeats = v * beatsPerBar;
    }
    else if (&field == &mapping)
    {
        // Zero is refused, as it is for nField, while a negative value is accepted.
        if (valid && v != 0.0)
            (settings.fitSpan ? settings.spanSemitones : settings.semitonesPerY) = v;
    }
    else if (&field == &centreField)
    {
        double pitch = parsePitch ? parsePitch (text) : -1.0;
        // A plain number is tried only after parsePitch is unset or has found no pitch. A result
        // outside 0 to 127 leaves the centre as it was.
        if (pitch < 0.0 && text.isNotEmpty() && text.containsOnly ("0123456789."))
            pitch = safefiles::decimalOf (text);
        if (pitch >= 0.0 && pitch <= 127.0)
            settings.centre = pitch;
    }
    else if (&field == &xFromField || &field == &xToField)
    {
        if (valid)
            (&field == &xFromField ? settings.xFrom : settings.xTo) = v;
    }
    else if (&field == &nField)
    {
        if (valid && v != 0.0)
            settings.semitonesPerY = v;
    }
    else if (&field == &breakField || &field == &clipField)
    {
        // Negative distances are stored as 0.
        if (valid)
            (&field == &breakField ? settings.breakSemitones : settings.clipSemitones) = std::max (0.0, v);
    }
    else if (&field == &equationEditor)
    {
        auto anySlider = [this] {
            return std::any_of (sliders.begin(), sliders.end(), [] (const juce::Slider& s) { return s.isVisible(); });
        };
        const bool slidersBefore = anySlider();
        const int heightBefore = equationEditor.getHeight();
        // Must be set before layoutControls, which reads the equation from the settings for the
        // editor's height and the sliders.
        settings.equation = text;
        layoutControls();
        if (slidersBefore != anySlider() || heightBefore != equationEditor.getHeight())
            if (onLayoutChanged)
                onLayoutChanged();
    }
    notifySettingsChanged();
}

// Return in a single-line field; the equation editor keeps Return for new lines. Taking the text
// first and syncing after it keeps a usable value and replaces a refused one, such as a length of
// "0", with the value still in force.
void EquationDialog::textEditorReturnKeyPressed (juce::TextEditor&)
{
    takeTypedFields();
    syncFieldsFromSettings();
    if (onFocusRoll)
        onFocusRoll();
}

void EquationDialog::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    if (onCancel)
        onCancel();
}

bool EquationDialog::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey && key.getModifiers().isCommandDown())
    {
        takeTypedFields();
        if (onPlace)
            onPlace();
        // Reported as used so that the editor doesn't also act on the Return.
        return true;
    }
    return false;
}

// The editor tells its listeners of a change only when the message loop next runs, so keys typed
// just before a Place or a Ctrl+Return can still be missing from the settings: those take every
// field's text as it stands.
void EquationDialog::takeTypedFields()
{
    // The equation is compared with the settings directly, as it is stored exactly as typed.
    if (equationEditor.getText() != settings.equation)
        textEditorTextChanged (equationEditor);
    // Value fields are compared with the text last taken, not with the settings, because a field
    // may lag behind them: typing 7 into mapping in fixed mode changes semitonesPerY while nField
    // still shows the old number, and re-reading nField would undo the 7.
    for (auto* field : valueFields())
        if (const auto taken = takenText.find (field); taken == takenText.end() || field->getText() != taken->second)
            textEditorTextChanged (*field);
}

std::array<juce::TextEditor*, 9> EquationDialog::valueFields() noexcept
{
    return {&startBar, &length, &mapping, &centreField, &xFromField, &xToField, &nField, &breakField, &clipField};
}

// Polls the owner ten times a second, so the button also follows playback that starts or stops
// elsewhere. It repaints only when the state has changed.
void EquationDialog::timerCallback()
{
    if (!isPlaying)
        return;
    const bool playing = isPlaying();
    if (playing == lastPlaying)
        return;
    lastPlaying = playing;
    playButton.setText (playing ? "Stop" : "Play");
    playButton.repaint();
}

// Loads a preset into the settings, then updates the fields, layout and owner itself, because the
// editor's text is set without a change message. Only a and b come from the preset, and c and d
// keep their values. An index outside the list does nothing.
void EquationDialog::applyPreset (int index)
{
    const auto& presets = equation::equationPresets();
    if (index < 0 || index >= (int) presets.size())
        return;
    const auto& p = presets[(size_t) index];
    settings.equation = p.equation;
    settings.a = p.a;
    settings.b = p.b;
    settings.xFrom = p.xFrom;
    settings.xTo = p.xTo;
    if (p.inBeats)
    {
        settings.semitonesPerY = 12.0;
        settings.xIsBeats = true;
        settings.fitSpan = false;
        // Raises a narrow clip but keeps a wider one: 24 becomes 60, and 72 stays 72.
        settings.clipSemitones = std::max (60.0, settings.clipSemitones);
        // A length of zero or less in the preset means the current length is kept.
        if (p.lengthBeats > 0.0)
            settings.lengthBeats = p.lengthBeats;
        settings.notePerStep = p.notePerStep;
        // Snap follows the Glide / Notes choice only until the user picks a snap chip.
        if (!snapChosenByUser)
            settings.snapMode = settings.notePerStep ? equation::snapSemitone : equation::snapOff;
    }
    else
    {
        settings.xIsBeats = false;
        settings.fitSpan = true;
    }
    if (equationEditor.getText() != settings.equation)
        equationEditor.setText (settings.equation, false);
    syncFieldsFromSettings();
    layoutControls();
    notifySettingsChanged();
    if (onLayoutChanged)
        onLayoutChanged();
}

// Tests the rectangles in a fixed order, and the first hit ends the search. Every press first
// calls onFocusRoll, so clicking the panel doesn't hold the keyboard.
void EquationDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).position;
    if (onFocusRoll)
        onFocusRoll();
    if (closeRect.contains (p))
    {
        if (onCancel)
            onCancel();
        return;
    }
    if (titleRect.contains (p))
    {
        dragger.startDraggingComponent (this, e.getEventRelativeTo (this));
        dragging = true;
        return;
    }
    const auto& presets = equation::equationPresets();
    // chipRects is filled by painting and is empty before the first paint, so the smaller of the
    // two sizes bounds the loop.
    for (size_t i = 0; i < std::min (chipRects.size(), presets.size()); ++i)
        if (chipRects[i].contains (p))
            return applyPreset ((int) i);
    if (glideRect.contains (p))
    {
        settings.notePerStep = false;
        // Only the snap mode that goes with Notes is undone, so another mode survives the switch
        // to Glide.
        if (settings.snapMode == equation::snapSemitone && !snapChosenByUser)
            settings.snapMode = equation::snapOff;
        return notifySettingsChanged();
    }
    if (notesRect.contains (p))
    {
        settings.notePerStep = true;
        if (settings.snapMode == equation::snapOff && !snapChosenByUser)
            settings.snapMode = equation::snapSemitone;
        return notifySettingsChanged();
    }
    if (beatsRect.contains (p))
    {
        // The toggle counts as on only when x is in beats and the mapping is fixed. If just one of
        // them holds, the click completes the pair, and the next click turns both off.
        if (!settings.xIsBeats || settings.fitSpan)
        {
            settings.semitonesPerY = 12.0;
            settings.xIsBeats = true;
            settings.fitSpan = false;
            settings.xFrom = 0.0;
            settings.clipSemitones = std::max (60.0, settings.clipSemitones);
        }
        else
        {
            settings.xIsBeats = false;
            settings.fitSpan = true;
        }
        syncFieldsFromSettings();
        return notifySettingsChanged();
    }
    if (moreRect.contains (p))
    {
        moreOpen = !moreOpen;
        layoutControls();
        if (onLayoutChanged)
            onLayoutChanged();
        return;
    }
    // The chips below keep their last rectangles after More closes, so without this return a click
    // in that area could still change settings.
    if (!moreOpen)
        return;
    if (spanChip.contains (p) || fixedChip.contains (p))
    {
        settings.fitSpan = spanChip.contains (p);
        // The mapping field now stands for the other setting and nField appears or goes, hence
        // both the sync and the layout.
        syncFieldsFromSettings();
        layoutControls();
        return notifySettingsChanged();
    }
    const double steps[4] = {1.0, 0.5, 0.25, 0.125};
    for (int k = 0; k < 4; ++k)
        if (stepChips[(size_t) k].contains (p))
        {
            settings.stepBeats = steps[k];
            return notifySettingsChanged();
        }
    for (int k = 0; k < 3; ++k)
        if (snapChips[(size_t) k].contains (p))
        {
            // The chip's index is stored as the snap mode itself, so the order of the chips must
            // match the mode numbers.
            settings.snapMode = k;
            snapChosenByUser = true;
            return notifySettingsChanged();
        }
}

void EquationDialog::mouseDrag (const juce::MouseEvent& e)
{
    // Only a press on the title row sets the flag, so dragging from the graph or a chip doesn't
    // move the panel.
    if (dragging)
        dragger.dragComponent (this, e.getEventRelativeTo (this), nullptr);
}

void EquationDialog::mouseUp (const juce::MouseEvent&) { dragging = false; }

} // namespace quillotone
