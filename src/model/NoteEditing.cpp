/*
 * Edits whole notes while holding the sequence's mutex and announces the result through
 * publishNotes before the lock is released. Public methods take the lock themselves, whereas the
 * helpers ending in Locked expect it to be held, and the pointers they return are used only under
 * it. A length change follows a fixed order: count the pinned lane ends, re-time points and LFOs,
 * put the pinned ends back, then sync the LFOs to their anchors. Curve times are fractions of the
 * note, so a plain move leaves them alone, while CC lanes are stretched in beats.
 */
#include "model/CurveEvaluation.h"
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>
#include <map>

// Whole-note operations of the sequence: adding, replacing and removing notes, moving and resizing
// them with their curves, scalar fields, colours, stack groups, re-basing and the time stretch.

namespace
{
    using Lock = std::lock_guard<std::mutex>;

    constexpr double kMinLength = NoteData::kMinLengthBeats;
    // An old length at or below this is not used as a ratio, so the curves are not re-timed from
    // it.
    constexpr double kLengthEpsilon = 0.0001;

    // Fills only an empty lane; a caller that wants to reset one has to clear it first.
    void giveDefaultLine (std::vector<PitchPoint>& lane, double value)
    {
        if (!lane.empty())
            return;
        PitchPoint start, end;
        start.value = value;
        end.time = 1.0;
        end.value = value;
        lane = {start, end};
    }

    // The values equal the ones pressureAt, slideAt and panAt return for an empty lane, so filling
    // the lanes does not change how the note reads.
    void giveDefaultLanes (NoteData& note)
    {
        giveDefaultLine (note.pressurePoints, 1.0);
        giveDefaultLine (note.slidePoints, 0.5);
        giveDefaultLine (note.panPoints, 0.5);
    }

    double clampUnit (double t) noexcept
    {
        if (!(t > 0.0))
            return 0.0;
        return t < 1.0 ? t : 1.0;
    }

    // NaN lengths and starts fall to the lower bound rather than passing the comparison.
    double atLeast (double value, double lowest) noexcept
    {
        return value > lowest ? value : lowest;
    }

    // NaN fails both comparisons and comes back unchanged, which is why code here that may pass a
    // NaN double tests isnan first.
    template <typename T> T clampTo (T value, T lo, T hi) noexcept
    {
        return value < lo ? lo : (value > hi ? hi : value);
    }

    // Works for any time unit: the note edits pass maps of fractions, stretchTime a map of beats.
    // Handle x values are distances and take only the scale.
    template <typename Fn> void retimePoints (std::vector<PitchPoint>& points, double handleScale, Fn&& map)
    {
        for (auto& p : points)
        {
            p.time = map (p.time);
            p.handleInX *= handleScale;
            p.handleOutX *= handleScale;
        }
    }

    // 1.5 gives 2 and -1.5 gives -2. The bound also keeps the cast within the range of int.
    int roundHalfAway (double v) noexcept
    {
        const double r = std::round (v);
        if (!(std::abs (r) < 1.0e6)) // NaN or absurd curve values rebase nothing
            return 0;
        return static_cast<int> (r);
    }
} // namespace

// ---- Lookups and ranges ----

void NoteSequence::clampNoteFields (NoteData& note) noexcept
{
    // Run whenever a complete note is stored, so the list holds these fields in range whatever the
    // caller passed in.
    note.noteNumber = clampTo (note.noteNumber, 0, 127);
    note.startBeat = atLeast (note.startBeat, 0.0);
    note.lengthBeats = atLeast (note.lengthBeats, kMinLength);
    note.velocity = clampTo (note.velocity, 1, 127);
    note.releaseVelocity = clampTo (note.releaseVelocity, 0, 127);
    note.outputChannel = clampTo (note.outputChannel, 0, 15);
    note.microPitch = std::isnan (note.microPitch) ? 0.0 : clampTo (note.microPitch, -0.5, 0.5);
}

std::ptrdiff_t NoteSequence::indexOfLocked (int id) const noexcept
{
    return notes.indexOf (id);
}

// Grants write access through notes.edit. Lookups that only read go through peekNoteLocked, which
// does not call it.
NoteData* NoteSequence::findNoteLocked (int id)
{
    const auto i = indexOfLocked (id);
    return i < 0 ? nullptr : &notes.edit (static_cast<std::size_t> (i));
}

const NoteData* NoteSequence::peekNoteLocked (int id) const noexcept
{
    const auto i = indexOfLocked (id);
    return i < 0 ? nullptr : &notes[static_cast<std::size_t> (i)];
}

std::optional<NoteData> NoteSequence::findNote (int id)
{
    Lock lock (mutex);
    // Returns a copy, so the caller holds nothing that points into the list once the lock is gone.
    if (const NoteData* n = peekNoteLocked (id))
        return *n;
    return std::nullopt;
}

// ---- Adding and removing ----

int NoteSequence::addNote (int noteNumber, double startBeat, double lengthBeats)
{
    Lock lock (mutex);
    NoteData note;
    // Drawn under the lock, so two threads adding notes cannot get the same id.
    note.id = nextNoteId++;
    note.noteNumber = noteNumber;
    note.startBeat = startBeat;
    note.lengthBeats = lengthBeats;
    clampNoteFields (note);
    giveDefaultLanes (note);
    notes.push_back (std::move (note));
    publishNotes();
    return notes.back().id;
}

std::set<int> NoteSequence::replaceNotes (const std::set<int>& idsToRemove, NoteList& notesToAdd)
{
    Lock lock (mutex);
    // Removal and insertion share one lock and one publish, so the state between them is never
    // published.
    notes.erase_if ([&idsToRemove] (const NoteData& n) { return idsToRemove.count (n.id) != 0; });

    std::set<int> added;
    for (auto& n : notesToAdd)
    {
        // The new id is written into the caller's note as well, while default lanes and clamping
        // reach only the stored copy. With nextNoteId at 12, two notes become 12 and 13 and the
        // result is {12, 13}.
        n.id = nextNoteId++;
        NoteData copy = n;
        giveDefaultLanes (copy);
        clampNoteFields (copy);
        notes.push_back (std::move (copy));
        added.insert (n.id);
    }
    // The added notes may carry stackGroup numbers that did not come from this sequence's counter.
    raiseNextStackGroupId();
    publishNotes();
    return added;
}

void NoteSequence::removeNote (int id)
{
    Lock lock (mutex);
    // An unknown id removes nothing, but the list is still published.
    notes.erase_if ([id] (const NoteData& n) { return n.id == id; });
    publishNotes();
}

void NoteSequence::replaceNote (int id, const NoteData& note)
{
    Lock lock (mutex);
    NoteData* stored = findNoteLocked (id);
    if (stored == nullptr)
        return;
    *stored = note;
    // The assignment has just overwritten the id with the one in note; without this line the note
    // could no longer be found under its own id.
    stored->id = id;
    clampNoteFields (*stored);
    raiseNextStackGroupId();
    publishNotes();
}

int NoteSequence::replaceNotesById (const std::map<int, NoteData>& byId)
{
    Lock lock (mutex);
    int written = 0;
    // Counts along with the iterator because notes.edit takes an index.
    std::size_t i = 0;
    // One pass over the list, ending early once as many notes are written as the map holds. Ids
    // that the list does not contain are passed over, so the result can be smaller than the map.
    for (auto it = notes.begin(); it != notes.end() && written < (int) byId.size(); ++it, ++i)
    {
        const auto found = byId.find (it->id);
        if (found == byId.end())
            continue;
        NoteData& stored = notes.edit (i);
        stored = found->second;
        // The map key decides the id, whatever id the supplied note carries.
        stored.id = found->first;
        clampNoteFields (stored);
        ++written;
    }
    // Without a match nothing has changed, so nothing is published.
    if (written > 0)
    {
        raiseNextStackGroupId();
        publishNotes();
    }
    return written;
}

// ---- Place and length ----

void NoteSequence::moveNote (int id, int noteNumber, double startBeat)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr)
        return;

    // Starting from 0 includes the note's own row, so the note number is limited even without a
    // curve.
    double lowest = 0.0, highest = 0.0;
    for (const auto& p : n->pitchPoints)
    {
        lowest = std::min (lowest, p.value);
        highest = std::max (highest, p.value);
    }
    // Clamped before the cast, because converting a double outside the range of int is undefined.
    const auto toNoteRange = [] (double v) { return std::isnan (v) ? 0 : static_cast<int> (clampTo (v, 0.0, 127.0)); };
    // Keeps the whole curve on the keyboard: with values from -2 to 5 the note may lie in 2..122,
    // so a request for 125 gives 122. Rounding goes inwards, so a lowest value of -1.5 also needs
    // row 2.
    const int low = toNoteRange (std::ceil (-lowest));
    const int high = toNoteRange (std::floor (127.0 - highest));

    // A curve wider than the whole range gives low > high; the request then lands between them.
    const int requested = clampTo (noteNumber, 0, 127);
    // With values from -80 to 90, low is 80 and high is 37; a request for 60 then stays at 60, and
    // one for 20 becomes 37.
    n->noteNumber = clampTo (requested, std::min (low, high), std::max (low, high));
    n->startBeat = atLeast (startBeat, 0.0);
    publishNotes();
}

void NoteSequence::setNoteLength (int id, double lengthBeats)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr)
        return;

    const double newLength = atLeast (lengthBeats, kMinLength);
    const double oldLength = n->lengthBeats;
    // Taken before any re-timing: when the note grows, a lane point at 1 would be scaled away from
    // the edge and no longer be recognised.
    auto pinned = n->countPinnedLaneEnds();

    if (oldLength > kLengthEpsilon)
    {
        // Points keep their beat. Going from 2 to 4 beats gives k = 0.5, and a point at 0.5 moves
        // to 0.25, which is beat 1 both times. Going from 4 to 2 beats, a point at 0.75 maps to
        // 1.5 and is clamped to 1.
        const double k = oldLength / newLength;
        const auto map = [oldLength, newLength] (double t) { return clampUnit (oldLength * t / newLength); };

        // The offset is 0 because the start of the note does not move.
        n->remapChopRange (0.0, k);
        retimePoints (n->pitchPoints, k, map);

        // Both arrays follow the lane numbering of expressionLane: pressure, slide, pan.
        const bool edited[3] = {n->pressureEdited, n->slideEdited, n->panEdited};
        const double defaults[3] = {1.0, 0.5, 0.5};
        for (int lane = 0; lane < 3; ++lane)
        {
            auto& points = n->expressionLane (lane);
            if (edited[lane])
            {
                retimePoints (points, k, map);
            }
            else
            {
                // An untouched lane is the default line of the new length; nothing of the old is pinned.
                points.clear();
                // Works only because the lane was cleared just before; a lane with points would be
                // left alone.
                giveDefaultLine (points, defaults[lane]);
                pinned.startCount[lane] = 0;
                pinned.endCount[lane] = 0;
            }
        }

        // Spans and generated curves are scaled exactly like the points, so the sync afterwards
        // only has to settle what still differs.
        const auto remapLfo = [&] (auto& lfo)
        {
            lfo.startTime = clampUnit (lfo.startTime * k);
            lfo.endTime = clampUnit (lfo.endTime * k);
            retimePoints (lfo.generatedPoints, k, map);
        };
        for (auto& lfo : n->pitchLfos)
            remapLfo (lfo);
        for (auto& lfo : n->exprLfos)
            remapLfo (lfo);
    }

    // The sync reads point times, so the pinned points have to be back on the edges before it
    // runs.
    n->restorePinnedLaneEnds (pinned);
    n->syncLfosToAnchors();
    n->lengthBeats = newLength;
    publishNotes();
}

void NoteSequence::resizeNote (int id, double startBeat, double lengthBeats)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr)
        return;

    const double s = atLeast (startBeat, 0.0);
    const double L = atLeast (lengthBeats, kMinLength);
    const double s0 = n->startBeat;
    const double L0 = n->lengthBeats;
    const auto pinned = n->countPinnedLaneEnds();

    // With an unchanged length this is a pure move: the curves are fractions of the note and
    // travel with it.
    if (std::abs (L - L0) >= 1e-9)
    {
        if (L0 > kLengthEpsilon && L > kLengthEpsilon)
        {
            const double k = L0 / L;
            // Turns a fraction into a beat and back into a fraction of the new note. From start 4,
            // length 4 to start 5, length 3, a point at 0.5 is beat 6 and becomes (2 + 4 - 5) / 3
            // = 0.333, still beat 6. A point before the new start is clamped to 0.
            const auto map = [=] (double t) { return clampUnit ((L0 * t + s0 - s) / L); };

            // The same mapping written as offset and scale: in that example the offset is 0.25 and
            // k is 4 / 3, so 0.5 again becomes 0.333.
            n->remapChopRange ((s - s0) / L0, k);
            retimePoints (n->pitchPoints, k, map);
            // Lanes are re-timed here whether edited or not, unlike in setNoteLength, which
            // rebuilds the untouched ones.
            retimePoints (n->pressurePoints, k, map);
            retimePoints (n->slidePoints, k, map);
            retimePoints (n->panPoints, k, map);

            const auto remapLfo = [&] (auto& lfo)
            {
                lfo.startTime = map (lfo.startTime);
                lfo.endTime = map (lfo.endTime);
                retimePoints (lfo.generatedPoints, k, map);
            };
            for (auto& lfo : n->pitchLfos)
                remapLfo (lfo);
            for (auto& lfo : n->exprLfos)
                remapLfo (lfo);
        }
        n->restorePinnedLaneEnds (pinned);
        n->syncLfosToAnchors();
    }

    n->startBeat = s;
    n->lengthBeats = L;
    publishNotes();
}

// ---- Scalar fields ----

namespace
{
    // The body of every one-note setter: find, change, publish.
    template <typename Fn> void editFound (NoteData* note, Fn&& fn, NoteSequence& seq)
    {
        // An unknown id neither runs the change nor publishes. The setters take the lock before
        // the lookup, so lookup, change and publish form one locked step.
        if (note == nullptr)
            return;
        fn (*note);
        seq.publishNotes();
    }
} // namespace

// Leaves the curves at their fractions, so they stretch or shrink with the note. setNoteLength and
// resizeNote hold the points at their beats instead.
void NoteSequence::setNoteLengthOnly (int id, double lengthBeats)
{
    Lock lock (mutex);
    editFound (
        findNoteLocked (id), [=] (NoteData& n) { n.lengthBeats = atLeast (lengthBeats, kMinLength); }, *this);
}

// The lower bound is 1, not 0 as for the release velocity: in MIDI a note-on with velocity 0 means
// note-off.
void NoteSequence::setVelocity (int id, int velocity)
{
    Lock lock (mutex);
    editFound (
        findNoteLocked (id), [=] (NoteData& n) { n.velocity = clampTo (velocity, 1, 127); }, *this);
}

void NoteSequence::setReleaseVelocity (int id, int velocity)
{
    Lock lock (mutex);
    editFound (
        findNoteLocked (id), [=] (NoteData& n) { n.releaseVelocity = clampTo (velocity, 0, 127); }, *this);
}

void NoteSequence::setMicroPitch (int id, double semitones)
{
    Lock lock (mutex);
    // NaN is tested first, since clampTo would pass it on.
    editFound (
        findNoteLocked (id),
        [=] (NoteData& n) { n.microPitch = std::isnan (semitones) ? 0.0 : clampTo (semitones, -0.5, 0.5); }, *this);
}

void NoteSequence::setOutputChannel (int id, int channel)
{
    Lock lock (mutex);
    editFound (
        findNoteLocked (id), [=] (NoteData& n) { n.outputChannel = clampTo (channel, 0, 15); }, *this);
}

void NoteSequence::setGhosted (int id, bool ghosted)
{
    Lock lock (mutex);
    editFound (
        findNoteLocked (id), [=] (NoteData& n) { n.ghosted = ghosted; }, *this);
}

// The set is the complete solo state: notes missing from it lose their solo flag, and an empty set
// clears them all.
void NoteSequence::setSoloNotes (const std::set<int>& ids)
{
    Lock lock (mutex);
    // Compares before calling notes.edit, so only notes whose flag really changes are opened for
    // writing.
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (const bool solo = ids.count (notes[i].id) != 0; notes[i].solo != solo)
            notes.edit (i).solo = solo;
    publishNotes();
}

// ---- Colours ----

void NoteSequence::setNoteColours (int id, std::uint32_t colourA, std::uint32_t colourB)
{
    Lock lock (mutex);
    editFound (
        findNoteLocked (id),
        [=] (NoteData& n)
        {
            n.customColours = true;
            n.colourA = colourA;
            n.colourB = colourB;
            // Two colours replace a gradient of three or more stops, so the old stops must not
            // stay behind.
            n.colourStops.clear();
            n.designDefault = false;
        },
        *this);
}

void NoteSequence::setNoteGradient (int id, std::vector<ColourStop> stops)
{
    // front() and back() below need at least one stop.
    if (stops.empty())
        return;
    // The sort works on the method's own copy, so it needs no lock. Being stable, it keeps stops
    // that share a position in the order given.
    std::stable_sort (stops.begin(), stops.end(),
                      [] (const ColourStop& a, const ColourStop& b) { return a.position < b.position; });

    Lock lock (mutex);
    editFound (
        findNoteLocked (id),
        [&] (NoteData& n)
        {
            n.customColours = true;
            // Both end colours are read before the list is moved into the note.
            n.colourA = stops.front().colour;
            n.colourB = stops.back().colour;
            // One or two stops are fully described by colourA and colourB, so no list is kept for
            // them.
            if (stops.size() >= 3)
                n.colourStops = std::move (stops);
            else
                n.colourStops.clear();
            n.designDefault = false;
        },
        *this);
}

void NoteSequence::clearNoteColours (int id)
{
    Lock lock (mutex);
    editFound (
        findNoteLocked (id),
        [] (NoteData& n)
        {
            // Only the flags change; the colours and stops remain stored in the note.
            n.customColours = false;
            n.designDefault = false;
        },
        *this);
}

void NoteSequence::setDesignDefault (int id, bool on)
{
    Lock lock (mutex);
    editFound (
        findNoteLocked (id), [=] (NoteData& n) { n.designDefault = on; }, *this);
}

void NoteSequence::setExprColour (int id, int mode, int gradientMode)
{
    Lock lock (mutex);
    editFound (
        findNoteLocked (id),
        [=] (NoteData& n)
        {
            n.exprColourMode = mode;
            n.exprGradientMode = gradientMode;
        },
        *this);
}

void NoteSequence::setExprGradientStops (int id, const std::vector<ExprGradientStop>& stops)
{
    Lock lock (mutex);
    editFound (
        findNoteLocked (id),
        [&] (NoteData& n)
        {
            n.exprGradientStops = stops;
            // Selects the custom stop list, so storing stops also switches the note over to them.
            n.exprGradientMode = -1;
        },
        *this);
}

void NoteSequence::setExprCCLane (int id, int laneId)
{
    Lock lock (mutex);
    editFound (
        findNoteLocked (id), [=] (NoteData& n) { n.exprCCLane = laneId; }, *this);
}

void NoteSequence::setLineWidth (int id, float width)
{
    Lock lock (mutex);
    editFound (
        findNoteLocked (id), [=] (NoteData& n) { n.lineWidth = width; }, *this);
}

void NoteSequence::setPointColour (int id, std::uint32_t colour)
{
    Lock lock (mutex);
    editFound (
        findNoteLocked (id),
        [=] (NoteData& n)
        {
            // Setting a colour also turns it on; clearPointColour turns it off again and leaves
            // the colour value stored.
            n.pointColourOn = true;
            n.pointColour = colour;
        },
        *this);
}

void NoteSequence::clearPointColour (int id)
{
    Lock lock (mutex);
    editFound (
        findNoteLocked (id), [] (NoteData& n) { n.pointColourOn = false; }, *this);
}

// ---- Stack groups ----

void NoteSequence::syncStackGroup (int id)
{
    Lock lock (mutex);
    const NoteData* source = peekNoteLocked (id);
    // Group numbers start at 1. An ungrouped source returns here, otherwise it would match all
    // other ungrouped notes.
    if (source == nullptr || source->stackGroup < 1)
        return;

    bool changed = false;
    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        if (&notes[i] == source || notes[i].stackGroup != source->stackGroup || notes[i].id == id)
            continue;
        // The source is never this note, so it stays where it is while this one is copied.
        NoteData& n = notes.edit (i);
        // Length, curves, LFOs and chop are shared by the group. Note number, start, velocities
        // and colours stay each note's own.
        n.lengthBeats = source->lengthBeats;
        n.pitchPoints = source->pitchPoints;
        n.pressurePoints = source->pressurePoints;
        n.slidePoints = source->slidePoints;
        n.panPoints = source->panPoints;
        n.pressureEdited = source->pressureEdited;
        n.slideEdited = source->slideEdited;
        n.panEdited = source->panEdited;
        // The anchors inside the LFOs and the chop are indices, and they stay right because the
        // point lists they refer to are copied along with them.
        n.pitchLfos = source->pitchLfos;
        n.exprLfos = source->exprLfos;
        n.chopOn = source->chopOn;
        n.chop = source->chop;
        changed = true;
    }
    if (changed)
        publishNotes();
}

int NoteSequence::ensureStackGroup (int id)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr)
        return 0;
    // An existing group is kept, so repeated calls return the same number. 0 is returned only for
    // an unknown id.
    if (n->stackGroup < 1)
        n->stackGroup = nextStackGroupId++;
    publishNotes();
    return n->stackGroup;
}

bool NoteSequence::dissolveSingletonStackGroups()
{
    Lock lock (mutex);
    // Members are counted in a full pass first, as a group is known to have a single member only
    // after the whole list has been seen.
    std::map<int, int> members;
    for (const auto& n : notes)
        if (n.stackGroup > 0)
            ++members[n.stackGroup];

    bool changed = false;
    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        // Each group number looked up here was counted above, so the lookup adds no entries to the
        // map.
        if (notes[i].stackGroup > 0 && members[notes[i].stackGroup] == 1)
        {
            notes.edit (i).stackGroup = 0;
            changed = true;
        }
    }
    if (changed)
        publishNotes();
    return changed;
}

// ---- Re-basing ----

void NoteSequence::rebaseBy (NoteData& note, int semitones)
{
    // Shifts semitones from the curve into the note number without changing the sounding pitch:
    // note 60 with a point at 2, rebased by 2, becomes note 62 with that point at 0.
    const double d = semitones;
    note.noteNumber += semitones;
    for (auto& p : note.pitchPoints)
        p.value -= d;
    for (auto& lfo : note.pitchLfos)
    {
        for (auto& g : lfo.generatedPoints)
            g.value -= d;
        // syncLfosToAnchors compares these with the anchor values. If they stayed behind, the next
        // sync would take the rebase for a moved point and shift the generated curve a second
        // time.
        lfo.startValue -= d;
        lfo.endValue -= d;
    }
}

int curveStartRebaseSteps (const NoteData& n) noexcept
{
    if (n.pitchPoints.empty())
        return 0;
    // Evaluates the pitch points alone, without the LFO override that pitchOffsetAtFraction
    // applies.
    const int d = roundHalfAway (evaluatePitchPoints (n.pitchPoints, 0.0));
    const int target = n.noteNumber + d;
    // All or nothing: note 126 with a curve starting at 3 would need 129, so the result is 0 and
    // no rebase takes place.
    return target < 0 || target > 127 ? 0 : d;
}

bool NoteSequence::rebasePitchOnCurveStart (int id)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr)
        return false;
    const int d = curveStartRebaseSteps (*n);
    if (d == 0)
        return false;
    rebaseBy (*n, d);
    publishNotes();
    return true;
}

void NoteSequence::rebasePitchOnFirstPoint (int id)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr || n->pitchPoints.empty())
        return;

    const int r = roundHalfAway (n->pitchPoints.front().value);
    if (r == 0)
        return;
    // Goes as far as the range allows, unlike curveStartRebaseSteps: note 126 with a first point
    // at 3 moves by 1 to 127, and the point keeps the remaining 2.
    const int d = clampTo (n->noteNumber + r, 0, 127) - n->noteNumber;
    if (d == 0)
        return;
    rebaseBy (*n, d);
    publishNotes();
}

// ---- Time stretch ----

void NoteSequence::stretchTime (double anchorBeat, double factor)
{
    // Negated so that NaN is refused along with zero and negative factors. A factor of 1 returns
    // without publishing.
    if (!(factor > 0.0) || std::abs (factor - 1.0) < 1e-12)
        return;

    Lock lock (mutex);
    // With the anchor at 4 and a factor of 2, beat 6 moves to 8, while beat 1 would move to -2 and
    // is held at 0.
    const auto map = [=] (double beat) { return atLeast ((beat - anchorBeat) * factor + anchorBeat, 0.0); };

    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        NoteData& n = notes.edit (i);
        // Only start and length need scaling; the curves inside a note are fractions and follow by
        // themselves.
        n.startBeat = map (n.startBeat);
        n.lengthBeats = atLeast (n.lengthBeats * factor, kMinLength);
        // A negative value means unset and must stay negative, whereas map would turn it into a
        // beat of 0 or later.
        if (n.referenceStartBeat >= 0.0)
            n.referenceStartBeat = map (n.referenceStartBeat);
    }

    for (auto& lane : ccLanes)
    {
        // CC lane times are mapped as beats, the same way as note starts, so lanes and notes stay
        // aligned.
        retimePoints (lane.points, factor, map);
        for (auto& lfo : lane.lfos)
        {
            lfo.startTime = map (lfo.startTime);
            lfo.endTime = map (lfo.endTime);
            retimePoints (lfo.generatedPoints, factor, map);
        }
    }

    // Without CC lanes there is nothing new to publish for them, so their version stays as it is.
    if (!ccLanes.empty())
        publishCCLanesWithNewVersion();
    publishNotes();
}
