#include "instruments/sampler/SampleData.h"

#include "settings/SafeFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <vector>

void SampleData::setAudio (std::shared_ptr<const juce::AudioBuffer<float>> buffer)
{
    audio = std::move (buffer);
    if (audio == nullptr || audio->getNumChannels() < 1 || audio->getNumSamples() < 1)
    {
        left = right = nullptr;
        length = 0;
        numChannels = audio != nullptr ? std::max (1, audio->getNumChannels()) : 1;
        return;
    }
    left = audio->getReadPointer (0);
    right = audio->getNumChannels() > 1 ? audio->getReadPointer (1) : left;
    length = audio->getNumSamples();
    numChannels = std::max (1, audio->getNumChannels());
}

void rebuildLoopCrossfade (SampleData& d)
{
    const int span = d.loopEnd - d.loopStart;
    int len = 0;
    if (d.loopMode == 1 && span > 0)
        len = std::max (0, std::min ({d.crossfadeLength, span / 2, d.loopStart}));

    if (len < 2 || !d.hasAudio())
    {
        d.crossfadeBuffer.setSize (0, 0);
        return;
    }

    const int channels = std::min (2, d.numChannels);
    if (d.crossfadeBuffer.getNumChannels() != channels || d.crossfadeBuffer.getNumSamples() != len)
        d.crossfadeBuffer.setSize (channels, len);

    auto at = [&d] (const float* x, int i) { return i >= 0 && i < d.length ? x[i] : 0.0f; };
    for (int c = 0; c < channels; ++c)
    {
        const float* x = c == 0 ? d.left : d.right;
        float* out = d.crossfadeBuffer.getWritePointer (c);
        for (int i = 0; i < len; ++i)
        {
            const float t = (float)i / (float)(len - 1) * 1.5707964f;
            out[i] = at (x, d.loopEnd - len + i) * std::cos (t) + at (x, d.loopStart - len + i) * std::sin (t);
        }
    }
}

int detectRootNote (const SampleData& d)
{
    if (!d.hasAudio())
        return -1;
    const int n = d.length;
    const double r = d.sampleRate;
    const int w = std::min (n, 4096);
    const int offset = std::max (0, std::min (n - w, n / 4));
    const int shortest = std::max (2, (int)(r / 4000.0));
    const int bound = std::min ((int)(r / 30.0), w / 2);
    if (bound <= shortest)
        return -1;

    const float* x = d.left + offset;
    double energy = 0.0;
    for (int j = 0; j < w; ++j)
        energy += (double)x[j] * x[j];
    if (energy < 1e-10)
        return -1;

    // Normalised autocorrelation for every lag. A pure tone correlates almost perfectly at every
    // multiple of its period, and a multiple that lands closer to a whole number of samples can edge
    // out the period itself; taking the strict maximum would then report an octave (or more) too
    // low. So the first peak that comes within a small margin of the best one is the period.
    std::vector<double> values ((size_t)bound, -2.0);
    double best = -2.0;
    for (int lag = shortest; lag < bound; ++lag)
    {
        double c = 0.0, e1 = 0.0, e2 = 0.0;
        for (int j = 0; j < w - lag; ++j)
        {
            c += (double)x[j] * x[j + lag];
            e1 += (double)x[j] * x[j];
            e2 += (double)x[j + lag] * x[j + lag];
        }
        const double norm = std::sqrt (e1 * e2);
        if (norm < 1e-10)
            continue;
        values[(size_t)lag] = c / norm;
        best = std::max (best, values[(size_t)lag]);
    }
    if (best < 0.5)
        return -1;

    int chosen = -1;
    for (int lag = shortest; lag < bound; ++lag)
    {
        const double v = values[(size_t)lag];
        const double before = lag > shortest ? values[(size_t)lag - 1] : -2.0;
        const double after = lag + 1 < bound ? values[(size_t)lag + 1] : -2.0;
        if (v >= best - 0.03 && v >= before && v >= after)
        {
            chosen = lag;
            break;
        }
    }
    if (chosen < 0)
        return -1;

    // Parabolic refinement of the peak gives the period to a fraction of a sample.
    double period = chosen;
    if (chosen > shortest && chosen + 1 < bound)
    {
        const double a = values[(size_t)chosen - 1], b = values[(size_t)chosen], c = values[(size_t)chosen + 1];
        const double denominator = a - 2.0 * b + c;
        if (denominator < 0.0)
            period += std::clamp (0.5 * (a - c) / denominator, -0.5, 0.5);
    }
    const double note = std::round (12.0 * std::log2 (r / period / 440.0) + 69.0);
    return (int)std::clamp (note, 0.0, 127.0);
}

int findZeroCrossing (const float* x, int n, int t)
{
    if (n < 2 || x == nullptr)
        return t;
    const int from = std::max (1, t - 256);
    const int to = std::min (t + 256, n - 1);
    int best = -1;
    for (int j = from; j < to; ++j)
    {
        const bool crossing = (x[j - 1] > 1e-6f && x[j] < -1e-6f) || (x[j - 1] < -1e-6f && x[j] > 1e-6f);
        if (crossing && (best < 0 || std::abs (j - t) < std::abs (best - t)))
            best = j;
    }
    return best < 0 ? t : best;
}

std::pair<int, int> findAutomaticLoop (const SampleData& d)
{
    const int n = d.length;
    const float* x = d.left;
    if (n < 100 || x == nullptr)
        return {0, n};

    int q = n / 4;
    int s = findZeroCrossing (x, n, q);
    int e = findZeroCrossing (x, n, n - q);
    if (e - s < n / 10)
    {
        q = n / 8;
        s = findZeroCrossing (x, n, q);
        e = findZeroCrossing (x, n, n - q);
    }
    if (e <= s + 64)
        return {0, n};
    if (s < 1 || e >= n - 1)
        return {s, e};

    // Prefer an end whose slope matches the start's, so the wrap keeps the waveform's direction.
    const bool up = x[s + 1] - x[s] > 0.0f;
    int end = e;
    if ((x[e + 1] - x[e] > 0.0f) != up)
    {
        const int radius = std::min ((e - s) / 4, 50);
        int bestK = radius + 1;
        for (int k = -radius; k <= radius; ++k)
        {
            const int j = e + k;
            if (j < s + n / 10 || j >= n - 1)
                continue;
            const bool crosses = (x[j] >= 0.0f) != (x[j + 1] >= 0.0f) || std::abs (x[j]) < 0.01f;
            if (crosses && (x[j + 1] - x[j] > 0.0f) == up && std::abs (k) < std::abs (bestK))
                bestK = k;
        }
        if (bestK <= radius)
            end = e + bestK;
    }
    return {s, end};
}

std::shared_ptr<SampleData> loadSampleData (const juce::File& file, int maxChannels)
{
    // Only regular files: paths come from sketches and kits made elsewhere.
    if (!safefiles::isRegularFile (file))
        return nullptr;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels < 1)
        return nullptr;

    // At most ten minutes are decoded.
    const auto limit = (juce::int64) (reader->sampleRate * 600.0);
    const auto frames = std::min<juce::int64> (reader->lengthInSamples, limit);
    if (frames <= 0 || frames > std::numeric_limits<int>::max())
        return nullptr;
    const int channels = maxChannels > 0 ? std::min ((int)reader->numChannels, maxChannels) : (int)reader->numChannels;

    auto buffer = std::make_shared<juce::AudioBuffer<float>> (channels, (int)frames);
    buffer->clear();
    if (!reader->read (buffer.get(), 0, (int)frames, 0, true, channels > 1))
        return nullptr;

    auto data = std::make_shared<SampleData>();
    data->setAudio (std::move (buffer));
    data->sampleRate = reader->sampleRate > 0.0 ? reader->sampleRate : 44100.0;
    data->rootNote = 60;
    data->loopMode = 0;
    data->loopStart = 0;
    data->loopEnd = data->length;
    data->name = sampleNameFromPath (file.getFullPathName());
    return data;
}

juce::String sampleNameFromPath (const juce::String& path)
{
    return safefiles::storedFileStem (path);
}
