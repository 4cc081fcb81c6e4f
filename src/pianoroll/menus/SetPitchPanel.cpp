// The Set Pitch panel: opening on points or notes, its fields, Apply and closing.
#include "pianoroll/menus/SetPitchPanel.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/menus/PitchText.h"
#include "pianoroll/menus/RollMenus.h"
#include "pianoroll/panels/ToolModals.h"
#include "transforms/Tunings.h"
#include "ui/StyleFonts.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillotone::setpitch
{
    // Each offset is in unscaled panel units from the panel's top left corner, and r turns it into
    // roll coordinates. At s = 1.5 the panel is 510 wide and the close button starts 447 from its
    // left edge. Paired controls share one row between margins of 20: Cancel covers 20 to 165 and
    // Apply 175 to 320.
    Layout layoutFor (juce::Rectangle<float> roll, float s)
    {
        Layout l;
        l.panel = juce::Rectangle<float> (340.0f * s, 340.0f * s).withCentre (roll.getCentre());
        const float x = l.panel.getX(), y = l.panel.getY();
        const auto r = [&] (float dx, float dy, float w, float h) { return juce::Rectangle<float> (x + dx * s, y + dy * s, w * s, h * s); };
        l.title = r (20, 16, 270, 22);
        l.close = r (298, 14, 26, 26);
        l.currentLabel = r (20, 50, 300, 14);
        l.currentBox = r (20, 66, 300, 44);
        l.modeLabel = r (20, 118, 300, 14);
        l.noteMode = r (20, 136, 146, 28);
        l.frequencyMode = r (174, 136, 146, 28);
        l.targetLabel = r (20, 172, 300, 14);
        l.target = r (20, 188, 300, 28);
        l.hint = r (20, 218, 300, 12);
        l.referenceLabel = r (20, 238, 300, 14);
        l.reference = r (20, 254, 80, 24);
        l.hz = r (106, 254, 40, 24);
        l.cancel = r (20, 292, 145, 32);
        l.apply = r (175, 292, 145, 32);
        return l;
    }

    // Pitch 69 gives the reference itself and each 12 semitones double it, so 60 at 440 Hz gives
    // about 261.63 Hz.
    double frequencyOf (double pitch, double referenceHz) { return std::pow (2.0, (pitch - 69.0) / 12.0) * referenceHz; }

    juce::String hintText (int mode, int divisions) { return mode == 1 ? juce::String ("e.g. 440.0, 261.63") : pitchtext::notePanelHint (divisions); }

    std::unique_ptr<juce::TextEditor> makeSetPitchField (juce::Component& roll, const juce::String& text)
    {
        auto field = std::make_unique<juce::TextEditor>();
        field->setPasswordCharacter (0);
        field->setFont (juraMediumFont (14.0f));
        field->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0F172A));
        field->setColour (juce::TextEditor::textColourId, juce::Colours::white);
        field->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF334155));
        field->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFF00E5FF));
        field->setColour (juce::TextEditor::highlightColourId, juce::Colour (0x4C00E5FF));
        field->setJustification (juce::Justification::centredLeft);
        field->setText (text, juce::dontSendNotification);
        field->setSelectAllWhenFocused (true);
        // The roll becomes the parent but not the owner: the returned pointer alone keeps the
        // field alive.
        roll.addAndMakeVisible (*field);
        return field;
    }

    // Tests the pointer against the recorded hit zones, then stores the new control and compares
    // it with the old one in a single step. Leaving Apply for empty space stores -1 and returns
    // true once; the next move over empty space returns false, so a caller can repaint on true
    // alone.
    bool hoverMoved (PianoRollEditor& roll, juce::Point<float> p)
    {
        int over = -1;
        for (const int control : { toolmodals::closeButton, toolmodals::cancelButton, toolmodals::applyButton, toolmodals::noteTab, toolmodals::frequencyTab })
            if (toolmodals::controlRect (roll.getHitZones(), toolmodals::setPitchIndex, control).contains (p))
                over = control;
        return std::exchange (roll.getSetPitchPanel().hovered, over) != over;
    }

    juce::TextEditor* focusTarget (PianoRollEditor& roll)
    {
        auto& panel = roll.getSetPitchPanel();
        return roll.getPanels().setPitchMode == 0 ? panel.noteField.get() : panel.frequencyField.get();
    }
} // namespace quillotone::setpitch

using namespace quillotone;

// Takes copies of the targets, so later selection changes don't alter what Apply writes. Every
// opening starts in note mode with the reference from the tuning state, whatever the panel held
// before.
void PianoRollEditor::openSetPitchPanel (const std::set<std::pair<int, int>>& points, const std::set<int>& notes)
{
    auto& panel = *setPitchPanel;
    panel.points = points;
    panel.notes = notes;
    panel.reference = state.tuningReferenceHz;
    panels.setPitchMode = 0;
    panel.hovered = -1;

    // The pitch shown: the first point's (smallest note id, then index) or the first note's start.
    double pitch = 60.0;
    bool found = false;
    const auto local = [this] (int id) -> const NoteData*
    {
        for (const auto& n : model.localNotes)
            if (n.id == id)
                return &n;
        return nullptr;
    };
    // Points take precedence over notes. If the first point can't be found, the notes are not
    // tried: the pitch stays 60 and the field shows "C5".
    if (!points.empty())
    {
        const auto [id, index] = *points.begin();
        if (const auto* n = local (id); n != nullptr && index >= 0 && index < (int) n->pitchPoints.size())
        {
            // A point's value is an offset in semitones from its note's exact pitch: a note at 60
            // with a point of 2 shows 62.
            pitch = n->exactPitch() + n->pitchPoints[(size_t) index].value;
            found = true;
        }
    }
    else if (!notes.empty())
        if (const auto* n = local (*notes.begin()))
        {
            pitch = n->exactPitch() + (n->pitchPoints.empty() ? 0.0 : n->pitchPoints.front().value);
            found = true;
        }
    panel.current = pitch;
    const auto noteText = found ? pitchtext::formatPitchName (pitch, view.edoDivisions) : juce::String ("C5");

    // Fields from an earlier opening are closed before their slots are filled again. Assigning
    // straight over a slot would delete the old field on the spot, even while one of its own
    // handlers was running.
    for (auto* field : { &panel.noteField, &panel.frequencyField, &panel.referenceField })
        closeDialogSlot (*this, *field);
    panel.noteField = setpitch::makeSetPitchField (*this, noteText);
    panel.frequencyField = setpitch::makeSetPitchField (*this, juce::String (setpitch::frequencyOf (pitch, panel.reference), 2));
    panel.referenceField = setpitch::makeSetPitchField (*this, juce::String (panel.reference, 1));
    // The fields' own keys: Return in either target field applies; Escape closes from any of them.
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    // The handlers hold a safe pointer and test the open flag, so a key that arrives after the
    // roll has gone or the panel has closed does nothing. The reference field gets no Return
    // handler.
    for (auto* field : { panel.noteField.get(), panel.frequencyField.get() })
        field->onReturnKey = [safe]
        {
            if (safe != nullptr && safe->getPanels().setPitchOpen)
                safe->applySetPitchPanel();
        };
    for (auto* field : { panel.noteField.get(), panel.frequencyField.get(), panel.referenceField.get() })
        field->onEscapeKey = [safe]
        {
            if (safe != nullptr && safe->getPanels().setPitchOpen)
                safe->closeSetPitchPanel();
        };
    panels.setPitchOpen = true;
    repaint();

    // The focus once the fields are laid out and shown by a paint.
    panel.focusLater.after (50, [safe]
                            {
                                if (safe == nullptr || !safe->getPanels().setPitchOpen)
                                    return;
                                // The mode is read when the delay ends, so a switch to frequency
                                // within those 50 ms sends the focus to the frequency field.
                                if (auto* field = setpitch::focusTarget (*safe))
                                    field->grabKeyboardFocus();
                            });
}

// Reads the fields first and writes only once a valid target is known. Rejected input closes the
// panel with notes, tuning and undo history untouched.
void PianoRollEditor::applySetPitchPanel()
{
    auto& panel = *setPitchPanel;
    // The reference is settled before the target, because converting a frequency to a pitch
    // depends on it. Text that fails the test leaves the reference taken at opening.
    if (panel.referenceField != nullptr)
        if (const auto text = panel.referenceField->getText().trim(); text.containsOnly ("0123456789.+-eE") && safefiles::decimalOf (text) > 0.0)
            panel.reference = safefiles::decimalOf (text);

    // -1 stands for "no target": a missing field or an unreadable note name ends at the range test
    // below.
    double target = -1.0;
    const int mode = panels.setPitchMode;
    if (mode == 1 && panel.frequencyField != nullptr)
    {
        const double hz = safefiles::decimalOf (panel.frequencyField->getText().trim());
        // Written as a negation so that NaN is refused along with zero and negative values.
        if (!(hz > 0.0))
            return closeSetPitchPanel();
        target = frequencyToMidiPitch (hz, panel.reference);
    }
    else if (mode == 0 && panel.noteField != nullptr)
        target = pitchtext::parsePitch (panel.noteField->getText().trim(), view.edoDivisions).value_or (-1.0);
    // The first test catches negative values and NaN, the second infinity.
    if (!(target >= 0.0) || !std::isfinite (target))
        return closeSetPitchPanel();

    auto& seq = *sequence;
    // Pushed after the last early return and before the first edit, so one undo step covers all
    // the notes and points.
    seq.pushUndoState();
    {
        ModelBatch batch (seq);
        // Each note and index is looked up again, since either may have gone while the panel was
        // open. The point keeps its time and only its offset changes: target 64 on a note whose
        // exact pitch is 60.25 stores 3.75.
        for (const auto& [id, index] : panel.points)
            if (const auto n = seq.findNote (id); n && index >= 0 && index < (int) n->pitchPoints.size())
                seq.movePitchPoint (id, index, n->pitchPoints[(size_t) index].time, target - n->exactPitch());
        for (const int id : panel.notes)
        {
            const auto n = seq.findNote (id);
            if (!n)
                continue;
            if (!n->pitchPoints.empty())
            {
                // The curve becomes flat at the target.
                for (int i = 0; i < (int) n->pitchPoints.size(); ++i)
                    seq.movePitchPoint (id, i, n->pitchPoints[(size_t) i].time, target - n->exactPitch());
                continue;
            }
            // Without a curve the target is split into the nearest key and a remainder: 64.3
            // becomes note 64 with 0.3, and 60.5 becomes note 61 with -0.5. A target of 129 ends
            // at note 127 with 0.5, as both parts are limited.
            const int number = juce::jlimit (0, 127, (int) std::lround (target));
            seq.editNote (id, [number, target] (NoteData& d)
                          {
                              d.noteNumber = number;
                              d.startBeat = std::max (0.0, d.startBeat);
                              d.microPitch = juce::jlimit (-0.5, 0.5, target - number);
                          });
        }
    }
    // The shared tuning state takes the new reference only here, so every early return above
    // leaves it alone.
    if (std::abs (state.tuningReferenceHz - panel.reference) > 1e-9)
    {
        state.tuningReferenceHz = panel.reference;
        updateOldTuningHint();
    }
    resyncFromSequence();
    repaint();
    closeSetPitchPanel();
}

// Ends every route out of the panel, applied or not. The flag falls first, so the key handlers and
// the waiting focus call, which all test it, do nothing from here on.
void PianoRollEditor::closeSetPitchPanel()
{
    auto& panel = *setPitchPanel;
    panels.setPitchOpen = false;
    // A field may be closing the panel from its own key handler: it goes after the handler returned.
    for (auto* field : { &panel.noteField, &panel.frequencyField, &panel.referenceField })
        closeDialogSlot (*this, *field);
    panel.points.clear();
    panel.notes.clear();
    repaint();
}
