#pragma once

// A scan layer's render worker: one thread that turns the layer's analysis snapshot into its coarse
// colour picture and the fine picture of the roll's visible area, so that painting never computes a
// spectrogram. Newest request wins: a superseded render is abandoned, and a finished one is
// published only while it still matches the newest accepted request.

#include "extraction/SpectrogramImages.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct SpectralColourSnapshot
{
    juce::Image image;
    std::shared_ptr<const SpectralAnalysisSnapshot> source;
    uint32_t sourceGeneration = 0;
    uint32_t settingsSequence = 0;
    int columns = 0;
    double startBeat = 0.0;
    double endBeat = 0.0;
};

struct SpectralFineSnapshot
{
    juce::Image image;
    std::shared_ptr<const SpectralAnalysisSnapshot> source;
    std::shared_ptr<const SpectralAnalysisSnapshot> detail;
    SpectralFineView view;
    uint32_t sourceGeneration = 0;
    uint32_t settingsSequence = 0;
    uint32_t requestId = 0;
};

// One slot per kind of picture; a newer request overwrites the pending one.
struct SpectralRenderRequest
{
    bool pending = false;
    std::shared_ptr<const SpectralAnalysisSnapshot> source;
    SpectralRenderSettings settings;
    uint32_t targetGeneration = 0;
    uint32_t targetSequence = 0;
    bool hasTarget = false;
    std::atomic<bool> superseded{false};
};

class SpectralImageRenderer
{
public:
    using ColourRender = std::function<std::optional<juce::Image> (
        const SpectralAnalysisSnapshot&, const SpectralRenderSettings&, std::vector<float>&, const std::atomic<bool>&)>;
    using FineRender = std::function<std::optional<juce::Image> (
        const SpectralAnalysisSnapshot&, const SpectralRenderSettings&, const SpectralFineView&, std::vector<float>&,
        const std::atomic<bool>&, const SpectralAnalysisSnapshot*)>;

    // The two drawing functions; the defaults are the real images (tests wrap them).
    struct Renderers
    {
        ColourRender colour = renderSpectrogramImage;
        FineRender fine = renderFineSpectrogram;
    };

    SpectralImageRenderer();
    explicit SpectralImageRenderer (Renderers renderers);
    ~SpectralImageRenderer();

    SpectralImageRenderer (const SpectralImageRenderer&) = delete;
    SpectralImageRenderer& operator= (const SpectralImageRenderer&) = delete;

    // Called on the worker thread after each publication, with no lock held; it must only post work
    // to the message thread.
    void setPublishedCallback (std::function<void()> callback);

    // Any thread. False for an undrawable snapshot or a stale (generation, sequence).
    bool requestColourImage (std::shared_ptr<const SpectralAnalysisSnapshot> source,
                             const SpectralRenderSettings& settings);

    // Message thread. Also false without ridge data or for an empty or inverted view.
    bool requestFineImage (std::shared_ptr<const SpectralAnalysisSnapshot> source,
                           const SpectralRenderSettings& settings, const SpectralFineView& view, uint32_t requestId,
                           std::shared_ptr<const SpectralAnalysisSnapshot> detail);

    std::shared_ptr<const SpectralColourSnapshot> getColourSnapshot() const;
    std::shared_ptr<const SpectralFineSnapshot> getFineSnapshot() const;

    // Clears both requests, abandons the running render and joins the worker (never call it from
    // the published callback). A later request starts a new thread.
    void stop();

    // Drops the newest fine picture and a pending fine request (the view they answer is gone).
    void dropFineWork();
    bool hasPendingOrRunningFine() const;

    uint32_t getFailureCount() const noexcept { return failureCount.load(); }
    bool isBusy() const;
    bool hasWorkerThread() const;
    size_t getScratchCapacity() const noexcept { return scratchCapacity.load(); }

private:
    bool acceptRequest (SpectralRenderRequest& slot, uint32_t generation, uint32_t sequence);
    void run();
    bool renderOne (std::vector<float>& scratch);

    Renderers renderers;
    std::function<void()> publishedCallback;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    std::thread::id threadId;
    bool threadRunning = false;
    bool busy = false, renderingFine = false, stopRequested = false;
    SpectralRenderRequest colourSlot, fineSlot;
    SpectralFineView fineView;
    std::shared_ptr<const SpectralAnalysisSnapshot> fineDetail;
    uint32_t fineRequestId = 0;
    std::atomic<uint32_t> failureCount{0};
    std::atomic<size_t> scratchCapacity{0};
    std::shared_ptr<const SpectralColourSnapshot> colourSnapshot;
    std::shared_ptr<const SpectralFineSnapshot> fineSnapshot;
};
