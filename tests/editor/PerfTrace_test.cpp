// The performance trace with counters and a clock of the test's own: the seconds it writes, the
// marks, the click lines, the history's cap and the file's bytes.
#include "editor/loop/PerfTrace.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using quillotone::PerfClick;
using quillotone::PerfSecond;
using quillotone::PerfTrace;

namespace
{
    struct TraceRig
    {
        double now = 5000.0;
        std::uint64_t version = 1;
        PerfSecond next;
        bool playing = false;
        int clickClears = 0;
        juce::File folder { juce::String (testenv::makeTempSubfolder ("perf-trace").string()) };
        std::unique_ptr<PerfTrace> trace;

        explicit TraceRig (juce::File file = {})
        {
            PerfTrace::Source s;
            s.nowMs = [this] { return now; };
            s.sketchVersion = [this] { return version; };
            s.takeSecond = [this] { return std::exchange (next, PerfSecond {}); };
            s.clearClicks = [this] { ++clickClears; };
            s.sampleRate = [] { return 48000.0; };
            s.playing = [this] { return playing; };
            s.timeOfDay = [] { return juce::String ("12:34:56"); };
            trace = std::make_unique<PerfTrace> (std::move (s), file == juce::File() ? folder.getChildFile ("perf-trace.txt") : file);
        }
        juce::String header() const { return PerfTrace::headerText ("1.2.3", "VST3", "Bitwig Studio", "Linux", 48000.0, 256); }
        void ticks (int n, double stepMs)
        {
            for (int i = 0; i < n; ++i)
            {
                now += stepMs;
                trace->tick();
            }
        }
        int fileLines() const { return juce::StringArray::fromLines (trace->getFile().loadFileAsString().trimEnd()).size(); }
    };

    PerfClick click (int index, bool playing)
    {
        PerfClick c;
        c.blockSize = 256;
        c.index = index;
        c.playing = playing;
        for (int i = 0; i < 8; ++i)
            c.samples[(size_t) i] = 0.125f * (float) (i - 4);
        return c;
    }
} // namespace

TEST (PerfTrace, TheHeaderBytesAreCrLfWithoutAByteOrderMark)
{
    TraceRig rig;
    rig.trace->switchOn (rig.header());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (rig.trace->getFile().loadFileAsData (bytes));
    const juce::String expected =
        "Quillotone perf trace - v1.2.3 VST3 in Bitwig Studio, Linux, 48000 Hz, declared block 256\r\n"
        "Each line = one second. blk = worst audio block / its budget; miss = blocks over budget;\r\n"
        "rebuild = engine note-list rebuilds; clicks = steps in Quillotone's own output; gap = longest\r\n"
        "time between UI frames; publishes = note-list changes. <<< marks a second worth a look.\r\n";
    EXPECT_EQ (bytes.toString(), expected);
    ASSERT_GE (bytes.getSize(), 3u);
    EXPECT_EQ ((unsigned char) bytes[0], (unsigned char) 'Q') << "no byte-order mark";
}

TEST (PerfTrace, SecondsLinesAndMarks)
{
    TraceRig rig;
    rig.trace->switchOn (rig.header());
    const auto headerLines = rig.fileLines();
    // The first call only starts the second; nothing before a second has passed.
    rig.ticks (1, 0.0);
    rig.ticks (30, 33.0);
    EXPECT_TRUE (rig.trace->history().empty());
    EXPECT_EQ (rig.fileLines(), headerLines);
    rig.ticks (1, 10.0); // 1000 ms after the start
    ASSERT_EQ (rig.trace->history().size(), 1u);
    EXPECT_EQ (rig.trace->history().back(),
               "12:34:56 stop | blk 0.00/0.00 ms (0 blocks, min 0) miss 0 | rebuild 0 max 0.00 ms | clicks 0 peak 0.00 "
               "|| gap 33 ms, timer 0.0 ms, paint 0.0 ms | publishes 0");

    // A busy second: figures, the budget of the smallest block, publishes and a long frame gap.
    rig.next.worstBlockMs = 1.234f;
    rig.next.blocks = 187;
    rig.next.smallestBlock = 256;
    rig.next.tickMs = 2.26f;
    rig.next.paintMs = 7.0f;
    rig.playing = true;
    rig.version += 3;
    rig.ticks (1, 150.0);
    rig.ticks (1, 850.0);
    EXPECT_EQ (rig.trace->history().back(),
               "12:34:56 PLAY | blk 1.23/5.33 ms (187 blocks, min 256) miss 0 | rebuild 0 max 0.00 ms | clicks 0 peak 0.00 "
               "|| gap 850 ms, timer 2.3 ms, paint 7.0 ms | publishes 3  <<<");

    // One click while stopped: the line is marked and one click line follows.
    rig.playing = false;
    rig.next.clicks = 1;
    rig.next.clicksPeak = 0.5f;
    rig.next.clickRecords = {click (17, false)};
    rig.ticks (25, 40.0);
    const auto lines = juce::StringArray::fromLines (rig.trace->history().back());
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (lines[0].endsWith ("clicks 1 peak 0.50 || gap 40 ms, timer 0.0 ms, paint 0.0 ms | publishes 0  <<<")) << lines[0];
    EXPECT_EQ (lines[1], "      click at sample 17 of a 256-sample block (stopped): samples -0.5000 -0.3750 -0.2500 -0.1250 "
                         "0.0000 0.1250 0.2500 0.3750 | preview msgs: none");
    EXPECT_EQ (rig.clickClears, 3);

    // Eight clicks: six lines, the count cleared anyway; the messages of a click by kind.
    rig.next.clicks = 8;
    for (int i = 0; i < 8; ++i)
        rig.next.clickRecords.push_back (click (i, true));
    auto& first = rig.next.clickRecords[0];
    first.messages = 3;
    first.kinds = {1, 3, 9};
    first.first = {60, 64, 1};
    first.second = {100, 0, 2};
    rig.ticks (1, 1000.0);
    const auto many = juce::StringArray::fromLines (rig.trace->history().back());
    ASSERT_EQ (many.size(), 7);
    EXPECT_TRUE (many[1].endsWith ("| preview msgs: noteOn:60/100 bend:64/0 other:1/2")) << many[1];
    EXPECT_TRUE (many[6].contains ("click at sample 5 of a 256-sample block (playing)"));
    EXPECT_EQ (rig.clickClears, 4);
    // The file holds what the history holds, line for line.
    EXPECT_EQ (rig.fileLines(), headerLines + 1 + 1 + 2 + 7);
    EXPECT_FALSE (rig.trace->getFile().loadFileAsString().replace ("\r\n", "").contains ("\n")) << "CR LF throughout";
}

TEST (PerfTrace, TheHistoryKeeps900SecondsTheFileAll)
{
    TraceRig rig;
    rig.trace->switchOn (rig.header());
    rig.ticks (1, 0.0);
    for (int second = 0; second < 901; ++second)
    {
        rig.next.blocks = second;
        rig.ticks (1, 1000.0);
    }
    ASSERT_EQ (rig.trace->history().size(), 900u);
    EXPECT_TRUE (rig.trace->history().front().contains ("(1 blocks,")) << "the oldest went";
    EXPECT_TRUE (rig.trace->history().back().contains ("(900 blocks,"));
    EXPECT_EQ (rig.fileLines(), 4 + 901);
    // Switching on again starts a new file and an empty history.
    rig.trace->switchOn (rig.header());
    EXPECT_TRUE (rig.trace->history().empty());
    EXPECT_EQ (rig.fileLines(), 4);
}

TEST (PerfTrace, AnUnwritableFolderKeepsTheTraceInMemory)
{
    // A file where the folder should be: nothing can be written below it, whoever runs the test.
    TraceRig probe;
    const auto notAFolder = probe.folder.getChildFile ("not-a-folder");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    TraceRig rig (notAFolder.getChildFile ("perf-trace.txt"));
    rig.trace->switchOn (rig.header());
    rig.ticks (1, 0.0);
    rig.ticks (2, 1000.0);
    EXPECT_EQ (rig.trace->history().size(), 2u);
    EXPECT_FALSE (rig.trace->getFile().existsAsFile());
}

TEST (PerfOverlay, TextBoxAndBorder)
{
    quillotone::PerfFigures f;
    f.block = 512;
    f.audio = 3.0f;
    f.reportedLatency = 256;
    f.synthLatency = 64;
    // No sample rate: no budget, no load, and the latency's time unknown.
    auto text = quillotone::perfOverlayText (f, {});
    EXPECT_TRUE (text.startsWith ("AUDIO 3.00 ms  (0.0% of 512smp @ 0.0k)\n")) << text;
    EXPECT_TRUE (text.contains ("\nPDC    256smp (?ms)\n  synth 64  fx 192\n"));
    EXPECT_EQ (f.budgetMs(), 0.0);
    // No trace lines: the trace line of the box is left out.
    EXPECT_TRUE (text.endsWith ("trace: perf-trace.txt (0 s)\nF10 close   C copy report")) << text;
    EXPECT_EQ (text.retainCharacters ("\n").length() + 1, 25);

    f.rate = 48000.0;
    f.overrunActive = true;
    f.overruns = 3;
    std::deque<juce::String> history {"12:00:00 PLAY | blk 1.00/10.67 ms (94 blocks, min 512) miss 0 | rebuild 0 max 0.00 ms  <<<\n"
                                      "      click at sample 1"};
    text = quillotone::perfOverlayText (f, history);
    EXPECT_TRUE (text.startsWith ("AUDIO 3.00 ms  (28.1% of 512smp @ 48.0k)\n")) << text;
    EXPECT_TRUE (text.contains ("\n  overruns 3  (ACTIVE)\n"));
    EXPECT_TRUE (text.contains ("\nPDC    256smp (5.3ms)\n"));
    EXPECT_TRUE (text.contains ("trace: perf-trace.txt (1 s)\nblk 1.00/10.67 ms (94 blocks, min 512) miss 0 | rebuild 0 ma\nF10"))
        << text;

    // Border: red for an active overrun at any load, else by load.
    struct Case
    {
        float audio;
        bool overrun;
        juce::uint32 colour;
    };
    for (const auto& c : {Case {0.5f, true, 0xFFEF4444u}, Case {6.4f, false, 0xFFF59E0Bu}, Case {2.0f, false, 0xFF22C55Eu},
                          Case {10.0f, false, 0xFFEF4444u}})
    {
        f.audio = c.audio;
        f.overrunActive = c.overrun;
        EXPECT_EQ (quillotone::perfBorderColour (f).getARGB(), c.colour) << c.audio << " ms of " << f.budgetMs();
    }

    // The box at the roll's bottom right; a short roll puts it at 44 s from the top.
    const auto box = quillotone::perfOverlayBox ({0, 60, 1400, 700}, 25, 11.0f, 1.0f);
    EXPECT_EQ (box, juce::Rectangle<int> (1400 - 10 - 260, 760 - 52 - 291, 260, 291));
    const auto shortRoll = quillotone::perfOverlayBox ({0, 60, 1000, 200}, 25, 16.5f, 1.5f);
    EXPECT_EQ (shortRoll.getY(), 66);
    EXPECT_EQ (shortRoll.getWidth(), 390);
}
