/*
 * Turns a MIDI file into notes with pitch, pressure, slide and pan curves, and separately reads a
 * file's tempo. The file's time format decides how timestamps become beats; then the tracks are
 * merged into one stream ordered by time. A first pass over that stream pairs note-ons with
 * note-offs and logs controller values per channel, each note remembering only index ranges into
 * those logs. A second pass, run once the logs are complete, cuts out each note's range and has it
 * converted to a thinned curve over the note's length.
 */
#include "export/MidiFileImport.h"

#include "model/NoteSequence.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace
{
    // Enough for any real sketch; a hostile file asking for more is cut off there.
    constexpr size_t maxImportedNotes = 200000;
    // Events one note's lane reads at most; beyond that the lane takes every n-th event, so a
    // hostile file cannot make one curve cost unbounded time.
    constexpr size_t maxLaneEvents = 65536;

    // Both in beats: a note shorter than the first, or of no usable length, is given the second as
    // its length.
    constexpr double shortestNote = 0.01, stuckNoteLength = 0.25;
    constexpr double initialValueWindow = 1e-6;
    // In units of a full bend. One step of the 14-bit wheel is 1/8192, about 0.00012, so even a
    // single step off centre counts as bent.
    constexpr double bendThreshold = 0.0001;
    // How far thinning may move a curve: in semitones for pitch, and on the 0..1 scale for the
    // other lanes, where one 7-bit step is about 0.0079.
    constexpr double pitchTolerance = 0.01, laneTolerance = 0.006;

    using Curve = std::vector<std::pair<double, double>>;

    // A controller value as met in the merged stream; order breaks ties between lists.
    struct Logged
    {
        double beat = 0.0;
        double value = 0.0;
        std::uint64_t order = 0;
    };

    // The events of a channel are logged once while any note sounds on it; each note keeps where
    // its stretch begins and ends, which is the same as appending to every open note of the
    // channel without copying the stream into each.
    struct ChannelState
    {
        // Bend as a fraction of its range, -1 to just under 1. It stays in force until the next
        // bend message, so a note takes it over however old it is.
        double bend = 0.0;
        // Negative until the file sets a range. The parameter numbers start at 127, the null
        // parameter, so a data entry before any selection changes nothing.
        double bendRange = -1.0;
        int rpnMsb = 127, rpnLsb = 127;
        // A negative value means that none has been met on the channel yet.
        double lastPressure = -1.0, lastSlide = -1.0, lastPan = -1.0;
        double lastPressureTime = -1e9, lastSlideTime = -1e9, lastPanTime = -1e9;
        // Counts the channel's notes in the open stacks; nothing is logged while it is zero.
        int openNotes = 0;
        std::vector<Logged> bends, pressures, slides, pans;
        // How many of the logged bends so far leave the centre: a note's test for bend costs no
        // walk over its events.
        std::vector<std::uint32_t> bentSoFar;
    };

    struct Stretch
    {
        // Half-open index range into a channel's log. Indices stay valid when the log grows and
        // moves its storage, which pointers would not.
        size_t from = 0, to = 0;
    };

    struct PendingNote
    {
        int key = 60;
        int velocity = 100;
        double start = 0.0;
        double initialBend = 0.0;
        double initialPressure = -1.0, initialSlide = -1.0, initialPan = -1.0;
        Stretch bends, pressures, slides, pans;
        std::vector<Logged> polyPressure; // this note's own key's aftertouch
        int track = 0;
        std::uint64_t order = 0;
        bool offMetAtItsStart = false; // its own zero-length note-off was ordered before it
    };

    struct FinishedNote
    {
        PendingNote note;
        int channel = 1;
        double end = 0.0;
        // Stays at 64 when the note is ended by a note-on of velocity 0, which carries no release
        // velocity.
        int releaseVelocity = 64;
    };

    // Gives the channel's last value only if it was sent at the note's own beat, else -1. A
    // pressure sent at beat 3 therefore does not colour a note starting at beat 4, while one sent
    // just ahead of the note-on at beat 4 becomes its starting value.
    double initialOf (double last, double lastTime, double beat)
    {
        return last >= 0.0 && std::abs (lastTime - beat) <= initialValueWindow ? last : -1.0;
    }

    Curve eventsOf (const std::vector<Logged>& log, Stretch s, double scale)
    {
        Curve out;
        const size_t n = s.to > s.from ? s.to - s.from : 0;
        // Rounded up so that the limit holds: 100,000 events give a stride of 2 and 50,000 points.
        const size_t stride = n > maxLaneEvents ? (n + maxLaneEvents - 1) / maxLaneEvents : 1;
        out.reserve (n / stride + 1);
        for (size_t i = s.from; i < s.to; i += stride)
            out.push_back ({ log[i].beat, log[i].value * scale });
        // The stride may step over the last event, which holds the value the lane ends on, so it
        // is added. With 100,000 events and stride 2 the loop stops at index 99,998 and this adds
        // 99,999.
        if (stride > 1 && (s.to - s.from - 1) % stride != 0)
            out.push_back ({ log[s.to - 1].beat, log[s.to - 1].value * scale });
        return out;
    }

    // Pitch passes false because its values are semitones and may lie far outside 0..1; the other
    // lanes are clamped.
    std::vector<PitchPoint> toPoints (const Curve& curve, bool clampValues)
    {
        std::vector<PitchPoint> points;
        points.reserve (curve.size());
        for (const auto& [t, v] : curve)
        {
            PitchPoint p;
            p.time = juce::jlimit (0.0, 1.0, t);
            p.value = clampValues ? juce::jlimit (0.0, 1.0, v) : v;
            points.push_back (p);
        }
        return points;
    }

    // A lane from its events and the channel's value at the note-on: no lane without either.
    std::vector<PitchPoint> laneOf (const FinishedNote& f, double length, double initial, const Curve& events)
    {
        if (events.empty() && initial < 0.0)
            return {};
        // Without a value at the note-on the lane starts at its first event's value, rather than
        // ramping up from an invented zero.
        const double a = initial >= 0.0 ? initial : events.front().second;
        return toPoints (eventsToNoteCurve (f.note.start, length, a, events, laneTolerance), true);
    }

    template <typename BeatOf>
    MidiImportResult convertEvents (const juce::MidiFile& file, BeatOf beatOf)
    {
        MidiImportResult result;
        // Size 17 lets channels 1..16 index directly, leaving slot 0 unused. The key stacks follow
        // suit: channel 1, key 60 is slot 188.
        std::array<ChannelState, 17> channels {};
        std::vector<std::vector<PendingNote>> open (17 * 128); // (channel, key) stacks
        // The latest note-off that found no open note, per channel and key. It serves to recognise
        // a zero-length note whose note-off is sorted ahead of its note-on.
        struct OffWithoutNote
        {
            double beat = -1e300;
            int track = -1;
        };
        std::vector<OffWithoutNote> offsWithoutNote (17 * 128);
        std::vector<FinishedNote> finished;
        std::array<bool, 17> channelSeen {};
        size_t openCount = 0;

        struct Event
        {
            const juce::MidiMessage* message;
            int track;
        };
        std::vector<Event> events;
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* holder : *file.getTrack (t))
                events.push_back ({ &holder->message, t });
        // Has to be stable: events at the same time keep their order within a track, and lower
        // tracks come first. Otherwise a bend or pressure sent just before a note-on could land
        // behind it.
        std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b)
                          { return a.message->getTimeStamp() < b.message->getTimeStamp(); });

        std::uint64_t order = 0;
        for (const auto& ev : events)
        {
            if (finished.size() >= maxImportedNotes)
                break;
            const auto& m = *ev.message;
            const auto* raw = m.getRawData();
            const int size = m.getRawDataSize();
            // Skips meta and system messages, so what follows sees channel messages only.
            if (size < 1 || raw[0] >= 0xF0)
                continue;
            const double beat = beatOf (m.getTimeStamp());
            if (!std::isfinite (beat))
                continue;
            // Unique for each message handled, which lets separate lists be merged later even
            // where beats are equal.
            ++order;
            const int status = raw[0] & 0xF0;
            const int channel = (raw[0] & 0x0F) + 1;
            const int d1 = size > 1 ? raw[1] & 0x7F : 0;
            const int d2 = size > 2 ? raw[2] & 0x7F : 0;
            auto& c = channels[(size_t) channel];
            // Values met while the channel is silent are not logged; a later note can pick them up
            // only through the last values kept in the channel state.
            const auto record = [&] (std::vector<Logged>& list, double value)
            {
                if (c.openNotes > 0)
                    list.push_back ({ beat, value, order });
            };

            if (status == 0xB0)
            {
                if (d1 == 101)
                    c.rpnMsb = d2;
                else if (d1 == 100)
                    c.rpnLsb = d2;
                else if (d1 == 6)
                {
                    // Parameter 0/0 is the pitch bend range. The sequence CC 101 = 0, CC 100 = 0,
                    // CC 6 = 48 sets 48 semitones; data entry for other parameters is ignored.
                    if (c.rpnMsb == 0 && c.rpnLsb == 0)
                        c.bendRange = d2;
                }
                else if (d1 == 74)
                {
                    c.lastSlide = d2 / 127.0;
                    c.lastSlideTime = beat;
                    record (c.slides, c.lastSlide);
                }
                else if (d1 == 10)
                {
                    c.lastPan = d2 / 127.0;
                    c.lastPanTime = beat;
                    record (c.pans, c.lastPan);
                }
            }
            else if (status == 0xE0)
            {
                // Centre is 8192: data bytes 0 and 64 give 0, 0 and 0 give -1, and 127 and 127
                // give about 0.9999.
                c.bend = (((d2 << 7) | d1) - 8192) * (1.0 / 8192.0);
                // Uses the same condition as record, so bentSoFar and bends grow together and
                // share their indices.
                if (c.openNotes > 0)
                {
                    const std::uint32_t before = c.bentSoFar.empty() ? 0 : c.bentSoFar.back();
                    c.bentSoFar.push_back (before + (std::abs (c.bend) > bendThreshold ? 1 : 0));
                }
                record (c.bends, c.bend);
            }
            else if (status == 0xD0)
            {
                c.lastPressure = d1 / 127.0;
                c.lastPressureTime = beat;
                record (c.pressures, c.lastPressure);
            }
            else if (status == 0xA0)
            {
                // Key aftertouch goes to the newest open note of that key and is dropped when
                // there is none.
                auto& stack = open[(size_t) (channel * 128 + d1)];
                if (!stack.empty())
                    stack.back().polyPressure.push_back ({ beat, d2 / 127.0, order });
            }
            else if (status == 0x90 && d2 > 0)
            {
                channelSeen[(size_t) channel] = true;
                // Every open note comes out as a note, so more than the limit are never kept.
                if (openCount + finished.size() >= maxImportedNotes)
                    continue;
                PendingNote p;
                p.key = d1;
                p.velocity = d2;
                p.start = beat;
                p.initialBend = c.bend;
                p.initialPressure = initialOf (c.lastPressure, c.lastPressureTime, beat);
                p.initialSlide = initialOf (c.lastSlide, c.lastSlideTime, beat);
                p.initialPan = initialOf (c.lastPan, c.lastPanTime, beat);
                // Logging goes on from here, so the current sizes mark the first event after this
                // note-on. Earlier values enter through the initial fields instead.
                p.bends.from = c.bends.size();
                p.pressures.from = c.pressures.size();
                p.slides.from = c.slides.size();
                p.pans.from = c.pans.size();
                p.track = ev.track;
                p.order = order;
                const auto& off = offsWithoutNote[(size_t) (channel * 128 + d1)];
                // Exact comparison works because equal timestamps go through the same conversion
                // and give the same beat.
                p.offMetAtItsStart = off.track == ev.track && off.beat == beat;
                open[(size_t) (channel * 128 + d1)].push_back (std::move (p));
                // Both counters have to move with the stacks, here and at the note-off: one gates
                // the logging, the other enforces the note limit.
                ++c.openNotes;
                ++openCount;
            }
            else if (status == 0x80 || status == 0x90)
            {
                // A note-on with velocity 0 arrives here too and ends a note like a note-off.
                auto& stack = open[(size_t) (channel * 128 + d1)];
                if (stack.empty())
                {
                    offsWithoutNote[(size_t) (channel * 128 + d1)] = { beat, ev.track };
                    continue;
                }
                FinishedNote f;
                // The newest note of the key ends first. With two notes on one key from beats 0
                // and 1, a note-off at beat 2 closes the one from beat 1.
                f.note = std::move (stack.back());
                stack.pop_back();
                --c.openNotes;
                --openCount;
                f.channel = channel;
                f.end = beat;
                if (status == 0x80)
                    f.releaseVelocity = d2;
                // Fixes the end of the note's ranges now; what the channel logs later belongs to
                // other notes.
                f.note.bends.to = c.bends.size();
                f.note.pressures.to = c.pressures.size();
                f.note.slides.to = c.slides.size();
                f.note.pans.to = c.pans.size();
                finished.push_back (std::move (f));
            }
        }

        // A note never closed is a stuck note of a damaged file, which other programs show too: it
        // ends with its track. One whose own note-off at its start was ordered before it is the
        // zero-length note it was written as, and gives nothing.
        std::vector<FinishedNote> stuck;
        for (int channel = 1; channel <= 16; ++channel)
            for (int key = 0; key < 128; ++key)
                for (auto& p : open[(size_t) (channel * 128 + key)])
                {
                    if (p.offMetAtItsStart)
                        continue;
                    const auto& c = channels[(size_t) channel];
                    FinishedNote f;
                    const double trackEnd = beatOf (file.getTrack (p.track)->getEndTime());
                    // At least a quarter beat even if the track ends at the note's start: a note
                    // at beat 4 in a track ending at beat 4 lasts until 4.25.
                    f.end = std::isfinite (trackEnd) ? std::max (trackEnd, p.start + stuckNoteLength) : p.start + stuckNoteLength;
                    // Moved only after the end has been worked out from p.
                    f.note = std::move (p);
                    f.channel = channel;
                    // The note was open to the end of the stream, so its ranges run to the end of
                    // the logs.
                    f.note.bends.to = c.bends.size();
                    f.note.pressures.to = c.pressures.size();
                    f.note.slides.to = c.slides.size();
                    f.note.pans.to = c.pans.size();
                    stuck.push_back (std::move (f));
                }
        // The loops above went by channel and key; this brings back the order in which the notes
        // began.
        std::stable_sort (stuck.begin(), stuck.end(),
                          [] (const FinishedNote& a, const FinishedNote& b) { return a.note.order < b.note.order; });
        for (auto& f : stuck)
            if (finished.size() < maxImportedNotes)
                finished.push_back (std::move (f));

        const bool multiChannel = std::count (channelSeen.begin(), channelSeen.end(), true) > 1;
        result.notes.reserve (finished.size());
        for (const auto& f : finished)
        {
            const auto& c = channels[(size_t) f.channel];
            // A range set in the file wins, even 0. Otherwise notes on several channels suggest
            // per-note expression with its usual 48 semitones, and a single channel gets the
            // common 2. The channel's final range applies to all of its notes, including those
            // that began before it was set.
            const double range = c.bendRange >= 0.0 ? c.bendRange : (multiChannel ? 48.0 : 2.0);
            result.bendRange = range;
            double length = f.end - f.note.start;
            // Written as a negated comparison so that a NaN length is replaced as well.
            if (!(length >= shortestNote) || !std::isfinite (length))
                length = stuckNoteLength;

            NoteData n;
            n.noteNumber = f.note.key;
            n.startBeat = f.note.start;
            n.lengthBeats = length;
            n.velocity = juce::jlimit (1, 127, f.note.velocity);
            n.releaseVelocity = f.releaseVelocity;

            // Running count of off-centre bends before a given index. Logged bends 0, 0.5, 0 give
            // counts 0, 1, 1: a note covering indices 1 to 2 compares 1 with 0 and is bent, one
            // covering only index 2 compares 1 with 1 and is not.
            const auto bentUpTo = [&c] (size_t count) { return count == 0 ? 0u : c.bentSoFar[count - 1]; };
            const bool bent = std::abs (f.note.initialBend) > bendThreshold
                              || bentUpTo (f.note.bends.to) > bentUpTo (f.note.bends.from);
            if (bent)
            {
                ++result.bentNoteCount;
                // Initial bend and events are both scaled to semitones: half a bend at range 48 is
                // 24 semitones above the key.
                n.pitchPoints = toPoints (eventsToNoteCurve (f.note.start, length, range * f.note.initialBend,
                                                             eventsOf (c.bends, f.note.bends, range), pitchTolerance),
                                          false);
            }

            // Channel pressure and the key's own aftertouch, in the order they were met.
            auto channelPressure = eventsOf (c.pressures, f.note.pressures, 1.0);
            Curve pressure;
            if (f.note.polyPressure.empty())
                pressure = std::move (channelPressure);
            else
            {
                // Both sources carry the stream's order number, so sorting by it interleaves them
                // as they were met, also within one beat.
                std::vector<Logged> merged (c.pressures.begin() + (std::ptrdiff_t) f.note.pressures.from,
                                            c.pressures.begin() + (std::ptrdiff_t) f.note.pressures.to);
                merged.insert (merged.end(), f.note.polyPressure.begin(), f.note.polyPressure.end());
                std::sort (merged.begin(), merged.end(), [] (const Logged& a, const Logged& b) { return a.order < b.order; });
                pressure = eventsOf (merged, { 0, merged.size() }, 1.0);
            }
            n.pressurePoints = laneOf (f, length, f.note.initialPressure, pressure);
            n.slidePoints = laneOf (f, length, f.note.initialSlide, eventsOf (c.slides, f.note.slides, 1.0));
            // On a single channel CC 10 moves all sounding notes together, so it is not taken as
            // one note's pan.
            if (multiChannel)
                n.panPoints = laneOf (f, length, f.note.initialPan, eventsOf (c.pans, f.note.pans, 1.0));
            n.pressureEdited = !n.pressurePoints.empty();
            n.slideEdited = !n.slidePoints.empty();
            n.panEdited = !n.panPoints.empty();
            NoteSequence::clampNoteFields (n);
            result.notes.push_back (std::move (n));
        }
        return result;
    }
} // namespace

// Maps events in beats to points over the note, 0 at its start and 1 at its end, beginning with
// value a. It works in three steps: collect the points and add holds, settle the value at the end,
// then drop points that lie within tol of a straight line. The events have to be in time order,
// since the walk stops at the first one at or past the end. The result has at least the two end
// points.
std::vector<std::pair<double, double>> eventsToNoteCurve (double S, double L, double a,
                                                          const std::vector<std::pair<double, double>>& events, double tol)
{
    if (!(L > 0.0) || !std::isfinite (L) || !std::isfinite (S))
        return { { 0.0, a }, { 1.0, a } };
    const auto u = [&] (double t) { return (t - S) / L; };

    // Typical spacing: the upper middle of the gaps between successive events.
    std::vector<double> gaps;
    // Gaps of practically nothing are left out, as simultaneous events would pull the typical
    // spacing towards zero.
    for (size_t i = 1; i < events.size(); ++i)
        if (const double d = events[i].first - events[i - 1].first; d > 1e-6)
            gaps.push_back (d);
    double g = 1.0 / 480.0;
    if (!gaps.empty())
    {
        // The middle gap resists outliers: gaps of 0.1, 0.1, 0.1 and 2 give 0.1, so one long pause
        // does not pass for the normal spacing.
        const auto mid = gaps.begin() + (std::ptrdiff_t) (gaps.size() / 2);
        std::nth_element (gaps.begin(), mid, gaps.end());
        g = *mid;
    }

    Curve points { { 0.0, a } };
    double lastTime = S, lastValue = a;
    for (const auto& [t, v] : events)
    {
        const double ut = u (t);
        if (ut >= 1.0)
            break;
        // Events at or before the start replace the starting value, the last of them winning, and
        // add no point.
        if (ut <= 0.0)
        {
            points.front().second = v;
            lastValue = v;
            continue;
        }
        if (std::abs (v - lastValue) <= 1e-9)
        {
            lastTime = t; // an unchanged value still counts as activity: no hold after it
            continue;
        }
        // After a pause the old value is held until one typical gap before the new event;
        // otherwise the curve would ramp through the whole pause. With S 0, L 4 and g 0.1, value 0
        // at beat 1 and value 1 at beat 3 give a hold point at 0.725 and the new value at 0.75.
        if (t - lastTime > 1.5 * g)
            if (const double hold = u (t - g); hold > points.back().first + 1e-9)
                points.push_back ({ hold, lastValue });
        points.push_back ({ ut, v });
        lastTime = t;
        lastValue = v;
    }

    double e = lastValue;
    const double end = S + L;
    // False when repeats of an unchanged value came after the last point; the curve was then
    // resting, and the end simply keeps that value.
    const bool lastAtLastTime = std::abs (points.back().first * L + S - lastTime) <= 1e-9;
    // An event almost at the end, at most 0.01 beat before it, becomes the end point itself
    // instead of leaving two points nearly on top of each other.
    if (points.size() >= 2 && lastAtLastTime && end - lastTime <= std::min (0.5 * g, 0.01))
    {
        e = points.back().second;
        points.pop_back();
    }
    else if (points.size() > 2 && lastAtLastTime)
    {
        // If the values were still moving at the typical spacing, the last slope is carried on to
        // the end. With points 0.1 beat apart at 0.2 and 0.3 and the end 0.05 beat later, the
        // final value is 0.35.
        const auto [tl, vl] = points.back();
        const auto [tp, vp] = points[points.size() - 2];
        const double afterLast = end - lastTime;
        if ((tl - tp) * L <= 1.5 * g && afterLast > 0.0 && afterLast <= 1.5 * g && tp < tl)
            e = vl + (vl - vp) * (1.0 - tl) / (tl - tp);
    }
    points.push_back ({ 1.0, e });

    // Ramer-Douglas-Peucker; of equal distances the first point wins.
    std::vector<bool> kept (points.size(), false);
    kept.front() = kept.back() = true;
    // A stack of index ranges instead of recursion, so a curve with very many points cannot
    // exhaust the call stack.
    std::vector<std::pair<size_t, size_t>> stack { { 0, points.size() - 1 } };
    while (!stack.empty())
    {
        const auto [i, j] = stack.back();
        stack.pop_back();
        if (j <= i + 1)
            continue;
        const auto [ti, vi] = points[i];
        const auto [tj, vj] = points[j];
        size_t best = i + 1;
        double bestDistance = -1.0;
        for (size_t k = i + 1; k < j; ++k)
        {
            // Distance is measured in value at the point's own time, so tol is in the curve's
            // units. Two ends at the same time would divide by zero and are compared with the
            // first value instead.
            const double line = tj - ti <= 1e-12 ? vi : vi + (vj - vi) * (points[k].first - ti) / (tj - ti);
            const double d = std::abs (points[k].second - line);
            if (d > bestDistance)
            {
                bestDistance = d;
                best = k;
            }
        }
        // The farthest point is kept and both halves are examined again; a range within tol loses
        // its inner points.
        if (bestDistance > tol)
        {
            kept[best] = true;
            stack.push_back ({ i, best });
            stack.push_back ({ best, j });
        }
    }
    Curve out;
    for (size_t k = 0; k < points.size(); ++k)
        if (kept[k])
            out.push_back (points[k]);
    return out;
}

MidiImportResult convertMidiFileToNotes (const juce::MidiFile& file)
{
    const short timeFormat = file.getTimeFormat();
    // A positive format is ticks per quarter note: at 480, tick 720 is beat 1.5. Tempo events play
    // no part in this case.
    if (timeFormat > 0)
    {
        const double tpq = timeFormat;
        return convertEvents (file, [tpq] (double ticks) { return ticks / tpq; });
    }

    // SMPTE (or no) timing: seconds at one tempo for the whole file, the first usable one. A tempo
    // of no time would make every beat infinite, so it is passed over.
    juce::MidiFile seconds (file);
    // Rewrites the timestamps in place, hence the copy of the caller's file.
    seconds.convertTimestampTicksToSeconds();
    double bpm = 120.0;
    bool found = false;
    for (int t = 0; t < seconds.getNumTracks() && !found; ++t)
        for (const auto* holder : *seconds.getTrack (t))
        {
            const auto& m = holder->message;
            if (!m.isTempoMetaEvent())
                continue;
            const double spq = m.getTempoSecondsPerQuarterNote();
            if (spq > 0.0 && std::isfinite (spq))
            {
                bpm = 60.0 / spq;
                found = true;
                break;
            }
        }
    // At 90 BPM an event at 2 seconds falls on beat 3.
    return convertEvents (seconds, [bpm] (double s) { return s * bpm / 60.0; });
}

std::optional<double> readMidiFileTempo (const juce::File& file)
{
    // The extension is tested in lower case before the file is opened, so other kinds of file are
    // not read at all.
    const auto ext = file.getFileExtension().toLowerCase();
    if (ext != ".mid" && ext != ".midi")
        return std::nullopt;
    juce::FileInputStream in (file);
    if (!in.openedOk())
        return std::nullopt;
    juce::MidiFile midi;
    if (!midi.readFrom (in) || midi.getNumTracks() < 1)
        return std::nullopt;
    // Only the first track is searched, and its first tempo event decides, wherever it lies in
    // time.
    const auto* first = midi.getTrack (0);
    for (const auto* e : *first)
    {
        if (!e->message.isTempoMetaEvent())
            continue;
        const double spq = e->message.getTempoSecondsPerQuarterNote();
        // A tempo of no time at all says nothing: the tempo is left alone.
        if (!(spq > 0.0) || !std::isfinite (spq))
            return std::nullopt;
        // Half a second per quarter note gives 120; results outside 20..999 are held to those
        // limits.
        return juce::jlimit (20.0, 999.0, 60.0 / spq);
    }
    return std::nullopt;
}
