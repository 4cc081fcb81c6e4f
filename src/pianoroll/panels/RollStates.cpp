// The roll's side of sequence states (logging, switching now or at the play engine's moment,
// keeping, deleting, the DAW switch timing, renaming) and the Playback Settings card's fields.
// Message thread. The model's state operations lock the sequence mutex themselves, so nothing here
// holds it around them (the mutex is not recursive).

#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/core/RollSettings.h"
#include "pianoroll/panels/StatesPanel.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"
#include "ui/InlineNumberEditor.h"
#include "ui/StyleFonts.h"
#include "settings/SafeFiles.h"
#include "pianoroll/menus/MenuEntries.h"

#include <atomic>
#include <cmath>
#include <set>

namespace
{
    // Searches the current list by id. An unknown id, or no list at all, gives an empty string, so
    // callers can put the result straight into a message.
    juce::String stateName (NoteSequence& sequence, int id)
    {
        if (const auto states = sequence.getStates())
            for (const auto& s : *states)
                if (s.id == id)
                    return juce::String (s.name);
        return {};
    }

    // Zero or less reads as the infinity sign, matching the 0.0 that closePlaybackSettings stores
    // for an endless loop. 4.0 gives "4" and 2.5 gives "2.50".
    juce::String loopCountText (double count)
    {
        if (count <= 0.0)
            return juce::String::charToString ((juce::juce_wchar) 0x221E);
        if (count == std::floor (count))
            return juce::String ((juce::int64) count);
        return juce::String (count, 2);
    }
} // namespace

// With deferred set, a running engine takes the state over at its own moment and the roll follows
// in pollStateSwitch; otherwise the switch happens within this call. True means the state is
// already the edited one, is queued, or has been switched to.
bool PianoRollEditor::switchToState (int stateId, bool deferred)
{
    // The early return also needs no switch to be pending: choosing the edited state while another
    // one waits must go on, so that it can replace the waiting one.
    if (stateId == sequence->getCurrentStateId() && sequence->getPlayingStateId() == 0)
        return true;
    if (const auto reason = checkEditBlocked(); reason.isNotEmpty())
    {
        showStatusToast ("States are paused", reason);
        repaint();
        return false;
    }

    // A deferred switch relies on the play engine to report its moment. Without a processor, in
    // playlist playback or during a note audition the code below switches at once instead.
    const bool engineWaits = processor != nullptr && !processor->getPlaylistFlags().playlistPlayback.load()
                             && !processor->getNoteAudition().isActive();
    if (deferred && isPlaying() && engineWaits)
    {
        // A refused request leaves before the processor is told to wait for anything.
        if (!sequence->playState (stateId))
            return false;
        // The play engine lets the state take over at its moment and says so through the
        // adopt flag, which pollStateSwitch takes.
        const void* marker = nullptr;
        // The address of the notes list serves only as an identity for the engine to compare. It
        // stays null when the pending id is not the requested one or is no longer in the list.
        if (const auto states = sequence->getStates(); states != nullptr && sequence->getPlayingStateId() == stateId)
            for (const auto& s : *states)
                if (s.id == stateId)
                    marker = s.notes.get();
        processor->getStateSwitch().awaitUserChoice (marker);
        repaint();
        return true;
    }

    // An immediate switch replaces the marker of an earlier deferred choice with null before the
    // model changes.
    if (processor != nullptr)
        processor->getStateSwitch().awaitUserChoice (nullptr);
    if (sequence->switchToState (stateId))
    {
        refreshAfterStateChange();
        // A nonzero id means the notes being edited were stored as a state of their own during the
        // switch, which the user is told by name.
        if (const int kept = sequence->getAutoSavedStateId(); kept != 0)
            showStatusMessage ("Your notes were kept as state " + stateName (*sequence, kept) + " before switching", 3000);
        return true;
    }
    // The toast below concerns notes that belong to no state. When a state is being edited its
    // notes already have a place, so a failure returns without that message.
    if (sequence->getCurrentStateId() >= 1)
        return false;
    const auto states = sequence->getStates();
    if (states != nullptr && (int) states->size() >= NoteSequence::kMaxStates)
        showStatusToast ("States are full", "Your current notes would have nowhere to go - delete a state first.");
    return false;
}

// Returns the new state's id, or 0 when editing is blocked or the model adds none.
int PianoRollEditor::logState (const juce::String& name)
{
    if (const auto reason = checkEditBlocked(); reason.isNotEmpty())
    {
        showStatusToast ("States are paused", reason);
        repaint();
        return 0;
    }
    const int id = sequence->addState (name.toStdString());
    if (id == 0)
    {
        showStatusToast ("States are full", juce::String (NoteSequence::kMaxStates) + " per pattern - delete one first.");
        return 0;
    }
    // The name is looked up by id rather than taken from the argument, which is empty when the
    // panel's "+ LOG" calls this.
    showStatusMessage ("Logged state " + stateName (*sequence, id) + "  -  keep editing, click a chip to A/B", 2500);
    repaint();
    return id;
}

// The second half of a deferred switch: the engine has raised its flag, and here the edited notes
// and the roll's copies follow what is played.
void PianoRollEditor::pollStateSwitch()
{
    auto& p = panels.states;
    if (panels.statesPanelOpen && processor != nullptr)
    {
        // lastParamValue is what the painter last drew the rail's dot at, so only a visible move
        // of the automation repaints, and only the panel with a 4 pixel margin.
        const float value = processor->getStateParameter().get();
        if (std::abs (value - p.lastParamValue) > 0.0001f)
            repaint (p.panel.expanded (4.0f).getSmallestIntegerContainer());
    }

    // Exchanged, so one report of the engine makes one switch.
    const bool due = processor != nullptr && processor->getStateSwitch().takeAdoptPlayedState();
    if (!due)
    {
        // With playback stopped there is no engine moment to wait for, so a state still pending is
        // adopted here without the flag.
        if (sequence->getPlayingStateId() >= 1 && !isPlaying() && sequence->editPlayingState())
            refreshAfterStateChange();
        return;
    }
    if (sequence->editPlayingState())
    {
        refreshAfterStateChange();
        if (const int kept = sequence->getAutoSavedStateId(); kept != 0)
            showStatusMessage ("Your notes were kept as state " + stateName (*sequence, kept) + " before switching", 3000);
    }
}

// Call after the sequence's notes were exchanged. The groove and the local notes are copied first,
// because the selections are then pruned against the ids in the new local notes.
void PianoRollEditor::refreshAfterStateChange()
{
    copyGrooveFromSequence();
    resyncFromSequence();
    std::set<int> ids;
    for (const auto& n : model.localNotes)
        ids.insert (n.id);
    auto& sel = state.selection;
    // Erasing returns the next iterator, so the loop steps only when it keeps an entry. With 3 and
    // 7 selected and new notes 3 and 9, only 3 stays selected.
    for (auto it = sel.noteIds.begin(); it != sel.noteIds.end();)
        it = ids.count (*it) == 0 ? sel.noteIds.erase (it) : std::next (it);
    if (sel.primaryNoteId >= 0 && ids.count (sel.primaryNoteId) == 0)
        sel.primaryNoteId = -1;
    // Both containers are keyed by note id, so points and segments go together with their note.
    for (auto* points : {&mouse.selectedPoints, &mouse.selectedSegments})
        for (auto it = points->begin(); it != points->end();)
            it = ids.count (it->first) == 0 ? points->erase (it) : std::next (it);
    repaint();
}

// As with deleteState, the roll reloads only if the model reports a change; a refusal leaves the
// selection alone.
void PianoRollEditor::keepOnlyState (int stateId)
{
    if (sequence->keepOnlyState (stateId))
        refreshAfterStateChange();
}

void PianoRollEditor::deleteState (int stateId)
{
    if (sequence->deleteState (stateId))
        refreshAfterStateChange();
}

void PianoRollEditor::setStateSwitchTiming (int timing)
{
    // The range check also guards the index into the three messages below.
    if (processor == nullptr || timing < 0 || timing > 2)
        return;
    // The audio side reads it while blocks run.
    std::atomic_ref<int> (processor->getSketchSettings().stateAutoTiming).store (timing);
    static const char* const messages[] = {"DAW switches land instantly (notes in progress are picked up)", "DAW switches land on the next bar line",
                                           "DAW switches land at the next loop"};
    showStatusMessage (messages[timing], 2200);
    repaint();
}

bool PianoRollEditor::handleStatesPanelClick (const juce::MouseEvent& e)
{
    return handleStatesPanelClick (e.position, e.mods.isRightButtonDown(), e.getNumberOfClicks());
}

// Tests the rectangles stored by the last paint. True means the click is used up, which holds for
// any spot inside the card, even a blank one, so it does not fall through to the roll.
bool PianoRollEditor::handleStatesPanelClick (juce::Point<float> at, bool rightButton, int clicks)
{
    auto& p = panels.states;
    if (!panels.statesPanelOpen || p.panel.getWidth() <= 0.0f || p.panel.getHeight() <= 0.0f || !p.panel.contains (at))
        return false;
    // An open rename is committed before the click acts, since that click may close the panel or
    // switch states.
    if (stateRenameEditor != nullptr)
        endStateRename (true);
    if (p.close.contains (at))
    {
        panels.statesPanelOpen = false;
        p.clearRects();
        repaint();
        return true;
    }
    if (p.help.contains (at))
    {
        p.helpOpen = !p.helpOpen;
        repaint();
        return true;
    }
    // Without a processor there is nowhere to store the timing; such a click is merely swallowed
    // by the last return.
    if (processor != nullptr)
        for (int i = 0; i < 3; ++i)
            if (p.timing[(size_t) i].contains (at))
            {
                setStateSwitchTiming (i);
                return true;
            }
    if (p.log.contains (at))
    {
        if (!rightButton)
            logState ({});
        return true;
    }
    // The chip is a copy and the loop returns right after acting, so an action that changes the
    // panel's list cannot upset the iteration.
    for (const auto chip : p.chips)
        if (chip.rect().contains (at))
        {
            // A plain left click asks for the deferred switch; the menu's "Switch now" is the
            // immediate one.
            if (rightButton)
                showStateChipMenu (chip.stateId);
            else if (clicks < 2)
                switchToState (chip.stateId, true);
            else
                beginStateRename (chip.stateId);
            return true;
        }
    return true;
}

void PianoRollEditor::showStateChipMenu (int stateId)
{
    juce::PopupMenu menu;
    menu.addItem (1, "Switch now");
    menu.addItem (2, "Rename...");
    menu.addItem (3, "Keep this one (drop the others)");
    menu.addSeparator();
    menu.addItem (4, "Delete");
    // The callback may run after the roll is gone, so it holds a safe pointer and the state's id,
    // not a chip.
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    auto callback = [safe, stateId] (int result)
    {
        auto* roll = safe.getComponent();
        // A result of 0 means the menu was dismissed without a choice.
        if (roll == nullptr || result == 0)
            return;
        switch (result)
        {
            case 1: roll->switchToState (stateId, false); break;
            case 2: roll->beginStateRename (stateId); break;
            case 3: roll->keepOnlyState (stateId); break;
            case 4: roll->deleteState (stateId); break;
            default: break;
        }
    };
    const auto options = juce::PopupMenu::Options().withMousePosition();
    quillotone::menus::present (menus.presenter, menu, options, std::move (callback));
}

// Lays a text field over the state's chip. It needs the bounds from the last paint, so a state
// with no painted chip gets no field.
void PianoRollEditor::beginStateRename (int stateId)
{
    // Drops a rename that is still open. One interrupted by a click in the panel was already
    // committed by the click handler.
    endStateRename (false);
    const quillotone::RollPanels::StateChipBounds* chip = nullptr;
    for (const auto& c : panels.states.chips)
        if (c.stateId == stateId)
            chip = &c;
    if (chip == nullptr || chip->w <= 0.0f || chip->h <= 0.0f)
        return;
    const auto name = stateName (*sequence, stateId);
    const float s = quillotone::readRollSettings().uiScale;
    auto r = chip->rect();
    // Leaves the middle of the chip for the field, and the minimums keep its size from going
    // negative. At scale 1 a chip of 264 by 24 gives 264 - 70 - 50 = 144 by 20.
    r = r.withTrimmedLeft (std::min (r.getWidth(), 70.0f * s));
    r = r.withTrimmedRight (std::min (r.getWidth(), 50.0f));
    r = r.reduced (0.0f, std::min (2.0f, r.getHeight() * 0.5f));

    stateRenameId = stateId;
    const juce::Colour accent (PianoColors::accent());
    auto field = std::make_unique<juce::TextEditor> ("stateRename");
    field->setMultiLine (false);
    field->setReturnKeyStartsNewLine (false);
    field->setInputRestrictions (24);
    field->setFont (juraSemiBoldFont (11.0f));
    field->setIndents (4, 1);
    field->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0D1117));
    field->setColour (juce::TextEditor::textColourId, juce::Colour (0xFFF1F5F9));
    field->setColour (juce::TextEditor::outlineColourId, accent);
    field->setColour (juce::TextEditor::focusedOutlineColourId, accent);
    field->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    field->setText (name, false);
    field->selectAll();
    field->onReturnKey = [this] { endStateRename (true); };
    field->onEscapeKey = [this] { endStateRename (false); };
    field->onFocusLost = [this] { endStateRename (true); };
    field->setBounds (r.toNearestInt());
    stateRenameEditor = std::move (field);
    addAndMakeVisible (*stateRenameEditor);
    stateRenameEditor->grabKeyboardFocus();
}

// Closes the field, writing its text to the model only if commit is set. Return and focus loss
// commit, Escape does not.
void PianoRollEditor::endStateRename (bool commit)
{
    if (stateRenameEditor == nullptr)
        return;
    // Taken out first: removing a focused field calls its focus-lost handler again.
    auto field = std::move (stateRenameEditor);
    field->onReturnKey = field->onEscapeKey = field->onFocusLost = nullptr;
    const auto text = field->getText().trim();
    const int id = stateRenameId;
    stateRenameId = -1;
    removeChildComponent (field.get());
    // An empty or blank entry keeps the old name.
    if (commit && id >= 1 && text.isNotEmpty())
        sequence->renameState (id, text.toStdString());
    repaint();
    // The field may be the one whose key or focus handler called this: it is deleted at the next
    // rename or with the roll, never inside its own callback.
    retiredRenameEditor = std::move (field);
}

void PianoRollEditor::openPlaybackSettings()
{
    panels.playbackSettingsOpen = true;
    showInlineNumberEditor (*this, startBarEditor, "bar", state.playbackStartBar, 10, 14.0f);
    // The 0.0 is only a starting value; the next line replaces the text so that an endless count
    // shows as the infinity sign.
    showInlineNumberEditor (*this, loopCountEditor, "loop", 0.0, 10, 14.0f);
    loopCountEditor->setText (loopCountText (state.playbackLoopCount), true);
    // The panels get plain pointers while the roll keeps ownership, so closePlaybackSettings must
    // null them before it deletes the fields.
    panels.startBarEditor = startBarEditor.get();
    panels.loopCountEditor = loopCountEditor.get();
    repaint();
}

// With apply false the fields are discarded unread and the old bar and count stay.
void PianoRollEditor::closePlaybackSettings (bool apply)
{
    if (apply && startBarEditor != nullptr && loopCountEditor != nullptr)
    {
        // An unusable start keeps the old bar; an unusable count means without end.
        const double start = safefiles::decimalOf (startBarEditor->getText().trim());
        if (start >= 1.0 && std::isfinite (start))
            state.playbackStartBar = state.startBar = start; // the ruler and the playhead count from it at once
        const auto loopText = loopCountEditor->getText().trim();
        const double count = safefiles::decimalOf (loopText);
        // Writing the test as !(count >= 1.0) also catches NaN. An entry of 4 stays 4, while 0.5
        // becomes 0.0.
        state.playbackLoopCount = loopText.isEmpty() || !(count >= 1.0) || !std::isfinite (count) ? 0.0 : count;
        if (processor != nullptr)
            processor->setLoopStartAndCount (state.playbackStartBar, state.playbackLoopCount);
    }
    panels.playbackSettingsOpen = false;
    panels.playbackHovered = -1;
    panels.startBarEditor = panels.loopCountEditor = nullptr;
    for (auto* field : {&startBarEditor, &loopCountEditor})
        if (*field != nullptr)
        {
            removeChildComponent (field->get());
            field->reset();
        }
    repaint();
}
