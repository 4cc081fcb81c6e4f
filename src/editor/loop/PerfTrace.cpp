/*
 * Turns audio and interface timing figures into the overlay's text, box and border colour, and
 * into a trace of one line per second. PerfTrace::switchOn empties the state and starts the file;
 * tick then gathers frame gaps and version changes until a second has passed, formats them with
 * the audio side's figures, and puts the result in both the history and the file. The overlay text
 * takes its last line from that same history.
 */
#include "editor/loop/PerfTrace.h"

namespace quillotone
{
juce::String formatPerfFigure (const juce::String& label, double value)
{
    return label + " " + juce::String (value, 2) + " ms\n";
}

juce::String perfOverlayText (const PerfFigures& f, const std::deque<juce::String>& history)
{
    static const char* passLabels[] = {"  prep  ", "  grid  ", "  ghosts", "  spectr", "  image ", "  headnv",
                                       "  notes ", "  lfo   ", "  ctrl  ", "  expr  ", "  dialog"};
    juce::String text;
    text << "AUDIO " << juce::String (f.audio, 2) << " ms  (" << juce::String (f.loadPercent(), 1) << "% of " << f.block
         << "smp @ " << juce::String (f.rate / 1000.0, 1) << "k)\n";
    text << formatPerfFigure ("  synth ", f.synth) << formatPerfFigure ("  fx    ", f.fx)
         << formatPerfFigure ("  engine", f.engine) << formatPerfFigure ("  expand", f.expand);
    text << "  overruns " << f.overruns << (f.overrunActive ? "  (ACTIVE)" : "") << "\n";
    text << formatPerfFigure ("PAINT  ", f.paint);
    for (size_t i = 0; i < f.passes.size(); ++i)
        text << formatPerfFigure (passLabels[i], f.passes[i]);
    text << formatPerfFigure ("UITICK ", f.tick);
    text << "FPS    " << juce::String (f.fps, 1) << "\n";
    text << "voices " << f.voices << "  notes " << f.notes << "\n";
    // Samples become milliseconds through the rate: 512 samples at 48000 Hz show as 10.7 ms.
    // Without a rate the figure is a question mark, which avoids a division by zero.
    text << "PDC    " << f.reportedLatency << "smp ("
         << (f.rate > 0.0 ? juce::String (f.reportedLatency * 1000.0 / f.rate, 1) : juce::String ("?")) << "ms)\n";
    text << "  synth " << f.synthLatency << "  fx " << (f.reportedLatency - f.synthLatency) << "\n";
    text << "trace: perf-trace.txt (" << (int) history.size() << " s)\n";
    if (!history.empty())
    {
        // An entry may carry click lines after its first line, so the text is cut at the first
        // line break. Dropping what precedes the first bar removes the time and PLAY or stop, and
        // 60 characters keep it to the box's width.
        auto newest = history.back().upToFirstOccurrenceOf ("\n", false, false);
        newest = newest.fromFirstOccurrenceOf ("| ", false, false).replace ("  <<<", "");
        text << newest.substring (0, 60) << "\n";
    }
    text << "F10 close   C copy report";
    return text;
}

juce::Rectangle<int> perfOverlayBox (juce::Rectangle<int> roll, int lines, float fontHeight, float s)
{
    const int w = (int) (260.0f * s);
    const int h = (int) ((float) lines * fontHeight + 16.0f * s);
    const int x = roll.getRight() - (int) (10.0f * s) - w;
    // The box sits above the roll's bottom edge, but a tall one is held at 44 scaled pixels from
    // the top. At scale 1, with a roll bottom of 400 and a height of 376, the sum gives -28 and y
    // becomes 44.
    const int y = std::max ((int) (44.0f * s), roll.getBottom() - (int) (52.0f * s) - h);
    return {x, y, w, h};
}

juce::Colour perfBorderColour (const PerfFigures& f)
{
    // A block of 512 at 48000 Hz has a budget of 10.67 ms, so 6 ms of audio work is a load of 56 %
    // and gives amber. Without a rate or block size the load is 0 and the border stays green
    // unless an overrun is active.
    const double load = f.loadPercent();
    if (f.overrunActive || load > 90.0)
        return juce::Colour (0xFFEF4444u);
    if (load > 50.0)
        return juce::Colour (0xFFF59E0Bu);
    return juce::Colour (0xFF22C55Eu);
}

PerfTrace::PerfTrace (Source s, juce::File f) : source (std::move (s)), file (std::move (f)) {}

juce::String PerfTrace::headerText (const juce::String& version, const juce::String& wrapper, const juce::String& host,
                                    const juce::String& system, double sampleRate, int blockSize)
{
    juce::String h;
    h << "Quillotone perf trace - v" << version << " " << wrapper << " in " << host << ", " << system << ", "
      << juce::roundToInt (sampleRate) << " Hz, declared block " << blockSize << "\n"
      << "Each line = one second. blk = worst audio block / its budget; miss = blocks over budget;\n"
      << "rebuild = engine note-list rebuilds; clicks = steps in Quillotone's own output; gap = longest\n"
      << "time between UI frames; publishes = note-list changes. <<< marks a second worth a look.\n";
    return h;
}

void PerfTrace::switchOn (const juce::String& header)
{
    if (source.takeSecond)
        source.takeSecond(); // what was counted before the switch does not count
    // Zero in these times and in lastVersion means "nothing seen yet" to tick, so the pause while
    // the trace was off does not count as a frame gap.
    lastCallMs = maxGapMs = lastLineMs = 0.0;
    lastVersion = publishes = 0;
    lines.clear();
    overlay = {};
    // CR LF and no byte-order mark, through a temporary file moved over the old trace.
    file.replaceWithText (header, false, false, "\r\n");
}

juce::String PerfTrace::formatSecond (const PerfSecond& s, const juce::String& time, bool playing, double sampleRate,
                                      double gapMs, std::uint64_t publishes, bool& marked)
{
    // The budget comes from the smallest block of the second, the tightest deadline: 256 samples
    // at 48000 Hz give 5.33 ms. With no block seen, both the budget and the minimum print as 0.
    const bool seen = s.smallestBlock != 0x7FFFFFFF && s.smallestBlock > 0;
    const double budget = seen && sampleRate > 0.0 ? s.smallestBlock / sampleRate * 1000.0 : 0.0;
    marked = s.misses > 0 || s.clicks > 0 || gapMs > 100.0;
    juce::String line;
    line << time << (playing ? " PLAY" : " stop") << " | blk " << juce::String (s.worstBlockMs, 2) << "/"
         << juce::String (budget, 2) << " ms (" << s.blocks << " blocks, min " << (seen ? s.smallestBlock : 0)
         << ") miss " << s.misses << " | rebuild " << s.rebuilds << " max " << juce::String (s.maxRebuildMs, 2)
         << " ms | clicks " << s.clicks << " peak " << juce::String (s.clicksPeak, 2) << " || gap "
         << juce::roundToInt (gapMs) << " ms, timer " << juce::String (s.tickMs, 1) << " ms, paint "
         << juce::String (s.paintMs, 1) << " ms | publishes " << (juce::int64) publishes << (marked ? "  <<<" : "");
    return line;
}

juce::String PerfTrace::formatClick (const PerfClick& c)
{
    static const char* kindNames[] = {"?", "noteOn", "noteOff", "bend", "press", "cc"};
    juce::String line;
    line << "      click at sample " << c.index << " of a " << c.blockSize << "-sample block"
         << (c.playing ? " (playing)" : " (stopped)") << ": samples";
    for (auto v : c.samples)
        line << " " << juce::String (v, 4);
    line << " | preview msgs:";
    // The message count may exceed the 12 stored entries, so it is clamped to what the arrays
    // hold.
    const int n = juce::jlimit (0, (int) c.kinds.size(), c.messages);
    if (n == 0)
        line << " none";
    for (int i = 0; i < n; ++i)
    {
        const auto kind = c.kinds[(size_t) i];
        // The name table ends at kind 5; a larger kind must not index it.
        line << " " << (kind >= 6 ? "other" : kindNames[kind]) << ":" << (int) c.first[(size_t) i] << "/"
             << (int) c.second[(size_t) i];
    }
    return line;
}

void PerfTrace::tick()
{
    const double now = source.nowMs ? source.nowMs() : juce::Time::getMillisecondCounterHiRes();
    if (lastCallMs > 0.0)
        maxGapMs = std::max (maxGapMs, now - lastCallMs);
    lastCallMs = now;
    const auto version = source.sketchVersion ? source.sketchVersion() : 0;
    // The first version read is just a starting point, and a version that went down is taken over
    // without counting. Going from 5 to 8 adds 3 publishes.
    if (lastVersion != 0 && version > lastVersion)
        publishes += version - lastVersion;
    lastVersion = version;

    if (lastLineMs == 0.0)
    {
        lastLineMs = now; // the first second starts
        return;
    }
    if (now - lastLineMs < 1000.0)
        return;
    // The next second counts from this tick, not from the previous line plus 1000 ms, so a long
    // stall yields one late line instead of a burst of catch-up lines.
    lastLineMs = now;

    const auto second = source.takeSecond ? source.takeSecond() : PerfSecond {};
    bool marked = false;
    auto text = formatSecond (second, source.timeOfDay ? source.timeOfDay() : juce::Time::getCurrentTime().formatted ("%H:%M:%S"),
                              source.playing && source.playing(), source.sampleRate ? source.sampleRate() : 0.0, maxGapMs,
                              publishes, marked);
    // At most six clicks are written out per second, while the line's own click count still gives
    // the full number. The kept clicks are cleared after this, written or not.
    const auto shown = std::min<std::size_t> (second.clickRecords.size(), 6);
    for (std::size_t i = 0; i < shown; ++i)
        text << "\n" << formatClick (second.clickRecords[i]);
    if (source.clearClicks)
        source.clearClicks();

    lines.push_back (text);
    while (lines.size() > maxHistory)
        lines.pop_front();
    append (text + "\n");
    maxGapMs = 0.0;
    publishes = 0;
}

void PerfTrace::append (const juce::String& text)
{
    // An unwritable folder leaves the trace in memory only.
    juce::FileOutputStream out (file, 16384);
    // JUCE opens an existing file for appending at its end. The stream is closed again on return,
    // so earlier lines are on disk if the program stops.
    if (out.openedOk())
        out.writeText (text, false, false, "\r\n");
}
} // namespace quillotone
