#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace quillotone
{
// One click the audio thread kept: where it was, the samples around it and the interface MIDI of
// its block (kind 1 note-on, 2 note-off, 3 bend, 4 pressure, 5 CC, 6 or more other, 0 unknown).
struct PerfClick
{
    int blockSize = 0, index = 0, messages = 0;
    std::array<float, 8> samples {};
    std::array<std::uint8_t, 12> kinds {}, first {}, second {};
    bool playing = false;
};

// What the audio side counted in one second, taken once a second.
struct PerfSecond
{
    float worstBlockMs = 0.0f, maxRebuildMs = 0.0f, clicksPeak = 0.0f, paintMs = 0.0f, tickMs = 0.0f;
    int blocks = 0, misses = 0, rebuilds = 0, clicks = 0;
    int smallestBlock = 0x7FFFFFFF; // none seen
    std::vector<PerfClick> clickRecords;
};

// What the performance box and the report show, read once per paint.
struct PerfFigures
{
    double rate = 0.0;
    int block = 0;
    float audio = 0, synth = 0, fx = 0, engine = 0, expand = 0, paint = 0, tick = 0;
    std::array<float, 11> passes {}; // the roll's paint sections, in the report's order
    int overruns = 0;
    bool overrunActive = false;
    int voices = 0, notes = 0, reportedLatency = 0, synthLatency = 0;
    float fps = 0.0f;

    double budgetMs() const noexcept { return rate > 0.0 ? block / rate * 1000.0 : 0.0; }
    double loadPercent() const noexcept { return budgetMs() > 0.0 ? audio / budgetMs() * 100.0 : 0.0; }
};

// The box's text (lines joined by line breaks, none after the last), where it goes over the roll
// and its border: red for an active overrun or a load over 90 %, amber over 50 %, else green.
juce::String perfOverlayText (const PerfFigures& f, const std::deque<juce::String>& history);
juce::Rectangle<int> perfOverlayBox (juce::Rectangle<int> roll, int lines, float fontHeight, float scale);
juce::Colour perfBorderColour (const PerfFigures& f);
// "label value ms" with two decimals and a line break.
juce::String formatPerfFigure (const juce::String& label, double value);

// The performance trace F10 switches on: one line a second summarising the audio blocks, clicks
// and interface frames, kept in memory (the last 900) and appended to its file with CR LF line
// ends. A second with a miss, a click or a frame gap over 100 ms is marked "  <<<". The figures
// and the clock come through the source, so tests count and tick it themselves. Message thread.
class PerfTrace
{
public:
    struct Source
    {
        std::function<double()> nowMs;                 // high-resolution milliseconds
        std::function<std::uint64_t()> sketchVersion;  // the sketch model's version
        std::function<PerfSecond()> takeSecond;        // the second's figures; the counters start again
        std::function<void()> clearClicks;             // the kept clicks were written
        std::function<double()> sampleRate;
        std::function<bool()> playing;                 // host or own transport
        std::function<juce::String()> timeOfDay;       // "%H:%M:%S"
    };

    static constexpr std::size_t maxHistory = 900;

    PerfTrace (Source source, juce::File file);

    // Switching on: every field cleared, the history emptied and the file started with the header.
    void switchOn (const juce::String& header);
    // Every interface tick while on: the frame gap, the sketch's publishes, and once a second a line.
    void tick();

    static juce::String headerText (const juce::String& version, const juce::String& wrapper, const juce::String& host,
                                    const juce::String& system, double sampleRate, int blockSize);
    // The second's line (without a line end); marked tells whether it got "  <<<".
    static juce::String formatSecond (const PerfSecond& s, const juce::String& time, bool playing, double sampleRate,
                                      double gapMs, std::uint64_t publishes, bool& marked);
    static juce::String formatClick (const PerfClick& c);

    // Each entry is one second: its line and its click lines, joined by line ends.
    const std::deque<juce::String>& history() const noexcept { return lines; }
    const juce::File& getFile() const noexcept { return file; }

    // The overlay's frame counter and its last box (the loop repaints it).
    struct Overlay
    {
        int frames = 0;
        double windowStartMs = 0.0;
        float fps = 0.0f;
        juce::Rectangle<int> area;
    } overlay;

private:
    void append (const juce::String& text);

    Source source;
    juce::File file;
    double lastCallMs = 0.0, maxGapMs = 0.0, lastLineMs = 0.0;
    std::uint64_t lastVersion = 0, publishes = 0;
    std::deque<juce::String> lines;
};
} // namespace quillotone
