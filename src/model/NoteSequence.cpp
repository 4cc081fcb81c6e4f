/*
 * Holds the edited notes and CC lanes and hands them to the audio thread as immutable snapshots.
 * An edit locks the mutex, changes the list and publishes: a new snapshot is built, its pointer
 * swapped in, and the old one retired until the hazard slot no longer names it. The reader claims
 * a snapshot by writing its pointer to that slot, and the guard clears the slot when done. Note
 * edits inside a batch share one publication at its end, while CC lanes go out at once under a
 * version counter of their own.
 */
#include "model/NoteSequence.h"

#include <algorithm>
#include <unordered_set>

namespace
{
    // An empty guard returns references to these lists, so they must outlive every call.
    const SharedNoteList kNoNotes;
    const NoteSequence::CCLaneList kNoLanes;

    using Lock = std::lock_guard<std::mutex>;

    void addDefaultLine (std::vector<PitchPoint>& lane, double value)
    {
        // Only an empty lane is filled; the two points make a flat line over the whole note, from
        // time 0 to 1.
        if (!lane.empty())
            return;
        PitchPoint start, end;
        start.time = 0.0;
        start.value = value;
        end.time = 1.0;
        end.value = value;
        lane = {start, end};
    }
} // namespace

// ---- Guards ----

NoteSequence::SnapshotGuard::SnapshotGuard (SnapshotGuard&& other) noexcept
    : sequence (other.sequence), snapshot (other.snapshot)
{
    // The source must be emptied, or its destructor would clear the hazard slot while this guard
    // still reads the snapshot.
    other.sequence = nullptr;
    other.snapshot = nullptr;
}

NoteSequence::SnapshotGuard& NoteSequence::SnapshotGuard::operator= (SnapshotGuard&& other) noexcept
{
    // Assigning a guard to itself must do nothing, because release() would drop the snapshot it is
    // meant to keep.
    if (this != &other)
    {
        release();
        sequence = other.sequence;
        snapshot = other.snapshot;
        other.sequence = nullptr;
        other.snapshot = nullptr;
    }
    return *this;
}

const SharedNoteList& NoteSequence::SnapshotGuard::notes() const noexcept
{
    return snapshot ? snapshot->notes : kNoNotes;
}

const SharedNoteList& NoteSequence::SnapshotGuard::notesToPlay() const noexcept
{
    return snapshot ? snapshot->notesToPlay() : kNoNotes;
}

std::span<const NoteData> NoteSequence::SnapshotGuard::playValues() const noexcept
{
    // Empty both without a snapshot and for one published while keepPlayValues was off.
    if (snapshot == nullptr || snapshot->playValues == nullptr)
        return {};
    return std::span<const NoteData> (*snapshot->playValues);
}

void NoteSequence::SnapshotGuard::release() noexcept
{
    // The release order makes the reader's last accesses to the snapshot happen before a publisher
    // that sees the empty slot frees it. A second call finds no sequence and leaves the slot
    // alone.
    if (sequence != nullptr)
        sequence->notesInUse.store (nullptr, std::memory_order_release);
    sequence = nullptr;
    snapshot = nullptr;
}

NoteSequence::CCSnapshotGuard::CCSnapshotGuard (CCSnapshotGuard&& other) noexcept
    : sequence (other.sequence), snapshot (other.snapshot)
{
    other.sequence = nullptr;
    other.snapshot = nullptr;
}

NoteSequence::CCSnapshotGuard& NoteSequence::CCSnapshotGuard::operator= (CCSnapshotGuard&& other) noexcept
{
    if (this != &other)
    {
        release();
        sequence = other.sequence;
        snapshot = other.snapshot;
        other.sequence = nullptr;
        other.snapshot = nullptr;
    }
    return *this;
}

const NoteSequence::CCLaneList& NoteSequence::CCSnapshotGuard::lanes() const noexcept
{
    return snapshot ? snapshot->lanes : kNoLanes;
}

void NoteSequence::CCSnapshotGuard::release() noexcept
{
    if (sequence != nullptr)
        sequence->ccLanesInUse.store (nullptr, std::memory_order_release);
    sequence = nullptr;
    snapshot = nullptr;
}

// ---- Construction ----

NoteSequence::NoteSequence() : states (std::make_shared<const StateList>())
{
    // Separate allocations (not make_shared) so that a snapshot's memory goes the moment it is released.
    publishedNotes = std::shared_ptr<const PublishedNotes> (new PublishedNotes{0, {}, {}, {}});
    // An empty snapshot is live from the start, so a reader gets an empty list and not a null
    // pointer.
    liveNotes.exchange (publishedNotes.get(), std::memory_order_seq_cst);

    // This first version is 1 while ccSendVersion starts at 0, so the first updateCCSendCache call
    // sees a difference and builds the cache.
    publishedCCLanes = std::shared_ptr<const PublishedCCLanes> (new PublishedCCLanes{ccVersion.load(), {}});
    liveCCLanes.exchange (publishedCCLanes.get(), std::memory_order_seq_cst);
}

NoteSequence::~NoteSequence() = default;

// ---- Reads ----

NoteSequence::NoteList NoteSequence::getNotes()
{
    Lock lock (mutex);
    return notes.view().values();
}

SharedNoteList NoteSequence::getSharedNotes()
{
    Lock lock (mutex);
    return notes.share();
}

int NoteSequence::getNoteCount()
{
    Lock lock (mutex);
    return static_cast<int> (notes.size());
}

int NoteSequence::countSoloNotes()
{
    Lock lock (mutex);
    return static_cast<int> (std::count_if (notes.begin(), notes.end(), [] (const NoteData& n) { return n.solo; }));
}

NoteSequence::CCLaneList NoteSequence::getCCLanes()
{
    Lock lock (mutex);
    return ccLanes;
}

// ---- Whole-list edits ----

int NoteSequence::insertNote (NoteData note)
{
    Lock lock (mutex);
    clampNoteFields (note);
    // Whatever id the caller passed in is overwritten.
    note.id = nextNoteId++;
    addDefaultLine (note.pressurePoints, 1.0);
    addDefaultLine (note.slidePoints, 0.5);
    addDefaultLine (note.panPoints, 0.5);
    // Read before the move below, after which the note's contents can't be relied on.
    const int id = note.id;
    notes.push_back (std::move (note));
    publishNotes();
    return id;
}

std::vector<int> NoteSequence::restoreNotes (NoteList notesBack)
{
    Lock lock (mutex);
    std::vector<int> ids;
    for (auto& note : notesBack)
    {
        clampNoteFields (note);
        // The search also covers notes appended earlier in this loop. With ids 5 and 5, neither
        // stored yet, and nextNoteId at 9, the first keeps 5 and the second gets 9.
        if (note.id <= 0 || findNoteLocked (note.id) != nullptr)
            note.id = nextNoteId++;
        ids.push_back (note.id);
        notes.push_back (std::move (note));
    }
    // Kept ids can lie above the counter: after restoring id 12 with the counter at 9, the next id
    // is 13.
    raiseNextNoteIdAboveNotes();
    raiseNextStackGroupId();
    publishNotes();
    return ids;
}

void NoteSequence::clearNotes()
{
    Lock lock (mutex);
    // The id counter isn't reset, so a note inserted later doesn't take over a cleared note's id.
    notes.clear();
    publishNotes();
}

void NoteSequence::setNotes (const NoteList& newNotes)
{
    Lock lock (mutex);
    notes.assign (newNotes);
    raiseNextNoteIdAboveNotes();
    raiseNextStackGroupId();
    publishNotes();
}

void NoteSequence::setSharedNotes (const SharedNoteList& newNotes)
{
    Lock lock (mutex);
    notes.assign (newNotes);
    raiseNextNoteIdAboveNotes();
    raiseNextStackGroupId();
    publishNotes();
}

void NoteSequence::setNotesRenumbered (const NoteList& newNotes)
{
    Lock lock (mutex);
    notes.assign (newNotes);
    // Drawing each id from the counter leaves it above them all, so only the stack groups, which
    // keep their given numbers, need a raise afterwards.
    for (std::size_t i = 0; i < notes.size(); ++i)
        notes.edit (i).id = nextNoteId++;
    raiseNextStackGroupId();
    publishNotes();
}

void NoteSequence::raiseNextStackGroupId()
{
    // With the counter at 5 and groups 0, 3 and 7, only 7 moves it, to 8.
    for (const auto& n : notes)
        if (n.stackGroup >= nextStackGroupId)
            nextStackGroupId = n.stackGroup + 1;
}

void NoteSequence::raiseNextNoteIdAboveNotes() noexcept
{
    for (const auto& n : notes)
        if (n.id >= nextNoteId)
            nextNoteId = n.id + 1;
}

void NoteSequence::raiseNextCCLaneId() noexcept
{
    for (const auto& lane : ccLanes)
        if (lane.id >= nextCCLaneId)
            nextCCLaneId = lane.id + 1;
}

void NoteSequence::setCCLanes (CCLaneList lanes)
{
    Lock lock (mutex);
    ccLanes = std::move (lanes);
    raiseNextCCLaneId();
    publishCCLanesWithNewVersion();
}

void NoteSequence::beginBatch()
{
    Lock lock (mutex);
    // The mutex is free between beginBatch and endBatch, so note edits from other threads in that
    // time are held back too.
    ++batchDepth;
}

void NoteSequence::endBatch()
{
    Lock lock (mutex);
    if (batchDepth < 1)
        return;
    // Ending an inner batch (depth 2 to 1) publishes nothing, nor does an outermost one in which
    // nothing asked to publish. The depth is already 0 here, so publishNotes goes through.
    if (--batchDepth == 0 && publishDeferred)
    {
        publishDeferred = false;
        publishNotes();
    }
}

// ---- Publication ----

void NoteSequence::publishNotes()
{
    if (batchDepth >= 1)
    {
        publishDeferred = true;
        return;
    }

    // A relaxed load is enough, since the version is written only here and under the mutex.
    const std::uint64_t v = version.load (std::memory_order_relaxed) + 1;
    std::shared_ptr<NoteList> values;
    // The values come from the same source notesToPlay() picks, so both views of a snapshot agree.
    if (keepPlayValues)
        values = std::make_shared<NoteList> (playingStateNotes ? playingStateNotes->values() : notes.view().values());
    std::shared_ptr<const PublishedNotes> next (
        new PublishedNotes{v, notes.share(), playingStateNotes, std::move (values)});

    // The old snapshot is still live here and may be in use, so it is kept in the retired list and
    // not freed.
    if (publishedNotes)
        retiredNotes.push_back (std::move (publishedNotes));
    publishedNotes = std::move (next);
    // The exchange must be ordered before the reclaim's read of the hazard slot: a reader that sets
    // its hazard after that read then sees the new pointer on its check and retries.
    liveNotes.exchange (publishedNotes.get(), std::memory_order_seq_cst);
    // Stored after the swap, so a thread that sees the new version also finds this snapshot or a
    // later one.
    version.store (v, std::memory_order_release);

    reclaimRetiredNotes();
}

void NoteSequence::publishCCLanes (std::uint64_t newVersion)
{
    std::shared_ptr<const PublishedCCLanes> next (new PublishedCCLanes{newVersion, ccLanes});

    if (publishedCCLanes)
        retiredCCLanes.push_back (std::move (publishedCCLanes));
    publishedCCLanes = std::move (next);
    liveCCLanes.exchange (publishedCCLanes.get(), std::memory_order_seq_cst);
    // The snapshot copied the lanes as they are now, in-place changes included, so none are left
    // waiting.
    ccDirty = false;

    reclaimRetiredCCLanes();
}

void NoteSequence::publishCCLanesWithNewVersion()
{
    // fetch_add returns the old value, so the 1 is added again to get the new version.
    publishCCLanes (ccVersion.fetch_add (1, std::memory_order_seq_cst) + 1);
}

void NoteSequence::reclaimRetiredNotes()
{
    const PublishedNotes* inUse = notesInUse.load (std::memory_order_seq_cst);
    // At most one retired snapshot survives, the one the slot names; it goes at a later
    // publication, once the reader has let go. Freeing happens here, on the publishing side, and
    // not on the audio thread.
    std::erase_if (retiredNotes, [inUse] (const auto& snapshot) { return snapshot.get() != inUse; });
}

void NoteSequence::reclaimRetiredCCLanes()
{
    const PublishedCCLanes* inUse = ccLanesInUse.load (std::memory_order_seq_cst);
    std::erase_if (retiredCCLanes, [inUse] (const auto& snapshot) { return snapshot.get() != inUse; });
}

// ---- Audio thread ----

NoteSequence::SnapshotGuard NoteSequence::acquireNotesSnapshot() noexcept
{
    // The pointer isn't followed until the check passes. If the reader loads A and a publisher
    // swaps in B and frees A before the slot is written, the check sees B, and the loop claims B
    // instead.
    const PublishedNotes* p;
    do
    {
        p = liveNotes.load (std::memory_order_seq_cst);
        notesInUse.exchange (p, std::memory_order_seq_cst);
    } while (liveNotes.load (std::memory_order_seq_cst) != p);
    return SnapshotGuard (this, p);
}

NoteSequence::CCSnapshotGuard NoteSequence::acquireCCLanesSnapshot() noexcept
{
    const PublishedCCLanes* p;
    do
    {
        p = liveCCLanes.load (std::memory_order_seq_cst);
        ccLanesInUse.exchange (p, std::memory_order_seq_cst);
    } while (liveCCLanes.load (std::memory_order_seq_cst) != p);
    return CCSnapshotGuard (this, p);
}

void NoteSequence::updateCCSendCache (const PublishedCCLanes& snapshot) noexcept
{
    // An unchanged version keeps the values already sent, so the call can be repeated for the same
    // snapshot.
    if (snapshot.version == ccSendVersion)
        return;
    ccSendVersion = snapshot.version;
    // Lanes past the cache size get no entry: 2000 lanes give 1024.
    ccSendCount = std::min<std::uint64_t> (snapshot.lanes.size(), kCCSendCacheSize);
    for (std::uint64_t i = 0; i < ccSendCount; ++i)
        ccSendCache[i] = {snapshot.lanes[i].id, -1};
}

void NoteSequence::resetCCSendCache() noexcept
{
    // The lane ids stay, so the cache remains valid for its version and only the sent values are
    // forgotten.
    for (std::uint64_t i = 0; i < ccSendCount && i < kCCSendCacheSize; ++i)
        ccSendCache[i].lastValueSent = -1;
}

// ---- Memory ----

std::size_t NoteSequence::noteMemoryBytes()
{
    Lock lock (mutex);
    // One set goes through every count below, so a note shared by several lists adds its bytes
    // once.
    std::unordered_set<const void*> counted;
    std::size_t bytes = notes.view().countBytes (counted);
    for (const auto& step : undoSteps)
        bytes += step.notes.countBytes (counted);
    for (const auto& step : redoSteps)
        bytes += step.notes.countBytes (counted);
    // The state list and a state's notes can each be null.
    if (states)
        for (const auto& s : *states)
            if (s.notes)
                bytes += s.notes->countBytes (counted);
    if (publishedNotes)
        bytes += publishedNotes->notes.countBytes (counted);
    // Retired snapshots still take memory until they are reclaimed.
    for (const auto& r : retiredNotes)
        bytes += r->notes.countBytes (counted);
    return bytes;
}
