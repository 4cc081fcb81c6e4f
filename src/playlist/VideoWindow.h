#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

// A reference video beside the roll, locked to the roll's clock: a document window holding its own
// copy of the sketch's video record, the callbacks it reports through, and the synchronisation
// state. Message thread only. Frames are drawn by the content; this window checks and opens the
// file, follows the beat it is given and shows where that beat comes from.
class VideoWindow : public juce::DocumentWindow
{
public:
    // The sketch's video record, as the window keeps it.
    struct Record
    {
        juce::String path;
        double anchorBeat = 0.0, anchorSeconds = 0.0, frameRate = 0.0, timeOffset = 0.0;
        bool alwaysOnTop = true;
        std::vector<std::pair<double, juce::String>> markers;
        bool operator== (const Record&) const = default;
    };

    // Sixteen ARGB colours the window draws with, built from the editor's theme.
    struct Palette
    {
        std::array<juce::uint32, 16> colours{};
    };

    // What the window asks of the editor; each callback does nothing once the editor is gone.
    struct Options
    {
        std::function<double()> position;           // the roll's marker in beats
        std::function<double()> tempo;              // beats per minute
        std::function<void (double beat)> seek;     // move the roll's marker there
        std::function<void()> stateChanged;         // the record changed: write it back
        std::function<void()> close;                // the close button: the editor deletes the window
        std::function<Palette()> palette;
        std::function<juce::StringArray()> reportHeader;
        std::function<void (const juce::String&)> status;
    };

    // The audio overview of a video's sound: peaks (0..1), its length, a label, and the video's
    // frame rate (0 when unknown).
    struct AudioOverview
    {
        std::vector<float> peaks;
        double duration = 0.0;
        juce::String label;
        double frameRate = 0.0;
    };
    // What reads a video's sound for the overview, on a worker thread: the video engine supplies
    // one; until then the window has none (and makes no overview), and tests give a fake. True
    // when it read something.
    class AudioOverviewReader
    {
    public:
        virtual ~AudioOverviewReader() = default;
        virtual bool readOverview (const juce::File& video, int peakCount, AudioOverview& out) = 0;
    };
    static constexpr int overviewPeakCount = 1200;

    // What the window shows: the video's name, the time the beat maps to and the source label;
    // and the audio overview with the player's frame-rate state, which the overview's posted
    // delivery fills (VideoOverview.cpp).
    class Content : public juce::Component
    {
    public:
        explicit Content (VideoWindow& w) : window (w) {}
        ~Content() override;
        void paint (juce::Graphics&) override;

        // The overview job: a new one replaces (and outdates) the one before; the worker is
        // joined before the next starts and when the content goes.
        void startAudioOverview (const juce::File& video, std::shared_ptr<AudioOverviewReader> reader);
        // The delivery's work on the message thread: dropped when the content is gone or a newer
        // job started; a positive frame rate fills an unknown one and tells the player.
        static void deliverAudioOverview (juce::Component::SafePointer<Content> content, int generation, AudioOverview overview);

        int generation = 0;
        std::vector<float> peaks;
        double duration = 0.0;
        juce::String label;
        struct Player
        {
            double frameRate = 0.0; // 0 or less: unknown
            bool tearingDown = false;
            std::function<void()> onFrameRateChanged;
        } player;

    private:
        VideoWindow& window;
        std::thread waveJob;
    };
    // The reader a loaded video's overview comes from (none until the video engine gives one).
    std::shared_ptr<AudioOverviewReader> overviewReader;
    Content* getVideoContent() const noexcept { return dynamic_cast<Content*> (getContentComponent()); }
    // The frame-rate text under the video, from the player ("25.00 fps", "fps unknown").
    void refreshFpsLabel();
    juce::String getFpsLabel() const { return fpsLabel; }

    VideoWindow (Options options, Record record);
    ~VideoWindow() override;

    // Opens the file as the window's video. The error is empty on success; a file that is missing,
    // unreadable or not a video container leaves the window without a video and says why.
    virtual bool loadVideo (juce::String& error, const juce::File& file);
    bool hasVideo() const noexcept { return videoOpen; }

    Record record;
    const Options options;
    bool updatingFromSketch = false;

    // Where the beat comes from ("roll", "playlist", ...), shown under the video.
    juce::String sourceLabel;
    virtual void updateStatusText();
    juce::String getStatusText() const { return statusText; }

    // The roll's clock: the tick's start and the transport's reading (seconds), then the beat to
    // show and whether it moves; or, for a pattern the playlist does not play now, a pause.
    double tickStartSeconds = 0.0, tickTransportSeconds = 0.0;
    virtual void syncToBeat (double beat, bool playing);
    virtual void pauseSync();
    double getShownBeat() const noexcept { return shownBeat; }
    bool isFollowingPlayback() const noexcept { return following; }
    // The video time of a beat: the anchor's seconds plus the beats since the anchor at the tempo,
    // plus the time offset.
    double videoSecondsAt (double beat) const;

    // The three synchronisation stamps and the drift counter, reset when the record is replaced.
    std::array<double, 3> syncStamps{ -1.0e300, -1.0e300, -1.0e300 };
    int driftCount = 0;

    void clearFrameCache();
    void stopPlayback();
    void refreshContent();
    // Seeks the roll through the seek callback (a click on the timeline).
    void seekToBeat (double beat);

    void closeButtonPressed() override;

private:
    bool videoOpen = false;
    double shownBeat = 0.0;
    bool following = false;
    juce::String statusText, fpsLabel{"fps unknown"};
};
