// The performance trace, its overlay over the roll and the clipboard report (F10, then "c"): the
// editor's side, reading the processor's block statistics and the roll's paint timings.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/loop/PerfTrace.h"
#include "model/ProgramVersion.h"

#include "ui/DirectPixels.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <utility>

// The build's own version text (the header and the sketch files show the same).
#ifndef QUILLOTONE_VERSION_TEXT
 #define QUILLOTONE_VERSION_TEXT quillotone::programVersion
#endif

namespace
{
    // Collects timing figures from the processor and the piano roll and turns them into a trace
    // taken second by second, a text box painted over the roll and a text report. installPerfTrace
    // gives the trace its callbacks, setPerfOverlay clears the counters and starts it, and
    // updatePerfTrace drives it. The box and the report both read the same snapshot function,
    // readFigures, and the history kept by the trace. perfTrace must be installed before
    // updatePerfTrace, paintPerfOverlay or buildPerfReport runs, because they dereference it
    // directly.
    quillotone::PerfClick clickOf (const quillotone::ClickCapture& c)
    {
        quillotone::PerfClick out;
        out.blockSize = c.blockLength;
        out.index = c.clickIndex;
        // The event count is capped at the slots there are, so a reader can use messages as a loop
        // bound over the three arrays.
        out.messages = std::min (c.eventCount, (int) out.kinds.size());
        out.samples = c.samples;
        // All slots are copied, also those past messages, so readers must go by messages. The
        // capture's three arrays need at least as many entries as kinds.
        for (size_t i = 0; i < out.kinds.size(); ++i)
        {
            out.kinds[i] = c.eventTypes[i];
            out.first[i] = c.eventData[i];
            out.second[i] = c.eventValues[i];
        }
        out.playing = c.transportPlaying != 0;
        return out;
    }

} // namespace

void QuillotoneAudioProcessorEditor::installPerfTrace()
{
    quillotone::PerfTrace::Source source;
    // A perfClock, when set, replaces the system counter. paintPerfOverlay makes the same choice,
    // so the trace and the frame rate run on one time base.
    source.nowMs = [this] { return perfClock != nullptr ? perfClock() : juce::Time::getMillisecondCounterHiRes(); };
    source.sketchVersion = [this] { return (std::uint64_t) processor.getLiveSequence().getVersion(); };
    source.takeSecond = [this]
    {
        // Every count is taken by exchange, so the next second starts from nothing.
        auto& stats = processor.getBlockStatistics();
        const auto taken = stats.takeSecond();
        quillotone::PerfSecond s;
        s.worstBlockMs = taken.worstBlockMs;
        s.maxRebuildMs = taken.maxRebuildMs;
        s.clicksPeak = taken.clicksPeak;
        s.blocks = taken.blocks;
        s.misses = taken.misses;
        s.rebuilds = taken.rebuilds;
        s.clicks = taken.clicks;
        s.smallestBlock = taken.smallestBlock;
        // The cap bounds the index given to getCapture. The records are only read here;
        // clearClicks is the separate request that empties them.
        const int captures = std::min (stats.getCaptureCount(), quillotone::maxClickCaptures);
        for (int i = 0; i < captures; ++i)
            s.clickRecords.push_back (clickOf (stats.getCapture (i)));
        // Takes the highest tick since the last call and starts again from zero. tickDurationPeak,
        // which the overlay and report show, is left alone.
        s.tickMs = processor.tickDurationMax.exchange (0.0f);
        auto& timings = pianoRoll.getPaintTimings();
        // std::exchange is not atomic, so this has to run on the thread that writes the paint
        // timings.
        s.paintMs = std::exchange (timings.totalMax, 0.0f);
        return s;
    };
    // The written click records go; the audio thread empties the slots at its next block.
    source.clearClicks = [this] { processor.getBlockStatistics().requestClickRecordsCleared(); };
    source.sampleRate = [this] { return processor.getSampleRate(); };
    source.playing = [this] { return processor.isHostPlaying() || processor.isInternalTransportPlaying(); };
    // The callbacks hold a pointer to this editor, so the trace must not outlive it. An earlier
    // trace object is destroyed here together with its overlay state.
    perfTrace = std::make_unique<quillotone::PerfTrace> (std::move (source), getPerfTraceFile());
}

juce::File QuillotoneAudioProcessorEditor::getPerfTraceFile()
{
    return getAppDataFolder().getChildFile ("perf-trace.txt");
}

// Switching on clears the figures and installs a new trace; switching off leaves the trace object
// in place, so buildPerfReport can still read its history.
void QuillotoneAudioProcessorEditor::setPerfOverlay (bool on)
{
    loop.perfOverlayOn = on;
    auto& stats = processor.getBlockStatistics();
    if (on)
    {
        stats.requestReset();
        processor.tickDurationPeak.store (0.0f);
        processor.tickDurationMax.store (0.0f);
        auto& timings = pianoRoll.getPaintTimings();
        std::fill (std::begin (timings.sections), std::end (timings.sections), 0.0f);
        timings.total = timings.totalMax = 0.0f;
        installPerfTrace(); // the counters start from nothing with the statistics' reset
        perfTrace->switchOn (quillotone::PerfTrace::headerText (
            QUILLOTONE_VERSION_TEXT, juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType),
            juce::PluginHostType().getHostDescription(), juce::SystemStats::getOperatingSystemName(),
            processor.getSampleRate(), processor.getBlockSize()));
    }
    // On switching on, this follows the reset request and the zeroing above, so measuring does not
    // begin on top of old tick and paint figures.
    processor.perfOverlayOn.store (on);
    stats.setEnabled (on);
    repaint();
}

void QuillotoneAudioProcessorEditor::updatePerfTrace()
{
    perfTrace->tick();
}

juce::String QuillotoneAudioProcessorEditor::formatPerfLine (const juce::String& label, double value)
{
    return quillotone::formatPerfFigure (label, value);
}

namespace
{
    // The frame rate is not filled in here: paintPerfOverlay adds it afterwards, as it is the one
    // that counts frames.
    quillotone::PerfFigures readFigures (QuillotoneAudioProcessor& p, PianoRollEditor& roll)
    {
        quillotone::PerfFigures f;
        auto& stats = p.getBlockStatistics();
        f.rate = p.getSampleRate();
        // Before a first block has been measured its length is below 1, and the block size the
        // processor was prepared with is used instead.
        f.block = stats.getLastBlockLength() >= 1 ? stats.getLastBlockLength() : p.getBlockSize();
        f.audio = stats.getCallbackPeakMs();
        const auto stages = stats.getStageMeters();
        f.synth = stages.hostedSynth;
        f.fx = stages.fxChain;
        f.engine = stages.playEngine;
        f.expand = stages.triggerExpansion;
        f.overruns = stats.getOverruns();
        f.overrunActive = stats.getOverrunHeat() > 0.5f;
        f.tick = p.tickDurationPeak.load();
        const auto& timings = roll.getPaintTimings();
        // This is total and not totalMax, which takeSecond sets back to zero.
        f.paint = timings.total;
        for (size_t i = 0; i < f.passes.size(); ++i)
            f.passes[i] = timings.sections[i];
        f.voices = p.getPlayEngine().getActiveCount();
        f.notes = (int) p.getLiveSequence().getNotes().size();
        f.reportedLatency = std::max (0, p.getLatencySamples());
        f.synthLatency = p.getSynthHost().isReady() ? p.getSynthHost().getPluginLatencySamples() : 0;
        return f;
    }
} // namespace

void QuillotoneAudioProcessorEditor::paintPerfOverlay (juce::Graphics& g)
{
    auto& o = perfTrace->overlay;
    const double now = perfClock != nullptr ? perfClock() : juce::Time::getMillisecondCounterHiRes();
    ++o.frames;
    if (o.windowStartMs <= 0.0)
        o.windowStartMs = now;
    // The rate is renewed once at least 500 ms have passed and holds its value in between. 30
    // frames in 500 ms give 30 * 1000 / 500 = 60; dividing by the real elapsed time keeps it right
    // when a window runs longer.
    if (now - o.windowStartMs >= 500.0)
    {
        o.fps = (float) (o.frames * 1000.0 / (now - o.windowStartMs));
        o.frames = 0;
        o.windowStartMs = now;
    }
    auto f = readFigures (processor, pianoRoll);
    f.fps = o.fps;
    const auto text = quillotone::perfOverlayText (f, perfTrace->history());

    const float s = uiScaleFactor (AppSettings::instance());
    // Created at the first paint and shared by later paints and by other editors in the process.
    static const auto font = juraMediumFont (11.0f);
    juce::StringArray lines;
    lines.addLines (text);
    o.area = quillotone::perfOverlayBox (pianoRoll.getBounds(), lines.size(), font.getHeight(), s);
    const auto box = o.area.toFloat();
    // Repainted every frame over the roll: the translucent rows are blended by hand.
    quillotone::pixels::fillRoundedRectangle (g, box, 4.0f, juce::Colour (0xE8060A12u));
    g.setColour (quillotone::perfBorderColour (f));
    // Half a pixel inwards keeps the one-pixel stroke inside the box.
    g.drawRoundedRectangle (box.reduced (0.5f), 4.0f, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    // One line at a time: the box is repainted every frame while it shows, and the lines never wrap.
    const int x = o.area.getX() + (int) (8.0f * s);
    // Text is placed by its baseline, so the ascent is added to the padding. With the box at y
    // 100, scale 1 and an ascent of 9, the first baseline is at 117.
    float y = (float) o.area.getY() + 8.0f * s + font.getAscent();
    for (const auto& line : lines)
    {
        g.drawSingleLineText (line, x, juce::roundToInt (y));
        // The position stays fractional and is rounded only for drawing, so rounding errors do not
        // add up from line to line.
        y += font.getHeight();
    }
}

juce::String QuillotoneAudioProcessorEditor::buildPerfReport() const
{
    auto& p = processor;
    // readFigures takes a non-const roll but only reads its timings, so this const method changes
    // nothing.
    auto& roll = const_cast<PianoRollEditor&> (pianoRoll);
    const auto f = readFigures (p, roll);
    auto value = [] (double v) { return juce::String (v, 3); };
    juce::String r;
    r << "=== Quillotone perf report ===\n";
    r << "version " << QUILLOTONE_VERSION_TEXT << "  wrapper " << juce::AudioProcessor::getWrapperTypeDescription (p.wrapperType) << "\n";
    r << "buffer " << f.block << " smp @ " << juce::roundToInt (f.rate) << " Hz  (budget " << juce::String (f.budgetMs(), 2) << " ms)\n";
    r << "audio.block   " << value (f.audio) << " ms\n";
    r << "audio.synth   " << value (f.synth) << " ms\n";
    r << "audio.fx      " << value (f.fx) << " ms\n";
    r << "audio.engine  " << value (f.engine) << " ms\n";
    r << "audio.expand  " << value (f.expand) << " ms\n";
    r << "audio.overruns " << f.overruns << "\n";
    r << "paint.total   " << value (f.paint) << " ms\n";
    // Padding to 14 characters lines the values up with the labels typed out above, such as
    // audio.block and its three spaces. passes must hold at least count entries.
    for (int i = 0; i < quillotone::PaintTimings::count; ++i)
        r << juce::String (quillotone::PaintTimings::labels[i]).paddedRight (' ', 14) << value (f.passes[(size_t) i]) << " ms\n";
    r << "ui.tick       " << value (f.tick) << " ms\n";
    r << "session: notes " << f.notes << "  voices " << f.voices
      << "  editor " << getWidth() << "x" << getHeight() << "\n";
    juce::String synthName;
    {
        // The lock covers the ready check and the name together, so the audio callback cannot run
        // between them. It ends before the report goes on; with no synth ready the name stays
        // empty.
        const juce::ScopedLock sl (p.getCallbackLock());
        if (p.getSynthHost().isReady())
            synthName = p.getSynthHost().getPluginName();
    }
    r << "synth: " << synthName << "\n";
    r << "\nTRACE (last 120 s, newest last; full file: " << getPerfTraceFile().getFullPathName() << ")\n";
    const auto& history = perfTrace->history();
    // The size is unsigned, so it is compared before subtracting to avoid wrapping round. 150
    // lines start at index 30, 40 lines at 0.
    const size_t first = history.size() > 120 ? history.size() - 120 : 0;
    for (size_t i = first; i < history.size(); ++i)
        r << history[i] << "\n";
    return r;
}
