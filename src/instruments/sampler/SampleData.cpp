#include "instruments/sampler/SampleData.h"

#include "audiofiles/SafeAudioFormats.h"
#include "extraction/YinPitchTracker.h"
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
    if (!(r > 0.0))
        return -1;

    // Up to a second from a quarter of the way in: past the attack, where most samples hold their
    // pitch, and short enough that loading a long sample stays quick.
    const int span = std::min (n, (int)std::ceil (r));
    const int start = std::max (0, std::min (n / 4, n - span));
    const float* x = d.left + start;

    double energy = 0.0;
    for (int j = 0; j < span; ++j)
        energy += (double)x[j] * x[j];
    if (energy / std::max (1, span) < 1e-12)
        return -1;

    // The YIN tracker's normalised difference takes the first dip below its threshold, so a tone
    // does not fall an octave (or several) to a multiple of its period, and a short lag near the
    // sampler's top note is not mistaken for the period of a low one.
    quillotone::extract::YinParams params;
    params.minHz = 30.0;
    params.maxHz = 4200.0;
    params.frameSize = quillotone::extract::automaticYinFrameSize (r, params.minHz);
    params.hop = std::max (quillotone::extract::automaticYinHop (r), params.frameSize / 8);
    const auto evidence = quillotone::extract::trackPitchYin (x, span, r, params, nullptr);
    if (evidence.frames.empty())
        return -1;

    // Frames whose whole window lies in the analysed stretch; a stretch shorter than one window
    // keeps every frame centred inside it.
    const int64_t half = evidence.frameSize / 2;
    const bool fullWindows = span >= evidence.frameSize;
    std::vector<double> pitches;
    size_t considered = 0;
    for (size_t i = 0; i < evidence.frames.size(); ++i)
    {
        const int64_t centre = (int64_t)i * evidence.hop;
        if (fullWindows ? (centre - half < 0 || centre + half > span) : centre >= span)
            continue;
        ++considered;
        const auto& f = evidence.frames[i];
        if (f.candidateCount < 1 || f.periodicity < 0.7f || f.flatness > 0.5f || f.frameDb < -80.0f)
            continue;
        // Octave check: a tone whose period is not a whole number of samples (a bright tone high up)
        // matches itself at twice the period about as well as at the period; when the half-period lag
        // also passed, the tone is that octave.
        double hz = f.candidates[0].frequency;
        for (int c = 1; c < f.candidateCount; ++c)
        {
            const double ratio = f.candidates[c].frequency / hz;
            if (ratio > 1.94 && ratio < 2.06)
                hz = f.candidates[c].frequency;
        }
        pitches.push_back (std::log2 (hz / 440.0));
    }
    // Noise and silence give few periodic frames; they keep the default root.
    if (pitches.empty() || (double)pitches.size() < 0.3 * (double)considered)
        return -1;

    std::nth_element (pitches.begin(), pitches.begin() + (std::ptrdiff_t)(pitches.size() / 2), pitches.end());
    const double centreOctaves = pitches[pitches.size() / 2];
    const double note = std::round (12.0 * centreOctaves + 69.0);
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
    quillotone::registerSafeFormats (formats);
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
