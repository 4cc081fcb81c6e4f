/*
 * Turns the selected chord and a root pitch into notes, and caches the result for a root note.
 * chordVoicing settles the tones and the bass; the two builders make notes from them, fresh or
 * copied from the root, and pass them through the arpeggiator when it is on. The key functions
 * hash what the on-note builder reads, so cachedChordOnRoot can tell when its list is out of date.
 * Any new input to that builder must also reach chordRootCacheKey, or old notes would be returned.
 */
#include "pianoroll/chords/ChordBuilding.h"

#include "transforms/Arpeggiator.h"

#include <algorithm>
#include <bit>

namespace quillotone
{
    namespace
    {
        const ChordSelection& defaultSelection()
        {
            // Static, so the reference that sel() hands out stays valid after the call.
            static const ChordSelection s;
            return s;
        }

        // Calling an empty std::function throws, so the unset case is tested first.
        int snap (const ChordBuildContext& c, int note) { return c.snapToScale ? c.snapToScale (note) : note; }

        std::vector<PitchPoint> flatLane (double value)
        {
            std::vector<PitchPoint> lane (2);
            lane[0].time = 0.0;
            lane[1].time = 1.0;
            lane[0].value = lane[1].value = value;
            return lane;
        }

        void giveFlatExpression (const ChordBuildContext& c, NoteData& n)
        {
            n.pressurePoints = flatLane (c.pressure);
            n.slidePoints = flatLane (c.slide);
            n.panPoints = flatLane (c.pan);
            n.pressureEdited = n.slideEdited = n.panEdited = true;
        }

        NoteData freshNote (int pitch, double start, double length)
        {
            NoteData n;
            n.noteNumber = pitch;
            n.startBeat = start;
            n.lengthBeats = length;
            n.velocity = 100;
            n.microPitch = 0.0;
            return n;
        }

        NoteData copyOfRoot (const NoteData& root, int pitch)
        {
            // The whole note is copied first, so a field added to NoteData passes from the root to
            // every chord tone unless it is reset here.
            NoteData n = root;
            n.noteNumber = pitch;
            n.microPitch = 0.0;
            n.id = -1;
            n.stackGroup = 0;
            return n;
        }

        bool arpeggiates (const ChordSelection& s, const ChordVoicing& v) { return s.arpOn && v.tones.size() >= 2; }
    } // namespace

    const ChordSelection& ChordBuildContext::sel() const { return selection != nullptr ? *selection : defaultSelection(); }

    ChordVoicing chordVoicing (const ChordBuildContext& c, int root)
    {
        const auto& s = c.sel();
        ChordVoicing v;
        v.tones = applyChordInversion (currentStampChord (s).intervals, s.inversion);
        v.base = root;
        // A chord of one tone gets no bass. For root 60, ignoring scale lock, the bass below is 48
        // and the tones stay on 60; with the root as bass, the bass is 60 and the base 72, so
        // tones 0, 4, 7 sound at 72, 76, 79.
        if (s.bassOn && v.tones.size() >= 2)
        {
            // Clamping comes before snapping: root 5 gives -7, which becomes 0, so a low root is
            // not confused with the -1 that means no bass.
            if (s.bassBelow)
                v.bass = snap (c, std::clamp (root - 12, 0, 127));
            else
            {
                v.bass = snap (c, std::clamp (root, 0, 127));
                v.base = root + 12;
                v.rootIsBass = true;
            }
        }
        return v;
    }

    int chordTonePitch (const ChordBuildContext& c, const ChordVoicing& v, int tone)
    {
        // Tones past the top are pulled down, not dropped, so they can meet: base 125 with tones
        // 0, 4, 7 gives 125, 127, 127. buildChordStampNotes keeps both 127s, a block chord on a
        // note only one.
        return snap (c, std::clamp (v.base + tone, 0, 127));
    }

    std::vector<NoteData> buildChordStampNotes (const ChordBuildContext& c, int root, double start, double length)
    {
        const auto& s = c.sel();
        const auto v = chordVoicing (c, root);
        if (v.tones.empty() || root < 0 || root > 127)
            return {};
        std::vector<NoteData> result;
        if (arpeggiates (s, v))
        {
            // A bass that belongs to the arpeggio goes in ahead of the tones as material.
            // Otherwise it is added after arpeggiating, so it keeps the full length.
            std::vector<NoteData> material;
            if (v.bass >= 0 && s.arpIncludesBass)
                material.push_back (freshNote (v.bass, start, length));
            for (const int t : v.tones)
                material.push_back (freshNote (chordTonePitch (c, v, t), start, length));
            result = arpeggiateChordNotes (s, material, 0);
            if (v.bass >= 0 && !s.arpIncludesBass)
                result.push_back (freshNote (v.bass, start, length)); // held under the arpeggio
        }
        else
        {
            for (const int t : v.tones)
                result.push_back (freshNote (chordTonePitch (c, v, t), start, length));
            if (v.bass >= 0)
                result.push_back (freshNote (v.bass, start, length));
        }
        // Done last, so arpeggio steps, block tones and the bass all end with the same lanes,
        // whatever the arpeggiator put in them.
        for (auto& n : result)
            giveFlatExpression (c, n);
        return result;
    }

    std::vector<NoteData> buildChordOnRootNote (const ChordBuildContext& c, const NoteData& root)
    {
        const auto& s = c.sel();
        const auto v = chordVoicing (c, root.noteNumber);
        if (v.tones.empty())
            return {};
        std::vector<NoteData> result;
        if (arpeggiates (s, v))
        {
            std::vector<NoteData> material;
            // With the root as bass, the root's own pitch is used and not v.bass, which scale lock
            // may have moved.
            if (v.bass >= 0 && s.arpIncludesBass)
                material.push_back (copyOfRoot (root, v.rootIsBass ? root.noteNumber : v.bass));
            for (const int t : v.tones)
                material.push_back (copyOfRoot (root, chordTonePitch (c, v, t))); // the root's own pitch too
            result = arpeggiateChordNotes (s, material, 1);
            // The copies brought the root's exprLfos along, and the steps must not keep them. The
            // held bass is added after this loop, so it does keep them.
            for (auto& n : result)
                n.exprLfos.clear();
            // When the root is the held bass, the existing note plays that part and no copy is
            // added. isChordStampArpeggio relies on the same rule to leave the note in place.
            if (v.bass >= 0 && !s.arpIncludesBass && !v.rootIsBass)
                result.push_back (copyOfRoot (root, v.bass));
            return result;
        }
        // A block chord on a note: the root sounds already, and no pitch is stamped twice.
        const auto taken = [&result] (int p)
        { return std::any_of (result.begin(), result.end(), [p] (const NoteData& n) { return n.noteNumber == p; }); };
        // Root 60 with tones 0, 4, 7 adds only 64 and 67. With the root as bass the base is 72, so
        // tone 0 is no longer the root's pitch and 72 is added as well.
        for (const int t : v.tones)
        {
            const int p = chordTonePitch (c, v, t);
            if (p != root.noteNumber && !taken (p))
                result.push_back (copyOfRoot (root, p));
        }
        if (v.bass >= 0 && !v.rootIsBass && v.bass != root.noteNumber)
            result.push_back (copyOfRoot (root, v.bass));
        return result;
    }

    std::vector<NoteData> arpeggiateChordNotes (const ChordSelection& s, const std::vector<NoteData>& notes, int curveMode)
    {
        ArpSettings a;
        a.rate = chordArpStepBeats (s);
        a.type = chordArpFeel (s);
        a.gate = s.arpGate;
        a.pattern = chordArpDirection (s);
        a.octaves = chordArpOctaves (s);
        a.exprMode = curveMode;
        a.glide = 0.35;
        a.velocityMode = 0;
        a.swing = 0.0;
        // The seed is fixed so that any random choice in the arpeggiator can repeat from call to
        // call, and what is previewed can match what is placed.
        a.seed = 42;
        return generateArpeggio (notes, a);
    }

    bool isChordStampArpeggio (const ChordSelection& s)
    {
        const bool rootHeldAsBass = s.bassOn && !s.bassBelow && !s.arpIncludesBass;
        // The tones are counted before inversion here but after it in arpeggiates; the two agree
        // as long as applyChordInversion keeps the number of tones.
        return s.arpOn && currentStampChord (s).intervals.size() >= 2 && !rootHeldAsBass;
    }

    std::uint64_t hashCombine (std::uint64_t seed, std::uint64_t v) noexcept
    {
        return seed ^ (v + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
    }
    // Bit patterns are stricter than ==: 0.0 and -0.0 give different keys, which costs a rebuild
    // but never returns old notes.
    std::uint64_t hashCombine (std::uint64_t seed, double v) noexcept { return hashCombine (seed, std::bit_cast<std::uint64_t> (v)); }
    std::uint64_t hashCombine (std::uint64_t seed, int v) noexcept { return hashCombine (seed, (std::uint64_t) (std::int64_t) v); }
    std::uint64_t hashCombine (std::uint64_t seed, bool v) noexcept { return hashCombine (seed, (std::uint64_t) (v ? 1 : 0)); }

    std::uint64_t stampChordKey (const ChordSelection& s)
    {
        std::uint64_t h = 0x14650fb0739d0383ull;
        h = hashCombine (h, s.family);
        h = hashCombine (h, s.index);
        h = hashCombine (h, s.inversion);
        // The intervals are hashed besides family and index, so a chord whose tones change under
        // the same index still gets a new key.
        for (const int i : currentStampChord (s).intervals)
            h = hashCombine (h, i);
        h = hashCombine (h, s.arpOn);
        h = hashCombine (h, s.arpRateIndex);
        h = hashCombine (h, s.arpRateFeel);
        h = hashCombine (h, s.arpGate);
        h = hashCombine (h, s.arpDirection);
        h = hashCombine (h, s.arpOctaves);
        h = hashCombine (h, s.bassOn);
        h = hashCombine (h, s.arpIncludesBass);
        h = hashCombine (h, s.bassBelow);
        return h;
    }

    std::uint64_t stampHoverKey (const ChordSelection& s, int row) noexcept
    {
        // For one chord, different rows give different keys, since only the added term changes.
        // Row -1 adds 0.
        return stampChordKey (s) * 0x100000001b3ull + (std::uint64_t) (std::int64_t) (row + 1);
    }

    std::uint64_t chordRootCacheKey (const ChordBuildContext& c, const NoteData& r, std::uint64_t notesVersion)
    {
        // The context's pressure, slide and pan are left out because buildChordOnRootNote does not
        // read them. The root's velocity and expression lanes are copied but not hashed, so a
        // change there is noticed only through notesVersion.
        std::uint64_t h = stampChordKey (c.sel());
        h = hashCombine (h, notesVersion);
        h = hashCombine (h, r.id);
        h = hashCombine (h, r.noteNumber);
        h = hashCombine (h, r.microPitch);
        h = hashCombine (h, r.startBeat);
        h = hashCombine (h, r.lengthBeats);
        for (const auto& p : r.pitchPoints)
        {
            h = hashCombine (h, p.time);
            h = hashCombine (h, p.value);
        }
        for (const auto& lfo : r.pitchLfos)
        {
            h = hashCombine (h, lfo.startTime);
            h = hashCombine (h, lfo.endTime);
            // The cast picks an overload: size_t may be a different type from std::uint64_t, and
            // the call could then be ambiguous.
            h = hashCombine (h, (std::uint64_t) lfo.generatedPoints.size());
        }
        h = hashCombine (h, r.chopOn);
        const auto v = chordVoicing (c, r.noteNumber);
        h = hashCombine (h, v.bass + 1);
        // The scale lock is a function and cannot be hashed, so the pitches it yields stand for
        // it.
        for (const int t : v.tones)
            h = hashCombine (h, chordTonePitch (c, v, t));
        // 0 marks an empty cache, so a hash that happens to be 0 is moved to 1.
        return h == 0 ? 1 : h;
    }

    const std::vector<NoteData>& cachedChordOnRoot (ChordRootCache& cache, const ChordBuildContext& c, const NoteData& root,
                                                    std::uint64_t notesVersion, bool* rebuilt)
    {
        const auto key = chordRootCacheKey (c, root, notesVersion);
        const bool miss = key != cache.key;
        if (miss)
        {
            // The notes are built before the key is stored, so if building throws, the old key
            // still matches the old notes. The returned reference shows the new list after a later
            // rebuild, so a caller that needs the old one must copy it.
            cache.notes = buildChordOnRootNote (c, root);
            cache.key = key;
            ++cache.rebuilds;
        }
        if (rebuilt != nullptr)
            *rebuilt = miss;
        return cache.notes;
    }
} // namespace quillotone
