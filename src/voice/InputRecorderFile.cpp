// Audio files as the voice input: decoding into the inactive file buffer on the import worker,
// whole-take analysis through the input chain, and the panel's overview and seek queries.

#include "voice/InputRecorder.h"
#include "audiofiles/SafeAudioFormats.h"

#include <cmath>

// Runs one job at a time on the import worker. The busy flag is the gate: it is claimed here in a
// single atomic exchange and released by the worker, so of two callers that arrive together one
// gets false.
bool InputRecorder::runImportJob (ImportJob job)
{
    if (importBusy.exchange (true))
        return false; // the job is destroyed unrun
    // A worker that has finished its job still counts as joinable, and assigning over a joinable
    // std::thread ends the program. The wait is short, since clearing the busy flag is the last
    // thing the worker does.
    if (importThread.joinable())
        importThread.join();
    importThread = std::thread ([this, job = std::move (job)]() mutable {
        job();
        // Whatever the job captured is destroyed before the flag clears, so the captures of one
        // job are gone by the time the next can be accepted.
        job = nullptr;
        importBusy.store (false);
    });
    return true;
}

// Returns at once when the job is accepted, and the callback then runs on the message thread. When
// the worker is busy, the callback runs right here, before this function returns.
void InputRecorder::loadFileInput (const juce::File& file, double targetRate,
                                   std::function<void (bool, juce::String)> callback)
{
    // Shared ownership keeps the callback reachable for the refusal below, after the rejected job
    // and its captures have been destroyed.
    auto shared = std::make_shared<std::function<void (bool, juce::String)>> (std::move (callback));
    const bool accepted = runImportJob ([this, file, targetRate, shared] {
        juce::String error;
        const bool ok = decodeFileInput (file, targetRate, error);
        juce::MessageManager::callAsync ([shared, ok, error] {
            if (*shared)
                (*shared) (ok, ok ? juce::String() : error);
        });
    });
    if (!accepted && *shared)
        (*shared) (false, "Still busy with the previous file - try again in a moment");
}

// The job holds the recorder by reference, so the recorder must outlive it. A null result means
// only that the worker was busy; with no file loaded or no sample rate set, the callback gets an
// empty vector.
void startVoiceTakeImport (InputRecorder& recorder, std::uint32_t hopSamples,
                           std::function<void (std::shared_ptr<std::vector<PitchTracker::Frame>>)> callback)
{
    auto shared = std::make_shared<decltype (callback)> (std::move (callback));
    const bool accepted = recorder.runImportJob ([&recorder, hopSamples, shared] {
        auto frames = std::make_shared<std::vector<PitchTracker::Frame>>();
        recorder.analyseFileInput (*frames, (int)hopSamples);
        juce::MessageManager::callAsync ([shared, frames] {
            if (*shared)
                (*shared) (frames);
        });
    });
    if (!accepted && *shared)
        (*shared) (nullptr);
}

// Mixes the file to mono and resamples it by linear interpolation, block by block, into the buffer
// that is not active. On any failure the active buffer, its length and the playback state stay as
// they were.
bool InputRecorder::decodeFileInput (const juce::File& file, double targetRate, juce::String& error)
{
    juce::AudioFormatManager formats;
    quillotone::registerSafeFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples < 1 || reader->numChannels < 1)
    {
        error = "Unreadable audio file";
        return false;
    }

    const double fileRate = reader->sampleRate > 0.0 ? reader->sampleRate : targetRate;
    const double target = targetRate > 0.0 ? targetRate : 44100.0;
    // Source frames per output sample: a 96000 Hz file for a 48000 Hz target gives 2.0, so output
    // sample 10 reads at source position 20.
    const double ratio = (fileRate > 0.0 ? fileRate : target) / target;
    const std::int64_t sourceFrames = std::min<std::int64_t> ((std::int64_t)(fileRate * maxFileSeconds), reader->lengthInSamples);
    // A hair above the exact quotient, so 48000 frames at 48/44.1 give 44100 and not 44099.
    const std::int64_t outputLength =
        std::min ((std::int64_t)((double)sourceFrames / ratio + 1.0e-7), maxFileSamples);

    const int targetIndex = 1 - activeFileBuffer.load();
    auto& buffer = fileBuffers[(size_t)targetIndex];
    const int wanted = (int)std::max<std::int64_t> (outputLength, 1);
    if (buffer.getNumChannels() != 1 || buffer.getNumSamples() != wanted)
    {
        try
        {
            buffer.setSize (1, wanted, false, false, false);
        }
        catch (const std::bad_alloc&)
        {
            error = "Out of memory for a file this long";
            return false;
        }
    }
    float* out = buffer.getWritePointer (0);

    const int channels = (int)reader->numChannels;
    juce::AudioBuffer<float> block (channels, decodeBlockFrames);
    std::vector<float> mono ((size_t)decodeBlockFrames + 1);
    std::int64_t produced = 0;
    float previousLast = 0.0f; // the last mono value of the block before
    bool havePrevious = false;
    for (std::int64_t blockStart = 0; blockStart < sourceFrames && produced < outputLength;
         blockStart += decodeBlockFrames)
    {
        const int count = (int)std::min<std::int64_t> (decodeBlockFrames, sourceFrames - blockStart);
        // A read that fails midway ends the loop but keeps what was produced, so the load can
        // still succeed with a shorter take.
        if (!reader->read (&block, 0, count, blockStart, true, true))
            break;
        for (int i = 0; i < count; ++i)
        {
            float sum = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                sum += block.getSample (ch, i);
            mono[(size_t)i] = sum / (float)channels;
        }
        // Output samples whose source position falls in this block (the neighbour one further on
        // may be the first of the next block, so the last position waits for it).
        const std::int64_t blockEnd = blockStart + count;
        const bool lastBlock = blockEnd >= sourceFrames;
        while (produced < outputLength)
        {
            const double p = (double)produced * ratio;
            const auto i0 = (std::int64_t)p;
            if (i0 >= blockEnd || (!lastBlock && i0 + 1 >= blockEnd))
                break;
            const float frac = (float)(p - (double)i0);
            float a, b;
            // This position was held back by the block before. With a ratio of 1, output 65535
            // needs source frames 65535 and 65536; the first is now previousLast and the second is
            // mono[0].
            if (i0 < blockStart)
                a = havePrevious ? previousLast : 0.0f, b = mono[0];
            else
            {
                a = mono[(size_t)(i0 - blockStart)];
                // The file's very last frame has no right neighbour, so its own value is held.
                b = i0 + 1 < blockEnd ? mono[(size_t)(i0 + 1 - blockStart)] : a;
            }
            out[produced++] = a + (b - a) * frac;
        }
        previousLast = mono[(size_t)count - 1];
        havePrevious = true;
    }

    if (produced < 1)
    {
        error = "Could not decode any audio";
        return false;
    }
    // The samples and their length are in place before the index switches, and playback is stopped
    // and rewound first, so the old position is not carried into a buffer that may be shorter.
    fileBufferLengths[(size_t)targetIndex].store (produced);
    filePlaying.store (false);
    filePosition.store (0);
    activeFileBuffer.store (targetIndex);
    fileLength.store (produced);
    decodedFileRate.store (target);
    filePath = file.getFullPathName();
    // A block that began on the old buffer finishes before the next load may write into it.
    waitForAudioCallback();
    return true;
}

// Passes the whole file through gain, low pass, high pass and dynamics into a tracker of its own.
// Filters and envelope are local too, so the live chain's state is not disturbed.
void InputRecorder::analyseFileInput (std::vector<PitchTracker::Frame>& frames, int hopSamples) const
{
    frames.clear();
    const auto& buffer = getActiveFileBuffer();
    const std::int64_t length = fileBufferLengths[(size_t)activeFileBuffer.load()].load();
    const double rate = sampleRate.load();
    if (length < 1 || buffer.getNumChannels() < 1 || rate <= 0.0)
        return;

    auto analyser = std::make_unique<PitchTracker>();
    analyser->prepare (rate, hopSamples);
    analyser->decimation.store (4);
    applyTrackerSettings (*analyser);

    const bool autoOn = autoGainOn.load();
    // With auto gain on, its latest published value is used as one fixed gain for the whole take.
    const float gainDb = autoOn ? autoGainDb.load() : inputGainDb.load();
    const float gain = gainDb <= -100.0f ? 0.0f : std::pow (10.0f, gainDb / 20.0f);
    const float lp = lowPassHz.load(), hp = highPassHz.load();
    voicechain::Biquad lowPass, highPass;
    // Cutoffs below 1000 Hz here and below 30 Hz for the high pass mean the filter is off. The low
    // pass is also held under half the rate: at 44100 Hz it stops at 19845 Hz.
    if (lp >= 1000.0f)
        lowPass.setLowPass (std::min ((double)lp, 0.45 * rate), rate);
    if (hp >= 30.0f)
        highPass.setHighPass (hp, rate);
    const bool dynamics = dynamicsOn.load();
    // A copy, so the whole take is shaped by one curve even if another becomes active meanwhile.
    const auto curve = getActiveDynamicsCurve();
    const float release = (float)(1.0 - std::exp (-1.0 / (0.06 * rate)));
    float env = 0.0f;

    std::vector<float> block ((size_t)analysisChunk);
    const float* source = buffer.getReadPointer (0);
    for (std::int64_t start = 0; start < length; start += analysisChunk)
    {
        const int n = (int)std::min<std::int64_t> (analysisChunk, length - start);
        for (int i = 0; i < n; ++i)
        {
            float x = source[start + i] * gain;
            if (lp >= 1000.0f)
                x = lowPass.process (x);
            if (hp >= 30.0f)
                x = highPass.process (x);
            if (dynamics)
            {
                const float a = std::abs (x);
                // The envelope jumps up at once and falls with a 60 ms time constant: after 60 ms
                // of silence, about 37% of the level is left.
                env = a > env ? a : env + (a - env) * release;
                x *= voicechain::dynamicsGain (curve, env);
            }
            block[(size_t)i] = x;
        }
        analyser->process (block.data(), n, frames);
    }
}

void InputRecorder::buildFileOverview (double startFraction, double endFraction, int count,
                                       std::vector<float>& peaks) const
{
    // Sized and zeroed before the checks, so without a usable file the caller still gets a flat
    // overview of the requested length.
    peaks.assign ((size_t)std::max (count, 1), 0.0f);
    const std::int64_t n = fileLength.load();
    const auto& buffer = getActiveFileBuffer();
    if (count < 1 || n < 1 || buffer.getNumChannels() < 1 || buffer.getNumSamples() < n)
        return;
    const float* x = buffer.getReadPointer (0);
    const double s = juce::jlimit (0.0, 1.0, startFraction);
    const double e = std::max (s, std::min (endFraction, 1.0));
    const double from = (double)n * s;
    const double step = ((double)n * e - from) / count;
    for (int i = 0; i < count; ++i)
    {
        const std::int64_t a = juce::jlimit<std::int64_t> (0, n - 1, (std::int64_t)(i * step + from));
        // Each bar covers at least one sample, even when zoomed in so far that several bars share
        // the same one.
        const std::int64_t b = std::max (a + 1, std::min (n, (std::int64_t)((i + 1) * step + from)));
        // Long bars are sampled, not scanned: 51200 samples are read in steps of 100, giving 512
        // readings. A very short peak between two readings can be missed.
        const std::int64_t d = std::max<std::int64_t> ((b - a) / 512, 1);
        float peak = 0.0f;
        for (std::int64_t k = a; k < b; k += d)
            peak = std::max (peak, std::abs (x[k]));
        peaks[(size_t)i] = peak;
    }
}

void InputRecorder::seekFileInputFraction (double fraction) noexcept
{
    const std::int64_t n = fileLength.load();
    if (n < 1)
        return;
    // Scaled by n - 1 so that a fraction of 1.0 lands on the last sample, not one past it.
    seekFileInput ((std::int64_t)((double)(n - 1) * juce::jlimit (0.0, 1.0, fraction)));
}

// Clamps the position into the file. During playback only the position moves; when stopped, the
// recent ring is refilled as well.
void InputRecorder::seekFileInput (std::int64_t sample) noexcept
{
    const std::int64_t n = fileLength.load();
    if (n < 1)
        return;
    const std::int64_t p = juce::jlimit<std::int64_t> (0, n - 1, sample);
    filePosition.store (p);
    const auto& buffer = getActiveFileBuffer();
    if (filePlaying.load() || buffer.getNumChannels() < 1 || buffer.getNumSamples() < 1)
        return;
    // The scope shows the file just before the playhead.
    const float* x = buffer.getReadPointer (0);
    for (int k = 0; k < recentSize; ++k)
    {
        // The last slot gets the sample just before p. For p = 1000, slots 0 to 64535 are silent
        // and the file's first sample sits in slot 64536.
        const std::int64_t at = p - recentSize + k;
        recentRing[(size_t)k] = at >= 0 && at < n ? x[at] : 0.0f;
    }
    // The ring now runs in time order from slot 0, so the write index goes back there.
    recentWrite.store (0);
}

// Counted in the current sample rate, with 0 returned until one is set: position 96000 at 48000 Hz
// is 2 seconds.
double InputRecorder::getFilePositionSeconds() const noexcept
{
    const double rate = sampleRate.load();
    return rate > 0.0 ? (double)filePosition.load() / rate : 0.0;
}

double InputRecorder::getFileLengthSeconds() const noexcept
{
    const double rate = sampleRate.load();
    return rate > 0.0 ? (double)fileLength.load() / rate : 0.0;
}
