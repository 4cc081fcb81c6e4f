// The roll's notices and the timed checks the editor's tick runs on it.
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/mouse/RollMouse.h"

// Fills the toast at full opacity, so a notice arriving while another fades replaces it and starts
// the fade afresh.
void PianoRollEditor::showStatusToast (const juce::String& title, const juce::String& subtitle)
{
    auto& t = keys.toast;
    t.title = title;
    t.subtitle = subtitle;
    t.visible = true;
    t.alpha = 1.0f;
    t.rise = 0.0f;
    repaint();
    // Called in addition to filling the toast, not instead of it.
    if (keys.showToast)
        keys.showToast (title, subtitle);
}

// Each call is one step: with 0.0055 taken from an alpha of 1, the notice is hidden after about
// 182 calls, having risen by about 73.
void PianoRollEditor::fadeStatusToast()
{
    auto& t = keys.toast;
    if (!t.visible)
        return;
    t.rise += 0.4f;
    t.alpha -= 0.0055f;
    if (t.alpha <= 0.0f)
    {
        // The last step overshoots below zero, so alpha is set back to 0 for the painter.
        t.alpha = 0.0f;
        t.visible = false;
    }
    repaint(); // the tick that hides it too
}

void PianoRollEditor::showStuckNotesNotice() { showStatusToast ("Stuck notes detected", "Press ESC to kill all notes"); }

void PianoRollEditor::showPolyphonyNotice()
{
    showStatusToast ("Max polyphony reached (15 voices)", "Some notes may be cut off -- reduce overlapping notes at the playhead");
}

// SpaceTransport.cpp has the same wording for the Space key, as it has for the stopped DAW below;
// a change of text belongs in both.
void PianoRollEditor::showOutputDisabledNotice() { showStatusToast ("Output is disabled", "Click AUTO or TRIGGER to turn it back on"); }

void PianoRollEditor::showDawStoppedNotice()
{
    showStatusToast ("Stopped your DAW", "Space is set to PLUGIN - press Space again to play Quillotone");
}

void PianoRollEditor::showPitchModeNotice() { showStatusToast ("Switch to Pitch mode to place notes", "Press Alt+1 or click the Pitch lane button"); }

void PianoRollEditor::checkSegmentHold()
{
    auto ctx = context();
    quillotone::tickPointer (ctx, mouse);
}

void PianoRollEditor::openHeldPressMenus()
{
    auto ctx = context();
    quillotone::openHeldPressMenus (ctx, mouse);
}
