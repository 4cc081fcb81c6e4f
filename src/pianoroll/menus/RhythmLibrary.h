#pragma once

#include "model/NoteData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <utility>
#include <vector>

// The chop rhythm library: the built-in patterns, the user's rhythms read from the MIDI files of the
// rhythm folder, and the tiling of a pattern over a span. The files come from outside the program,
// so the reader caps their size and skips whatever does not read as a Standard MIDI File with at
// least one closed note. Message thread.
namespace quillotone::rhythm
{
    // A rhythm pattern: its loop length and its hits (start, end) in beats from its start, sorted
    // by start.
    struct Pattern
    {
        double lengthBeats = 4.0;
        std::vector<ChopSettings::SliceRange> hits;

        bool operator== (const Pattern&) const = default;
    };

    struct NamedPattern
    {
        juce::String name;
        Pattern pattern;
    };

    // The nine built-ins in list order; the last is read from its embedded MIDI file and left out
    // if that gives no hit.
    std::vector<NamedPattern> builtInPatterns();
    // The embedded MIDI file of "Travel Rhythm" (101 bytes).
    juce::MemoryBlock travelRhythmFile();

    // One hit per closed note, keys shared by every track and channel (a second note-on of an open
    // key moves its start), timed at the tempo of the last track holding one (120 without), sorted;
    // the length in whole 4-beat bars (4 without hits).
    // Taken by value: its times are rewritten in seconds, so a caller done with its file moves it in.
    Pattern patternFromMidiFile (juce::MidiFile);

    // Files larger than this are not read as rhythms.
    constexpr juce::int64 maxRhythmFileBytes = 1 << 20;
    // A rhythm file read: nothing when it is missing, too large, not a MIDI file, or has no hit.
    std::optional<Pattern> readPatternFile (const juce::File&);
    // The same for a file's bytes already read.
    std::optional<Pattern> readPattern (const void* data, size_t size);
    // The "*.mid;*.midi" files directly in the folder, sorted by full path ignoring case, that read
    // as rhythms, each named by its file name without extension. A missing folder is created and
    // gives none.
    std::vector<NamedPattern> userPatterns (const juce::File& folder);

    // The pattern repeated from the span's start, each hit shortened by the gap percentage (at least
    // 0.01 beat) and the last cut at the span's end, shifted by offset. Empty for a pattern without
    // hits, a length below 0.001 or an empty span.
    std::vector<ChopSettings::SliceRange> tileRhythm (const Pattern&, double gapPercent, double offset, double span);
} // namespace quillotone::rhythm
