// The loader thread of a scan layer: decode, reduce to one channel, cap the length, stretch to the
// sketch tempo when the file's own tempo is given, publish for the monitor, then analyse.

#include "extraction/AudioSourceFile.h"
#include "audiofiles/SafeAudioFormats.h"
#include "extraction/SpectralAnalyzer.h"
#include "settings/SafeFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <system_error>

namespace
{
    // A hop of a quarter window means four windows overlap on an output sample away from the ends,
    // which smooths the joins between frames.
    constexpr int kWsolaWindow = 2048;
    constexpr int kWsolaHop = 512;
    // Being larger than the window, this minimum leaves room for frames to start at more than one
    // place in the input.
    constexpr int kWsolaMinInput = 8192;
    constexpr int kWsolaMinOutput = 2048;
} // namespace

// The loader asks this before it stretches, so it can tell a real stretch from the unchanged copy
// that timeStretchWsola gives for unsuitable input. For example 48000 samples at 1.25 give 60000
// and pass, while 8192 at 0.1 give 819 and fail.
bool wsolaWouldStretch (size_t n, double ratio) noexcept
{
    if (n < (size_t)kWsolaMinInput || ratio <= 0.05 || ratio > 20.0)
        return false;
    return std::llround ((double)n * ratio) >= kWsolaMinOutput;
}

// Changes the length by ratio without resampling, so pitch is kept: windows are laid down every
// 512 output samples, taken from input places near output / ratio that continue the previous
// window best. Returns x itself when the length or ratio is unsuitable, and an empty vector when
// cancelled.
std::vector<float> timeStretchWsola (const std::vector<float>& x, double ratio, const std::atomic<bool>& cancel)
{
    const long long n = (long long)x.size();
    if (!wsolaWouldStretch (x.size(), ratio))
        return x;
    const long long m = std::llround ((double)n * ratio);
    // The last frame starts before m but may run almost a whole window past it, hence the extra
    // room.
    std::vector<float> acc ((size_t)(m + kWsolaWindow), 0.0f), weight ((size_t)(m + kWsolaWindow), 0.0f);
    float window[kWsolaWindow];
    for (int i = 0; i < kWsolaWindow; ++i)
        window[i] = (float)((1.0 - std::cos (2.0 * juce::MathConstants<double>::pi * i / (kWsolaWindow - 1))) * 0.5);

    // The last start at which a whole window still fits in the input.
    const long long maxStart = std::max<long long> (n - kWsolaWindow, 0);
    auto correlation = [&] (long long q, long long s)
    {
        double sum = 0.0;
        for (int i = 0; i < 256; ++i)
            sum += (double)x[(size_t)(q + i)] * (double)x[(size_t)(s + i)];
        return sum;
    };
    // A start that passes also leaves room for the 256 samples that correlation reads from it.
    auto fits = [&] (long long start) { return start >= 0 && start + kWsolaWindow <= n; };

    long long p = 0;
    for (long long k = 0;; ++k)
    {
        if (k % 64 == 0 && cancel.load())
            return {};
        const long long o = (long long)kWsolaHop * k;
        // The nominal input place of this frame. With ratio 2, frame 10 is written at 5120 and
        // read from about 2560.
        long long s = std::clamp<long long> ((long long)((double)o / ratio), 0, maxStart);
        // The first frame has no predecessor to match, and correlation reads up to p + 767, so the
        // search is skipped near the end of the input.
        if (k > 0 && p + 768 < n)
        {
            // Where the previous frame would naturally go on. A start whose samples resemble these
            // overlaps it in phase; taking the nominal place unadjusted would give audible
            // cancellation.
            const long long q = p + kWsolaHop;
            double bestC = -1e300;
            int best = 0;
            // A coarse pass in steps of 8, then a fine one of single samples around its winner: at
            // most 161 + 15 correlations instead of the 1281 of a full search.
            for (int d = -640; d <= 640; d += 8)
                if (fits (s + d))
                {
                    const double c = correlation (q, s + d);
                    if (c > bestC)
                        bestC = c, best = d;
                }
            const int coarse = best;
            for (int d = coarse - 7; d <= coarse + 7; ++d)
                if (fits (s + d))
                {
                    const double c = correlation (q, s + d);
                    if (c > bestC)
                        bestC = c, best = d;
                }
            s = std::clamp<long long> (s + best, 0, maxStart);
        }
        for (int i = 0; i < kWsolaWindow && s + i < n; ++i)
        {
            acc[(size_t)(o + i)] += x[(size_t)(s + i)] * window[i];
            weight[(size_t)(o + i)] += window[i];
        }
        // The place really used, not the nominal one, since the next frame must continue what was
        // written.
        p = s;
        if ((long long)kWsolaHop * (k + 1) >= m)
            break;
    }
    std::vector<float> out ((size_t)m);
    // Dividing by the summed windows evens out the gain where fewer of them overlap. The window
    // starts at zero, so the very first sample has no weight and becomes silence instead of a
    // division by zero.
    for (long long i = 0; i < m; ++i)
        out[(size_t)i] = weight[(size_t)i] > 0.001f ? acc[(size_t)i] / weight[(size_t)i] : 0.0f;
    return out;
}

// Replaces a running load with a new one. At most one loader thread exists: the old one is
// cancelled and joined before the shared fields are reset, so the call can block until that thread
// notices the cancel.
void SpectralAnalyzer::startSourceLoad (const juce::String& path, double bpm, double offset)
{
    if (loading.load())
    {
        fields.loadCancel = true;
        for (int i = 0; i < 100 && loading.load(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    // Needed after a load that ended by itself too: assigning to a std::thread that is still
    // joinable terminates the program.
    if (loaderThread.joinable())
        loaderThread.join();
    {
        std::lock_guard lock (sourceLock);
        sourcePath = path;
    }
    projectBpm = bpm;
    beatOffset = offset;
    // Cleared after the join, as the old thread could otherwise miss its cancel and carry on.
    fields.loadCancel = false;
    fields.loadFailed = false;
    fields.loadProgress = 0.01f;
    // Set before the thread exists, because the thread clears it when done; set afterwards, it
    // could overwrite that and stay true.
    loading = true;
    publishRenderSettings();
    // The context and the section are fixed here and handed over by value, so a section changed
    // later does not affect the running load.
    auto ctx = makeSourceContext (fields, bpm, offset);
    const LoadSection section{sectionStart, sectionEnd};
    try
    {
        loaderThread = std::thread ([this, path, bpm, offset, section, ctx]
                                    { loaderThreadBody (path, bpm, offset, section, ctx); });
    }
    catch (const std::system_error&)
    {
        // No thread will run to clear these, so they are put back before the error goes on to the
        // caller.
        loading = false;
        fields.loadProgress = 0.0f;
        throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
    }
}

void SpectralAnalyzer::reloadSource()
{
    const auto path = getSourcePath();
    if (path.isEmpty() || juce::File (path).isDirectory())
        return;
    startSourceLoad (path, projectBpm.load(), beatOffset.load());
}

void SpectralAnalyzer::reloadSourceAtTempo (double bpm)
{
    // Written as a negation so that NaN is refused along with zero and negative tempos.
    if (!(bpm > 0.0))
        return;
    const auto path = getSourcePath();
    if (path.isEmpty() || juce::File (path).isDirectory())
        return;
    startSourceLoad (path, bpm, beatOffset.load());
}

namespace
{
    // A test of the built program holds its loads at their start while the file named by
    // QUILLOTONE_SCAN_LOAD_GATE exists: at most a minute, and never past a cancel.
    void waitAtLoadGate (const std::atomic<bool>& cancel)
    {
        const auto gate = juce::SystemStats::getEnvironmentVariable ("QUILLOTONE_SCAN_LOAD_GATE", {});
        if (gate.isEmpty() || !juce::File::isAbsolutePath (gate))
            return;
        const juce::File file (gate);
        for (int waited = 0; waited < 60000 && file.exists() && !cancel.load(); waited += 10)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
} // namespace

void SpectralAnalyzer::loaderThreadBody (juce::String path, double bpm, double offset, LoadSection section,
                                         std::shared_ptr<SpectralSourceContext> ctx)
{
    // An exception leaving a thread function would end the program, so it becomes the failed flag
    // instead.
    try
    {
        if (loadStartHookForTests)
            loadStartHookForTests();
        else
            waitAtLoadGate (fields.loadCancel);
        loadAudioSource (path, bpm, offset, section, std::move (ctx));
    }
    catch (...)
    {
        fields.loadFailed = true;
        fields.loadProgress = 0.0f;
    }
    // Comes last on both paths, since startSourceLoad takes a false value to mean that the thread
    // is finished.
    loading = false;
}

// Swaps in a new monitor buffer. publishedSamples holds a bare pointer, so the previous buffer is
// parked in retiredSamples instead of being released while a reader may still use it.
void SpectralAnalyzer::publishSamples (std::shared_ptr<MonitorBuffer> buffer)
{
    // The getters' copies first: a reader that sees the new count may ask for the new rate.
    mp3StartOffset = buffer->mp3StartOffset;
    stretched = buffer->stretched;
    sampleRate = buffer->sampleRate;
    std::lock_guard lock (sourceLock);
    if (samples != nullptr)
        retiredSamples.push_back (samples);
    samples = std::move (buffer);
    publishedSamples.store (samples.get());
    sampleCount = (int)samples->samples.size();
    collectRetiredSamplesLocked();
}

// Returns true when the analysis was published and no cancel came. A file that can't be read sets
// the progress back to 0; a cancel leaves it where it was.
bool SpectralAnalyzer::loadAudioSource (const juce::String& path, double bpm, double offset, LoadSection section,
                                        std::shared_ptr<SpectralSourceContext> ctx)
{
    if (ctx == nullptr)
        ctx = makeSourceContext (fields, bpm, offset);

    // Regular files only: a named pipe would block this thread, and stop() joins it.
    const juce::File file (path);
    if (!safefiles::isRegularFile (file))
    {
        fields.loadProgress = 0.0f;
        return false;
    }
    juce::AudioFormatManager formats;
    quillotone::registerSafeFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        fields.loadProgress = 0.0f;
        return false;
    }
    juce::FileInputStream bytes (file);
    const juce::int64 length = quillotone::extract::plausibleLength (*reader, file.getSize(), bytes.openedOk() ? &bytes : nullptr);
    const double rate = reader->sampleRate;
    if (length < 1 || !(rate > 0.0))
    {
        fields.loadProgress = 0.0f;
        return false;
    }

    juce::int64 readStart = 0, count = length;
    if (section.end > section.start && section.start >= 0.0)
    {
        // Seconds become samples, clamped to the file with end not before start. At 44100 Hz a
        // section from 10 to 12 s reads 88200 samples from 441000; one that comes out too short is
        // ignored and the whole file is read.
        const auto start = std::clamp<juce::int64> (std::llround (section.start * rate), 0, length);
        const auto end = std::clamp<juce::int64> (std::llround (section.end * rate), start, length);
        if (end - start >= (juce::int64) (rate * spectral::kShortestSectionSeconds))
            readStart = start, count = end - start;
    }
    fileDuration = (double)count / rate;
    // Capped while still 64-bit, so a file beyond 2^31 samples keeps its first ten minutes.
    const int kept = (int)std::min<juce::int64> (count, spectral::kMaxLoadSamples);
    loadedDuration = (double)kept / rate;
    if (fields.loadCancel.load())
        return false;

    auto mono = std::make_shared<std::vector<float>> ((size_t)kept, 0.0f);
    if (!quillotone::extract::readMonoSamples (*reader, readStart, kept, ctx->channelChoice, mono->data(),
                                               &fields.loadCancel))
    {
        if (!fields.loadCancel.load())
            fields.loadProgress = 0.0f;
        return false;
    }
    reader.reset();
    fields.loadProgress = 0.1f;
    if (fields.loadCancel.load())
        return false;
    fields.loadProgress = 0.15f;
    if (fields.loadCancel.load())
        return false;

    // Known before the samples are published, so the monitor starts the new buffer at its place.
    double mp3Offset = 0.0;
    if (file.getFileExtension().toLowerCase() == ".mp3" && readStart == 0)
    {
        const double tempo = ctx->audioBpm > 0.0 ? ctx->audioBpm : bpm;
        // Delay in seconds divided by the length of a beat: 0.025 s at 120 BPM, where a beat lasts
        // 0.5 s, is 0.05 beats. A section that starts later in the file gets no offset.
        mp3Offset = ((double)spectral::kMp3DecoderDelaySamples / rate) / (60.0 / tempo);
    }
    ctx->decoderDelayBeats = mp3Offset;

    auto published = std::make_shared<MonitorBuffer>();
    published->sampleRate = rate;
    published->mp3StartOffset = mp3Offset;
    // A 100 BPM file in a 120 BPM project gives 0.833, so it gets shorter. Differences up to half
    // a percent are left alone, as with 120.5 against 120.
    const double ratio = ctx->audioBpm > 0.0 && bpm > 0.0 ? ctx->audioBpm / bpm : 1.0;
    if (std::abs (ratio - 1.0) > 0.005 && wsolaWouldStretch (mono->size(), ratio))
    {
        auto stretchedSamples = timeStretchWsola (*mono, ratio, fields.loadCancel);
        if (fields.loadCancel.load())
            return false;
        // An empty result means the stretch gave up: the samples are published as read.
        published->stretched = !stretchedSamples.empty();
        if (published->stretched)
            published->samples = std::move (stretchedSamples);
        else
            published->samples = *mono;
    }
    else
    {
        // Copied, not moved, because the analysis below still needs mono. It works on the samples
        // as read, at the file's own tempo, even when the monitor plays a stretched version.
        published->samples = *mono;
    }
    publishSamples (std::move (published));

    int analysisCount = kept;
    const int analysisLength = ctx->blend ? spectral::kBlendAnalysisLength : ctx->fftSize;
    // Zeros fill a very short sound up to one analysis length. The monitor's copy was made
    // earlier, so it does not get this padding.
    if (analysisCount < analysisLength)
    {
        mono->resize ((size_t)analysisLength, 0.0f);
        analysisCount = analysisLength;
    }

    return analyseAndPublish (std::move (mono), analysisCount, rate, std::move (ctx)) && !fields.loadCancel.load();
}
