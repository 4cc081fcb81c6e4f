#pragma once

#include "model/NoteSequence.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The sketch's arrangement: patterns (each showing and playing a NoteSequence), playlist tracks of
// clips that place them on a timeline, and markers. The processor owns one PatternBank; it is
// changed on the message thread only.
//
// Sequences the audio thread may still be reading are never destroyed in place: a pattern removed
// from the bank moves to the bank's removed list (the newest kMaxRemovedPatterns stay alive), and a
// sequence a pattern stops owning when it is bound to another one is kept with the pattern.

// One trigger event of a recorded take.
struct Cue
{
    int index = -1;
    double armBeat = 0.0;
    double releaseBeat = -1.0; // below 0: none
    int noteNumber = -1;
    int channel = -1;
    int velocity = 100;

    bool operator== (const Cue&) const = default;
};

// One placement of a pattern (or a recorded take) on a track.
struct Clip
{
    static constexpr double kMinLengthBeats = 0.25;

    int id = 0;
    std::string name;
    int colour = 0; // 0 = none
    int kind = 0;   // 0 pattern clip, 1 take clip
    bool hasTake = false;
    std::vector<Cue> cues;
    int takeSourcePattern = 0;
    double takeLengthBeats = 4.0;
    double startBeat = 0.0;
    double lengthBeats = 4.0;
    int patternId = 0;
    double patternOffsetBeats = 0.0;
    int loopCount = 1;
    bool muted = false;

    // The length as the timeline uses it: never below a quarter beat.
    double effectiveLengthBeats() const noexcept
    {
        return lengthBeats >= kMinLengthBeats ? lengthBeats : kMinLengthBeats;
    }

    bool operator== (const Clip&) const = default;
};

struct Track
{
    int id = 0;
    std::string name;
    int colour = 0;
    std::vector<Clip> clips;
    bool muted = false;
    bool solo = false;

    // Stable sort by start beat: clips that start together keep their order.
    void sortClips();
};

// A timeline marker; it may change the time signature from its beat on.
struct Marker
{
    double beat = 0.0;
    std::string name;
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;

    bool operator== (const Marker&) const = default;
};

class Pattern
{
public:
    static constexpr double kMinLengthBeats = 0.25;

    // A pattern with its own new sequence; the length is raised to at least a quarter beat.
    Pattern (int id, std::string name, double lengthBeats);
    Pattern (const Pattern&) = delete;
    Pattern& operator= (const Pattern&) = delete;

    // Makes the pattern show and play `other` and clears runtimeFlag. The pattern's own sequence, if
    // any, is not destroyed (the audio thread may still be reading it): it stays alive with the
    // pattern. Binding a pattern to its own sequence keeps it owned.
    void bindSequence (NoteSequence& other);
    bool ownsSequence() const noexcept { return ownedSequence != nullptr; }

    void setLengthBeats (double beats) noexcept { lengthBeats = beats >= kMinLengthBeats ? beats : kMinLengthBeats; }

    int id = 0;
    std::string name;
    int colour = 0; // 0 = none
    std::unique_ptr<NoteSequence> ownedSequence;
    NoteSequence* sequence = nullptr; // what the pattern shows and plays: its own or the bound one
    double lengthBeats = 4.0;
    std::array<std::uint64_t, 3> runtimeValues{}; // kept by playback and display; not persisted
    bool runtimeFlag = false;                     // not persisted
    bool trigger = false;

    // Sequences this pattern owned before it was bound elsewhere, kept until the pattern goes.
    std::vector<std::unique_ptr<NoteSequence>> retiredSequences;
};

// The first pattern with this id, or null.
Pattern* findPatternById (const std::vector<std::unique_ptr<Pattern>>& patterns, int id) noexcept;

class PatternBank
{
public:
    static constexpr std::size_t kMaxRemovedPatterns = 64;
    static constexpr double kDefaultPatternBeats = 4.0;

    using PatternList = std::vector<std::unique_ptr<Pattern>>;

    PatternBank() = default;
    PatternBank (const PatternBank&) = delete;
    PatternBank& operator= (const PatternBank&) = delete;

    // A new pattern with the next id and its own new sequence, named "Pattern <id>" when the name is
    // empty, at least a quarter beat long; appended.
    Pattern* addPattern (const std::string& name, double lengthBeats);
    // The same with the caller's id and name (the sketch reader), raising the id counter past it.
    // Null, and nothing changes, for an id below 1, one that leaves no room for a next id, or one
    // that a pattern of the bank already has.
    Pattern* addPatternWithId (int id, const std::string& name, double lengthBeats);

    // A new track with the next id, named "Track <id>" when the name is empty. The reference is valid
    // until the next track is added or the tracks are cleared.
    Track& addTrack (const std::string& name);
    // The same with the caller's id (the sketch reader), raising the counter past it. Null for an id
    // below 1, one that leaves no room for a next id, or one already in use.
    Track* addTrackWithId (int id, const std::string& name);
    // Appends a default clip to the track and raises the clip counter past its id.
    Clip& addClip (Track& track, int clipId, int patternId);

    // Moves every pattern into the removed list, which then keeps only its newest kMaxRemovedPatterns.
    void clearPatterns();
    // clearPatterns, no tracks or markers, counters back to 1, armed 0.
    void clearAll();
    // clearAll, then "Pattern 1" of at least 4 beats and the track "MAIN".
    void resetToDefault (double beats);
    // Destroys the removed patterns. Only when no other thread can still be reading them.
    void freeRetired();

    // The first pattern without a sequence of its own, or null.
    Pattern* firstBoundPattern() const noexcept;

    const PatternList& patterns() const noexcept { return patternList; }
    const PatternList& removedPatterns() const noexcept { return removedList; }
    std::vector<Track>& tracks() noexcept { return trackList; }
    const std::vector<Track>& tracks() const noexcept { return trackList; }
    std::vector<Marker>& markers() noexcept { return markerList; }
    const std::vector<Marker>& markers() const noexcept { return markerList; }
    int nextPatternId() const noexcept { return nextPatternNumber; }
    int nextTrackId() const noexcept { return nextTrackNumber; }
    int nextClipId() const noexcept { return nextClipNumber; }
    // The sketch reader's stored counters: each is raised to the stored value when that is higher and
    // usable, never lowered, so an id already in use is never handed out again.
    void restoreIdCounters (int nextPattern, int nextTrack, int nextClip) noexcept;

    int armed = 0;        // stored with the sketch; read by the editor
    bool changed = false; // set by every change; cleared by whoever rebuilt what derives from the bank

private:
    Pattern* appendPattern (int id, std::string name, double lengthBeats);

    PatternList patternList;
    PatternList removedList; // oldest first
    std::vector<Track> trackList;
    std::vector<Marker> markerList;
    int nextPatternNumber = 1;
    int nextClipNumber = 1;
    int nextTrackNumber = 1;
};

// Makes sure a pattern of the bank shows and plays `live`: an empty bank gets its default (16
// beats); nothing more when a pattern already uses `live`; else the first pattern is bound to it
// when that loses nothing (its own sequence has no notes, stored states or CC lanes), otherwise a
// new pattern is added for it. Returns the pattern that uses `live`. Sets `changed`.
Pattern* ensureBoundPattern (PatternBank& bank, NoteSequence& live);
