#pragma once

#include "model/CCAutomationLane.h"
#include "model/NoteData.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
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
// An id or index that matches nothing makes an operation do nothing. No edit records undo by itself:
// callers call pushUndoState before an edit the user can undo.
class NoteSequence
{
public:
    static constexpr int kMaxUndoSteps = 100;
    static constexpr int kMaxStates = 8;
    static constexpr int kCCSendCacheSize = 1024;

    using NoteList = std::vector<NoteData>;
    using CCLaneList = std::vector<CCAutomationLane>;

    // Immutable once published. A reader that finds playingStateNotes set plays those instead of notes.
    struct PublishedNotes
    {
        std::uint64_t version = 0;
        NoteList notes;
        std::shared_ptr<const NoteList> playingStateNotes;

        const NoteList& notesToPlay() const noexcept { return playingStateNotes ? *playingStateNotes : notes; }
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
        std::shared_ptr<const NoteList> notes;     // null: the state cannot be played or switched to
        std::shared_ptr<const CCLaneList> ccLanes; // null: switching leaves the CC lanes as they are
        bool userCreated = false;                  // false for the state a switch saved automatically
    };

    using StateList = std::vector<SequenceState>;
    using StateListPtr = std::shared_ptr<const StateList>;

    // One whole-model step of the undo or redo history.
    struct UndoStep
    {
        NoteList notes;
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

        const NoteList& notes() const noexcept;       // the snapshot's edited notes
        const NoteList& notesToPlay() const noexcept; // the playing state's notes when one plays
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
    int getNoteCount();
    int countSoloNotes();
    // Notes version, read without the lock; may briefly lag the newest snapshot's version.
    std::uint64_t getVersion() const noexcept { return version.load (std::memory_order_acquire); }
    CCLaneList getCCLanes();

    // Gives the note the next id, fills every empty expression lane with its default line, appends
    // it and publishes. Returns the id.
    int insertNote (NoteData note);
    void clearNotes();
    // Keeps the given ids and raises the id and stack-group counters above them (never lowers them).
    void setNotes (const NoteList& newNotes);
    // Gives every note a fresh id in input order.
    void setNotesRenumbered (const NoteList& newNotes);
    // Unlocked: the caller holds the lock or owns the sequence alone.
    void raiseNextStackGroupId();
    void setCCLanes (CCLaneList lanes);

    // Edits inside a batch publish once, when the outermost batch ends.
    void beginBatch();
    void endBatch();

    // ---- Publication (the caller holds the lock) ----
    void publishNotes();
    void publishCCLanes (std::uint64_t newVersion);
    // Frees retired snapshots except the one the audio thread names in its hazard slot.
    void reclaimRetiredNotes();
    void reclaimRetiredCCLanes();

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
    bool canRedo();
    void undo();
    void redo();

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
    // Under the caller's lock: gives the state with this id in `list` copies of the edited notes and lanes.
    void storeIntoState (StateList& list, int id);

    // ---- Fields (the mutex guards all except those marked audio and the CC send cache) ----
    int nextStackGroupId = 1;
    int autoSavedStateId = 0;
    StateListPtr states;
    int currentStateId = 0;
    int nextStateId = 1;
    std::shared_ptr<const NoteList> playingStateNotes;
    int playingStateId = 0;

    std::mutex mutex;

    NoteList notes; // in insertion order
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
    UndoStep captureStep (bool moveModelOut);
    void restoreFrom (UndoStep& step);
    void clearPlayingStateLocked() noexcept;
    void raiseNextNoteIdAboveNotes() noexcept;
    void raiseNextCCLaneId() noexcept;
    void publishCCLanesWithNewVersion();
};

// Name of an unnamed state at a position: "A".."Z" for 0..25, then "S" and the position + 1 ("S27").
std::string stateLabel (int index);

static_assert (std::atomic<const NoteSequence::PublishedNotes*>::is_always_lock_free);
static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
