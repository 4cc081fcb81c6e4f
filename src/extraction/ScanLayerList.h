#pragma once

// The sketch's audio-scan layers, owned by the processor so they outlive the editor. The list
// publishes the active layer's analyser to the audio thread (the monitor) and frees replaced
// analysers only once the audio thread has left them. Message thread unless noted.

#include "extraction/SpectralAnalyzer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

struct ScanLayer
{
    uint32_t id = 0;
    juce::String name;
    std::shared_ptr<SpectralAnalyzer> analyser;
    int origin = 0; // 0 audio files and recorded takes, 1 audio the program rendered
    juce::String path;
    bool ownsFile = false;
    float opacity = 1.0f;
    bool visible = true;
    bool solo = false;
};

class ScanLayerList
{
public:
    static constexpr int kMaxLayers = 8;

    ScanLayerList() = default;
    ~ScanLayerList();
    ScanLayerList (const ScanLayerList&) = delete;
    ScanLayerList& operator= (const ScanLayerList&) = delete;

    std::vector<std::unique_ptr<ScanLayer>> layers; // display order
    int activeId = -1;
    uint32_t nextId = 1;
    int compareA = -1, compareB = -1;
    bool compareToggle = false;

    int getActiveLayerId() const noexcept { return activeId; }
    ScanLayer* getActiveScanLayer() const noexcept;
    ScanLayer* findLayer (int id) const noexcept;
    // Appends a layer with the next id and gives it back (the roll's add-layer operation fills it).
    ScanLayer& appendLayer (juce::String name, std::shared_ptr<SpectralAnalyzer> analyser, int origin,
                            juce::String path, bool ownsFile);

    bool selectLayer (int id);
    bool removeLayer (int id);
    bool canCompare() const noexcept;
    bool toggleCompare();
    void setActiveSource (std::shared_ptr<SpectralAnalyzer> analyser);
    void collectRetiredSources();
    void clear();
    size_t getRetiredCount() const noexcept { return retired.size(); }
    std::shared_ptr<SpectralAnalyzer> getActiveAnalyser() const noexcept { return activeAnalyser; }

    // Audio thread: announces and returns the published analyser (null for none), read until
    // stable so that the message thread never frees it; releaseAudioRead() ends the read.
    SpectralAnalyzer* acquireAudioRead() noexcept;
    void releaseAudioRead() noexcept { inUse.store (nullptr); }

private:
    void deleteOwnedFile (const ScanLayer& layer);

    std::shared_ptr<SpectralAnalyzer> activeAnalyser;
    std::vector<std::shared_ptr<SpectralAnalyzer>> retired;
    std::atomic<SpectralAnalyzer*> published{nullptr};
    std::atomic<SpectralAnalyzer*> inUse{nullptr};
};

// The processor's monitor step for one block (audio thread, while the transport plays): the active
// layer's audio is added when it is audible and has samples; monitorOnly silences the block first,
// but only then, so an empty layer leaves the instruments audible. No lock, no allocation.
void mixScanMonitorBlock (ScanLayerList& list, juce::AudioBuffer<float>& block, double startBeat, double beatsPerSample,
                          bool monitorOnly) noexcept;

// The child "Quillotone" of the temporary folder, where rendered scan audio is kept.
juce::File getScanRenderFolder();
// Makes the folder (owner-only) when missing; false when it is not a private folder of this user.
bool prepareScanRenderFolder();
// Deletes "scan-render-*.wav" files older than 48 hours; touches nothing when the folder is a
// symbolic link or not this user's, and deletes regular files only.
void deleteStaleScanRenders();
