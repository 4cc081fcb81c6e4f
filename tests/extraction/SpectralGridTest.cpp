/*
 * Feeds synthetic sines, sweeps and silence to the spectral analyser and checks the pitch grid,
 * ridge peaks and beat timing that come back. Most tests go through one wrapper that fills in
 * default settings, then read the result through small helpers that pick out a column's strongest
 * row or its ridges. A shared structural check guards the array sizes and value ranges before a
 * test looks at particular columns. Expected numbers are worked out in the tests from the window
 * size, the hop, the tempo and a 90 dB level scale. The remaining tests cover the settings that
 * choose window and hop, cancelling, progress and the snapshot's own validity checks.
 */
#include "extraction/SpectralGrid.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    // Tests fill this by position, as in {12, 1024} for order and hop, so the order of the fields
    // matters; fields left out keep the defaults below.
    struct RunSettings
    {
        // The window is 1 << order samples long, so 12 means 4096; hop is counted in samples too.
        int order = 12;
        int hop = 1024;
        double sampleRate = 48000.0;
        double projectBpm = 120.0;
        double beatOffset = 0.0;
    };

    // Runs one analysis and returns the analyser's own success flag. A test passes fieldsIn only
    // when it needs to set the analyser's state or read it afterwards; otherwise a fresh object
    // serves for this one call. The 0.15 and 0.7 are the start and span of the reported progress,
    // which the progress test relies on.
    bool analyse (const std::vector<float>& x, SpectralResolutionResult& out, const RunSettings& run = {},
                  const SpectralSourceContext* ctx = nullptr, SpectralAnalysisFields* fieldsIn = nullptr,
                  const std::atomic<bool>* cancel = nullptr, bool progress = false)
    {
        SpectralAnalysisFields local;
        auto& fields = fieldsIn != nullptr ? *fieldsIn : local;
        return analyseSpectrumAtResolution (fields, x.data(), (int)x.size(), run.sampleRate, run.projectBpm,
                                            run.beatOffset, 1 << run.order, run.order, run.hop, 0.15f, 0.7f, out, 0,
                                            cancel, progress, ctx);
    }

    // The grid is stored column after column, kRows values each. Equal maxima give the lowest row,
    // so an all-zero column answers 0.
    int argmaxRow (const SpectralResolutionResult& r, int column)
    {
        const float* col = r.grid.data() + (size_t)column * spectral::kRows;
        return (int)(std::max_element (col, col + spectral::kRows) - col);
    }

    // A column's ridges lie from its own offset up to the next column's, which is why the offsets
    // hold one entry more than there are columns. Equal offsets give an empty list.
    std::vector<RidgePeak> peaksOf (const SpectralResolutionResult& r, int column)
    {
        return {r.ridgePeaks.begin() + r.columnOffsets[(size_t)column],
                r.ridgePeaks.begin() + r.columnOffsets[(size_t)column + 1]};
    }

    // The pointer leads into the vector passed in, so callers keep that vector in a named local
    // for as long as they use the peak. Null when the column has no ridges.
    const RidgePeak* loudestPeak (const std::vector<RidgePeak>& peaks)
    {
        if (peaks.empty())
            return nullptr;
        return &*std::max_element (peaks.begin(), peaks.end(), [] (auto& a, auto& b) { return a.level < b.level; });
    }

    // Checks what must hold for any finished result, whatever the sound. A failed ASSERT leaves
    // only this helper; the calling test carries on after it.
    void expectWellFormed (const SpectralResolutionResult& r)
    {
        // The sizes come first because the loop below indexes all these arrays by column.
        ASSERT_EQ (r.grid.size(), (size_t)r.columns * spectral::kRows);
        ASSERT_EQ (r.columnOffsets.size(), (size_t)r.columns + 1);
        ASSERT_EQ (r.columnPeak.size(), (size_t)r.columns);
        ASSERT_EQ (r.columnRidgePeak.size(), (size_t)r.columns);
        EXPECT_EQ (r.columnOffsets.front(), 0);
        // The last offset closes the last column, so it must equal the total number of ridges.
        EXPECT_EQ ((size_t)r.columnOffsets.back(), r.ridgePeaks.size());
        for (int c = 0; c < r.columns; ++c)
        {
            ASSERT_LE (r.columnOffsets[(size_t)c], r.columnOffsets[(size_t)c + 1]);
            const auto peaks = peaksOf (r, c);
            EXPECT_LE (peaks.size(), (size_t)spectral::kPeaksPerColumn);
            // Ridges within a column are ordered by rising pitch, not by level; equal pitches are
            // allowed.
            for (size_t i = 1; i < peaks.size(); ++i)
                EXPECT_LE (peaks[i - 1].pitch, peaks[i].pitch) << "column " << c;
            for (const auto& p : peaks)
            {
                EXPECT_GE (p.pitch, 21.0f);
                EXPECT_LT (p.pitch, 108.0f);
                EXPECT_GE (p.level, 0.0f);
                EXPECT_LE (p.level, 1.0f + 1e-6f);
                EXPECT_GE (p.clarity, 0.0f);
                EXPECT_LE (p.clarity, 1.0f);
            }
            const float* col = r.grid.data() + (size_t)c * spectral::kRows;
            const float mx = *std::max_element (col, col + spectral::kRows);
            // Grid columns are scaled to their own maximum, while columnPeak keeps the level from
            // before that scaling. So a column either reaches 1 or is zero throughout, and
            // columnPeak tells which.
            if (r.columnPeak[(size_t)c] > 0.0f)
                EXPECT_NEAR (mx, 1.0f, 1e-6f);
            else
                EXPECT_EQ (mx, 0.0f);
        }
    }
} // namespace

TEST (SpectralGrid, ResolutionAndHopFollowTheDetailAndOverlapSettings)
{
    struct Case
    {
        int detail, overlap, order, size, hop;
        bool blend;
    };
    // The hop is the window divided by 2 to the power of overlap: 4096 with overlap 3 gives 512.
    // The last two rows hold settings out of range, which are not clamped to the nearest valid one
    // but fall back to a 2048 window and a quarter-window hop.
    const Case cases[] = {
        {0, 2, 10, 1024, 256, false}, {1, 1, 11, 2048, 1024, false}, {2, 3, 12, 4096, 512, false},
        {3, 4, 13, 8192, 512, false}, {4, 2, 9, 512, 128, false},    {5, 2, 12, 4096, 1024, true},
        {9, 7, 11, 2048, 512, false}, {-1, 0, 11, 2048, 512, false},
    };
    for (const auto& c : cases)
    {
        SpectralAnalysisFields fields;
        fields.detail = c.detail;
        fields.overlap = c.overlap;
        fields.tuningReference = 432.0f;
        fields.audioOffsetBeats = 1.5;
        const auto ctx = makeSourceContext (fields, 97.0, 4.0);
        SCOPED_TRACE (testing::Message() << "detail " << c.detail << " overlap " << c.overlap);
        EXPECT_EQ (ctx->fftOrder, c.order);
        EXPECT_EQ (ctx->fftSize, c.size);
        EXPECT_EQ (1 << ctx->fftOrder, ctx->fftSize);
        EXPECT_EQ (ctx->hop, c.hop);
        EXPECT_EQ (ctx->blend, c.blend);
        EXPECT_EQ (ctx->projectBpm, 97.0);
        EXPECT_EQ (ctx->beatOffset, 4.0);
        EXPECT_EQ (ctx->tuningReference, 432.0f);
        EXPECT_EQ (ctx->audioOffsetBeats, 1.5);
        // An audioBpm of -1 means the audio is not stretched; the timing then follows the project
        // tempo alone.
        EXPECT_EQ (ctx->audioBpm, -1.0);
    }

    SpectralAnalysisFields stretched;
    stretched.stretchToBpm = true;
    stretched.sourceBpm = 90.0;
    EXPECT_EQ (makeSourceContext (stretched, 120.0, 0.0)->audioBpm, 90.0);
    stretched.sourceBpm = 0.0; // stretch on but no source tempo known
    EXPECT_EQ (makeSourceContext (stretched, 120.0, 0.0)->audioBpm, -1.0);
}

TEST (SpectralGrid, PureA440HasItsPeakOnRow192InEveryColumn)
{
    const auto x = synth::sine (440.0, 1.0, 48000.0);
    SpectralResolutionResult r;
    ASSERT_TRUE (analyse (x, r, {12, 1024}));
    expectWellFormed (r);

    // Only windows that fit whole are counted: 48000 samples give (48000 - 4096) / 1024 = 42
    // further hops, so 43 columns.
    const int expectedFrames = ((int)x.size() - 4096) / 1024 + 1;
    EXPECT_EQ (r.columns, expectedFrames);
    for (int c = 0; c < r.columns; ++c)
    {
        SCOPED_TRACE (c);
        // Rows are a quarter of a semitone apart starting at MIDI 21, so A4 at 69 lies on (69 -
        // 21) * 4 = 192.
        EXPECT_EQ (argmaxRow (r, c), 192);
        const float* col = r.grid.data() + (size_t)c * spectral::kRows;
        EXPECT_FLOAT_EQ (col[192], 1.0f);
        // Gaussian shoulders of 0.45 rows: exp(-1/(2*0.45^2)) ~ 0.085 at one row, ~5e-5 at two.
        EXPECT_NEAR (col[191], std::exp (-2.469136f), 0.03f);
        EXPECT_NEAR (col[193], std::exp (-2.469136f), 0.03f);
        EXPECT_GT (col[190], 0.0f);
        EXPECT_GT (col[194], 0.0f);
        EXPECT_LT (col[190], 0.01f);
        // A 0.5 sine through a Hann window peaks at |X|/N = 0.5/4 on its bin; between bins the
        // window's scalloping loses up to 1.42 dB.
        const double fullLevel = (20.0 * std::log10 (0.125) + 90.0) / 90.0;
        // The level scale maps -90 dB to 0 and 0 dB to 1. The sine's -18.06 dB therefore reads
        // about 0.799, and the scalloping loss allows it down to about 0.783.
        EXPECT_LE (r.columnPeak[(size_t)c], fullLevel + 1e-4);
        EXPECT_GE (r.columnPeak[(size_t)c], fullLevel - 1.45 / 90.0);
        const auto peaks = peaksOf (r, c);
        const auto* p = loudestPeak (peaks);
        ASSERT_NE (p, nullptr);
        // Bins are 11.7 Hz apart here and the nearest one, at 445.3 Hz, is about 0.21 semitones
        // sharp. This tolerance therefore needs a frequency estimate finer than the bin centre.
        EXPECT_NEAR (p->pitch, 69.0f, 0.02f);
        // Ridge levels are relative to the column's loudest ridge; columnRidgePeak carries the
        // absolute level, on the same scale as columnPeak.
        EXPECT_FLOAT_EQ (p->level, 1.0f);
        EXPECT_GT (p->clarity, 0.9f);
        EXPECT_NEAR (r.columnRidgePeak[(size_t)c], r.columnPeak[(size_t)c], 0.02f);
    }
}

TEST (SpectralGrid, ExactPitchSinesLandOnTheirRow)
{
    struct Case
    {
        double midi;
        int order;
    };
    // Low pitches get long windows because semitones lie closer together in Hz there. The pitches
    // are all multiples of a quarter semitone, so each falls exactly on a row: 69.25 gives 193.
    const Case cases[] = {{28.0, 14},  {40.0, 13}, {52.5, 12},   {60.0, 12},
                          {69.25, 11}, {84.0, 11}, {100.75, 10}, {107.5, 10}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.midi);
        const auto x = synth::sine (synth::hzFromMidi (c.midi), 0.8, 48000.0);
        SpectralResolutionResult r;
        ASSERT_TRUE (analyse (x, r, {c.order, (1 << c.order) / 4}));
        expectWellFormed (r);
        const int row = (int)std::lround ((c.midi - 21.0) * 4.0);
        for (int col = 0; col < r.columns; ++col)
        {
            EXPECT_EQ (argmaxRow (r, col), row);
            const auto peaks = peaksOf (r, col);
            const auto* p = loudestPeak (peaks);
            ASSERT_NE (p, nullptr);
            EXPECT_NEAR (p->pitch, c.midi, 0.03);
        }
    }
}

TEST (SpectralGrid, TuningReferenceShiftsThePitchAxis)
{
    // 432 Hz is MIDI 69 when A4 is tuned to 432.
    const auto x = synth::sine (432.0, 0.5, 48000.0);
    // The context's reference is the one that counts when a context is given; the fields object in
    // this call keeps its default. Against 440 Hz the tone would be MIDI 68.68 and land on row 191
    // instead.
    SpectralSourceContext ctx;
    ctx.tuningReference = 432.0f;
    SpectralResolutionResult r;
    ASSERT_TRUE (analyse (x, r, {12, 1024}, &ctx));
    EXPECT_EQ (argmaxRow (r, 0), 192);

    SpectralAnalysisFields fields; // without a context the analyser's own reference counts
    fields.tuningReference = 432.0f;
    ASSERT_TRUE (analyse (x, r, {12, 1024}, nullptr, &fields));
    EXPECT_EQ (argmaxRow (r, 0), 192);
}

TEST (SpectralGrid, TwoTonesGiveTwoRidgesAndTheirRelativeLevel)
{
    auto x = synth::sine (synth::hzFromMidi (57.0), 0.6, 48000.0, 0.4);
    const auto y = synth::sine (synth::hzFromMidi (76.0), 0.6, 48000.0, 0.1);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += y[i];
    SpectralResolutionResult r;
    ASSERT_TRUE (analyse (x, r, {12, 1024}));
    expectWellFormed (r);
    for (int c = 0; c < r.columns; ++c)
    {
        const float* col = r.grid.data() + (size_t)c * spectral::kRows;
        EXPECT_FLOAT_EQ (col[(57 - 21) * 4], 1.0f);
        // 12 dB quieter: (level(A/4) - level(A/16)) on the 90 dB scale, relative to the louder column peak.
        const float quieter = col[(76 - 21) * 4];
        // The ratio is taken between levels in dB, not between amplitudes: -20 dB reads 0.778 and
        // -32 dB reads 0.644, so the quieter tone stands at about 0.83 and not at 0.25.
        const double expected =
            ((20.0 * std::log10 (0.1 / 4.0) + 90.0) / 90.0) / ((20.0 * std::log10 (0.4 / 4.0) + 90.0) / 90.0);
        EXPECT_NEAR (quieter, expected, 0.02);
        const auto peaks = peaksOf (r, c);
        auto near = [&] (double midi) {
            // Looks for a ridge near the pitch without counting ridges, so further ones in the
            // column do no harm.
            return std::any_of (peaks.begin(), peaks.end(), [&] (auto& p) { return std::abs (p.pitch - midi) < 0.05; });
        };
        EXPECT_TRUE (near (57.0));
        EXPECT_TRUE (near (76.0));
    }
}

TEST (SpectralGrid, ChirpRidgeRisesColumnByColumn)
{
    // Exponential sweep from MIDI 48 to 84 over two seconds: the pitch rises linearly in time.
    const double sr = 48000.0, seconds = 2.0;
    std::vector<float> x ((size_t)(sr * seconds));
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double midi = 48.0 + 36.0 * (double)i / (double)x.size();
        // Phase is summed sample by sample so that the momentary frequency is the intended one;
        // multiplying a changing frequency by the elapsed time would sweep at a different rate.
        phase += 2.0 * M_PI * synth::hzFromMidi (midi) / sr;
        x[i] = (float)(0.5 * std::sin (phase));
    }
    SpectralResolutionResult r;
    ASSERT_TRUE (analyse (x, r, {11, 512}));
    expectWellFormed (r);
    float last = 0.0f;
    for (int c = 0; c < r.columns; ++c)
    {
        const auto peaks = peaksOf (r, c);
        const auto* p = loudestPeak (peaks);
        ASSERT_NE (p, nullptr);
        // A column stands for the middle of its window, half of 2048 samples after its start.
        // Column 0 is therefore expected at 48.38, not 48.
        const double centreSec = (c * 512 + 1024) / sr;
        EXPECT_NEAR (p->pitch, 48.0 + 36.0 * centreSec / seconds, 0.25) << c;
        // The pitch climbs only 0.192 semitones per hop, less than the tolerance above, so a ridge
        // that stalled for one column could pass that check but not this one.
        EXPECT_GT (p->pitch, last);
        last = p->pitch;
    }
}

TEST (SpectralGrid, SilenceAndOutOfRangeTonesContributeNothing)
{
    struct Case
    {
        const char* what;
        double hz;
        double sampleRate;
    };
    // The 25 kHz tone needs the 96 kHz rate to stay below half the sample rate; at 48 kHz it would
    // alias to 23 kHz.
    const Case cases[] = {
        {"silence", 0.0, 48000.0},
        {"10 Hz", 10.0, 48000.0},
        {"25 kHz", 25000.0, 96000.0},
        {"below MIDI 21", synth::hzFromMidi (19.0), 48000.0},
        {"MIDI 108 and above", synth::hzFromMidi (109.0), 48000.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto x =
            c.hz > 0.0 ? synth::sine (c.hz, 1.0, c.sampleRate) : std::vector<float> ((size_t)c.sampleRate, 0.0f);
        SpectralResolutionResult r;
        ASSERT_TRUE (analyse (x, r, {13, 2048, c.sampleRate}));
        expectWellFormed (r);
        // The tone's own energy lies outside the grid; only window leakage may reach it, more than
        // 45 dB below the tone's level (about 0.8 on the level scale).
        for (int col = 0; col < r.columns; ++col)
            EXPECT_LT (r.columnPeak[(size_t)col], c.hz > 0.0 ? 0.3f : 1e-9f) << col;
        // Tones outside the range may still leave ridges through leakage, so only true silence
        // must have none.
        if (c.hz == 0.0)
        {
            EXPECT_TRUE (r.ridgePeaks.empty());
        }
    }
}

TEST (SpectralGrid, SourceShorterThanTheWindowGivesOneEmptyColumn)
{
    // No samples, a single one, and one short of the 4096 window: all count as a successful run,
    // not as a failure.
    for (int count : {0, 1, 4095})
    {
        SCOPED_TRACE (count);
        const auto x = synth::sine (440.0, count / 48000.0, 48000.0);
        SpectralResolutionResult r;
        ASSERT_TRUE (analyseSpectrumAtResolution (*std::make_unique<SpectralAnalysisFields>(), x.data(), count, 48000.0,
                                                  120.0, 0.0, 4096, 12, 1024, 0.0f, 1.0f, r, 0, nullptr, false,
                                                  nullptr));
        expectWellFormed (r);
        EXPECT_EQ (r.columns, 1);
        EXPECT_TRUE (r.ridgePeaks.empty());
        EXPECT_EQ (r.columnPeak[0], 0.0f);
        // With no frame analysed the first beat lies far after the last, an inverted range that no
        // real run gives.
        EXPECT_EQ (r.firstColumnBeat, 1e9);
        EXPECT_EQ (r.lastFrameBeat, -1e9);
    }
}

TEST (SpectralGrid, LongRunsAreDecimatedToAtMost8192Columns)
{
    struct Case
    {
        int frames, decimation, columns;
    };
    const Case cases[] = {{8192, 1, 8192}, {10000, 2, 5000}};
    const int N = 512, hop = 32;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frames);
        // The frame count formula turned round: this length holds exactly the wanted number of
        // whole windows.
        const std::vector<float> x ((size_t)((c.frames - 1) * hop + N), 0.0f);
        SpectralResolutionResult r;
        ASSERT_TRUE (analyse (x, r, {9, hop}));
        expectWellFormed (r);
        EXPECT_EQ (r.columns, c.columns);
        EXPECT_NEAR (r.beatsPerColumn, c.decimation * r.beatsPerHop, 1e-12);
        const double firstCentre = (N / 2) / 48000.0 * 2.0; // beats at 120 BPM
        // A column made of two frames is centred between them, half a hop after the first frame's
        // centre. Without decimation the added term is zero.
        EXPECT_NEAR (r.firstColumnBeat, firstCentre + (c.decimation - 1) * r.beatsPerHop * 0.5, 1e-9);
        // This is the centre of the last frame before decimation, so it counts 9999 hops in the
        // second case, not 4999 columns.
        EXPECT_NEAR (r.lastFrameBeat, firstCentre + (c.frames - 1) * r.beatsPerHop, 1e-9);
    }
}

TEST (SpectralGrid, TimingFollowsTempoStretchAndOffsets)
{
    struct Case
    {
        double projectBpm, audioBpm, beatOffset, audioOffset, decoderDelay, expectedBeatsPerHop;
    };
    const double hopSec = 1024 / 48000.0;
    // With stretching, time is first turned into beats at the audio's tempo and then scaled by
    // project over audio tempo: 100 / 60 * 1.2 is 2 beats a second, the same as plain 120 BPM.
    const Case cases[] = {
        {120.0, -1.0, 0.0, 0.0, 0.0, hopSec * 2.0},
        {120.0, 100.0, 0.0, 0.0, 0.0, hopSec / (60.0 / 100.0) * 1.2},
        {90.0, -1.0, 8.0, 0.5, 0.25, hopSec * 1.5},
    };
    const auto x = synth::sine (440.0, 0.5, 48000.0);
    for (const auto& c : cases)
    {
        SpectralSourceContext ctx;
        ctx.audioBpm = c.audioBpm;
        ctx.audioOffsetBeats = c.audioOffset;
        ctx.decoderDelayBeats = c.decoderDelay;
        SpectralResolutionResult r;
        ASSERT_TRUE (analyse (x, r, {12, 1024, 48000.0, c.projectBpm, c.beatOffset}, &ctx));
        EXPECT_NEAR (r.beatsPerHop, c.expectedBeatsPerHop, 1e-12);
        const double B = c.audioBpm > 0 ? c.audioBpm : c.projectBpm;
        const double R = c.audioBpm > 0 ? c.projectBpm / c.audioBpm : 1.0;
        // The decoder's delay is subtracted while both offsets are added. The last case gives 8 +
        // 0.5 - 0.25 = 8.25 beats, plus 0.064 for the first window's centre.
        const double O = c.audioOffset + c.beatOffset - c.decoderDelay;
        EXPECT_NEAR (r.firstColumnBeat, 2048 / 48000.0 / (60.0 / B) * R + O, 1e-9);
    }
}

TEST (SpectralGrid, CancelledRunReturnsFalseAndKeepsNothing)
{
    const auto x = synth::sine (440.0, 0.5, 48000.0);
    std::atomic<bool> cancel{true};
    SpectralResolutionResult r;
    // A leftover value from an earlier run, to show that a cancelled run clears the result and
    // does not just leave it untouched.
    r.columns = 7;
    EXPECT_FALSE (analyse (x, r, {}, nullptr, nullptr, &cancel));
    EXPECT_EQ (r.columns, 0);
    EXPECT_TRUE (r.grid.empty());

    // A null flag falls back to the analyser's load-cancel flag.
    SpectralAnalysisFields fields;
    fields.loadCancel = true;
    EXPECT_FALSE (analyse (x, r, {}, nullptr, &fields, nullptr));
    // Once the flag is lowered the same fields object can be used for another run.
    fields.loadCancel = false;
    EXPECT_TRUE (analyse (x, r, {}, nullptr, &fields, nullptr));
}

TEST (SpectralGrid, ProgressIsReportedOnlyWhenAsked)
{
    const auto x = synth::sine (440.0, 1.0, 48000.0);
    SpectralAnalysisFields fields;
    SpectralResolutionResult r;
    ASSERT_TRUE (analyse (x, r, {10, 256}, nullptr, &fields, nullptr, false));
    // Must be read before the second run, which writes progress into the same object.
    EXPECT_EQ (fields.loadProgress.load(), 0.0f);
    ASSERT_TRUE (analyse (x, r, {10, 256}, nullptr, &fields, nullptr, true));
    const int frames = ((int)x.size() - 1024) / 256 + 1;
    // Progress is written every 20 frames, so the last value comes from frame 180 of 184: 0.15 +
    // 0.7 * 180 / 184, about 0.835, a little short of the full 0.85.
    EXPECT_NEAR (fields.loadProgress.load(), 0.15f + 0.7f * (float)(frames - frames % 20) / (float)frames, 1e-5f);
    EXPECT_FALSE (fields.loadFailed.load());
}

TEST (SpectralGrid, SnapshotChecksDrawableAndRidgeData)
{
    SpectralAnalysisSnapshot s;
    EXPECT_FALSE (s.isDrawable());
    s.columns = 2;
    // One value short of two full columns, so the grid's size is checked against the column count
    // and not merely for being non-empty.
    s.grid.assign (2 * spectral::kRows - 1, 0.0f);
    EXPECT_FALSE (s.isDrawable());
    s.grid.push_back (0.0f);
    EXPECT_TRUE (s.isDrawable());
    EXPECT_FALSE (s.hasRidgeData());
    s.ridgePeaks.push_back ({60.0f, 1.0f, 1.0f});
    // Two columns need three offsets; with two, the end of the second column's ridges is unknown.
    s.columnOffsets = {0, 1};
    EXPECT_FALSE (s.hasRidgeData());
    s.columnOffsets = {0, 1, 1};
    EXPECT_TRUE (s.hasRidgeData());
    s.startBeat = 1.0;
    s.endBeat = 3.0;
    // While beatsPerColumn is unset the width comes from the span, (3 - 1) / 2 columns; once set,
    // it takes precedence.
    EXPECT_DOUBLE_EQ (s.columnWidthBeats(), 1.0);
    s.beatsPerColumn = 0.25;
    EXPECT_DOUBLE_EQ (s.columnWidthBeats(), 0.25);
}
