/*
 * Keeps the bank of patterns, tracks and clips: hands out ids, retires patterns and ties a pattern
 * to the live sequence. Patterns are held through unique_ptr, so their addresses survive growth of
 * the list, while tracks and clips sit directly in vectors and may move when one is added. The id
 * counters are raised past ids supplied from outside, and clearing the bank starts them again at
 * 1. Cleared patterns pass through a bounded removed list before they are destroyed.
 * ensureBoundPattern combines these steps, filling an empty bank before it looks for a pattern to
 * bind.
 */
#include "model/Patterns.h"

#include <algorithm>
#include <climits>

namespace
{
    // Explicit ids must leave room for the counter to move past them.
    bool isUsableId (int id) noexcept
    {
        return id >= 1 && id < INT_MAX;
    }

    // With the counter at 5, id 9 gives 10 and id 3 leaves 5. INT_MAX also leaves the counter as
    // it is, because adding one to it would overflow.
    int raisedPast (int counter, int id) noexcept
    {
        return id < INT_MAX && id >= counter ? id + 1 : counter;
    }

    // Whether dropping the sequence would lose anything the user made.
    bool holdsContent (NoteSequence& seq)
    {
        if (seq.getNoteCount() > 0 || !seq.getCCLanes().empty())
            return true;
        // The handle may be null, so it is tested before the list behind it is read.
        const auto states = seq.getStates();
        return states && !states->empty();
    }
} // namespace

// ---- Track ----

void Track::sortClips()
{
    std::stable_sort (clips.begin(), clips.end(),
                      [] (const Clip& a, const Clip& b) { return a.startBeat < b.startBeat; });
}

// ---- Pattern ----

Pattern::Pattern (int patternId, std::string patternName, double beats)
    : id (patternId), name (std::move (patternName)), ownedSequence (std::make_unique<NoteSequence>()),
      sequence (ownedSequence.get())
{
    // The initialisers above rely on ownedSequence being declared before sequence: members are
    // built in declaration order, and sequence takes its pointer from ownedSequence. A NaN length
    // fails the setter's comparison and becomes 0.25.
    setLengthBeats (beats);
}

void Pattern::bindSequence (NoteSequence& other)
{
    runtimeFlag = false;
    // Without this early return, the pattern's own sequence would be moved to the retired list and
    // ownsSequence() would turn false.
    if (&other == ownedSequence.get())
    {
        sequence = &other;
        return;
    }
    if (ownedSequence)
        retiredSequences.push_back (std::move (ownedSequence));
    // Only a plain pointer is kept, so `other` must outlive its use by this pattern.
    sequence = &other;
}

Pattern* findPatternById (const std::vector<std::unique_ptr<Pattern>>& patterns, int id) noexcept
{
    for (const auto& p : patterns)
        if (p && p->id == id)
            return p.get();
    return nullptr;
}

// ---- PatternBank ----

Pattern* PatternBank::appendPattern (int id, std::string name, double lengthBeats)
{
    // The id is not checked here; both callers have already refused unusable and duplicate ids.
    patternList.push_back (std::make_unique<Pattern> (id, std::move (name), lengthBeats));
    changed = true;
    return patternList.back().get();
}

Pattern* PatternBank::addPattern (const std::string& name, double lengthBeats)
{
    // The counter is always above every pattern's id; it stops at the top of the range rather than
    // wrapping into ids already handed out.
    const int id = nextPatternNumber;
    if (!isUsableId (id) || findPatternById (patternList, id) != nullptr)
        return nullptr;
    // Advanced only after the checks, so a refused call leaves the counter alone.
    nextPatternNumber = id + 1;
    return appendPattern (id, name.empty() ? "Pattern " + std::to_string (id) : name, lengthBeats);
}

Pattern* PatternBank::addPatternWithId (int id, const std::string& name, double lengthBeats)
{
    if (!isUsableId (id) || findPatternById (patternList, id) != nullptr)
        return nullptr;
    nextPatternNumber = raisedPast (nextPatternNumber, id);
    return appendPattern (id, name, lengthBeats);
}

void PatternBank::restoreIdCounters (int nextPattern, int nextTrack, int nextClip) noexcept
{
    auto raise = [] (int& counter, int stored) {
        if (stored > counter && stored < INT_MAX)
            counter = stored;
    };
    raise (nextPatternNumber, nextPattern);
    raise (nextTrackNumber, nextTrack);
    raise (nextClipNumber, nextClip);
}

Track& PatternBank::addTrack (const std::string& name)
{
    const int id = nextTrackNumber;
    if (nextTrackNumber < INT_MAX)
        ++nextTrackNumber;
    Track t;
    t.id = id;
    t.name = name.empty() ? "Track " + std::to_string (id) : name;
    trackList.push_back (std::move (t));
    changed = true;
    return trackList.back();
}

// The returned pointer is into trackList, so adding another track may invalidate it.
Track* PatternBank::addTrackWithId (int id, const std::string& name)
{
    if (!isUsableId (id) ||
        std::any_of (trackList.begin(), trackList.end(), [id] (const Track& t) { return t.id == id; }))
        return nullptr;
    nextTrackNumber = raisedPast (nextTrackNumber, id);
    Track t;
    t.id = id;
    t.name = name.empty() ? "Track " + std::to_string (id) : name;
    trackList.push_back (std::move (t));
    changed = true;
    return &trackList.back();
}

// The clip goes last whatever its start beat, and the order by time comes from Track::sortClips.
// The reference is into track.clips and may not survive the next clip added there.
Clip& PatternBank::addClip (Track& track, int clipId, int patternId)
{
    Clip c;
    c.id = clipId;
    c.patternId = patternId;
    track.clips.push_back (std::move (c));
    nextClipNumber = raisedPast (nextClipNumber, clipId);
    changed = true;
    return track.clips.back();
}

void PatternBank::clearPatterns()
{
    // Moving leaves null pointers behind, so the clear below destroys no pattern. With 60 patterns
    // already removed and 10 in the bank, the list reaches 70 and the 6 at its front, the oldest,
    // are destroyed.
    for (auto& p : patternList)
        removedList.push_back (std::move (p));
    patternList.clear();
    if (removedList.size() > kMaxRemovedPatterns)
        removedList.erase (removedList.begin(), removedList.begin() + static_cast<std::ptrdiff_t> (
                                                                          removedList.size() - kMaxRemovedPatterns));
    changed = true;
}

void PatternBank::clearAll()
{
    clearPatterns();
    trackList.clear();
    markerList.clear();
    nextPatternNumber = 1;
    nextClipNumber = 1;
    nextTrackNumber = 1;
    armed = 0;
    changed = true;
}

void PatternBank::resetToDefault (double beats)
{
    clearAll();
    addPattern ("Pattern 1", std::max (beats, kDefaultPatternBeats));
    addTrack ("MAIN");
    changed = true;
}

void PatternBank::freeRetired()
{
    removedList.clear();
}

Pattern* PatternBank::firstBoundPattern() const noexcept
{
    for (const auto& p : patternList)
        if (!p->ownsSequence())
            return p.get();
    return nullptr;
}

Pattern* ensureBoundPattern (PatternBank& bank, NoteSequence& live)
{
    constexpr double kLivePatternBeats = 16.0;

    if (bank.patterns().empty())
        bank.resetToDefault (kLivePatternBeats);
    bank.changed = true;

    for (const auto& p : bank.patterns())
        if (p->sequence == &live)
            return p.get();

    Pattern* first = bank.patterns().front().get();
    // The ownership test must come first: a pattern bound elsewhere has a null ownedSequence,
    // which the second test would dereference.
    if (!first->ownsSequence() || !holdsContent (*first->ownedSequence))
    {
        first->bindSequence (live);
        return first;
    }

    Pattern* added = bank.addPattern ("Pattern " + std::to_string (bank.nextPatternId()), kLivePatternBeats);
    if (added != nullptr)
        added->bindSequence (live);
    // Null when addPattern had no usable id left.
    return added;
}
