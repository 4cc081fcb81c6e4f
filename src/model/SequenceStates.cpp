/*
 * Keeps the undo and redo history of a note sequence together with its saved states. The entry
 * points take the mutex; helpers such as captureStep, restoreFrom and those ending in Locked do
 * not, so their caller must already hold it. Published state lists are const and shared by
 * pointer: a change copies the list, edits the copy and swaps the pointer, so undo steps and
 * readers keep the list they got. A currentStateId of 0 means the edited notes belong to no state.
 */
#include "model/NoteSequence.h"

#include <algorithm>
#include <utility>

namespace
{
    using Lock = std::lock_guard<std::mutex>;

    const NoteSequence::SequenceState* findState (const NoteSequence::StateList& list, int id)
    {
        for (const auto& s : list)
            if (s.id == id)
                return &s;
        return nullptr;
    }

    bool hasState (const NoteSequence::StateList& list, int id)
    {
        return findState (list, id) != nullptr;
    }

    template <typename Queue> void dropOldestBeyondLimit (Queue& queue)
    {
        while (queue.size() > static_cast<std::size_t> (NoteSequence::kMaxUndoSteps))
            queue.pop_front();
    }
} // namespace

// Indexes 0 to 25 give A to Z; from 26 on the number is one-based, so 26 gives S27.
std::string stateLabel (int index)
{
    if (index >= 0 && index < 26)
        return std::string (1, static_cast<char> ('A' + index));
    return "S" + std::to_string (index + 1);
}

// ---- Undo and redo ----

NoteSequence::UndoStep NoteSequence::captureStep (bool moveModelOut)
{
    UndoStep step;
    // The step shares the notes; the next edit of any of them copies that one note.
    step.notes = notes.share();
    // Undo and redo move the model out because restoreFrom refills it at once; a plain push must
    // leave it in place. The states stay either way, as restoreFrom still reads them.
    if (moveModelOut)
    {
        notes.clear();
        step.ccLanes = std::move (ccLanes);
        ccLanes.clear();
    }
    else
    {
        step.ccLanes = ccLanes;
    }
    step.grooveSwing = grooveSwing.load();
    step.grooveCurve = grooveCurve.load();
    step.grooveDivision = grooveDivision.load();
    step.grooveActive = grooveActive.load();
    step.states = states;
    step.currentStateId = currentStateId;
    step.nextStateId = nextStateId;
    return step;
}

void NoteSequence::restoreFrom (UndoStep& step)
{
    notes.assign (std::move (step.notes));
    ccLanes = std::move (step.ccLanes);
    grooveSwing.store (step.grooveSwing);
    grooveCurve.store (step.grooveCurve);
    grooveDivision.store (step.grooveDivision);
    grooveActive.store (step.grooveActive);

    // User states made after the step was taken survive it, so that undoing an edit never throws a
    // saved state away; the list stays within the state limit.
    StateListPtr restored = step.states ? step.states : std::make_shared<const StateList>();
    std::shared_ptr<StateList> extended;
    if (states)
    {
        for (const auto& s : *states)
        {
            const StateList& building = extended ? *extended : *restored;
            // An id at or above the step's nextStateId was handed out after the step was taken.
            // With nextStateId 3, a user state 3 is carried over and an automatic state 4 is not;
            // a state 2 missing from the step stays out, which lets a redone delete take effect
            // again.
            if (s.id >= step.nextStateId && s.userCreated && !hasState (building, s.id) &&
                building.size() < static_cast<std::size_t> (kMaxStates))
            {
                if (!extended)
                    extended = std::make_shared<StateList> (*restored);
                extended->push_back (s);
            }
        }
    }
    states = extended ? StateListPtr (std::move (extended)) : std::move (restored);
    currentStateId = hasState (*states, step.currentStateId) ? step.currentStateId : 0;
    clearPlayingStateLocked();
    // nextStateId stays: state ids are never reused.
}

void NoteSequence::pushUndoState()
{
    Lock lock (mutex);
    pushUndoStateLocked();
}

// Must run before the edit, as it captures the model as it stands. A fresh edit ends the redo
// line, including steps set aside earlier.
void NoteSequence::pushUndoStateLocked()
{
    undoSteps.push_back (captureStep (false));
    dropOldestBeyondLimit (undoSteps);
    redoSteps.clear();
    setAsideRedoSteps.clear();
    redoSetAside = false;
}

void NoteSequence::pushUndoStateKeepingRedo()
{
    Lock lock (mutex);
    // Taken out first because pushUndoStateLocked clears the redo steps; the set-aside steps and
    // the flag are written after it for the same reason.
    auto kept = std::move (redoSteps);
    pushUndoStateLocked();
    setAsideRedoSteps = std::move (kept);
    redoSetAside = true;
}

int NoteSequence::getRedoDepth()
{
    Lock lock (mutex);
    return static_cast<int> (redoSteps.size());
}

bool NoteSequence::canUndo()
{
    Lock lock (mutex);
    return !undoSteps.empty();
}

int NoteSequence::getUndoDepth()
{
    Lock lock (mutex);
    return static_cast<int> (undoSteps.size());
}

bool NoteSequence::canRedo()
{
    Lock lock (mutex);
    return !redoSteps.empty();
}

// Counterpart of pushUndoStateKeepingRedo: drops its step and puts the redo steps back. After a
// plain push nothing was set aside, and the redo steps stay as they are.
void NoteSequence::dropNewestUndoStep()
{
    Lock lock (mutex);
    if (!undoSteps.empty())
        undoSteps.pop_back();
    if (std::exchange (redoSetAside, false))
        redoSteps = std::move (setAsideRedoSteps);
    setAsideRedoSteps.clear();
}

void NoteSequence::undo()
{
    Lock lock (mutex);
    if (undoSteps.empty())
        return;
    setAsideRedoSteps.clear();
    redoSetAside = false;

    // Captured before restoring so that redo can return here. The model stands empty until
    // restoreFrom fills it, which the one lock hides from other callers.
    redoSteps.push_back (captureStep (true));
    dropOldestBeyondLimit (redoSteps);

    UndoStep step = std::move (undoSteps.back());
    undoSteps.pop_back();
    restoreFrom (step);

    publishCCLanesWithNewVersion();
    publishNotes();
}

void NoteSequence::redo()
{
    Lock lock (mutex);
    if (redoSteps.empty())
        return;
    setAsideRedoSteps.clear();
    redoSetAside = false;

    undoSteps.push_back (captureStep (true));
    dropOldestBeyondLimit (undoSteps);

    UndoStep step = std::move (redoSteps.back());
    redoSteps.pop_back();
    restoreFrom (step);

    publishCCLanesWithNewVersion();
    publishNotes();
}

// ---- States ----

NoteSequence::StateListPtr NoteSequence::getStates()
{
    Lock lock (mutex);
    return states;
}

int NoteSequence::getCurrentStateId()
{
    Lock lock (mutex);
    return currentStateId;
}

int NoteSequence::getNextStateId()
{
    Lock lock (mutex);
    return nextStateId;
}

int NoteSequence::getPlayingStateId()
{
    Lock lock (mutex);
    return playingStateId;
}

int NoteSequence::getAutoSavedStateId()
{
    Lock lock (mutex);
    return autoSavedStateId;
}

void NoteSequence::clearPlayingStateLocked() noexcept
{
    playingStateNotes.reset();
    playingStateId = 0;
}

void NoteSequence::setStates (StateList list, int current, int next)
{
    Lock lock (mutex);
    int highestId = 0;
    for (auto& s : list)
    {
        highestId = std::max (highestId, s.id);
        if (!s.notes)
            continue;
        // Stored notes must never share ids with the edited notes or with each other.
        std::vector<NotePtr> renumbered;
        renumbered.reserve (s.notes->size());
        for (const auto& n : *s.notes)
        {
            auto copy = std::make_shared<NoteData> (n);
            copy->id = nextNoteId++;
            renumbered.push_back (std::move (copy));
        }
        s.notes = std::make_shared<const SharedNoteList> (std::move (renumbered));
    }

    states = std::make_shared<const StateList> (std::move (list));
    currentStateId = hasState (*states, current) ? current : 0;
    // Keeps new ids above those in the list: ids 2 and 5 with next 3 give 6.
    nextStateId = std::max (next, highestId + 1);
    clearPlayingStateLocked();
}

// The two mutexes are held one after the other, not nested, so two sequences sharing from each
// other at once do not deadlock, and sharing from itself works. Only the list pointer is shared; a
// later change on either side builds its own list.
void NoteSequence::shareStatesFrom (NoteSequence& other)
{
    StateListPtr otherStates;
    int otherCurrent, otherNext;
    {
        Lock lock (other.mutex);
        otherStates = other.states;
        otherCurrent = other.currentStateId;
        otherNext = other.nextStateId;
    }

    Lock lock (mutex);
    states = otherStates ? std::move (otherStates) : std::make_shared<const StateList>();
    currentStateId = otherCurrent;
    nextStateId = otherNext;
    clearPlayingStateLocked();
}

// Plays a state without touching the edited notes, currentStateId or the undo history. For the
// current state it just ends any other state's playing, since the edited notes are its live
// version.
bool NoteSequence::playState (int id)
{
    Lock lock (mutex);
    const SequenceState* s = findState (*states, id);
    if (s == nullptr || !s->notes)
        return false;

    if (id != currentStateId)
    {
        playingStateNotes = s->notes;
        playingStateId = id;
    }
    else
    {
        clearPlayingStateLocked();
    }
    publishNotes();
    return true;
}

void NoteSequence::clearPlayingState()
{
    Lock lock (mutex);
    if (playingStateId == 0 && !playingStateNotes)
        return;
    clearPlayingStateLocked();
    publishNotes();
}

bool NoteSequence::editPlayingState()
{
    Lock lock (mutex);
    if (playingStateId == 0)
        return false;
    // The id is passed by value, which matters because the switch resets playingStateId to 0
    // before it ends.
    return switchToStateLocked (playingStateId);
}

bool NoteSequence::switchToState (int id)
{
    Lock lock (mutex);
    return switchToStateLocked (id);
}

// Loads a state into the edited notes. The checks that can fail come first, so a false return
// leaves the model and history unchanged; after them one undo step covers the whole switch.
bool NoteSequence::switchToStateLocked (int target)
{
    const SequenceState* found = findState (*states, target);
    if (found == nullptr || !found->notes)
        return false;

    const bool unsavedNotes = currentStateId == 0 && !notes.empty();
    // A full list cannot take the automatic save; fail before anything changes.
    if (unsavedNotes && states->size() >= static_cast<std::size_t> (kMaxStates))
        return false;

    autoSavedStateId = 0;
    pushUndoStateLocked();

    StateList list = *states;
    if (unsavedNotes)
    {
        SequenceState saved;
        saved.id = nextStateId++;
        saved.name = stateLabel (static_cast<int> (list.size()));
        saved.notes = std::make_shared<const SharedNoteList> (notes.share());
        saved.ccLanes = std::make_shared<const CCLaneList> (ccLanes);
        saved.userCreated = false;
        list.push_back (std::move (saved));
        autoSavedStateId = list.back().id;
    }
    else if (currentStateId >= 1 && currentStateId != target)
    {
        // Leaving a state writes the edits back into it. Switching to the state already current
        // skips this and reloads its stored notes; the live edits then remain only in the undo
        // step.
        storeIntoState (list, currentStateId);
    }
    states = std::make_shared<const StateList> (std::move (list));

    // Looked up again because found pointed into the list that states has just replaced.
    found = findState (*states, target);
    const auto targetNotes = found->notes;
    const auto targetLanes = found->ccLanes;

    currentStateId = target;
    clearPlayingStateLocked();
    notes.assign (*targetNotes);
    raiseNextNoteIdAboveNotes();
    raiseNextStackGroupId();

    // A state stored without lanes leaves the current lanes in place.
    if (targetLanes)
    {
        ccLanes = *targetLanes;
        raiseNextCCLaneId();
        publishCCLanesWithNewVersion();
    }

    publishNotes();
    return true;
}

// Returns the new id, or 0 when the list is full. Adds no undo step; userCreated is what lets
// restoreFrom carry the state past the undo of an earlier edit.
int NoteSequence::addState (const std::string& name)
{
    Lock lock (mutex);
    if (states->size() >= static_cast<std::size_t> (kMaxStates))
        return 0;

    StateList list = *states;
    SequenceState added;
    added.id = nextStateId++;
    added.name = name.empty() ? stateLabel (static_cast<int> (list.size())) : name;
    added.notes = std::make_shared<const SharedNoteList> (notes.share());
    added.ccLanes = std::make_shared<const CCLaneList> (ccLanes);
    added.userCreated = true;
    list.push_back (std::move (added));
    states = std::make_shared<const StateList> (std::move (list));

    currentStateId = states->back().id;
    clearPlayingStateLocked();
    publishNotes();
    return currentStateId;
}

bool NoteSequence::deleteState (int id)
{
    Lock lock (mutex);
    if (!hasState (*states, id))
        return false;

    pushUndoStateLocked();
    StateList list;
    list.reserve (states->size());
    for (const auto& s : *states)
        if (s.id != id)
            list.push_back (s);
    states = std::make_shared<const StateList> (std::move (list));

    // The edited notes stay but now belong to no state, so a later switch saves them automatically
    // if there are any.
    if (currentStateId == id)
        currentStateId = 0;
    if (playingStateId == id)
        clearPlayingStateLocked();
    publishNotes();
    return true;
}

bool NoteSequence::keepOnlyState (int id)
{
    Lock lock (mutex);
    const SequenceState* found = findState (*states, id);
    if (found == nullptr)
        return false;

    const bool wasCurrent = id == currentStateId;
    if (!wasCurrent)
    {
        if (!switchToStateLocked (id))
            return false;
    }
    else
    {
        pushUndoStateLocked();
    }

    // Searched afresh since the switch may have replaced the list that found points into.
    StateList only{*findState (*states, id)};
    // The stored copy of the current state may lag behind the edits; after a switch the two
    // already match.
    if (wasCurrent)
        storeIntoState (only, id);
    states = std::make_shared<const StateList> (std::move (only));
    return true;
}

bool NoteSequence::renameState (int id, const std::string& name)
{
    Lock lock (mutex);
    if (!hasState (*states, id))
        return false;
    StateList list = *states;
    for (auto& s : list)
        if (s.id == id)
            s.name = name;
    states = std::make_shared<const StateList> (std::move (list));
    return true;
}

// Writes into a list not yet published; the caller must then assign it to states. An id not in the
// list changes nothing.
void NoteSequence::storeIntoState (StateList& list, int id)
{
    for (auto& s : list)
    {
        if (s.id == id)
        {
            s.notes = std::make_shared<const SharedNoteList> (notes.share());
            s.ccLanes = std::make_shared<const CCLaneList> (ccLanes);
            return;
        }
    }
}
