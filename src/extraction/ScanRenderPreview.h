#pragma once

// The audio scan's render preview: audio rendered from a scanned take, placed on the sketch's
// timeline, that the audio block plays along while the transport runs. The render worker publishes a
// finished preview through a ScanRenderPreviewSlot; the audio block pins the published one for the
// block (the same pointer-and-in-use protocol as the note snapshots), so the message thread frees a
// replaced preview only once the audio thread has left it.

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

class ScanRenderPreview
{
public:
    // audio starts at originBeat and was rendered at renderRate for the given tempo.
    ScanRenderPreview (juce::AudioBuffer<float> renderedAudio, double renderRate, double originBeat, double tempoBpm)
        : audio (std::move (renderedAudio)), origin (originBeat),
          samplesPerBeat (renderRate * 60.0 / std::max (1.0, tempoBpm))
    {
    }

    void markReady() noexcept { ready.store (true, std::memory_order_release); }
    bool isReady() const noexcept { return ready.load (std::memory_order_acquire); }
    bool hasAudio() const noexcept { return audio.getNumChannels() > 0 && audio.getNumSamples() > 0; }

    // Audio thread: adds the rendered audio that falls in the block, the block's first sample being
    // at startBeat and each sample beatsPerSample further (linear interpolation between samples).
    void render (juce::AudioBuffer<float>& buffer, double startBeat, double beatsPerSample) const noexcept
    {
        if (!isReady() || !hasAudio())
            return;
        const int length = audio.getNumSamples();
        const int sourceChannels = audio.getNumChannels();
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double position = (startBeat + i * beatsPerSample - origin) * samplesPerBeat;
            if (position < 0.0 || position > (double)(length - 1))
                continue;
            const int index = (int)position;
            const float frac = (float)(position - index);
            const int next = std::min (index + 1, length - 1);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            {
                const float* src = audio.getReadPointer (std::min (ch, sourceChannels - 1));
                buffer.addSample (ch, i, src[index] + (src[next] - src[index]) * frac);
            }
        }
    }

private:
    juce::AudioBuffer<float> audio;
    double origin, samplesPerBeat;
    std::atomic<bool> ready{false};
};

class ScanRenderPreviewSlot
{
public:
    ~ScanRenderPreviewSlot() { delete published.exchange (nullptr); }

    // Message thread: makes preview (or nothing) the one the audio block plays.
    void publish (std::unique_ptr<ScanRenderPreview> preview)
    {
        if (auto* old = published.exchange (preview.release()))
            retired.emplace_back (old);
        collectRetired();
    }
    // Message thread: frees the replaced previews the audio thread is not holding.
    void collectRetired()
    {
        const auto* held = inUse.load();
        retired.erase (
            std::remove_if (retired.begin(), retired.end(), [held] (const auto& p) { return p.get() != held; }),
            retired.end());
    }
    size_t retiredCount() const noexcept { return retired.size(); }

    // Audio thread: pins the published preview until release (null when there is none).
    const ScanRenderPreview* acquire() noexcept
    {
        auto* p = published.load();
        for (;;)
        {
            inUse.store (p);
            auto* again = published.load();
            if (again == p)
                return p;
            p = again;
        }
    }
    void release() noexcept { inUse.store (nullptr); }

private:
    std::atomic<ScanRenderPreview*> published{nullptr};
    std::atomic<const ScanRenderPreview*> inUse{nullptr};
    std::vector<std::unique_ptr<ScanRenderPreview>> retired;
};
