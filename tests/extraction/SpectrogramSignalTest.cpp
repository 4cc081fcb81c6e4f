// Real signals made by sox, analysed by the spectral grid, drawn as fine images: the drawn ridge
// must sit on the tone's pitch in every pixel column.

#include "SpectrogramFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
    // Must equal the "48000" passed to sox below, since the file's own rate is not read back; the
    // expected sample counts and the analysis both use this constant.
    constexpr double kRate = 48000.0;

    juce::File tempFile (const char* name)
    {
        return juce::File (testenv::tempFolder().string()).getChildFile (name);
    }

    // sox -n -r 48000 -b 16 out.wav synth <args>; empty when sox is missing or fails.
    std::vector<float> soxSynth (const juce::StringArray& synthArgs, const char* name)
    {
        const auto file = tempFile (name);
        juce::StringArray args{"sox", "-n", "-r", "48000", "-b", "16", file.getFullPathName(), "synth"};
        args.addArray (synthArgs);
        juce::ChildProcess sox;
        // The exit code is asked for only after the process has ended, within 30 seconds; a sox
        // that cannot start, hangs or reports an error gives an empty vector.
        if (!sox.start (args) || !sox.waitForProcessToFinish (30000) || sox.getExitCode() != 0)
            return {};
        juce::WavAudioFormat wav;
        // The raw stream is handed over with release(); the true has the format delete it if no
        // reader can be made, otherwise the reader owns it.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> buffer (1, (int)reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
        return {buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples()};
    }

    // Runs the analysis with default fields at 120 BPM, so one second is two beats, and packs the
    // result as the snapshot the renderers take. Null when the analysis fails.
    std::shared_ptr<SpectralAnalysisSnapshot> analyse (const std::vector<float>& x)
    {
        SpectralAnalysisFields fields;
        const auto res = resolutionForDetail (fields.detail);
        SpectralResolutionResult r;
        if (!analyseSpectrumAtResolution (fields, x.data(), (int)x.size(), kRate, 120.0, 0.0, res.fftSize, res.fftOrder,
                                          hopForOverlap (res.fftSize, fields.overlap), 0.0f, 1.0f, r, 0, nullptr, false,
                                          nullptr))
            return nullptr;
        auto s = std::make_shared<SpectralAnalysisSnapshot>();
        s->grid = std::move (r.grid);
        s->columnPeak = std::move (r.columnPeak);
        s->columnRidgePeak = std::move (r.columnRidgePeak);
        s->ridgePeaks = std::move (r.ridgePeaks);
        s->columnOffsets = std::move (r.columnOffsets);
        s->columns = r.columns;
        s->beatsPerColumn = r.beatsPerColumn;
        // firstColumnBeat is the centre of column 0, so its left edge is half a column earlier.
        // Column c then covers startBeat + c * beatsPerColumn up to the next multiple.
        s->startBeat = r.firstColumnBeat - 0.5 * r.beatsPerColumn;
        s->endBeat = s->startBeat + r.columns * r.beatsPerColumn;
        s->generation = 1;
        return s;
    }

    struct RidgeCheck
    {
        // A column with no lit pixel counts in gaps and not in offRow.
        int columnsChecked = 0, gaps = 0, offRow = 0;
        double worstCentroidError = 0.0;
    };

    // Every pixel column of the view: the brightest pixel lies on the expected row, the lit pixels'
    // centroid within half a pixel of it.
    template <typename PitchAtBeat>
    RidgeCheck checkRidge (const juce::Image& image, const SpectralFineView& view, PitchAtBeat pitchAt)
    {
        RidgeCheck out;
        const double pxPerBeat = view.width / (view.endBeat - view.startBeat);
        const double pxPerPitch = view.height / (view.topPitch - view.bottomPitch);
        for (int x = 0; x < view.width; ++x)
        {
            const double beat = view.startBeat + (x + 0.5) / pxPerBeat;
            // Rows count down from topPitch, and the 0.5 turns a distance from the top edge into a
            // row index measured at pixel centres. For the sine: (100 - 69) * 4 - 0.5 = 123.5.
            const double expectedY = (view.topPitch - pitchAt (beat)) * pxPerPitch - 0.5;
            ++out.columnsChecked;
            const int row = specfix::brightestRow (image, x);
            if (row < 0)
            {
                ++out.gaps;
                continue;
            }
            double sum = 0.0, weight = 0.0;
            // Four rows each way, cut at the image's edges, so light far from the ridge cannot
            // pull the centroid.
            for (int y = std::max (0, row - 4); y <= std::min (view.height - 1, row + 4); ++y)
            {
                const float l = specfix::levelAt (image, x, y);
                if (l > 0.0f)
                    sum += l * y, weight += l;
            }
            const double centroid = sum / weight;
            out.worstCentroidError = std::max (out.worstCentroidError, std::abs (centroid - expectedY));
            // The row is whole but the expected position need not be: at 123.5, rows 123 and 124
            // are both half a pixel off and pass, while 122 is 1.5 off and counts.
            if (std::abs (row - expectedY) > 1.0)
                ++out.offRow;
        }
        return out;
    }
} // namespace

TEST (SpectrogramSignals, SineAndChirpDrawOneRidgeOnTheirPitch)
{
    const auto sine = soxSynth ({"2", "sine", "440"}, "sine440.wav");
    const auto chirp = soxSynth ({"4", "sine", "110-880"}, "chirp.wav");
    // An empty result from soxSynth fails here, 0 against 96000 samples, so a machine without sox
    // fails the test and does not skip it.
    ASSERT_EQ (sine.size(), (size_t)(2 * kRate)) << "sox is needed (scripts/install-deps)";
    ASSERT_EQ (chirp.size(), (size_t)(4 * kRate));

    struct Case
    {
        const char* name;
        const std::vector<float>* audio;
        double seconds;
        std::function<double (double)> pitchAt; // beat -> MIDI pitch (120 BPM: two beats a second)
    };
    const Case cases[] = {
        {"sine", &sine, 2.0, [] (double) { return 69.0; }},
        {"chirp", &chirp, 4.0,
         [] (double beat)
         {
             const double t = beat / 2.0;
             // 110 Hz is pitch 45, and three octaves over four seconds add 9 semitones a second:
             // 63 at t = 2 and 81, or 880 Hz, at the end.
             return 69.0 + 12.0 * std::log2 (110.0 / 440.0) + 36.0 * t / 4.0; // sox sweeps "a-b" exponentially
         }},
    };
    for (const auto& c : cases)
    {
        const auto snapshot = analyse (*c.audio);
        ASSERT_NE (snapshot, nullptr);
        ASSERT_TRUE (snapshot->hasRidgeData());

        SpectralFineView view;
        view.startBeat = 0.25; // clear of the window's fade at both ends
        view.endBeat = c.seconds * 2.0 - 0.25;
        view.topPitch = 100.0;
        view.bottomPitch = 40.0;
        view.width = 600;
        view.height = 240; // 4 pixels per semitone
        view.blobScale = 1.0f;
        auto settings = specfix::readbackSettings();
        settings.customCurve = false; // the default look, read back through the index table
        std::vector<float> scratch;
        std::atomic<bool> abortFlag{false};
        const auto image = renderFineSpectrogram (*snapshot, settings, view, scratch, abortFlag, nullptr);
        ASSERT_TRUE (image.has_value());
        // Saved before the ridge checks, so the picture is there to look at when they fail.
        specfix::savePng (*image, tempFile ((juce::String (c.name) + "-fine.png").toRawUTF8()), 2);
        // Only has to render; its pixels are not measured.
        const auto coarseImage = renderSpectrogramImage (*snapshot, SpectralRenderSettings{}, scratch, abortFlag);
        ASSERT_TRUE (coarseImage.has_value());
        specfix::savePng (*coarseImage, tempFile ((juce::String (c.name) + "-coarse.png").toRawUTF8()), 2, false);

        const auto check = checkRidge (*image, view, c.pitchAt);
        EXPECT_EQ (check.gaps, 0) << c.name;
        EXPECT_EQ (check.offRow, 0) << c.name;
        // Half a pixel is an eighth of a semitone at this scale.
        EXPECT_LE (check.worstCentroidError, 0.5) << c.name;
        std::cout << c.name << ": worst centroid error " << check.worstCentroidError << " px\n";

        // One linked ridge: the loudest peak of every column inside the view links to the next column.
        FineRenderContext ctx = makeFineRenderContext (*snapshot, settings, view, scratch.data(), abortFlag);
        ASSERT_TRUE (accumulateRidgePeaks (ctx, *snapshot, view.startBeat, view.endBeat));
        const double bpc = snapshot->beatsPerColumn;
        // c0 is the first column lying wholly inside the view and c1 the last. The loop stops
        // before c1, so the final link checked is the one into c1.
        const int c0 = (int)std::ceil ((view.startBeat - snapshot->startBeat) / bpc);
        const int c1 = (int)std::floor ((view.endBeat - snapshot->startBeat) / bpc) - 1;
        // ctx.next is indexed from the first peak of column lo, not of the snapshot, so lo must
        // match the column where accumulateRidgePeaks begins. With the view starting 10.3 columns
        // in, lo is floor(9.8) - 2 = 7 and c0 is 11.
        const int lo = std::max (0, (int)std::floor ((view.startBeat - snapshot->startBeat) / bpc - 0.5) - 2);
        const int p0 = snapshot->columnOffsets[(size_t)lo];
        int unlinked = 0;
        for (int col = c0; col < c1; ++col)
        {
            int loudest = -1;
            // Column col owns the peaks from its offset up to the next column's; on equal levels
            // the first one stays.
            for (int i = snapshot->columnOffsets[(size_t)col]; i < snapshot->columnOffsets[(size_t)col + 1]; ++i)
                if (loudest < 0 || snapshot->ridgePeaks[(size_t)i].level > snapshot->ridgePeaks[(size_t)loudest].level)
                    loudest = i;
            // A column without peaks counts as unlinked, and testing it first keeps -1 out of the
            // index. A negative next means no link.
            if (loudest < 0 || ctx.next[(size_t)(loudest - p0)] < 0)
                ++unlinked;
        }
        EXPECT_EQ (unlinked, 0) << c.name << " over " << c1 - c0 << " columns";
    }
}
