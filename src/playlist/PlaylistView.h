#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

class PatternBank;

// Where the shown pattern is heard while the playlist plays: the first clip (tracks in order, clips
// in order, muted ones skipped) whose pattern it is and whose span holds the timeline beat; the beat
// inside the pattern is the clip's offset plus the time since the clip's start, wrapped by the
// pattern's length for a repeating clip. None when no clip of the pattern plays at that beat.
std::optional<double> playlistBeatOfPattern (const PatternBank& bank, int patternId, double timelineBeat);

// The first clip of a pattern over the tracks in order: its start minus its offset (where the
// pattern's beat 0 lies on the timeline); 0 when no clip uses it.
double firstClipOffsetOfPattern (const PatternBank& bank, int patternId);

// The playlist strip under the header: one row per track of the pattern bank with its clips, the
// shown pattern's clips marked and the playhead drawn at the timeline beat. A click on a clip opens
// its pattern in the roll; a click on the empty part of a row moves the playlist cursor there.
class PlaylistView : public juce::Component
{
public:
    PlaylistView();

    void setPatternBank (PatternBank* bank);
    PatternBank* getPatternBank() const noexcept { return bank; }
    // Tracks of the bank (at least one): the strip's height follows their count.
    int getTrackCount() const;
    juce::String getTrackName (int index) const;

    // Playback follows the playlist ("playbackMode" 1): the editor writes it every tick.
    bool followsPlaylist = false;

    // The playhead at a timeline beat; a negative beat hides it. Repaints only the two strips.
    void setPlayheadBeat (double beat);
    double getPlayheadBeat() const noexcept { return playheadBeat; }

    // The drawn clips (rebuilt from the bank when empty): a freshly loaded sketch empties them.
    struct Entry
    {
        int track = 0, clipId = 0, patternId = 0;
        double startBeat = 0.0, lengthBeats = 0.0;
        bool muted = false;
    };
    void clearEntries();
    const std::vector<Entry>& getEntries();
    // The timeline x of a beat, and back; the row area of a track.
    float beatToX (double beat) const noexcept;
    int beatToXInt (double beat) const noexcept;
    double xToBeat (float x) const noexcept;
    juce::Rectangle<int> getRowArea (int track) const;
    static constexpr float beatsShown = 64.0f;

    // Hooks the editor fills.
    std::function<int()> shownPatternId;
    std::function<void (int patternId, double offset)> openPatternAt;
    // A pattern opened by its id alone (at the offset of its first clip).
    std::function<void (int patternId)> openPattern;
    std::function<void (double beat)> cursorMoved;
    std::function<void()> changed;
    // A change that also changes the strip's height (a track added or removed).
    std::function<void()> changedRelayout;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void rebuildEntries();
    int headerWidth() const;

    PatternBank* bank = nullptr;
    std::vector<Entry> entries;
    double playheadBeat = -1.0;
};
