/*
 * Holds the state that a loader thread, a fine-analysis worker, a renderer and the audio thread
 * share, and gives each a consistent view of it. Look settings go from plain members into a locked
 * published copy, which is numbered and sent with the analysis snapshot to the renderer; when that
 * publishes, its callback reaches the listener. Decoded audio is read without a lock: the mixer
 * announces the buffer it reads, and replaced buffers wait in a list until they are no longer
 * announced. Source, snapshot, settings, listener and fine-work state have separate mutexes, and
 * stop() joins the threads before the destructor clears what they use.
 */
#include "extraction/SpectralAnalyzer.h"

#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>
#include <system_error>

SpectralAnalyzer::SpectralAnalyzer()
{
    fields.detail = 0;
    fields.overlap = 2;
    fields.stretchToBpm = true;
    // mixMonitorAudio uses a source tempo only when it is above zero, so -1 makes the monitor fall
    // back to the project tempo.
    fields.sourceBpm = -1.0;
    renderer.setPublishedCallback ([this] { notifyListener(); });
}

SpectralAnalyzer::~SpectralAnalyzer()
{
    // Must come first: once the threads are joined, nothing they run can refill the results
    // released below.
    stop();
    {
        std::lock_guard lock (snapshotLock);
        fineResult.reset();
        fineResultKey = {};
        analysisSnapshot.reset();
    }
    {
        std::lock_guard lock (fineLock);
        pendingFine = {};
        runningFine = {};
    }
    setSnapshotListener (nullptr);
    std::lock_guard lock (sourceLock);
    // The retired list is cleared here without looking at samplesInUse, so the audio thread must
    // have left mixMonitorAudio for good before destruction starts.
    publishedSamples.store (nullptr);
    retiredSamples.clear();
    samples.reset();
}

void SpectralAnalyzer::stop()
{
    fields.loadCancel = true;
    if (loaderThread.joinable())
    {
        // A thread that joins itself would wait for its own end, so a call from the loader thread
        // throws instead.
        if (loaderThread.get_id() == std::this_thread::get_id())
            throw std::system_error (std::make_error_code (std::errc::resource_deadlock_would_occur));
        loaderThread.join();
    }
    loading = false;
    {
        // The flags change under the lock the worker's state is guarded by, and the wake follows,
        // so a worker about to sleep cannot miss the stop.
        std::lock_guard lock (fineLock);
        pendingFine = {};
        finePending = false;
        fineStop = true;
        fineDirty = true;
    }
    fineWake.notify_all();
    if (fineThread.joinable())
        fineThread.join();
    {
        // fineStop is cleared only after the join; clearing it earlier could let the worker carry
        // on, and leaving it set would stop the next one at once.
        std::lock_guard lock (fineLock);
        fineBusy = false;
        fineStop = false;
    }
    renderer.stop();
}

juce::String SpectralAnalyzer::getDisplayName() const
{
    std::lock_guard lock (sourceLock);
    return displayName;
}

juce::String SpectralAnalyzer::getSourcePath() const
{
    std::lock_guard lock (sourceLock);
    return sourcePath;
}

std::shared_ptr<const std::vector<float>> SpectralAnalyzer::getSamples() const
{
    std::lock_guard lock (sourceLock);
    if (samples == nullptr)
        return nullptr;
    // Shares ownership of the whole MonitorBuffer but points at its vector: no samples are copied,
    // and the caller's pointer keeps them alive after the buffer is retired and collected.
    return std::shared_ptr<const std::vector<float>> (samples, &samples->samples);
}

bool SpectralAnalyzer::hasSourceAudio() const
{
    std::lock_guard lock (sourceLock);
    return samples != nullptr && !samples->samples.empty();
}

size_t SpectralAnalyzer::getRetiredSampleCount() const
{
    std::lock_guard lock (sourceLock);
    return retiredSamples.size();
}

int SpectralAnalyzer::getFftSize() const noexcept
{
    return resolutionForDetail (fields.detail).fftSize;
}

juce::String SpectralAnalyzer::getDetailLabel() const
{
    return fields.detail == 5 ? juce::String ("BLEND") : juce::String (getFftSize());
}

// ---------------------------------------------------------------------------------------------
// Colours and the published look

void SpectralAnalyzer::setColourScheme (int scheme)
{
    colourScheme = std::clamp (scheme, 0, 4);
    customGradient = false;
    schemeInEffect = colourScheme;
    stopsInEffect.clear();
    colourTable.fill (0);
    refreshColourSnapshot();
}

// Works on a copy, so gradientStops keeps its own order and length. An empty list becomes black
// throughout and a single stop becomes one flat colour, which guarantees the pair of stops the
// loop below reads.
void SpectralAnalyzer::rebuildGradientColourMap()
{
    auto stops = gradientStops;
    if (stops.empty())
        stops.push_back ({0.0f, 0xFF000000u});
    if (stops.size() == 1)
        stops.push_back ({1.0f, stops.front().argb});
    // Stable, so stops at the same position keep their given order and form a hard edge. Clamping
    // afterwards cannot disturb the order.
    std::stable_sort (stops.begin(), stops.end(),
                      [] (const auto& a, const auto& b) { return a.position < b.position; });
    for (auto& s : stops)
        s.position = std::clamp (s.position, 0.0f, 1.0f);

    size_t k = 0;
    for (int i = 0; i < spectral::kColourTableSize; ++i)
    {
        const float t = (float)i / 1023.0f;
        // t only grows, so k never has to go back, and the k + 2 bound keeps stops[k + 1] valid.
        // With stops at 0, 0.5 and 1, entry 511 (t = 0.4995) blends the first pair at f = 0.999;
        // entry 512 (t = 0.5005) starts the second at f = 0.001.
        while (k + 2 < stops.size() && t >= stops[k + 1].position)
            ++k;
        // The 1e-6 floor avoids dividing by zero when two stops coincide; the clamp gives entries
        // before the first stop or after the last that stop's colour.
        const float f = std::clamp (
            (t - stops[k].position) / std::max (stops[k + 1].position - stops[k].position, 1e-6f), 0.0f, 1.0f);
        colourTable[(size_t)i] = juce::Colour (stops[k].argb)
                                     .interpolatedWith (juce::Colour (stops[k + 1].argb), f)
                                     .withAlpha ((juce::uint8)255)
                                     .getARGB();
    }
    schemeInEffect = spectral::kCustomColourScheme;
    stopsInEffect = stops;
    refreshColourSnapshot();
}

SpectralGradientStop SpectralAnalyzer::getGradientStop (int index) const
{
    jassert (!gradientStops.empty());
    // Out-of-range indices give the nearest end: with three stops, -1 returns the first and 7 the
    // last. The list must not be empty.
    return gradientStops[(size_t)std::clamp (index, 0, (int)gradientStops.size() - 1)];
}

// Reads the look members without a lock, so call it on the thread that writes them. The settings
// are assembled first and moved in under the lock, which keeps a concurrent copyRenderSettings
// from seeing half an update.
void SpectralAnalyzer::publishRenderSettings()
{
    SpectralRenderSettings s;
    s.customCurve = customCurveOn;
    s.curvePoints = customCurve;
    s.thresholdDb = thresholdDb;
    s.brightness = brightness;
    s.lineWidth = lineWidth;
    s.knee = knee;
    s.noiseSuppression = noiseSuppression;
    s.octaveShift = octaveShift;
    s.wholeLayerReference = wholeLayerReference;
    s.ridgeSmoothing = ridgeSmoothing;
    s.colourScheme = schemeInEffect;
    s.gradientStops = stopsInEffect;
    s.colourTable = colourTable;
    s.accentColour = ThemeRegistry::instance().getCurrent().accent;
    std::lock_guard lock (renderSettingsLock);
    publishedSettings = std::move (s);
}

SpectralRenderSettings SpectralAnalyzer::copyRenderSettings()
{
    std::lock_guard lock (renderSettingsLock);
    auto copy = publishedSettings;
    // fetch_add returns the old value, hence the + 1: the first copy is numbered 1. Two copies of
    // unchanged settings still get different numbers.
    copy.sequence = settingsSequence.fetch_add (1) + 1;
    return copy;
}

void SpectralAnalyzer::refreshColourSnapshot()
{
    publishRenderSettings();
    // copyRenderSettings takes renderSettingsLock while this lock is held, so code holding
    // renderSettingsLock must not take snapshotLock, or the two could deadlock.
    std::lock_guard lock (snapshotLock);
    if (analysisSnapshot != nullptr)
        renderer.requestColourImage (analysisSnapshot, copyRenderSettings());
}

void SpectralAnalyzer::setSnapshotListener (std::function<void()> newListener)
{
    std::lock_guard lock (listenerLock);
    listener = std::move (newListener); // the old one goes inside the lock
}

void SpectralAnalyzer::notifyListener()
{
    // The listener runs outside the lock, so it may itself call setSnapshotListener. A call copied
    // just before a replacement can still run after that replacement returns.
    std::function<void()> copy;
    {
        std::lock_guard lock (listenerLock);
        copy = listener;
    }
    if (copy)
        copy();
}

// ---------------------------------------------------------------------------------------------
// Snapshots

std::shared_ptr<const SpectralAnalysisSnapshot> SpectralAnalyzer::getAnalysisSnapshot() const
{
    std::lock_guard lock (snapshotLock);
    return analysisSnapshot;
}

std::shared_ptr<const SpectralAnalysisSnapshot> SpectralAnalyzer::getLatestSnapshot() const
{
    // Gives the snapshot the current picture was coloured from, which can be older than
    // getAnalysisSnapshot() while the renderer is still working.
    const auto colour = renderer.getColourSnapshot();
    return colour != nullptr ? colour->source : nullptr;
}

bool SpectralAnalyzer::isAnalysisComplete() const
{
    std::lock_guard lock (snapshotLock);
    return analysisSnapshot != nullptr && analysisSnapshot->hasRidgeData();
}

SpectralColourView SpectralAnalyzer::getColourView() const
{
    SpectralColourView view;
    if (const auto colour = renderer.getColourSnapshot())
    {
        view.image = colour->image;
        view.startBeat = colour->startBeat;
        view.endBeat = colour->endBeat;
        view.columns = colour->columns;
        view.settingsSequence = colour->settingsSequence;
        view.sourceGeneration = colour->sourceGeneration;
        view.valid = colour->image.isValid();
    }
    return view;
}

std::shared_ptr<const SpectralAnalysisSnapshot> SpectralAnalyzer::getFineResult() const
{
    std::lock_guard lock (snapshotLock);
    return fineResult;
}

bool SpectralAnalyzer::isFineWorkIdle() const
{
    std::lock_guard lock (fineLock);
    return !finePending && !fineBusy;
}

uint64_t SpectralAnalyzer::getFineRequestCount() const
{
    std::lock_guard lock (fineLock);
    return fineRequestCounter;
}

// ---------------------------------------------------------------------------------------------
// Monitor

void SpectralAnalyzer::collectRetiredSamples()
{
    std::lock_guard lock (sourceLock);
    collectRetiredSamplesLocked();
}

void SpectralAnalyzer::collectRetiredSamplesLocked()
{
    // The caller holds sourceLock. A null announcement releases the whole list; otherwise the
    // announced buffer stays until a later call finds it unused.
    const auto* inUse = samplesInUse.load();
    retiredSamples.erase (std::remove_if (retiredSamples.begin(), retiredSamples.end(),
                                          [inUse] (const auto& b) { return b.get() != inUse; }),
                          retiredSamples.end());
}

void SpectralAnalyzer::mixMonitorAudio (juce::AudioBuffer<float>& block, double startBeat,
                                        double beatsPerSample) noexcept
{
    // Announced before it is read again: the loader frees a retired buffer only while it is not
    // announced, and sequentially consistent order lets one of the two see the other's store.
    const MonitorBuffer* source = publishedSamples.load();
    for (;;)
    {
        samplesInUse.store (source);
        const auto* again = publishedSamples.load();
        if (again == source)
            break;
        // The published buffer changed before the announcement was confirmed, so the older one may
        // already be freed; announce the newer one and check again.
        source = again;
    }
    if (source != nullptr && !source->samples.empty())
    {
        const std::vector<float>* buffer = &source->samples;
        const double rate = source->sampleRate;
        const int n = (int)std::min<size_t> (buffer->size(), (size_t)std::numeric_limits<int>::max());
        const float gain = monitorGain.load();
        const double project = projectBpm.load();
        double a = -1.0, tempo;
        // A stretched buffer already follows the project tempo, so no source tempo is applied to
        // it.
        if (source->stretched)
            tempo = project;
        else
        {
            a = fields.stretchToBpm.load() ? fields.sourceBpm.load() : -1.0;
            tempo = a > 0.0 ? a : project;
        }
        double s = startBeat - fields.audioOffsetBeats.load() + source->mp3StartOffset - beatOffset.load();
        double q = beatsPerSample;
        // Beats are rescaled to the source tempo, then turned into seconds at that tempo. With
        // project 120 and source 100, beat 12 becomes 10, and 10 * 60 / 100 = 6 s, the same moment
        // as beat 12 at 120.
        if (a > 0.0 && project > 0.0 && std::abs (a - project) > 0.01)
        {
            s *= a / project;
            q *= a / project;
        }
        if (tempo > 0.0 && rate > 0.0)
        {
            const double x0 = s * (60.0 / tempo) * rate;
            const double step = q * (60.0 / tempo) * rate;
            const float* y = buffer->data();
            const int channels = block.getNumChannels();
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const double x = x0 + i * step;
                const double kf = std::floor (x);
                // Tested as doubles, before the cast to int could overflow. It skips instead of
                // leaving the loop because a block can begin before the source does and reach it
                // later.
                if (kf < 0.0 || kf + 1.0 >= (double)n)
                    continue;
                const int k = (int)kf;
                const float f = (float)(x - kf);
                float value;
                // The cubic needs one sample before and two after the position; at the buffer's
                // ends the linear branch takes over. The cubic passes through the samples: f = 0
                // gives y1 and f = 1 gives y2.
                if (k >= 1 && k + 2 < n)
                {
                    const float y0 = y[k - 1], y1 = y[k], y2 = y[k + 1], y3 = y[k + 2];
                    value =
                        ((((y3 - y0) * 0.5f + (y1 - y2) * 1.5f) * f + (y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3)) * f +
                         (y2 - y0) * 0.5f) *
                            f +
                        y1;
                }
                else
                {
                    value = y[k] + (y[k + 1] - y[k]) * f;
                }
                value *= gain;
                for (int ch = 0; ch < channels; ++ch)
                    block.getWritePointer (ch)[i] += value;
            }
        }
    }
    // Withdraws the announcement so a later collection can free the buffer; source must not be
    // read past this point.
    samplesInUse.store (nullptr);
}
