// A scan layer's loader against files made by outside tools: formats, channels, sections, the
// length cap, short and unreadable files, the tempo stretch and the MP3 start offset.

#include "ScanFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace scanfix;

namespace
{
    // Upward zero crossings per second.
    double frequencyOf (const std::vector<float>& x, double rate)
    {
        // A sample of exactly zero counts as not negative, so a wave that touches zero on its way
        // up is counted once. Two seconds of 440 Hz give about 880 crossings, and 880 / 2 s = 440,
        // so one crossing more or less moves the result by 0.5 Hz.
        int crossings = 0;
        for (size_t i = 1; i < x.size(); ++i)
            crossings += (x[i - 1] < 0.0f && x[i] >= 0.0f) ? 1 : 0;
        return crossings / ((double)x.size() / rate);
    }
} // namespace

// Each case goes from a sox WAV through an optional encoder to three loads, one per channel
// choice: 0 the mix, 1 the left, 2 the right. The three sample sets are kept and compared at the
// end, which only lossless files allow sample for sample. A failed ASSERT ends the whole test, so
// the later cases then do not run.
TEST (ScanSourceLoading, FormatsRatesAndChannels)
{
    // Left 440 Hz, right 880 Hz, so each channel choice is recognisable.
    struct Case
    {
        const char* name;
        double rate;
        int channels;
        const char* encoder; // "" keeps the WAV
    };
    const Case cases[] = {
        {"stereo44", 44100.0, 2, ""},   {"stereo48", 48000.0, 2, ""},    {"mono44", 44100.0, 1, ""},
        {"flac48", 48000.0, 2, "flac"}, {"ogg44", 44100.0, 2, "oggenc"}, {"mp3_44", 44100.0, 2, "lame"},
        {"aiff48", 48000.0, 2, "aiff"},  {"ffflac44", 44100.0, 2, "ffmpeg-flac"}, {"ffwav48", 48000.0, 1, "ffmpeg-wav24"},
    };
    for (const auto& c : cases)
    {
        // Two seconds of tone; with two channels sox puts the first sine on the left and the
        // second on the right.
        const auto wav =
            soxSynth (juce::String (c.name) + ".wav", c.rate, c.channels,
                      c.channels == 2 ? juce::StringArray{"synth", "2", "sine", "440", "sine", "880", "gain", "-6"}
                                      : juce::StringArray{"synth", "2", "sine", "440", "gain", "-6"});
        ASSERT_TRUE (wav.existsAsFile()) << "sox is needed";
        // Stays the WAV unless one of the branches below puts an encoded copy in its place.
        juce::File file = wav;
        const juce::String encoder (c.encoder);
        if (encoder == "aiff")
        {
            file = tempFile (juce::String (c.name) + ".aiff");
            ASSERT_TRUE (run ({"sox", wav.getFullPathName(), file.getFullPathName()}));
        }
        else if (encoder == "flac")
        {
            file = tempFile (juce::String (c.name) + ".flac");
            ASSERT_TRUE (run ({"flac", "-s", "-f", "-o", file.getFullPathName(), wav.getFullPathName()}));
        }
        else if (encoder == "oggenc")
        {
            file = tempFile (juce::String (c.name) + ".ogg");
            ASSERT_TRUE (run ({"oggenc", "-Q", "-q", "8", "-o", file.getFullPathName(), wav.getFullPathName()}));
        }
        else if (encoder.startsWith ("ffmpeg"))
        {
            // Another encoder's FLAC, and a 24-bit WAV with ffmpeg's own header.
            const bool flac = encoder == "ffmpeg-flac";
            // The suffix keeps the output apart from the input: case ffwav48 already has
            // ffwav48.wav as its source, and ffmpeg would otherwise be told to read and write one
            // name.
            file = tempFile (juce::String (c.name) + (flac ? ".flac" : "-ffmpeg.wav"));
            // ffmpeg is optional, so without it only this case is left out; a failed run of any
            // other encoder fails the test.
            if (!juce::File ("/usr/bin/ffmpeg").existsAsFile())
            {
                std::cout << "ffmpeg is not installed: " << c.name << " left out\n";
                continue;
            }
            ASSERT_TRUE (run ({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", wav.getFullPathName(), "-c:a",
                               flac ? "flac" : "pcm_s24le", file.getFullPathName()}));
        }
        else if (encoder == "lame")
        {
            file = tempFile (juce::String (c.name) + ".mp3");
            ASSERT_TRUE (run ({"lame", "--silent", "-b", "256", wav.getFullPathName(), file.getFullPathName()}));
        }
        // Decides two things below: how closely the length must match, and whether the samples are
        // compared at all.
        const bool lossy = encoder == "oggenc" || encoder == "lame";

        std::vector<float> taken[3];
        for (int choice = 0; choice < 3; ++choice)
        {
            // A new analyzer for each choice, so nothing can carry over from the load before.
            SpectralAnalyzer a;
            a.fields.channelChoice = choice;
            ASSERT_TRUE (load (a, file)) << c.name;
            EXPECT_FALSE (a.hasLoadFailed());
            EXPECT_EQ (a.getLoadProgress(), 1.0f) << c.name;
            EXPECT_EQ (a.getSampleRate(), c.rate) << c.name;
            EXPECT_EQ (a.getDisplayName(), file.getFileName());
            const auto samples = a.getSamples();
            ASSERT_NE (samples, nullptr);
            // Lossless files must give exactly two seconds, 88,200 samples at 44.1 kHz or 96,000
            // at 48 kHz. Lossy ones may differ by 0.05 s, 2,205 samples at 44.1 kHz, as the
            // encoders pad the sound.
            if (!lossy)
                EXPECT_EQ (samples->size(), (size_t)(2 * c.rate)) << c.name;
            else
                EXPECT_NEAR ((double)samples->size(), 2 * c.rate, 0.05 * c.rate) << c.name;
            // Copied because the analyzer goes out of scope at the end of each pass, while the
            // comparison after the loop needs all three.
            taken[choice] = *samples;
            if (choice != 0 || c.channels == 1) // the mix of two equal tones may lean either way
            {
                // Pitches are MIDI numbers: 440 Hz is 69 and 880 Hz, an octave up, is 81. A mono
                // file has no second channel to offer, so all three choices must read 69.
                EXPECT_NEAR (a.getDominantPitch(), choice == 2 && c.channels == 2 ? 81.0 : 69.0, 0.3)
                    << c.name << " channel " << choice;
            }
        }
        const double rate = c.rate;
        if (lossy)
            continue; // the encoders' padding and noise blur the zero crossings
        // Five hertz either way is ten crossings over the two seconds, enough for a partial cycle
        // at the ends.
        EXPECT_NEAR (frequencyOf (taken[1], rate), 440.0, 5.0) << c.name;
        EXPECT_NEAR (frequencyOf (taken[2], rate), c.channels == 2 ? 880.0 : 440.0, 5.0) << c.name;
        // Channel 0 is the mean of the channels.
        const size_t n = std::min ({taken[0].size(), taken[1].size(), taken[2].size()});
        // The largest error is gathered first and checked once, so a wrong mix reports one figure
        // instead of a failure per sample.
        double worst = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            // With 0.4 on the left and 0.2 on the right the mix must be 0.3. For a mono file the
            // mix must equal the one channel, not half of it.
            const double mean = c.channels == 2 ? 0.5 * (taken[1][i] + taken[2][i]) : taken[1][i];
            worst = std::max (worst, std::abs (taken[0][i] - mean));
        }
        EXPECT_LT (worst, 1e-6) << c.name;
    }
}

// Two limits on how much of a file is loaded: the section the user marked, and the cap on the
// sample count. The first part waits for whole loads; the second starts a load by hand so that it
// can be stopped early.
TEST (ScanSourceLoading, SectionsAndTheTenMinuteCap)
{
    // Silence compresses and analyses quickly; only lengths matter here.
    const auto tenMinutes = soxSynth ("ten.wav", 44100.0, 1, {"trim", "0", "600"});
    ASSERT_TRUE (tenMinutes.existsAsFile());
    struct Case
    {
        double start, end;
        size_t expected;
        double duration;
    };
    // 120 to 123 s is 3 x 44,100 = 132,300 samples. A section of 0.04 s is too short to be used,
    // and -1 means none is set, so both load all 600 s, or 26,460,000 samples. An end past the
    // file is cut back to it: 599 to 700 leaves one second.
    for (const auto& c : {Case{120.0, 123.0, 132300, 3.0}, Case{120.0, 120.04, 26460000, 600.0},
                          Case{-1.0, -1.0, 26460000, 600.0}, Case{599.0, 700.0, 44100, 1.0}})
    {
        SpectralAnalyzer a;
        a.sectionStart = c.start;
        a.sectionEnd = c.end;
        a.fields.detail = 3; // long hops keep the analysis of ten minutes short
        ASSERT_TRUE (load (a, tenMinutes));
        ASSERT_NE (a.getSamples(), nullptr);
        EXPECT_EQ (a.getSamples()->size(), c.expected) << c.start << ".." << c.end;
        // With a section in force this is the section's length, 3.0 for the first case, not the
        // 600 s of the whole file.
        EXPECT_DOUBLE_EQ (a.getFileDuration(), c.duration);
    }

    // Twenty minutes at 48 kHz keeps its first ten; the analysis is stopped once the samples are out.
    const auto twenty = tempFile ("twenty.flac");
    // FLAC keeps this small: 57,600,000 samples of 16-bit silence would take about 115 MB as a
    // WAV.
    ASSERT_TRUE (
        run ({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", twenty.getFullPathName(), "trim", "0", "1200"}));
    SpectralAnalyzer a;
    // Started directly because the load helper waits for the analysis as well, which this part has
    // no use for.
    a.startSourceLoad (twenty.getFullPathName(), 120.0, 0.0);
    // A steady clock, so a change of the system time can neither cut the wait short nor draw it
    // out.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (120);
    // Leaves when samples are out, when the load ends without any, or at the deadline. The last
    // two are caught by the sample count below.
    while (a.getSampleCount() == 0 && a.isLoadingSource() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    // Stopping must not take back samples already published, as the checks after it read them.
    a.stop();
    EXPECT_EQ (a.getSampleCount(), spectral::kMaxLoadSamples);
    // The file's duration stays the true 1,200 s while the loaded duration tells what was kept:
    // 28,800,000 samples at 48 kHz are 600 s.
    EXPECT_DOUBLE_EQ (a.getFileDuration(), 1200.0);
    EXPECT_DOUBLE_EQ (a.getLoadedDuration(), 600.0);
    EXPECT_FALSE (a.isLoadingSource());
}

// One analyzer goes through the whole first part, and the order matters: the short file has to be
// loaded first, because the bad files are then judged by whether its samples, name and analysis
// are still there.
TEST (ScanSourceLoading, ShortUnreadableAndSpecialFiles)
{
    // Shorter than the analysis length: analysed padded, published at its length.
    const auto shortFile = soxSynth ("short.wav", 48000.0, 1, {"synth", "0.1", "sine", "440"});
    SpectralAnalyzer a;
    EXPECT_FALSE (a.hasSourceAudio());
    a.fields.detail = 3; // 8192-sample window
    ASSERT_TRUE (load (a, shortFile));
    // 0.1 s at 48 kHz is 4,800 samples, without the padding.
    EXPECT_EQ (a.getSamples()->size(), 4800u);
    EXPECT_TRUE (a.hasSourceAudio());
    // The padding to 8,192 samples lives only in the context the analysis worked on; getSamples
    // keeps the true 4,800. Code that needs the real length must not take it from the context. The
    // snapshot is also kept for comparison with the one after each bad file.
    const auto snap = a.getAnalysisSnapshot();
    ASSERT_NE (snap, nullptr);
    ASSERT_NE (snap->context, nullptr);
    EXPECT_EQ (snap->context->sampleCount, 8192);
    EXPECT_EQ (snap->context->samples->size(), 8192u);

    // An unreadable file, a folder and a named pipe change nothing and fail nothing.
    const auto junk = tempFile ("junk.wav");
    junk.replaceWithText ("not audio at all");
    const auto pipe = tempFile ("pipe.wav");
    // Opening a pipe for reading blocks until something opens it for writing, and nothing here
    // does. A loader that simply opened the path would hang, so it has to turn the pipe away
    // first.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    for (const auto& bad : {junk, pipe, juce::File (testenv::tempFolder().string()), tempFile ("missing.wav")})
    {
        // True here means only that the load came to an end, not that it took a source; the state
        // checked below tells the two apart.
        ASSERT_TRUE (load (a, bad, 120.0, 0.0)) << bad.getFullPathName();
        EXPECT_FALSE (a.hasLoadFailed());
        // A refused file leaves progress at 0, where a completed load leaves it at 1.
        EXPECT_EQ (a.getLoadProgress(), 0.0f);
        EXPECT_EQ (a.getSamples()->size(), 4800u);
        EXPECT_TRUE (a.hasSourceAudio()) << "the earlier source stays";
        // Must be the very same snapshot, not one with equal contents: a refused file may not set
        // off a new analysis.
        EXPECT_EQ (a.getAnalysisSnapshot(), snap);
        EXPECT_EQ (a.getDisplayName(), "short.wav");
    }
    // Reloading without a path, or at tempo 0, does nothing.
    SpectralAnalyzer fresh;
    // This analyzer was never given a path, so both calls must return without starting a load or
    // publishing samples.
    fresh.reloadSource();
    fresh.reloadSourceAtTempo (0.0);
    EXPECT_FALSE (fresh.isLoadingSource());
    EXPECT_EQ (fresh.getSamples(), nullptr);
    EXPECT_FALSE (fresh.hasSourceAudio());
}

// First the loader's decision whether to stretch, seen through its mark and the length, then the
// limits of the stretch function itself.
TEST (ScanSourceLoading, TempoStretchLengthsAndMarks)
{
    const auto tone = soxSynth ("tone.wav", 48000.0, 1, {"synth", "3", "sine", "440"});
    const auto tiny = soxSynth ("tiny.wav", 48000.0, 1, {"synth", "0.1", "sine", "440"});
    struct Case
    {
        // Points at the tone or tiny file above, both of which outlive the table.
        const juce::File* file;
        double audioBpm;
        bool stretchOn, expectStretched;
        size_t expectedLength;
    };
    // Three seconds at 48 kHz.
    const size_t n = 144000;
    // The target is 120 BPM, so audio at 100 BPM shrinks by 100 / 120, from 144,000 samples to
    // 120,000; rounding guards against a product that falls just short of the whole number. Half a
    // beat per minute off is close enough to leave alone, and -1 stands for a tempo that is not
    // known.
    const Case cases[] = {
        {&tone, 100.0, true, true, (size_t)std::llround (n * (100.0 / 120.0))},
        {&tone, 120.5, true, false, n},
        {&tone, 100.0, false, false, n},
        {&tone, -1.0, true, false, n},
        {&tiny, 100.0, true, false, 4800}, // too short to stretch: published as it is, unmarked
    };
    for (const auto& c : cases)
    {
        SpectralAnalyzer a;
        a.fields.sourceBpm = c.audioBpm;
        a.fields.stretchToBpm = c.stretchOn;
        ASSERT_TRUE (load (a, *c.file));
        // Mark and length are checked together, so audio left at its own length can never be shown
        // as stretched.
        EXPECT_EQ (a.isStretched(), c.expectStretched) << c.audioBpm;
        EXPECT_EQ (a.getSamples()->size(), c.expectedLength) << c.audioBpm;
    }

    std::atomic<bool> cancel{false};
    const std::vector<float> x (20000, 0.1f);
    // A request the stretch will not carry out gives back as many samples as went in. A ratio of
    // 20.0 is still accepted, 20,000 x 20 = 400,000, while 20.5 is not.
    EXPECT_EQ (timeStretchWsola (x, 0.05, cancel).size(), x.size());
    EXPECT_EQ (timeStretchWsola (x, 20.5, cancel).size(), x.size());
    EXPECT_EQ (timeStretchWsola (x, 0.1, cancel).size(), x.size()); // 2,000 out is under 2,048
    EXPECT_EQ (timeStretchWsola (x, 20.0, cancel).size(), 400000u);
    // A cancelled stretch returns nothing, which callers can tell from a refused one, as that
    // keeps the input's length.
    cancel = true;
    EXPECT_TRUE (timeStretchWsola (x, 1.5, cancel).empty());
}

// The ratio handed to the stretch is new length over old, so going from 120 to 100 BPM takes 1.2.
// The tempo is then worked out below from the gaps between clicks.
TEST (ScanSourceLoading, StretchedClickTrackKeepsItsNewTempo)
{
    // A click every half second (120 BPM) stretched to 100 BPM; aubio reads the tempo of the result.
    const auto click =
        soxSynth ("click.wav", 44100.0, 1, {"synth", "0.03", "sine", "1000", "pad", "0", "0.47", "repeat", "39"});
    ASSERT_TRUE (click.existsAsFile());
    const auto x = decode (click);
    // One click and 39 repeats, each 0.03 s of tone and 0.47 s of silence, make 40 x 0.5 = 20 s.
    ASSERT_EQ (x.size(), (size_t)(20 * 44100));
    std::atomic<bool> cancel{false};
    const auto y = timeStretchWsola (x, 120.0 / 100.0, cancel);
    // 882,000 samples become about 1,058,400, with 0.1 % or some 1,058 samples allowed either way.
    EXPECT_NEAR ((double)y.size(), x.size() * 1.2, x.size() * 1.2 * 0.001);
    const auto out = tempFile ("click100.wav");
    ASSERT_TRUE (writeWav (out, y, 44100.0));

    // Click onsets: a sample above 0.3 more than 2,000 samples after the last loud one.
    std::vector<double> onsets;
    // Far enough back that a loud sample at index 0 still counts as an onset.
    long lastLoud = -100000;
    for (size_t i = 0; i < y.size(); ++i)
        if (std::abs (y[i]) > 0.3f)
        {
            // Signed, because lastLoud starts below zero. It moves on with every loud sample, so
            // the 2,000 samples, about 45 ms, are silence since the last click and not time since
            // its start. The waves inside one click therefore never count twice, and the next
            // click is some 26,460 samples away.
            if ((long)i - lastLoud > 2000)
                onsets.push_back ((double)i / 44100.0);
            lastLoud = (long)i;
        }
    ASSERT_GE (onsets.size(), 30u);
    std::vector<double> gaps;
    for (size_t i = 1; i < onsets.size(); ++i)
        gaps.push_back (onsets[i] - onsets[i - 1]);
    std::sort (gaps.begin(), gaps.end());
    // The middle gap should be 0.6 s, and 60 / 0.6 = 100. One missed or doubled click hardly moves
    // it.
    EXPECT_NEAR (60.0 / gaps[gaps.size() / 2], 100.0, 1.0);
    // The average over the whole track does notice such a click: 39 gaps in 23.4 s give 100, but
    // with one click lost, 38 gaps in the same time give 97.4 and fail.
    EXPECT_NEAR (60.0 * (double)(onsets.size() - 1) / (onsets.back() - onsets.front()), 100.0, 1.0);
}

namespace
{
    juce::String runForOutput (const juce::StringArray& args)
    {
        // Reading the output waits for the process to end, so the exit code after it is final. A
        // program that will not start and one that fails both give an empty string, which the two
        // readers below take as no tempo and no beats.
        juce::ChildProcess p;
        if (!p.start (args))
            return {};
        const auto out = p.readAllProcessOutput();
        return p.getExitCode() == 0 ? out : juce::String();
    }

    // aubio's own tempo summary (the mean over its beat intervals), or -1 when it gives none.
    double aubioTempoSummary (const juce::File& file)
    {
        const auto out = runForOutput ({"aubio", "tempo", "-B", "512", "-H", "128", file.getFullPathName()}).trim();
        // The number stands before the first space: "120.00 bpm" gives 120.
        return out.contains ("bpm") ? out.upToFirstOccurrenceOf (" ", false, false).getDoubleValue() : -1.0;
    }

    // The tempo of aubio's beats read as the median beat interval (a skipped beat does not pull
    // it down, unlike the mean), and how many beats it found.
    std::pair<double, int> aubioBeatTempo (const juce::File& file)
    {
        juce::StringArray lines;
        lines.addLines (runForOutput ({"aubio", "beat", "-B", "512", "-H", "128", file.getFullPathName()}));
        lines.removeEmptyStrings();
        std::vector<double> tempi;
        // Each line is a beat's time in seconds, so beats at 1.0 and 1.5 give 60 / 0.5 = 120.
        // Fewer than two beats leave no interval, and the result is then -1 with the count.
        for (int i = 1; i < lines.size(); ++i)
            tempi.push_back (60.0 / (lines[i].getDoubleValue() - lines[i - 1].getDoubleValue()));
        if (tempi.empty())
            return {-1.0, lines.size()};
        std::sort (tempi.begin(), tempi.end());
        const size_t h = tempi.size() / 2;
        // An even count takes the mean of the middle two: 98, 100, 102 and 104 give 101.
        return {tempi.size() % 2 == 1 ? tempi[h] : 0.5 * (tempi[h - 1] + tempi[h]), lines.size()};
    }
} // namespace

TEST (ScanSourceLoading, StretchAgainstRubberbandAndAubio)
{
    // Skipped rather than failed, as these tools are optional.
    if (!juce::File ("/usr/bin/rubberband").existsAsFile() || !juce::File ("/usr/bin/aubio").existsAsFile())
        GTEST_SKIP() << "needs rubberband-cli and aubio-tools (scripts/install-deps)";
    // A kick on every beat at 120 BPM for 20 s, made by sox; our stretch and rubberband's both
    // take it to 100 BPM.
    const auto beat = soxSynth ("kick.wav", 44100.0, 1, {"synth", "0.15", "sine", "150-50", "fade", "0", "0.15", "0.14",
                                                         "pad", "0", "0.35", "repeat", "39"});
    ASSERT_TRUE (beat.existsAsFile());
    const auto x = decode (beat);
    ASSERT_EQ (x.size(), (size_t)(20 * 44100));
    std::atomic<bool> cancel{false};
    const auto ours = timeStretchWsola (x, 120.0 / 100.0, cancel);
    const auto oursFile = tempFile ("kick100-ours.wav");
    ASSERT_TRUE (writeWav (oursFile, ours, 44100.0));
    const auto theirsFile = tempFile ("kick100-rubberband.wav");
    // Rubberband's -t is a ratio of durations too, so 1.2 asks for the same as our call.
    ASSERT_TRUE (run ({"rubberband", "-q", "-t", "1.2", beat.getFullPathName(), theirsFile.getFullPathName()}));
    const auto theirs = decode (theirsFile);
    ASSERT_FALSE (theirs.empty());
    EXPECT_NEAR ((double)ours.size(), (double)theirs.size(), 0.001 * (double)theirs.size());

    // The source is measured as a control: if aubio misread the plain 120 BPM track, its readings
    // of the two stretches would prove nothing.
    const auto source = aubioBeatTempo (beat), tempoOurs = aubioBeatTempo (oursFile), tempoTheirs = aubioBeatTempo (theirsFile);
    std::cout << "aubio beats (median interval): source " << source.first << " (" << source.second << " beats), our stretch "
              << tempoOurs.first << " (" << tempoOurs.second << "), rubberband " << tempoTheirs.first << " ("
              << tempoTheirs.second << "); aubio tempo's mean: source " << aubioTempoSummary (beat) << ", ours "
              << aubioTempoSummary (oursFile) << ", rubberband " << aubioTempoSummary (theirsFile) << "\n";
    EXPECT_NEAR (source.first, 120.0, 1.0) << "aubio reads the unstretched track";
    EXPECT_NEAR (tempoOurs.first, 100.0, 1.0);
    EXPECT_NEAR (tempoTheirs.first, 100.0, 1.0);
    // A median over a handful of beats could be right by chance; 24 s at 100 BPM hold 40 beats.
    EXPECT_GE (tempoOurs.second, 10);
}

TEST (ScanSourceLoading, Mp3StartOffset)
{
    const auto wav = soxSynth ("m.wav", 44100.0, 1, {"synth", "1", "sine", "440"});
    const auto mp3 = tempFile ("m.mp3");
    const auto upper = tempFile ("UPPER.MP3");
    ASSERT_TRUE (run ({"lame", "--silent", wav.getFullPathName(), mp3.getFullPathName()}));
    ASSERT_TRUE (mp3.copyFileTo (upper));
    // The offset is in beats: 1,105 samples at 44.1 kHz are about 0.02506 s, and with 0.5 s to a
    // beat at 120 BPM that is about 0.0501 beats.
    const double expected = (1105.0 / 44100.0) / (60.0 / 120.0);
    // The same bytes under both names, so the file type must be recognised whatever the case of
    // its extension.
    for (const auto& file : {mp3, upper})
    {
        SpectralAnalyzer a;
        ASSERT_TRUE (load (a, file));
        EXPECT_NEAR (a.getMp3StartOffset(), expected, 1e-12) << file.getFileName();
        // Negative, so the source begins before beat 0 by the delay and its sound falls on the
        // beat.
        EXPECT_NEAR (a.getAnalysisSnapshot()->sourceStartBeat, -expected, 1e-12);
    }
    SpectralAnalyzer audioTempo;
    // Beats are now those of the audio's own tempo: at 90 BPM one lasts 0.667 s, and the same
    // delay is only about 0.0376 beats.
    audioTempo.fields.sourceBpm = 90.0;
    ASSERT_TRUE (load (audioTempo, mp3));
    EXPECT_NEAR (audioTempo.getMp3StartOffset(), (1105.0 / 44100.0) / (60.0 / 90.0), 1e-12);
    SpectralAnalyzer section;
    // A section of an MP3 gets no offset, and neither does a WAV.
    section.sectionStart = 0.2;
    section.sectionEnd = 0.8;
    ASSERT_TRUE (load (section, mp3));
    EXPECT_EQ (section.getMp3StartOffset(), 0.0);
    SpectralAnalyzer plain;
    ASSERT_TRUE (load (plain, wav));
    EXPECT_EQ (plain.getMp3StartOffset(), 0.0);
}

TEST (ScanSourceLoading, Mp3DecoderDelayMatchesTheOffset)
{
    // A single click at a known sample, through lame and the project's MP3 reader: the click
    // arrives late by the decoder delay that the start offset makes up for.
    const int clickAt = 20000;
    std::vector<float> x (44100, 0.0f);
    // Falls from 0.8 to 0.1 over eight samples, so the loudest sample is the first one and peakOf
    // finds exactly clickAt in the source.
    for (int i = 0; i < 8; ++i)
        x[(size_t)(clickAt + i)] = 0.8f * (1.0f - (float)i / 8.0f);
    const auto wav = tempFile ("impulse.wav");
    ASSERT_TRUE (writeWav (wav, x, 44100.0));
    const auto mp3 = tempFile ("impulse.mp3");
    ASSERT_TRUE (run ({"lame", "--silent", "-b", "320", wav.getFullPathName(), mp3.getFullPathName()}));
    const auto juceDecode = decode (mp3);
    const auto lameWav = tempFile ("impulse-lame.wav");
    ASSERT_TRUE (run ({"lame", "--silent", "--decode", mp3.getFullPathName(), lameWav.getFullPathName()}));
    const auto lameDecode = decode (lameWav);
    const auto mpg123Wav = tempFile ("impulse-mpg123.wav");
    // Optional; without it the delay below is set to 0 and its check passes with nothing measured.
    const bool haveMpg123 = juce::File ("/usr/bin/mpg123").exists();
    if (haveMpg123)
    {
        ASSERT_TRUE (run ({"mpg123", "-q", "-w", mpg123Wav.getFullPathName(), mp3.getFullPathName()}));
    }
    auto peakOf = [] (const std::vector<float>& y)
    {
        // Only a strictly louder sample takes over, so the first of equal peaks wins.
        size_t best = 0;
        for (size_t i = 0; i < y.size(); ++i)
            if (std::abs (y[i]) > std::abs (y[best]))
                best = i;
        return (int)best;
    };
    const int juceDelay = peakOf (juceDecode) - peakOf (x);
    const int lameDelay = peakOf (lameDecode) - peakOf (x);
    const int mpg123Delay = haveMpg123 ? peakOf (decode (mpg123Wav)) - peakOf (x) : 0;
    std::cout << "MP3 click delay: our reader " << juceDelay << " samples, lame --decode " << lameDelay
              << " samples, mpg123 " << (haveMpg123 ? juce::String (mpg123Delay) : juce::String ("not installed"))
              << "\n";
    // Our reader keeps the encoder's padding that lame's own decoder strips; the start
    // offset is that delay.
    EXPECT_EQ (lameDelay, 0);
    EXPECT_EQ (mpg123Delay, 0);
    // Ties the constant to a delay measured here, to within two samples or about 0.05 ms.
    EXPECT_NEAR (juceDelay, spectral::kMp3DecoderDelaySamples, 2);
}
