/*
 * Keeps a list of scan layers, each with a shared analyser and possibly a file it owns, and hands
 * the active layer's analyser to the audio callback without a lock. Selecting, removing or
 * clearing goes through setActiveSource, which publishes the new analyser's raw pointer and parks
 * the old one in a retired list. The audio side announces in inUse which pointer it reads, and
 * collecting frees only retired analysers that are not announced. The rest switches between two
 * layers for comparison and looks after the temporary render folder.
 */
#include "extraction/ScanLayerList.h"

#include <sys/stat.h>
#include <unistd.h>

ScanLayerList::~ScanLayerList()
{
    clear();
    // Unlike collectRetiredSources, this drops retired analysers without looking at inUse, so no
    // audio read may be under way by the time the list is destroyed.
    retired.clear();
    activeAnalyser.reset();
}

ScanLayer* ScanLayerList::findLayer (int id) const noexcept
{
    for (const auto& layer : layers)
        if ((int)layer->id == id)
            return layer.get();
    return nullptr;
}

ScanLayer* ScanLayerList::getActiveScanLayer() const noexcept
{
    return findLayer (activeId);
}

ScanLayer& ScanLayerList::appendLayer (juce::String name, std::shared_ptr<SpectralAnalyzer> analyser, int origin,
                                       juce::String path, bool ownsFile)
{
    auto layer = std::make_unique<ScanLayer>();
    layer->id = nextId++;
    layer->name = name.isNotEmpty() ? name : juce::File (path).getFileName();
    layer->analyser = std::move (analyser);
    layer->origin = origin;
    layer->path = std::move (path);
    layer->ownsFile = ownsFile;
    layers.push_back (std::move (layer));
    return *layers.back();
}

bool ScanLayerList::selectLayer (int id)
{
    auto* layer = findLayer (id);
    if (layer == nullptr)
        return false;
    // The id alone is not enough: a layer holding a different analyser under the same id still has
    // to be published.
    if (activeId == id && activeAnalyser == layer->analyser && published.load() == layer->analyser.get())
        return true;
    activeId = id;
    setActiveSource (layer->analyser);
    return true;
}

void ScanLayerList::setActiveSource (std::shared_ptr<SpectralAnalyzer> analyser)
{
    // The old analyser goes into retired before the pointer is replaced, so a block still reading
    // it keeps a live object.
    if (activeAnalyser != nullptr)
        retired.push_back (activeAnalyser);
    activeAnalyser = std::move (analyser);
    published.store (activeAnalyser.get());
    collectRetiredSources();
}

void ScanLayerList::collectRetiredSources()
{
    // Read after the new pointer is published: a reader announcing the old one later fails its
    // second check and moves on. inUse holds a single pointer, so this serves one reader at a
    // time.
    auto* reading = inUse.load();
    retired.erase (
        std::remove_if (retired.begin(), retired.end(), [reading] (const auto& a) { return a.get() != reading; }),
        retired.end());
    for (const auto& layer : layers)
        if (layer->analyser != nullptr)
            layer->analyser->collectRetiredSamples();
}

SpectralAnalyzer* ScanLayerList::acquireAudioRead() noexcept
{
    auto* current = published.load();
    for (;;)
    {
        // Announce first, then check again. If published changed in between, the announced
        // analyser may already have been freed, so the loop retries with the newer pointer and
        // returns only one that was still published after its announcement.
        inUse.store (current);
        auto* again = published.load();
        if (again == current)
            return current;
        current = again;
    }
}

void ScanLayerList::deleteOwnedFile (const ScanLayer& layer)
{
    if (!layer.ownsFile || layer.path.isEmpty())
        return;
    const juce::File file (layer.path);
    if (!file.isDirectory())
        file.deleteFile();
}

bool ScanLayerList::removeLayer (int id)
{
    auto it = std::find_if (layers.begin(), layers.end(), [id] (const auto& l) { return (int)l->id == id; });
    if (it == layers.end())
        return false;
    // Taken out of the list first, so that layers.back() below is a remaining layer, while the
    // analyser and path stay available for the cleanup.
    auto layer = std::move (*it);
    layers.erase (it);
    if ((int)layer->id == activeId)
    {
        if (layers.empty())
        {
            activeId = -1;
            setActiveSource (nullptr);
        }
        else
        {
            activeId = (int)layers.back()->id;
            setActiveSource (layers.back()->analyser);
        }
    }
    else
    {
        collectRetiredSources();
    }
    // Any removal forgets the compared pair, even when the removed layer was not part of it.
    compareA = compareB = -1;
    compareToggle = false;
    if (layer->analyser != nullptr)
        layer->analyser->stop();
    layer->analyser.reset();
    deleteOwnedFile (*layer);
    return true;
}

void ScanLayerList::clear()
{
    activeId = -1;
    // Unpublished before the loop stops the analysers, so a new audio read gets null.
    setActiveSource (nullptr);
    for (auto& layer : layers)
    {
        if (layer->analyser != nullptr)
            layer->analyser->stop();
        layer->analyser.reset();
        deleteOwnedFile (*layer);
    }
    layers.clear();
    compareA = compareB = -1;
    compareToggle = false;
}

bool ScanLayerList::canCompare() const noexcept
{
    // A remembered pair counts whatever its visibility, since toggling leaves just one of the two
    // visible.
    if (findLayer (compareA) != nullptr && findLayer (compareB) != nullptr)
        return true;
    int visible = 0;
    for (const auto& layer : layers)
        visible += layer->visible ? 1 : 0;
    return visible >= 2;
}

bool ScanLayerList::toggleCompare()
{
    if (findLayer (compareA) == nullptr || findLayer (compareB) == nullptr)
    {
        compareA = compareB = -1;
        // Walks from the end of the list: with layers 1, 2 and 3 all visible, A becomes 3 and B
        // becomes 2. The first toggle then shows 3 and hides 2, the next reverses that, and layer
        // 1 stays as it was.
        for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        {
            if (!(*it)->visible)
                continue;
            if (compareA < 0)
                compareA = (int)(*it)->id;
            else if (compareB < 0)
                compareB = (int)(*it)->id;
        }
        compareToggle = false;
        if (compareA < 0 || compareB < 0)
        {
            compareA = compareB = -1;
            return false;
        }
    }
    compareToggle = !compareToggle;
    auto* a = findLayer (compareA);
    auto* b = findLayer (compareB);
    a->visible = compareToggle;
    b->visible = !compareToggle;
    a->solo = b->solo = false;
    selectLayer (compareToggle ? compareA : compareB);
    return true;
}

void mixScanMonitorBlock (ScanLayerList& list, juce::AudioBuffer<float>& block, double startBeat, double beatsPerSample,
                          bool monitorOnly) noexcept
{
    if (auto* analyser = list.acquireAudioRead())
        if (analyser->monitorAudible.load() && analyser->getSampleCount() > 0)
        {
            // The block is cleared only once there is monitor audio to replace it; otherwise it
            // passes through unchanged.
            if (monitorOnly)
                block.clear();
            analyser->mixMonitorAudio (block, startBeat, beatsPerSample);
        }
    list.releaseAudioRead();
}

// ---------------------------------------------------------------------------------------------

juce::File getScanRenderFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Quillotone");
}

namespace
{
    // The folder is ours to use: a real folder (not a link to one) owned by this user.
    bool isPrivateFolder (const juce::File& folder)
    {
        struct stat info;
        // lstat describes a link itself rather than its target, so a link to a folder fails the
        // directory test.
        if (lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
            return false;
        return S_ISDIR (info.st_mode) && info.st_uid == geteuid();
    }
} // namespace

bool prepareScanRenderFolder()
{
    const auto folder = getScanRenderFolder();
    struct stat info;
    if (lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
    {
        // The temporary folder is shared by every user: the folder is made private to this one.
        if (mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0)
            return false;
    }
    return isPrivateFolder (folder);
}

void deleteStaleScanRenders()
{
    const auto folder = getScanRenderFolder();
    if (!isPrivateFolder (folder))
        return;
    // 172,800,000 ms is 48 hours; younger renders are kept, as they may still be in use.
    const auto cutOff = juce::Time::currentTimeMillis() - 172'800'000ll;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "scan-render-*.wav"))
    {
        struct stat info;
        if (lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISREG (info.st_mode))
            continue;
        if (file.getLastModificationTime().toMilliseconds() < cutOff)
            file.deleteFile();
    }
}
