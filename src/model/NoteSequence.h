#pragma once

#include "model/CCAutomationLane.h"
#include "model/NoteData.h"
#include "model/SharedNoteList.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

// The note model of one pattern: its notes, CC lanes, stored states, undo and redo history and
// running groove, all behind one mutex.
//
// Threads: the interface, loader and recorder threads change the sequence only under `mutex`
// (the locked operations below take it themselves; the ...Locked forms, the publishing steps and
// the reclaims expect the caller to hold it). The audio thread never locks: it reads immutable
// published snapshots through one hazard slot per snapshot kind, so only one thread may read a given
// sequence's snapshots at a time, and it must release a guard before acquiring the next one.
// Snapshots are built and freed on the publishing thread only.
//
// Notes are shared, not copied: the edited list, the undo and redo steps, the stored states and the
// published snapshots hold pointers to immutable notes (SharedNoteList), and an edit copies only the
// note it changes. getNotes and the other value reads still hand out copies.
//
// An id or index that matches nothing makes an operation do nothing. No edit records undo by itself:
// callers call pushUndoState before an edit the user can undo.
// The whole semitones the curve's start lies away from the note number, which Align Note-On moves
// into the note number: 0 without pitch points, when the start rounds to the note, or when the
// note number would leave 0..127.
int curveStartRebaseSteps (const NoteData& note) noexcept;

class NoteSequence
{
public:
    static constexpr int kMaxUndoSteps = 100;
    static constexpr int kMaxStates = 8;
    static constexpr int kCCSendCacheSize = 1024;

    using NoteList = std::vector<NoteData>;
    using CCLaneList = std::vector<CCAutomationLane>;

    // Immutable once published. A reader that finds playingStateNotes set plays those instead of notes.
    // playValues, kept only when the sequence asks for it (keepPlayValues), holds notesToPlay as values
    // for readers that need them contiguous.
    struct PublishedNotes
    {
        std::uint64_t version = 0;
        SharedNoteList notes;
        StateNotes playingStateNotes;
        std::shared_ptr<const NoteList> playValues;

        const SharedNoteList& notesToPlay() const noexcept { return playingStateNotes ? *playingStateNotes : notes; }
    };

    struct PublishedCCLanes
    {
        std::uint64_t version = 0;
        CCLaneList lanes;
    };

    // A stored alternative version of the pattern. Immutable once it sits in a published list.
    struct SequenceState
    {
        int id = 0;                                // unique within the sequence, never reused
        std::string name;                          // unnamed states are called after their position (see stateLabel)
        StateNotes notes;                          // null: the state cannot be played or switched to
        std::shared_ptr<const CCLaneList> ccLanes; // null: switching leaves the CC lanes as they are
        bool userCreated = false;                  // false for the state a switch saved automatically
    };

    using StateList = std::vector<SequenceState>;
    using StateListPtr = std::shared_ptr<const StateList>;

    // One whole-model step of the undo or redo history: its notes are shared with its neighbours and the
    // edited list, so a step costs its pointers and the notes that differ.
    struct UndoStep
    {
        SharedNoteList notes;
        CCLaneList ccLanes;
        float grooveSwing = 0.0f;
        float grooveCurve = 0.0f;
        int grooveDivision = 4;
        bool grooveActive = false;
        StateListPtr states;
        int currentStateId = 0;
        int nextStateId = 1;
    };

    // Play-engine state: the last CC value sent for a lane.
    struct CCSendEntry
    {
        int laneId = -1;
        int lastValueSent = -1;
    };

    // The audio thread's hold on a notes snapshot. While it lives the snapshot is not freed. Releases
    // on destruction; move-only.
    class SnapshotGuard
    {
    public:
        SnapshotGuard() noexcept = default;
        SnapshotGuard (SnapshotGuard&& other) noexcept;
        SnapshotGuard& operator= (SnapshotGuard&& other) noexcept;
        SnapshotGuard (const SnapshotGuard&) = delete;
        SnapshotGuard& operator= (const SnapshotGuard&) = delete;
        ~SnapshotGuard() { release(); }

        const SharedNoteList& notes() const noexcept;       // the snapshot's edited notes
        const SharedNoteList& notesToPlay() const noexcept; // the playing state's notes when one plays
        // notesToPlay as contiguous values; empty unless the sequence keeps them (keepPlayValues).
        std::span<const NoteData> playValues() const noexcept;
        std::uint64_t version() const noexcept { return snapshot ? snapshot->version : 0; }
        const PublishedNotes* get() const noexcept { return snapshot; }
        explicit operator bool() const noexcept { return snapshot != nullptr; }

        // Clears the sequence's hazard slot and empties the guard.
        void release() noexcept;

    private:
        friend class NoteSequence;
        SnapshotGuard (NoteSequence* s, const PublishedNotes* p) noexcept : sequence (s), snapshot (p) {}

        NoteSequence* sequence = nullptr;
        const PublishedNotes* snapshot = nullptr;
    };

    // The same for the CC lanes snapshot.
    class CCSnapshotGuard
    {
    public:
        CCSnapshotGuard() noexcept = default;
        CCSnapshotGuard (CCSnapshotGuard&& other) noexcept;
        CCSnapshotGuard& operator= (CCSnapshotGuard&& other) noexcept;
        CCSnapshotGuard (const CCSnapshotGuard&) = delete;
        CCSnapshotGuard& operator= (const CCSnapshotGuard&) = delete;
        ~CCSnapshotGuard() { release(); }

        const CCLaneList& lanes() const noexcept;
        std::uint64_t version() const noexcept { return snapshot ? snapshot->version : 0; }
        const PublishedCCLanes* get() const noexcept { return snapshot; }
        explicit operator bool() const noexcept { return snapshot != nullptr; }

        void release() noexcept;

    private:
        friend class NoteSequence;
        CCSnapshotGuard (NoteSequence* s, const PublishedCCLanes* p) noexcept : sequence (s), snapshot (p) {}

        NoteSequence* sequence = nullptr;
        const PublishedCCLanes* snapshot = nullptr;
    };

    NoteSequence();
    ~NoteSequence(); // takes no lock; no reader may be active
    NoteSequence (const NoteSequence&) = delete;
    NoteSequence& operator= (const NoteSequence&) = delete;

    // ---- Whole-list operations and reads (locked) ----
    NoteList getNotes();
    // The notes without copying them: a list that shares every note (for painting, hit tests, writers).
    SharedNoteList getSharedNotes();
    int getNoteCount();
    int countSoloNotes();
    // Notes version, read without the lock; may briefly lag the newest snapshot's version.
    std::uint64_t getVersion() const noexcept { return version.load (std::memory_order_acquire); }
    CCLaneList getCCLanes();

    // Gives the note the next id, fills every empty expression lane with its default line, appends
    // it and publishes. Returns the id.
    int insertNote (NoteData note);
    // Puts notes back as they were (a dialog's Cancel): each keeps its id when no note holds it
    // (else it gets the next one) and its curves as they are; one publish. Returns the ids.
    std::vector<int> restoreNotes (NoteList notesBack);
    void clearNotes();
    // Keeps the given ids and raises the id and stack-group counters above them (never lowers them).
    void setNotes (const NoteList& newNotes);
    void setSharedNotes (const SharedNoteList& newNotes); // shares them
    // Gives every note a fresh id in input order.
    void setNotesRenumbered (const NoteList& newNotes);
    // Unlocked: the caller holds the lock or owns the sequence alone.
    void raiseNextStackGroupId();
    void setCCLanes (CCLaneList lanes);
    // Stretches every note (start about the pivot, length kept at 1/64 beat or more) and every CC
    // lane point and LFO range by the ratio; nothing for a ratio that is not positive or is about 1.
    void scaleTimes (double pivotBeat, double ratio);

    // Edits inside a batch publish once, when the outermost batch ends.
    void beginBatch();
    void endBatch();

    // The running groove's four values the play engine reads (stored under the mutex, read without).
    struct RunningGroove
    {
        float swing = 0.0f, curve = 0.0f;
        int division = 4;
        bool active = false;
    };
    void setRunningGroove (const RunningGroove&);
    RunningGroove getRunningGroove() const noexcept;

    // ---- Whole-note editing (locked; see NoteEditing.cpp) ----
    // Every operation that sets a note number, start, length, velocity, channel or micro-pitch keeps it
    // within range: note 0..127, start >= 0, length >= NoteData::kMinLengthBeats, velocity 1..127,
    // release velocity 0..127, channel 0..15, micro-pitch -0.5..0.5.
    static void clampNoteFields (NoteData& note) noexcept;

    // A default note with the given place; returns its id.
    int addNote (int noteNumber, double startBeat, double lengthBeats);
    // Removes the notes with the given ids and appends the new ones (each gets its id, also in the
    // caller's list); publishes once and returns the new ids.
    std::set<int> replaceNotes (const std::set<int>& idsToRemove, NoteList& notesToAdd);
    // Publishes also when no note carries the id.
    void removeNote (int id);
    // Cuts the note at an absolute beat strictly inside it: the note keeps its id and the part before
    // the beat, a new note (out of any stack group) takes the rest; the curves are cut with a point
    // at the cut on both sides, LFOs go with the side their span lies in. One publish. Returns
    // (left id, right id), (-1, -1) when the note is gone or the beat is not inside it.
    std::pair<int, int> splitNoteAt (int id, double beat);

    // A copy of the note, so that nothing handed out can dangle when the list is replaced.
    std::optional<NoteData> findNote (int id);
    // Runs fn (NoteData&) on the stored note under the lock, keeps its id and ranges, and publishes.
    // fn must not call back into this sequence. False when no note carries the id.
    template <typename Fn> bool editNote (int id, Fn&& fn);

    void replaceNote (int id, const NoteData& note);
    // Writes each note over the stored note carrying its key's id (ids no note carries are
    // skipped, never re-inserted), keeping ids and ranges: one pass over the list and one publish,
    // however many notes change. Returns how many were written.
    int replaceNotesById (const std::map<int, NoteData>& byId);
    // Keeps the pitch curve, added to the note number, within 0..127.
    void moveNote (int id, int noteNumber, double startBeat);
    // The start stays; edited lanes keep their absolute timing, unedited ones return to their defaults.
    void setNoteLength (int id, double lengthBeats);
    // Both edges may move; every curve keeps its absolute timing.
    void resizeNote (int id, double startBeat, double lengthBeats);
    void setNoteLengthOnly (int id, double lengthBeats); // curves are not re-timed

    void setVelocity (int id, int velocity);
    void setReleaseVelocity (int id, int velocity);
    void setMicroPitch (int id, double semitones);
    void setOutputChannel (int id, int channel);
    void setGhosted (int id, bool ghosted);
    // Every note's solo flag becomes whether its id is in the set; always publishes.
    void setSoloNotes (const std::set<int>& ids);

    void setNoteColours (int id, std::uint32_t colourA, std::uint32_t colourB);
    // Sorted by position; colours A and B become the end stops; stored only with 3 or more stops.
    void setNoteGradient (int id, std::vector<ColourStop> stops);
    void clearNoteColours (int id);
    void setDesignDefault (int id, bool on);
    void setExprColour (int id, int mode, int gradientMode);
    void setExprGradientStops (int id, const std::vector<ExprGradientStop>& stops);
    void setExprCCLane (int id, int laneId);
    void setLineWidth (int id, float width);
    void setPointColour (int id, std::uint32_t colour);
    void clearPointColour (int id);

    // Stack (unison) groups: notes sharing a group above 0 are shaped alike.
    void syncStackGroup (int id);
    int ensureStackGroup (int id);
    bool dissolveSingletonStackGroups();

    // Move whole semitones from the pitch curve into the note number (see curveStartRebaseSteps).
    bool rebasePitchOnCurveStart (int id);
    void rebasePitchOnFirstPoint (int id);

    // Scales every note and CC lane time around anchor (beats).
    void stretchTime (double anchorBeat, double factor);

    // ---- Pitch points, lane points and LFOs (locked; see PitchPointEditing.cpp) ----
    struct PitchPointMove
    {
        double value = 0.0;
        double time = 0.0;
        int index = -1;
    };

    void setPitchPoints (int id, std::vector<PitchPoint> points);
    int insertPitchPoint (int id, double time, double value); // new index, -1 when no note has the id
    void normalisePitchEndpoints (int id);
    int movePitchPoint (int id, int index, double time, double value); // new index or -1
    void movePitchPointInPlace (int id, int index, double time, double value);
    void movePitchPoints (int id, const std::vector<PitchPointMove>& moves);
    void deletePitchPoint (int id, int index);
    void setPitchPointValue (int id, int index, double value);
    void setPitchPointHandles (int id, int index, double inX, double inY, double outX, double outY);
    void setPitchPointHandle (int id, int index, bool inHandle, double x, double y);
    void resetPitchPointHandles (int id, int index);
    void setPitchPointBroken (int id, int index, bool broken); // a display flag: publishes nothing
    void offsetPitchPoints (int id, double semitones);

    void setPressurePoints (int id, std::vector<PitchPoint> points);
    void setSlidePoints (int id, std::vector<PitchPoint> points);
    void setPanPoints (int id, std::vector<PitchPoint> points);
    void addPressurePoint (int id, double time, double value);
    void addSlidePoint (int id, double time, double value);
    void addPanPoint (int id, double time, double value);
    void movePressurePoint (int id, int index, double time, double value);
    void moveSlidePoint (int id, int index, double time, double value);
    void movePanPoint (int id, int index, double time, double value);
    void deletePressurePoint (int id, int index);
    void deleteSlidePoint (int id, int index);
    void deletePanPoint (int id, int index);
    // After the caller inserted a lane point at index: later anchors of that lane move up by one.
    void shiftExprLfoAnchors (int id, int lane, int index);

    void addPitchLfo (int id, PitchLfo lfo); // overlapped records go
    void addExprLfo (int id, ExprLfo lfo);   // overlapped records of the same lane go
    void bakePitchLfo (int id, int lfoIndex);
    void removePitchLfo (int id, int lfoIndex);
    void removeExprLfo (int id, int lfoIndex);
    void setPitchLfoCurve (int id, int lfoIndex, std::vector<PitchPoint> points);
    void setPitchLfoCycles (int id, int lfoIndex, double cycles);
    void setPitchLfoDepth (int id, int lfoIndex, double depth);
    void setPitchLfoShapePoints (int id, int lfoIndex, std::vector<PitchPoint> points);
    void setPitchLfoDepthPoints (int id, int lfoIndex, std::vector<PitchPoint> points);
    void setPitchLfoSpeedPoints (int id, int lfoIndex, std::vector<PitchPoint> points);
    void setPitchLfoSpeedMode (int id, int lfoIndex, int mode); // 0 start, 1 end, 2 both ends locked
    void clearChop (int id);

    // ---- CC automation lanes (locked; see CCLaneEditing.cpp). Every change publishes the lanes
    // with a new CC version. ----
    struct CCPointRef
    {
        int index = -1;
        double time = 0.0;

        bool operator== (const CCPointRef&) const = default;
    };

    // colourIndex < 0 takes the palette entry of the current lane count. Returns the new id.
    int addCCLane (int ccNumber, const std::string& name, int colourIndex);
    void removeCCLane (int laneId);
    // A copy of the lane (nothing handed out can dangle when the lanes are replaced).
    std::optional<CCAutomationLane> findCCLane (int laneId);
    // Runs fn (CCAutomationLane&) under the lock, keeps the lane's id and publishes. fn must not
    // call back into this sequence. False when no lane carries the id.
    template <typename Fn> bool editCCLane (int laneId, Fn&& fn);
    void renameCCLane (int laneId, const std::string& name);
    void setCCLanePoints (int laneId, std::vector<AutomationPoint> points);
    void addCCPoints (int laneId, const std::vector<AutomationPoint>& recorded);
    void insertCCPoint (int laneId, double time, double value);
    void setCCPoint (int laneId, int index, double time, double value);
    void deleteCCPoint (int laneId, int index);
    std::vector<CCPointRef> findCCPointsInRange (int laneId, double t0, double t1);
    // A group drag: entries hold the indices and times taken when the drag began.
    void shiftCCPoints (int laneId, const std::vector<CCPointRef>& dragStart, double previousOffset, double newOffset);
    std::vector<CCPointRef> duplicateCCPointsInRange (int laneId, double t0, double t1);
    void addCCLaneLfo (int laneId, CCLaneLfo lfo); // overlapped records go
    void removeCCLaneLfo (int laneId, int lfoIndex);
    std::uint64_t getCCVersion() const noexcept { return ccVersion.load (std::memory_order_acquire); }

    // ---- Publication (the caller holds the lock) ----
    void publishNotes();
    void publishCCLanes (std::uint64_t newVersion);
    // Frees retired snapshots except the one the audio thread names in its hazard slot.
    void reclaimRetiredNotes();
    void reclaimRetiredCCLanes();

    // Memory the notes of this sequence hold together: the edited list, the undo and redo steps, the
    // stored states and the published snapshots, each shared note counted once (locked).
    std::size_t noteMemoryBytes();

    // ---- Audio thread (lock-free, no allocation) ----
    SnapshotGuard acquireNotesSnapshot() noexcept;
    CCSnapshotGuard acquireCCLanesSnapshot() noexcept;
    // Rebuilds the send cache when the snapshot's version differs from the one it was built for:
    // one entry per lane (at most kCCSendCacheSize), nothing sent yet.
    void updateCCSendCache (const PublishedCCLanes& snapshot) noexcept;
    // Makes every lane's value be sent again.
    void resetCCSendCache() noexcept;

    // ---- Undo and redo (locked unless marked) ----
    void pushUndoState();
    void pushUndoStateLocked(); // under the caller's lock
    bool canUndo();
    int getUndoDepth(); // steps Undo can take back
    bool canRedo();
    void undo();
    void redo();
    // Forgets the newest undo step without restoring it and leaves the redo list alone: a dialog that
    // pushed a step and is cancelled after putting everything back exactly. Nothing when empty. When
    // that step was pushed by pushUndoStateKeepingRedo and nothing else touched the history since,
    // the redo list it set aside comes back.
    void dropNewestUndoStep();
    // An undo step for a tool that may still be cancelled without a trace: the redo list is set aside
    // instead of cleared. Any other push, undo or redo forgets what was set aside.
    void pushUndoStateKeepingRedo();
    int getRedoDepth(); // steps Redo can bring back

    // ---- Sequence states (locked unless marked) ----
    StateListPtr getStates();
    int getCurrentStateId();
    int getNextStateId();
    int getPlayingStateId();
    int getAutoSavedStateId();
    // Installs states read from a file; stored notes get fresh ids. Publishes nothing.
    void setStates (StateList list, int current, int next);
    // Takes the other sequence's state list and current and next ids; publishes nothing.
    void shareStatesFrom (NoteSequence& other);
    // Lets a stored state play in place of the edited notes (or the edited notes again, for the
    // current state). False for an unknown state or one without notes.
    bool playState (int id);
    void clearPlayingState();
    // Makes the playing state the edited one.
    bool editPlayingState();
    // Switches the edited notes to a stored state, saving the edited notes first (into the current
    // state, or into a new automatic state when they are unsaved). Pushes an undo step.
    bool switchToState (int id);
    bool switchToStateLocked (int id); // under the caller's lock
    // Saves the edited notes as a new state (named after its position when name is empty) and makes
    // it current. Returns its id, 0 when the list is full.
    int addState (const std::string& name);
    bool deleteState (int id);
    bool keepOnlyState (int id);
    // Gives a stored state another name; no undo step, nothing published. False for an unknown id.
    bool renameState (int id, const std::string& name);
    // Under the caller's lock: gives the state with this id in `list` copies of the edited notes and lanes.
    void storeIntoState (StateList& list, int id);

    // ---- Fields (the mutex guards all except those marked audio and the CC send cache) ----
    int nextStackGroupId = 1;
    int autoSavedStateId = 0;
    StateListPtr states;
    int currentStateId = 0;
    int nextStateId = 1;
    StateNotes playingStateNotes;
    int playingStateId = 0;

    std::mutex mutex;

    LiveNoteList notes; // in insertion order
    bool keepPlayValues = false; // snapshots also carry the notes to play as values (small sequences)
    std::atomic<std::uint64_t> version{0};
    std::shared_ptr<const PublishedNotes> publishedNotes;
    std::vector<std::shared_ptr<const PublishedNotes>> retiredNotes;
    std::atomic<const PublishedNotes*> liveNotes{nullptr};  // audio: what the reader takes
    std::atomic<const PublishedNotes*> notesInUse{nullptr}; // audio: hazard slot
    int nextNoteId = 1;
    int batchDepth = 0;
    bool publishDeferred = false;

    // Running groove: written under the mutex, read by the play engine without it.
    std::atomic<float> grooveSwing{0.0f};
    std::atomic<float> grooveCurve{0.0f};
    std::atomic<int> grooveDivision{4};
    std::atomic<bool> grooveActive{false};

    std::deque<UndoStep> undoSteps; // newest at the back
    std::deque<UndoStep> redoSteps;
    std::deque<UndoStep> setAsideRedoSteps; // kept by pushUndoStateKeepingRedo
    bool redoSetAside = false;

    CCLaneList ccLanes;
    std::atomic<std::uint64_t> ccVersion{1};
    int nextCCLaneId = 1;
    std::shared_ptr<const PublishedCCLanes> publishedCCLanes;
    std::vector<std::shared_ptr<const PublishedCCLanes>> retiredCCLanes;
    std::atomic<const PublishedCCLanes*> liveCCLanes{nullptr};  // audio
    std::atomic<const PublishedCCLanes*> ccLanesInUse{nullptr}; // audio: hazard slot
    bool ccDirty = false;                                       // lanes changed in place and wait for publication

    // Play-engine state, audio thread only.
    std::array<CCSendEntry, kCCSendCacheSize> ccSendCache{};
    std::uint64_t ccSendCount = 0;
    std::uint64_t ccSendVersion = 0;

private:
    // The note to change (a note still shared is copied first); null when no note has the id.
    NoteData* findNoteLocked (int id);
    const NoteData* peekNoteLocked (int id) const noexcept;
    std::ptrdiff_t indexOfLocked (int id) const noexcept;
    CCAutomationLane* findCCLaneLocked (int laneId) noexcept;
    std::vector<PitchPoint>* pointListLocked (int id, int lane, int index, NoteData** owner);
    PitchLfo* pitchLfoLocked (int id, int lfoIndex, NoteData** owner);
    void setLanePoints (int id, int lane, std::vector<PitchPoint> points);
    void addLanePoint (int id, int lane, double time, double value);
    void moveLanePoint (int id, int lane, int index, double time, double value);
    void deleteLanePoint (int id, int lane, int index);
    void rebaseBy (NoteData& note, int semitones);
    template <typename Fn> void editPitchLfo (int id, int lfoIndex, Fn&& fn);

    UndoStep captureStep (bool moveModelOut);
    void restoreFrom (UndoStep& step);
    void clearPlayingStateLocked() noexcept;
    void raiseNextNoteIdAboveNotes() noexcept;
    void raiseNextCCLaneId() noexcept;
    void publishCCLanesWithNewVersion();
};

template <typename Fn> bool NoteSequence::editNote (int id, Fn&& fn)
{
    std::lock_guard<std::mutex> lock (mutex);
    NoteData* note = findNoteLocked (id);
    if (note == nullptr)
        return false;
    fn (*note);
    note->id = id;
    clampNoteFields (*note);
    publishNotes();
    return true;
}

template <typename Fn> bool NoteSequence::editCCLane (int laneId, Fn&& fn)
{
    std::lock_guard<std::mutex> lock (mutex);
    CCAutomationLane* lane = findCCLaneLocked (laneId);
    if (lane == nullptr)
        return false;
    fn (*lane);
    lane->id = laneId;
    publishCCLanesWithNewVersion();
    return true;
}

// Name of an unnamed state at a position: "A".."Z" for 0..25, then "S" and the position + 1 ("S27").
std::string stateLabel (int index);

static_assert (std::atomic<const NoteSequence::PublishedNotes*>::is_always_lock_free);
static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
