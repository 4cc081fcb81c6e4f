/*
 * The dialog covers the whole roll, dims it and draws its panel and text by hand; the entry and
 * the two buttons are its only child components. Return, Escape, the buttons and a press outside
 * the panel all lead to finish, which passes one number to onResult and then tears the dialog
 * down. The number comes from getEnteredDivisions, which paint also reads for the hint and
 * preview. Painting, child placement and hit testing each take their geometry afresh from
 * getLayout, so they agree at a given size and scale.
 */
#include "pianoroll/dialogs/PitchDivisionDialog.h"

#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/menus/CanvasMenu.h"
#include "pianoroll/menus/NoteMenu.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <climits>

namespace quillotone
{
namespace
{
constexpr juce::uint32 dim = 0xB8060A12u, panelTop = 0xF20E1220u, panelBottom = 0xF2060A12u, outline = 0xFF334155u;
constexpr juce::uint32 muted = 0xFF64748Bu, label = 0xFF94A3B8u, red = 0xFFEF4444u, entryFill = 0xFF0F172Au;

juce::Font titleFont() { return juraSemiBoldFont (18.0f); }
juce::Font subtitleFont() { return juraMediumFont (12.5f); }
juce::Font labelFont() { return sairaSemiBoldFont (10.0f); }
juce::Font edoFont() { return juraSemiBoldFont (11.0f); }
juce::Font hintFont() { return juraMediumFont (11.0f); }
juce::Font entryFont() { return juraMediumFont (14.0f); }
juce::Font buttonFont() { return juraSemiBoldFont (12.5f); }

juce::Colour accent() { return juce::Colour (PianoColors::accent()); }
// Steers only what paint shows. finish does not consult it, so an out-of-range number is still
// delivered.
bool inRange (int v) { return v >= 2 && v <= 128; }
} // namespace

// getLayout measures these same strings to size the panel, so an edited text still gets the width
// it needs.
const char* const PitchDivisionDialog::titleText = "Custom Pitch Division";
const char* const PitchDivisionDialog::subtitleText = "Enter the number of equal divisions per octave:";
const char* const PitchDivisionDialog::labelText = "DIVISIONS PER OCTAVE";
const char* const PitchDivisionDialog::hintInRange = "2 to 128 divisions. 12 is standard 12-TET.";
const char* const PitchDivisionDialog::hintOutOfRange = "Outside 2-128 - the division will not change.";

PitchDivisionDialog::PitchDivisionDialog (int initialDivisions)
{
    // Lets the dialog itself hold focus, so keyPressed still gets keys when the entry is not
    // focused.
    setWantsKeyboardFocus (true);
    entry.setMultiLine (false);
    entry.setInputRestrictions (3, "0123456789");
    entry.setTextToShowWhenEmpty ("Divisions (2-128)", juce::Colour (muted));
    entry.setFont (entryFont());
    entry.setJustification (juce::Justification::centredLeft);
    entry.setColour (juce::TextEditor::backgroundColourId, juce::Colour (entryFill));
    entry.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    entry.setColour (juce::TextEditor::outlineColourId, juce::Colour (outline));
    entry.setColour (juce::TextEditor::focusedOutlineColourId, accent());
    entry.setColour (juce::CaretComponent::caretColourId, accent());
    // The cast picks the 0-255 overload of withAlpha instead of the 0.0-1.0 float one; 0x4C is 76
    // of 255, about 30%.
    entry.setColour (juce::TextEditor::highlightColourId, accent().withAlpha ((juce::uint8) 0x4C));
    entry.setSelectAllWhenFocused (true);
    entry.setText (juce::String (initialDivisions), false);
    // A focused text editor handles Return and Escape itself, so both outcomes are wired here as
    // well as in keyPressed.
    entry.onReturnKey = [this] { finish (getEnteredDivisions()); };
    entry.onEscapeKey = [this] { finish (-1); };
    entry.onTextChange = [this] { repaint(); }; // the hint and the preview follow the typed value
    addAndMakeVisible (entry);

    applyButton.style = 1;
    applyButton.setActive (true);
    applyButton.onClick = [this] { finish (getEnteredDivisions()); };
    cancelButton.style = 2;
    cancelButton.onClick = [this] { finish (-1); };
    addAndMakeVisible (applyButton);
    addAndMakeVisible (cancelButton);
}

PitchDivisionDialog::~PitchDivisionDialog() = default;

// The order matters. The flag is set first, so a second trigger, or a callback that leads back
// here, returns at once. Members are still used after onResult, so the callback must not delete
// the dialog.
void PitchDivisionDialog::finish (int result)
{
    if (finished)
        return;
    finished = true;
    setVisible (false);
    if (onResult)
        onResult (result);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    // Deletion is posted because finish often runs inside a callback of the entry or a button,
    // both members of this object; deleting here would destroy them while their code is still on
    // the stack. If something else deletes the dialog first, the safe pointer yields null and the
    // delete does nothing.
    juce::Component::SafePointer<juce::Component> self (this);
    juce::MessageManager::callAsync ([self] { delete self.getComponent(); });
}

// Reads the leading number and ignores what follows it: "19" gives 1, then 19. A lone sign or an
// empty entry gives 0, which is out of range.
int PitchDivisionDialog::getEnteredDivisions() const
{
    const auto text = entry.getText();
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');
    long long value = 0;
    bool digits = false;
    while (juce::CharacterFunctions::isDigit (*p))
    {
        digits = true;
        // Clamping at every digit keeps the next multiplication by ten within long long, and the
        // negated maximum still fits an int.
        value = std::min<long long> (value * 10 + (p.getAndAdvance() - '0'), (long long) INT_MAX);
    }
    if (!digits)
        return 0;
    return (int) (negative ? -value : value);
}

// Keyboard focus can only be taken by a component that is on screen, hence the check. The text is
// selected either way, so the first typed digit replaces the old number.
void PitchDivisionDialog::focusEntry()
{
    if (entry.isShowing())
        entry.grabKeyboardFocus();
    entry.selectAll();
}

// The Y values are offsets from the panel's top, each built on the row above; only the panel
// rectangle is in dialog coordinates. Font heights are added without multiplying by the scale
// here.
PitchDivisionDialog::Layout PitchDivisionDialog::getLayout() const
{
    Layout l;
    const float s = currentUiScaleFactor();
    l.scale = s;
    l.pad = 18.0f * s;
    l.titleY = 16.0f * s;
    l.titleH = titleFont().getHeight();
    l.subtitleY = l.titleY + l.titleH + 6.0f * s;
    l.subtitleH = subtitleFont().getHeight();
    l.labelY = l.subtitleY + l.subtitleH + 16.0f * s;
    // The label and the EDO preview share this row, so it takes the taller font.
    l.labelH = std::max (edoFont().getHeight(), labelFont().getHeight());
    l.entryY = l.labelY + l.labelH + 5.0f * s;
    l.entryH = entryFont().getHeight() + 12.0f * s;
    l.hintY = l.entryY + l.entryH + 8.0f * s;
    l.hintH = hintFont().getHeight();
    l.buttonY = l.hintY + l.hintH + 18.0f * s;
    l.buttonH = std::max (buttonFont().getHeight() + 14.0f * s, 30.0f * s);
    const float panelH = l.buttonY + l.buttonH + 16.0f * s;
    const auto bf = buttonFont();
    // Both buttons share the width of the longer caption. At scale 1, a 40-wide caption gives 74
    // and is raised to 96, while a 70-wide one gives 104. The captions are repeated from the
    // button members, so change them together.
    l.buttonW = std::max (std::max (bf.getStringWidthFloat ("Apply"), bf.getStringWidthFloat ("Cancel")) + 34.0f * s, 96.0f * s);
    l.gap = 8.0f * s;
    // Both hints are measured, and the longest preview, so the panel keeps its width while the
    // user types.
    const float widest = std::max ({ titleFont().getStringWidthFloat (titleText), subtitleFont().getStringWidthFloat (subtitleText),
                                     hintFont().getStringWidthFloat (hintInRange), hintFont().getStringWidthFloat (hintOutOfRange),
                                     edoFont().getStringWidthFloat ("128-EDO") + labelFont().getStringWidthFloat (labelText) + 16.0f * s,
                                     2.0f * l.buttonW + 8.0f * s });
    // At scale 1 the padding takes 36, so the panel grows past 380 once the widest row exceeds
    // 344.
    const float panelW = std::max (380.0f * s, 2.0f * l.pad + widest);
    const float w = (float) getWidth(), h = (float) getHeight();
    // Centred across and slightly above centre down: a 380-wide panel in a 1000-wide dialog starts
    // at 310. The zero floor keeps the top left corner visible when the dialog is smaller than the
    // panel.
    l.panel = { std::max (0.0f, (w - panelW) / 2.0f), std::max (0.0f, (h - panelH) * 0.45f), panelW, panelH };
    return l;
}

void PitchDivisionDialog::paint (juce::Graphics& g)
{
    const auto l = getLayout();
    const float s = l.scale;
    const auto& p = l.panel;
    g.fillAll (juce::Colour (dim)); // the roll shows through, dimmed

    g.setGradientFill (juce::ColourGradient (juce::Colour (panelTop), 0.0f, p.getY(), juce::Colour (panelBottom), 0.0f, p.getBottom(), false));
    g.fillRoundedRectangle (p, 6.0f * s);
    g.setColour (juce::Colour (outline));
    g.drawRoundedRectangle (p, 6.0f * s, std::max (s, 1.0f));
    g.setColour (juce::Colour (0x12FFFFFFu));
    g.drawHorizontalLine ((int) p.getY() + 1, p.getX() + 6.0f * s, p.getRight() - 6.0f * s);

    const float x = p.getX() + l.pad, w = p.getWidth() - 2.0f * l.pad;
    // Turns a layout offset into a full-width row in dialog coordinates.
    const auto row = [&] (float y, float h) { return juce::Rectangle<float> (x, p.getY() + y, w, h); };
    g.setColour (juce::Colours::white);
    g.setFont (titleFont());
    g.drawText (titleText, row (l.titleY, l.titleH), juce::Justification::centredLeft, false);
    g.setColour (accent());
    g.setFont (subtitleFont());
    g.drawText (subtitleText, row (l.subtitleY, l.subtitleH), juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (label));
    g.setFont (labelFont());
    g.drawText (labelText, row (l.labelY, l.labelH), juce::Justification::centredLeft, false);

    const int v = getEnteredDivisions();
    if (inRange (v))
    {
        g.setColour (accent().withAlpha ((juce::uint8) 0xD9));
        g.setFont (edoFont());
        g.drawText (juce::String (v) + "-EDO", row (l.labelY, l.labelH), juce::Justification::centredRight, false);
    }
    g.setFont (hintFont());
    g.setColour (juce::Colour (inRange (v) ? muted : red));
    g.drawText (inRange (v) ? hintInRange : hintOutOfRange, row (l.hintY, l.hintH), juce::Justification::centredLeft, false);
}

void PitchDivisionDialog::resized()
{
    const auto l = getLayout();
    const auto& p = l.panel;
    entry.setFont (entryFont());
    entry.setBounds (juce::roundToInt (p.getX() + l.pad), juce::roundToInt (p.getY() + l.entryY),
                     juce::roundToInt (p.getWidth() - 2.0f * l.pad), juce::roundToInt (l.entryH));
    // Placed from the right edge inwards, Cancel outermost. With the panel's right edge at 690,
    // padding 18, width 96 and gap 8, Cancel starts at 576 and Apply at 472.
    const float cancelX = p.getRight() - l.pad - l.buttonW, applyX = cancelX - l.gap - l.buttonW, y = p.getY() + l.buttonY;
    cancelButton.setBounds (juce::Rectangle<float> (cancelX, y, l.buttonW, l.buttonH).toNearestInt());
    applyButton.setBounds (juce::Rectangle<float> (applyX, y, l.buttonW, l.buttonH).toNearestInt());
}

bool PitchDivisionDialog::keyPressed (const juce::KeyPress& key)
{
    // Return or Escape with a modifier held does not finish the dialog, but is still consumed
    // below.
    const bool plain = !key.getModifiers().isAnyModifierKeyDown();
    if (plain && key.getKeyCode() == juce::KeyPress::escapeKey)
        finish (-1);
    else if (plain && key.getKeyCode() == juce::KeyPress::returnKey)
        finish (getEnteredDivisions());
    return true; // every key that reaches the dialog stays here
}

// Presses on the entry or the buttons go to those children, so only the bare panel and the dimmed
// area arrive here; on the bare panel nothing happens.
void PitchDivisionDialog::mouseDown (const juce::MouseEvent& e)
{
    // Left and top edges inside, right and bottom outside.
    const auto p = getLayout().panel;
    const bool inside = e.position.x >= p.getX() && e.position.x < p.getRight() && e.position.y >= p.getY() && e.position.y < p.getBottom();
    if (!inside)
        finish (-1);
}

void PitchDivisionDialog::visibilityChanged()
{
    if (isVisible() && !finished)
        focusEntry();
}

void PitchDivisionDialog::parentSizeChanged()
{
    // Keeps the dimmed area and the outside-press test covering the parent as it resizes.
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

PitchDivisionDialog* openPitchDivisionDialog (PianoRollEditor& roll)
{
    const auto& view = roll.getView();
    auto* dialog = new PitchDivisionDialog (view.isEdoMode() ? view.edoDivisions : 12);
    // The roll may be gone by the time a result arrives, so the callback checks a weak pointer and
    // builds its menu target only then.
    juce::Component::SafePointer<PianoRollEditor> safe (&roll);
    dialog->onResult = [safe] (int divisions) {
        auto* r = safe.getComponent();
        if (r == nullptr)
            return;
        auto t = menus::menuTargetOf (*r);
        menus::setPitchDivision (t, divisions); // cancel and values outside 2..128 change nothing
    };
    // Made visible before it has a parent, so the focus attempt in visibilityChanged cannot take
    // hold yet; focusEntry is therefore called again once the dialog is added, sized and in front.
    dialog->setVisible (true);
    roll.addChildComponent (dialog);
    dialog->setBounds (0, 0, roll.getWidth(), roll.getHeight());
    dialog->toFront (false);
    dialog->focusEntry();
    return dialog;
}

} // namespace quillotone
