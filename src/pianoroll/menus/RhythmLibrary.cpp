/*
 * Produces chop patterns, hit ranges in beats, from built-in tables and from MIDI data, and
 * repeats a pattern over a span. A user file passes from userPatterns through readPatternFile,
 * which checks and loads it, to readPattern, which parses the bytes and has patternFromMidiFile
 * pair note-ons with note-offs. The embedded rhythm shares that parser and conversion. A file that
 * fails is left out of the list without an error. Tiling relies on hits being sorted by start, so
 * a new source of patterns has to keep that order.
 */
#include "pianoroll/menus/RhythmLibrary.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quillotone::rhythm
{
    namespace
    {
        // Format 1, one track, 480 ticks a beat, no tempo: nine notes of key 36 at velocity 100.
        constexpr unsigned char travelBytes[] = {
            0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x01, 0x01, 0xE0, // header
            0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x4F,                                     // track, 79 bytes
            0x00, 0x90, 0x24, 0x64, 0x78, 0x80, 0x24, 0x40,                                     // 0 .. 120
            0x81, 0x34, 0x90, 0x24, 0x64, 0x78, 0x80, 0x24, 0x40,                               // 300 .. 420
            0x3C, 0x90, 0x24, 0x64, 0x78, 0x80, 0x24, 0x40,                                     // 480 .. 600
            0x81, 0x34, 0x90, 0x24, 0x64, 0x78, 0x80, 0x24, 0x40,                               // 780 .. 900
            0x3C, 0x90, 0x24, 0x64, 0x78, 0x80, 0x24, 0x40,                                     // 960 .. 1080
            0x81, 0x34, 0x90, 0x24, 0x64, 0x78, 0x80, 0x24, 0x40,                               // 1260 .. 1380
            0x3C, 0x90, 0x24, 0x64, 0x78, 0x80, 0x24, 0x40,                                     // 1440 .. 1560
            0x1E, 0x90, 0x24, 0x64, 0x5A, 0x80, 0x24, 0x40,                                     // 1590 .. 1680
            0x3C, 0x90, 0x24, 0x64, 0x78, 0x80, 0x24, 0x40,                                     // 1740 .. 1860
            0x00, 0xFF, 0x2F, 0x00                                                              // end of track
        };
        // 14 bytes of header, 8 of track header and 79 of track data. A change to the events must
        // keep the stated track length and this total in step.
        static_assert (sizeof (travelBytes) == 101);

        // A file that reads but would take long to time (every event looked up against every tempo
        // change) is no rhythm anyone drew: these bound the work.
        constexpr int maxEvents = 100000, maxTempoEvents = 1000;
        constexpr size_t maxTiledHits = 100000;

        Pattern patternOf (double length, std::vector<ChopSettings::SliceRange> hits) { return { length, std::move (hits) }; }

        std::optional<juce::MidiFile> parse (const void* data, size_t size)
        {
            // The stream reads the caller's bytes in place without a copy, which holds because it
            // is gone before this returns.
            juce::MemoryInputStream in (data, size, false);
            juce::MidiFile midi;
            // No note-offs made up for open notes: a note never closed is no hit.
            if (!midi.readFrom (in, false))
                return std::nullopt;
            // Counted over all tracks together and before any time conversion, the costly step
            // that the limits are there to bound.
            int events = 0, tempos = 0;
            for (int t = 0; t < midi.getNumTracks(); ++t)
                for (const auto* e : *midi.getTrack (t))
                {
                    ++events;
                    tempos += e->message.isTempoMetaEvent() ? 1 : 0;
                }
            if (events > maxEvents || tempos > maxTempoEvents)
                return std::nullopt;
            return midi;
        }
    } // namespace

    juce::MemoryBlock travelRhythmFile() { return { travelBytes, sizeof (travelBytes) }; }

    std::vector<NamedPattern> builtInPatterns()
    {
        using Hits = std::vector<ChopSettings::SliceRange>;
        std::vector<NamedPattern> list;
        {
            Hits hits;
            double at = 0.0;
            // Steps of 0.75 and 0.25 alternate, so a pair fills one beat and four pairs fill the
            // pattern. A hit lasts 85% of its step: 0 to 0.6375, then 0.75 to 0.9625, then the
            // next beat starts at 1.0.
            for (int i = 0; at < 4.0 - 1e-9; ++i)
            {
                const double step = i % 2 == 0 ? 0.75 : 0.25;
                hits.push_back ({ at, std::min (4.0, at + 0.85 * step) });
                at += step;
            }
            list.push_back ({ "Dotted 8th", patternOf (4.0, hits) });
        }
        {
            Hits hits;
            // Pushing both hits of a beat before moving to the next keeps the list sorted by
            // start.
            for (int i = 0; i < 4; ++i)
                hits.push_back ({ i + 0.0, i + 0.58 }), hits.push_back ({ i + 0.667, i + 0.9 });
            list.push_back ({ "Swing", patternOf (4.0, hits) });
        }
        {
            Hits hits;
            for (int i = 0; i < 4; ++i)
                hits.push_back ({ i + 0.5, i + 0.9 });
            list.push_back ({ "Off-Beat", patternOf (4.0, hits) });
        }
        list.push_back ({ "Tresillo", patternOf (4.0, { { 0, 0.7 }, { 0.75, 1.45 }, { 1.5, 2.0 }, { 2.0, 2.7 }, { 2.75, 3.45 }, { 3.5, 4.0 } }) });
        list.push_back ({ "Clave", patternOf (4.0, { { 0, 0.2 }, { 0.75, 0.95 }, { 1.5, 1.7 }, { 2.0, 2.2 }, { 3.0, 3.2 } }) });
        list.push_back ({ "Trap", patternOf (4.0, { { 0, 0.18 }, { 0.5, 0.56 }, { 0.625, 0.685 }, { 1.0, 1.18 }, { 1.5, 1.68 }, { 1.75, 1.93 },
                                                    { 2.0, 2.18 }, { 2.5, 2.56 }, { 2.625, 2.685 }, { 2.75, 2.93 }, { 3.0, 3.18 },
                                                    { 3.5, 3.68 }, { 3.75, 3.93 } }) });
        list.push_back ({ "Waltz", patternOf (3.0, { { 0, 0.85 }, { 1, 1.6 }, { 2, 2.6 } }) });
        {
            Hits hits;
            // Five hits on a grid of eight half-beat steps: they start at 0, 0.5, 1.5, 2 and 3,
            // and last 85% of a step.
            for (const int step : { 0, 1, 3, 4, 6 })
                hits.push_back ({ step * 0.5, step * 0.5 + 0.425 });
            list.push_back ({ "Euclidean", patternOf (4.0, hits) });
        }
        if (const auto midi = parse (travelBytes, sizeof (travelBytes)))
            if (auto travel = patternFromMidiFile (*midi); !travel.hits.empty())
                list.push_back ({ "Travel Rhythm", std::move (travel) });
        return list;
    }

    Pattern patternFromMidiFile (juce::MidiFile file)
    {
        // From here timestamps are seconds, with the file's tempo changes applied. They are turned
        // back into beats with the single bpm chosen below: at 90 bpm, 2 seconds is beat 3.
        file.convertTimestampTicksToSeconds();
        // The same default the conversion uses for a file without a tempo, so the two cancel out:
        // tick 300 at 480 a beat is 0.3125 seconds, and beat 0.625 again.
        double bpm = 120.0;
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* e : *file.getTrack (t))
                if (e->message.isTempoMetaEvent())
                {
                    // A zero tempo would put every beat at infinity: such a track sets nothing.
                    if (const double spq = e->message.getTempoSecondsPerQuarterNote(); spq > 0.0 && std::isfinite (spq))
                        bpm = 60.0 / spq;
                    // Leaves just the inner loop: the first tempo event of a track is the one
                    // looked at, and a later track's tempo replaces an earlier one's.
                    break;
                }
        Pattern r;
        std::map<int, double> open;
        double latest = 0.0;
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* e : *file.getTrack (t))
            {
                const auto& m = e->message;
                const double beat = m.getTimeStamp() * bpm / 60.0;
                // A time that is not finite would break the ordering the sort needs and the length
                // worked out from the latest end.
                if (!std::isfinite (beat))
                    continue;
                // JUCE reports a note-on of velocity 0 as a note-off, so notes closed that way
                // become hits too.
                if (m.isNoteOn())
                    open[m.getNoteNumber()] = beat;
                else if (m.isNoteOff())
                    if (const auto it = open.find (m.getNoteNumber()); it != open.end())
                    {
                        r.hits.push_back ({ it->second, beat });
                        latest = std::max (latest, beat);
                        open.erase (it);
                    }
            }
        // Hits were added in the order their notes closed, not started. The stable sort keeps that
        // order among equal starts.
        std::stable_sort (r.hits.begin(), r.hits.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
        // Holds beats, not a count of bars: a latest end of 3.875 gives 4 and 4.5 gives 8. Without
        // hits it is 0, and the next line makes that 4.
        const double bars = 4.0 * std::ceil (latest / 4.0);
        r.lengthBeats = bars < 1.0 ? 4.0 : bars;
        return r;
    }

    std::optional<Pattern> readPatternFile (const juce::File& file)
    {
        const auto size = file.getSize();
        // Checked before loading so that a huge file is never pulled into memory; readPattern
        // checks again on the bytes actually read.
        if (!file.existsAsFile() || size <= 0 || size > maxRhythmFileBytes)
            return std::nullopt;
        juce::MemoryBlock bytes;
        if (!file.loadFileAsData (bytes))
            return std::nullopt;
        return readPattern (bytes.getData(), bytes.getSize());
    }

    std::optional<Pattern> readPattern (const void* data, size_t size)
    {
        if (size == 0 || size > (size_t) maxRhythmFileBytes)
            return std::nullopt;
        auto midi = parse (data, size);
        if (!midi)
            return std::nullopt;
        auto pattern = patternFromMidiFile (std::move (*midi));
        if (pattern.hits.empty())
            return std::nullopt;
        return pattern;
    }

    std::vector<NamedPattern> userPatterns (const juce::File& folder)
    {
        // The call that creates the folder returns an empty list, whether or not the creation
        // succeeds.
        if (!folder.isDirectory())
        {
            folder.createDirectory();
            return {};
        }
        auto files = folder.findChildFiles (juce::File::findFiles, false, "*.mid;*.midi");
        // The order of a folder search is not guaranteed, so sorting keeps the list the same from
        // call to call.
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
        });
        std::vector<NamedPattern> list;
        for (const auto& f : files)
            if (auto pattern = readPatternFile (f))
                list.push_back ({ f.getFileNameWithoutExtension(), std::move (*pattern) });
        return list;
    }

    std::vector<ChopSettings::SliceRange> tileRhythm (const Pattern& p, double gapPercent, double offset, double span)
    {
        std::vector<ChopSettings::SliceRange> out;
        const double length = p.lengthBeats;
        // The negated comparisons also turn away NaN. The lower limit on length matters for the
        // loop below, which would never end with a step of zero.
        if (p.hits.empty() || !(length >= 0.001) || !(span > 0.0))
            return out;
        for (double c = 0.0; c < span; c += length)
            for (const auto& [s, e] : p.hits)
            {
                const double a = c + s;
                // Later hits of this pass start no earlier, so they lie past the span too; this
                // needs the hits sorted by start.
                if (a >= span)
                    break;
                // The hit is cut at the span's end first and shortened by the gap after. For
                // length 4, span 5, gap 50 and offset 2, a hit from 0.75 to 1.45 comes round at
                // 4.75, is cut to 5, keeps 0.125 and is stored as 6.75 to 6.875. A gap of 100 or
                // more leaves the 0.01 minimum.
                const double len = std::max (0.01, (1.0 - gapPercent / 100.0) * (std::min (span, c + e) - a));
                out.push_back ({ a + offset, a + offset + len });
                if (out.size() >= maxTiledHits)
                    return out; // a tiny pattern over a vast span stays bounded
            }
        return out;
    }
} // namespace quillotone::rhythm
