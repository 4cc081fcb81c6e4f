// The loop: the roll's one loop state (the header's button and the ruler both change it here), the
// ruler's loop menu and a trigger cue made from the time selection.
#include "pianoroll/menus/LoopMenu.h"

#include "dialogs/ConfirmDialog.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/equation/EquationDialog.h"
#include "pianoroll/core/PitchNames.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/dialogs/KeyboardMidiDialog.h"
#include "pianoroll/dialogs/MidiTriggerDialog.h"
#include "pianoroll/dialogs/ScaleHighlightDialog.h"
#include "pianoroll/mouse/RollServices.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "pianoroll/menus/MenuEntries.h"

#include <cmath>

namespace quillotone::loopmenu
{
    // Turns a snapshot of the loop state into menu rows without touching the editor, so the same
    // Input gives the same rows. The ids given here are the ones applyLoopMenuResult switches on,
    // so a new row needs a case there too.
    menus::MenuEntries build (const Input& in)
    {
        using menus::MenuEntry;
        menus::MenuEntries m;
        // The range is shown in beats with one decimal, so a selection from 4 to 8 reads "(4.0 -
        // 8.0 b)".
        if (in.selectionCounts)
            m.push_back (MenuEntry::item (selectionLoop, "Set loop markers to the selection (" + juce::String (in.selectionStart, 1) + " - "
                                                             + juce::String (in.selectionEnd, 1) + " b)"));
        // barIndex counts from 0 and the text from 1: index 2 is shown as bar 3.
        const auto bar = juce::String (in.barIndex + 1);
        m.push_back (MenuEntry::item (barLoop, "Set loop markers on bar " + bar));
        m.push_back (MenuEntry::item (barToEnd, "Loop from bar " + bar + " to the end"));
        m.push_back (MenuEntry::sep());
        // Both flags are needed. A ghosted loop that still has markers can be enabled or cleared,
        // and a running loop without markers can be disabled; just the combination of the two
        // greys out both rows.
        const bool none = in.noMarkers && in.ghosted;
        m.push_back (MenuEntry::item (switchLoop, in.ghosted ? "Enable loop" : "Disable loop", !none));
        m.push_back (MenuEntry::item (clearMarkers, "Clear loop markers", !none));
        if (in.selectionCounts && in.hasProcessor)
        {
            // The row is live when there is room for another cue and a note to trigger it.
            // Otherwise it stays visible but disabled under the same id.
            m.push_back (MenuEntry::sep());
            if (in.cueCount < maxTriggerCues && in.freeNote >= 0)
                m.push_back (MenuEntry::item (makeTrigger, "Make MIDI trigger from the selection (" + in.freeNoteName + ")"));
            else
                m.push_back (MenuEntry::item (makeTrigger, "Make MIDI trigger (all " + juce::String (maxTriggerCues) + " in use)", false));
        }
        return m;
    }
} // namespace quillotone::loopmenu

namespace
{
    // The returned function holds the roll by reference, so it must not be kept beyond the
    // editor's life.
    quillotone::StatusFn statusOf (PianoRollEditor& roll)
    {
        return [&roll] (const juce::String& text, int ms) { roll.showStatusMessage (text, ms); };
    }
} // namespace

// The free function of the same name changes the shared loop state and reports through the status
// function; this member adds the redraw. The ruler menu's three range rows come through here.
void PianoRollEditor::setLoopRange (double startBeat, double endBeat)
{
    quillotone::setLoopRange (state, startBeat, endBeat, statusOf (*this));
    repaint();
}

void PianoRollEditor::clearLoopMarkers()
{
    quillotone::clearLoopMarkers (state, statusOf (*this));
    repaint();
}

double PianoRollEditor::getNotesEndInWholeBars() const
{
    return quillotone::getNotesEndInWholeBars (model.localNotes, view.beatsPerBar());
}

bool PianoRollEditor::canLoopSelection() const { return quillotone::canLoopSelection (state); }

// True just for a plug-in whose host is looping. The null test comes first because the other two
// calls go through the processor.
bool PianoRollEditor::isHostLoopInCharge() const
{
    return processor != nullptr && !processor->runsAsStandaloneProgram() && processor->isHostLoopActive();
}

juce::String PianoRollEditor::describeLoopState() const
{
    return quillotone::describeLoopState (state, quillotone::getSketchLengthBeats (view, state, model.localNotes, false),
                                          isHostLoopInCharge());
}

void PianoRollEditor::toggleLoop()
{
    // The sketch length is handed over as a function, so it is worked out from the view, state and
    // notes at the moment the callee asks for it, not before the call.
    quillotone::toggleLoop (state, getNotesEndInWholeBars(),
                            [this] { return quillotone::getSketchLengthBeats (view, state, model.localNotes, false); },
                            statusOf (*this));
    repaint();
}

juce::String PianoRollEditor::formatBarPosition (double beatsPerBar, double beat)
{
    return quillotone::formatBarPosition (beatsPerBar, beat);
}

// Combines two kinds of overlay: those recorded as flags in panels, and dialogs that are
// components of their own.
bool PianoRollEditor::isAnyOverlayOpen() const
{
    const auto& p = panels;
    const bool flags = p.helpOverlayOpen || p.anyModalOpen() || p.statesPanelOpen || p.linkPanelOpen || p.recordArmOpen
                       || p.shortcutsOpen || p.saveStampDialogOpen || p.synthSwapOpen;
    // A dialog object can exist while hidden, so a pointer alone proves nothing: null and
    // invisible both count as closed.
    const auto shown = [] (const juce::Component* c) { return c != nullptr && c->isVisible(); };
    return flags || shown (triggerDialog.get()) || shown (equationDialog.get()) || shown (confirmDialog.get())
           || shown (keyboardMidiDialog.get()) || shown (scaleHighlightDialog.get());
}

// Collects what build needs for a click at x. Without a processor the cue fields keep their
// defaults (no cues, note -1) and hasProcessor leaves the trigger row out.
quillotone::loopmenu::Input PianoRollEditor::loopMenuInput (float x)
{
    quillotone::loopmenu::Input in;
    const double bar = view.beatsPerBar();
    // A click left of beat 0 is treated as beat 0, so barIndex cannot be negative. With four beats
    // to the bar, beat 9.5 gives 9.5 / 4 = 2.375 and so index 2.
    const double beat = std::max (0.0, view.xToBeat (x));
    in.barIndex = (int) std::floor (beat / bar);
    in.selectionCounts = quillotone::timeSelectionCounts (state);
    in.selectionStart = state.rulerRange.start;
    in.selectionEnd = state.rulerRange.end;
    in.ghosted = state.unbounded;
    in.noMarkers = !state.loopEndSet;
    in.hasProcessor = processor != nullptr;
    if (processor != nullptr)
    {
        const auto& cues = processor->getTriggerCues();
        in.cueCount = (int) cues.size();
        in.freeNote = quillotone::firstFreeTriggerNote (cues);
        // The name is formatted just for a real note; -1 means that no trigger note is free.
        if (in.freeNote >= 0)
            in.freeNoteName = quillotone::formatNoteNameInKey (getKeySpelling(), in.freeNote, 0);
    }
    return in;
}

// Opens the menu and returns at once; the choice arrives later through the callback. The bar and
// the free note are fixed as they were at the click, so a view that scrolls meanwhile does not
// move the chosen bar.
void PianoRollEditor::showLoopMenu (float x, float y)
{
    const auto in = loopMenuInput (x);
    const double bar = view.beatsPerBar();
    const double barStart = in.barIndex * bar;
    // With the cue list full the note becomes -1, which makeTriggerFromSelection turns away.
    const int freeNote = in.cueCount < quillotone::maxTriggerCues ? in.freeNote : -1;
    // The editor can be deleted while the menu is open. The weak pointer then reads null and the
    // choice is dropped.
    juce::Component::SafePointer<PianoRollEditor> weak (this);
    quillotone::menus::MenuCallback callback = [weak, barStart, bar, freeNote] (int result)
    {
        if (auto* roll = weak.getComponent())
            roll->applyLoopMenuResult (result, barStart, bar, freeNote);
    };
    auto menu = quillotone::menus::toPopupMenu (quillotone::loopmenu::build (in));
    // The menu is anchored to a one-pixel area at the click, converted to screen coordinates for
    // the options.
    const auto at = juce::Rectangle<int> (juce::roundToInt (x), juce::roundToInt (y), 1, 1);
    const auto options = juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (localAreaToGlobal (at));
    quillotone::menus::present (getMenus().presenter, menu, options, std::move (callback));
}

void PianoRollEditor::applyLoopMenuResult (int result, double barStart, double barLength, int freeNote)
{
    using namespace quillotone::loopmenu;
    // The bar rows use the values from the click, while the selection row reads the time selection
    // as it is now.
    switch (result)
    {
        case selectionLoop: setLoopRange (state.rulerRange.start, state.rulerRange.end); break;
        case barLoop: setLoopRange (barStart, barStart + barLength); break;
        case barToEnd:
            // The set end, else the notes' end in whole bars; setLoopRange keeps a beat past the start.
            setLoopRange (barStart, state.loopEndSet && state.loopEnd > 0.0 ? state.loopEnd
                                                                             : quillotone::getEditLengthBeats (view, state, model.localNotes));
            break;
        case switchLoop:
            // The state is asked again because it may have changed since the rows were built; with
            // no loop there is nothing to ghost.
            if (quillotone::loopKindOf (state) != quillotone::LoopKind::none)
            {
                quillotone::setLoopGhosted (state, !state.unbounded);
                repaint();
            }
            break;
        case clearMarkers:
            if (quillotone::loopKindOf (state) != quillotone::LoopKind::none)
                clearLoopMarkers();
            break;
        case makeTrigger: makeTriggerFromSelection (freeNote); break;
        default: break; // 0: dismissed
    }
}

// Adds a cue that plays the selected range when the note arrives, then switches playback to
// trigger mode. The conditions from the menu are tested again, since cues and selection may differ
// by the time the choice comes in.
void PianoRollEditor::makeTriggerFromSelection (int note)
{
    if (processor == nullptr || note < 0 || note > 127 || !quillotone::timeSelectionCounts (state))
        return;
    auto& cues = processor->getTriggerCues();
    if ((int) cues.size() >= quillotone::maxTriggerCues)
        return;
    // Taken before the cue is added, so it is also the new cue's index. With three cues present
    // the new one gets index 3, colour 3 and the name "Trigger 4"; colours repeat after eight.
    const int count = (int) cues.size();
    const double a = state.rulerRange.start, b = state.rulerRange.end;
    quillotone::TriggerCue cue;
    cue.note = note;
    cue.beat = a;
    cue.endBeat = b;
    cue.allOctaves = cue.anyKey = 0;
    cue.enabled = 1;
    cue.colorIndex = count % 8;
    cue.loopDur = b - a;
    cue.loopBack = -1.0;
    cue.sync = 0;
    cue.name = "Trigger " + juce::String (count + 1);
    // cues refers to the processor's own list, so this changes it directly. Publishing comes after
    // both the new cue and the enable flag are set.
    cues.push_back (cue);
    processor->setTriggerEnabled (true);
    processor->publishTriggerState();

    auto& bar = panels.topBar;
    // Read before the mode is overwritten, because the toast's second line depends on whether
    // playback had to be switched.
    const bool wasTrigger = bar.playbackMode == 1;
    // The top bar and the processor each hold the playback mode, so both are set to keep the
    // display and the sound in step.
    bar.playbackMode = 1;
    processor->setPlaybackMode (1);

    // An existing dialog gets the new list before selectCue, as the index count refers to the cue
    // just added.
    if (auto* dialog = triggerDialog.get())
    {
        dialog->cues = cues;
        dialog->triggerEnabled = true;
        dialog->selectCue (count);
        dialog->updateSize();
        dialog->repaint();
    }

    const auto name = quillotone::formatNoteNameInKey (getKeySpelling(), note, 0);
    const double barLength = view.beatsPerBar();
    showStatusToast ("Trigger on " + name + ": bars " + formatBarPosition (barLength, a) + " - " + formatBarPosition (barLength, b),
                     wasTrigger ? "Play " + name + " to start it." : juce::String ("Playback switched to TRIGGER - click AUTO to go back."));
    if (auto* top = getTopLevelComponent())
        top->repaint();
    repaint();
}
