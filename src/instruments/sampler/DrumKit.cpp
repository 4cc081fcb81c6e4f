/*
 * Keeps the pads of a drum kit as editable records and turns them into a render snapshot that is
 * published by one atomic pointer exchange. Loading, clearing, relocating or resetting edits the
 * pads first and then calls rebuildRenderSnapshot, which makes the edit reach the renderer.
 * Snapshots point at samples owned by the pads, so a replaced sample or snapshot goes to a retire
 * list and is freed by generation count instead of at once. Previews and live values bypass the
 * snapshot through atomics. Free functions convert knob positions and find sample files that have
 * moved.
 */
#include "instruments/sampler/DrumKit.h"

#include "settings/SafeFiles.h"

#include <algorithm>
#include <cmath>

namespace
{
    struct DefaultPad
    {
        const char* name;
        int note;
        uint32_t colour;
        int choke;
    };

    // The two hi-hats share choke group 1: each cuts the other.
    constexpr DefaultPad defaultPads[DrumKit::numPads] = {
        {"Kick", 36, 0xFFE8774A, 0},    {"Rim", 37, 0xFFC9A94A, 0},        {"Snare", 38, 0xFFE0C050, 0},
        {"Clap", 39, 0xFFD86FA6, 0},    {"Closed hat", 42, 0xFF4FC1D9, 1}, {"Open hat", 46, 0xFF3F9FD8, 1},
        {"Low tom", 45, 0xFF9A7BE0, 0}, {"Mid tom", 47, 0xFF8A6BD0, 0},    {"High tom", 50, 0xFF7A5BC0, 0},
        {"Crash", 49, 0xFFC9CED8, 0},   {"Ride", 51, 0xFFAAB2C0, 0},       {"Shaker", 70, 0xFF5FD38A, 0},
        {"Perc 1", 60, 0xFF4FBF9A, 0},  {"Perc 2", 62, 0xFF3FAF8A, 0},     {"Perc 3", 64, 0xFFE85A5A, 0},
        {"Perc 4", 65, 0xFFD0D870, 0},
    };

    // A child of folder whose name matches name without regard to case (the exact name first).
    juce::File findChildIgnoringCase (const juce::File& folder, const juce::String& name)
    {
        if (name.isEmpty() || !folder.isDirectory())
            return {};
        // Directory listings don't return these two names, so they are resolved as path steps:
        // "a/../b.wav" enters a, comes back up and finds b.wav.
        if (name == "." || name == "..")
            return folder.getChildFile (name);
        // Trying the exact name first avoids a directory scan, and where "Kick.wav" and "kick.wav"
        // both exist it picks the one asked for.
        const auto exact = folder.getChildFile (name);
        if (exact.exists())
            return exact;
        for (const auto& entry : juce::RangedDirectoryIterator (
                 folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
            if (entry.getFile().getFileName().equalsIgnoreCase (name))
                return entry.getFile();
        return {};
    }

    // Resolves a relative path component by component, accepting both separators.
    juce::File findRelative (const juce::File& base, const juce::String& relative)
    {
        juce::StringArray parts;
        parts.addTokens (relative.replaceCharacter ('\\', '/'), "/", "");
        // Doubled, leading and trailing separators vanish here, so "Sounds//kick.wav" gives the
        // same two parts as "Sounds/kick.wav".
        parts.removeEmptyStrings();
        juce::File f = base;
        for (const auto& part : parts)
        {
            f = findChildIgnoringCase (f, part);
            if (f == juce::File())
                return {};
        }
        return f;
    }
} // namespace

// Maps a knob position of 0 to 1 onto the range of its target; an unknown target gives 0. Target 3
// is logarithmic: x = 0.5 gives 20 * sqrt(1000), about 632. The cubic targets spend most of the
// travel on small values: for target 5, x = 0.5 gives 0.25 out of 2.
float kitKnobValue (int target, float x)
{
    x = std::clamp (x, 0.0f, 1.0f);
    switch (target)
    {
        case 0:
            return 72.0f * x - 60.0f;
        case 1:
            return 2.0f * x - 1.0f;
        case 2:
            return 48.0f * x - 24.0f;
        case 3:
            return 20.0f * std::pow (1000.0f, x);
        case 4:
        case 8:
            return x;
        case 5:
        case 6:
            return 2.0f * x * x * x;
        case 7:
            // The floor takes over below x of about 0.079, where 10 * x * x * x drops under 0.005.
            return std::max (10.0f * x * x * x, 0.005f);
        case 9:
            return std::max (5.0f * x * x * x, 0.002f);
        default:
            return 0.0f;
    }
}

// Applies the inverse curves of kitKnobValue, without clamping the result: for target 0, -24 gives
// 36 / 72 = 0.5, while 24 would give about 1.17.
float kitKnobNormalised (int target, float v)
{
    switch (target)
    {
        case 0:
            return (v + 60.0f) / 72.0f;
        case 1:
            return (v + 1.0f) / 2.0f;
        case 2:
            return (v + 24.0f) / 48.0f;
        case 3:
            // Raising v to at least 20 keeps the logarithm defined for zero and negative input and
            // makes the lowest result 0.
            return std::log (std::max (v, 20.0f) / 20.0f) / std::log (1000.0f);
        case 4:
        case 8:
            return v;
        case 5:
        case 6:
            return std::cbrt (v / 2.0f);
        case 7:
            return std::cbrt (v / 10.0f);
        case 9:
            return std::cbrt (v / 5.0f);
        default:
            return 0.0f;
    }
}

// Tries the places from most to least specific: the absolute path, the relative path under
// baseFolder, then the bare file name in baseFolder and in its Sounds folder. Returns an empty
// File when none of them is an existing file; a folder of the right name doesn't count.
juce::File resolveKitSampleFile (const juce::String& fileText, const juce::String& relText,
                                 const juce::File& baseFolder)
{
    auto usable = [] (const juce::File& f) { return f != juce::File() && f.existsAsFile(); };

    if (fileText.isNotEmpty() && juce::File::isAbsolutePath (fileText))
        if (const juce::File f (fileText); usable (f))
            return f;
    // Without a base folder only the absolute path above can succeed.
    if (!baseFolder.isDirectory())
        return {};
    if (relText.isNotEmpty())
        if (const auto f = findRelative (baseFolder, relText); usable (f))
            return f;

    const juce::String source = fileText.isNotEmpty() ? fileText : relText;
    const juce::String name = safefiles::storedFileName (source);
    if (name.isNotEmpty())
    {
        if (const auto f = findChildIgnoringCase (baseFolder, name); usable (f))
            return f;
        if (const auto sounds = findChildIgnoringCase (baseFolder, "Sounds"); sounds.isDirectory())
            if (const auto f = findChildIgnoringCase (sounds, name); usable (f))
                return f;
    }
    return {};
}

//==============================================================================

DrumKit::DrumKit()
{
    for (auto& a : live)
        a.store (0.0f);
    for (auto& a : padActive)
        a.store (false);
    for (auto& a : triggerCounts)
        a.store (0);
    for (int i = 0; i < numPads; ++i)
        resetPad (i);
    // Pads must be filled first, because the snapshot copies their values.
    rebuildRenderSnapshot();
}

DrumKit::~DrumKit()
{
    // Forcing ignores the generation count, so rendering has to be over before the kit is
    // destroyed.
    collectRetired (true);
    delete published.exchange (nullptr);
}

void DrumKit::prepareToPlay (double rate, int)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    for (auto& v : voices)
    {
        v.sampler.prepare (sampleRate);
        v.pad = -1;
        v.note = -1;
        v.channel = 0;
    }
}

// Puts one pad back to its defaults without publishing; callers run rebuildRenderSnapshot
// afterwards. An index out of range is ignored.
void DrumKit::resetPad (int i)
{
    if (i < 0 || i >= numPads)
        return;
    auto& p = pads[(size_t)i];
    // The published snapshot may still point at this sample, so it is moved to the retire list
    // before the assignment below would drop the pad's reference.
    if (p.sample != nullptr)
        retireSample (std::move (p.sample));
    p = KitPad();
    p.name = defaultPads[i].name;
    p.note = defaultPads[i].note;
    p.colour = defaultPads[i].colour;
    p.chokeGroup = defaultPads[i].choke;
}

void DrumKit::resetToNewKit()
{
    for (int i = 0; i < numPads; ++i)
        resetPad (i);
    kitName = "New kit";
    kitFile.clear();
    rebuildRenderSnapshot();
}

void DrumKit::setMasterLevelDb (float db)
{
    masterLevelDb = std::clamp (db, -60.0f, 12.0f);
    // At -59 dB or lower the gain is exactly 0 instead of a very small number; 0 dB gives 1 and -6
    // dB about 0.5.
    targetGain.exchange (masterLevelDb <= -59.0f ? 0.0f : std::pow (10.0f, masterLevelDb / 20.0f));
}

int DrumKit::countMissingSamples() const
{
    // A pad that was never given a file has no wantedPath and so isn't counted as missing.
    return (int)std::count_if (pads.begin(), pads.end(),
                               [] (const KitPad& p) { return p.wantedPath.isNotEmpty() && !p.hasPlayableSample(); });
}

int DrumKit::countLoadedSamples() const
{
    return (int)std::count_if (pads.begin(), pads.end(), [] (const KitPad& p) { return p.hasPlayableSample(); });
}

// Builds a complete snapshot aside and swaps it in whole, so a reader sees either the old kit or
// the new one. Pads with a playable sample get a fresh configured copy on each call, changed or
// not.
void DrumKit::rebuildRenderSnapshot()
{
    auto snapshot = std::make_unique<KitRenderSnapshot>();
    const bool anySolo = std::any_of (pads.begin(), pads.end(), [] (const KitPad& p) { return p.solo; });

    for (int i = 0; i < numPads; ++i)
    {
        auto& p = pads[(size_t)i];
        auto& e = (*snapshot)[(size_t)i];
        if (p.hasPlayableSample())
        {
            // A configured copy: shares the decoded frames, carries this pad's range, tuning and loop.
            auto copy = std::make_shared<SampleData> (*p.sample);
            const int len = copy->length;
            copy->rootNote = 60;
            copy->tuneCents = (int)std::lround (-p.fine);
            // The start is kept at least two frames before the end of the sample: with len 1000, a
            // start of 5000 becomes 998.
            copy->playStart = p.start < 0 ? 0 : std::min (p.start, std::max (len - 2, 0));
            // An end of 0 or less is stored as 0, meaning no end point. Otherwise it falls between
            // playStart + 1 and len: with playStart 500 and len 1000, 300 becomes 501 and 5000
            // becomes 1000.
            copy->playEnd = p.end <= 0 ? 0 : p.end < copy->playStart + 1 ? copy->playStart + 1 : std::min (p.end, len);
            if (p.playMode == 2)
            {
                copy->loopMode = 1;
                copy->loopStart = copy->playStart;
                copy->crossfadeLength = 0;
                // The loop needs a real end frame, so an unset playEnd of 0 is replaced by the
                // sample length.
                copy->loopEnd = copy->playEnd >= 1 ? copy->playEnd : len;
            }
            else
            {
                copy->loopMode = 0;
                copy->loopStart = 0;
                copy->loopEnd = len;
            }
            rebuildLoopCrossfade (*copy);
            // The snapshot in use still holds a raw pointer to the previous copy. The pad then
            // owns the new copy, and the entry only borrows it.
            retireSample (std::move (p.sample));
            p.sample = copy;
            e.sample = copy.get();
        }
        e.note = p.note;
        e.level = p.level;
        e.pan = std::clamp (p.pan, -1.0f, 1.0f);
        e.tune = p.tune;
        e.attack = p.attack;
        e.hold = p.hold;
        e.decay = p.decay;
        e.sustain = p.sustain;
        e.release = p.release;
        e.velocityAmount = p.velocityAmount;
        e.playMode = p.playMode;
        e.chokeGroup = p.chokeGroup;
        e.keysMode = p.keysMode;
        // One soloed pad silences the pads that aren't soloed, and mute wins over solo on the same
        // pad.
        e.audible = !p.mute && (!anySolo || p.solo);
        e.routeCount = 0;
        e.filterActive = p.filterOn;
        for (const auto& r : p.routes)
        {
            if (e.routeCount >= KitPad::maxRoutes)
                break;
            e.routes[(size_t)e.routeCount++] = r;
            // A route to one of these targets activates the filter even when the pad's own filter
            // switch is off.
            if (r.target == 3 || r.target == 4)
                e.filterActive = true;
        }
        e.filterType = p.filterType;
        e.cutoff = p.cutoff;
        e.resonance = p.resonance;
    }

    // The generation is read after the exchange, so the wait starts once the old snapshot can no
    // longer be picked up from published.
    if (auto* old = published.exchange (snapshot.release()))
    {
        collectRetired (false);
        retired.push_back ({nullptr, std::unique_ptr<KitRenderSnapshot> (old), generation.load()});
    }
}

// Takes over the caller's reference and stamps it with the current generation. Null is ignored, so
// callers needn't check for an empty pad. Each call also clears out items that are due.
void DrumKit::retireSample (std::shared_ptr<SampleData> sample)
{
    if (sample == nullptr)
        return;
    collectRetired (false);
    retired.push_back ({std::move (sample), nullptr, generation.load()});
}

void DrumKit::collectRetired (bool force)
{
    const uint64_t g = generation.load();
    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [g, force] (const KitRetiredItem& item)
                                   { return force || item.generation + 2 <= g; }),
                   retired.end());
}

bool DrumKit::loadPadSample (int index, const juce::File& file)
{
    if (index < 0 || index >= numPads)
        return false;
    // Decoding comes before any change to the pad, so a file that can't be loaded leaves the old
    // sample in place.
    auto data = loadSampleData (file);
    if (data == nullptr)
        return false;
    auto& p = pads[(size_t)index];
    retireSample (std::move (p.sample));
    p.sample = std::move (data);
    p.sampleFile = file;
    p.wantedPath.clear();
    // The old range counted frames of the previous file; zeros select the whole new one.
    p.start = p.end = 0;
    if (p.name.isEmpty())
        p.name = p.sample->name;
    rebuildRenderSnapshot();
    return true;
}

void DrumKit::clearPadSample (int index)
{
    if (index < 0 || index >= numPads)
        return;
    auto& p = pads[(size_t)index];
    retireSample (std::move (p.sample));
    p.sampleFile = juce::File();
    p.wantedPath.clear();
    p.start = p.end = 0;
    rebuildRenderSnapshot();
}

// Replaces the sample like loadPadSample but keeps the pad's start, end and name, since the file
// stands in for the same sound. The rebuild fits the range to the new length.
bool DrumKit::relocatePadSample (int index, const juce::File& file)
{
    if (index < 0 || index >= numPads)
        return false;
    auto data = loadSampleData (file);
    if (data == nullptr)
        return false;
    auto& p = pads[(size_t)index];
    retireSample (std::move (p.sample));
    p.sample = std::move (data);
    p.sampleFile = file;
    p.wantedPath.clear();
    rebuildRenderSnapshot();
    return true;
}

int DrumKit::relocateMissingSamples (const juce::File& folder)
{
    if (!folder.isDirectory())
        return 0;
    int found = 0;
    for (int i = 0; i < numPads; ++i)
    {
        auto& p = pads[(size_t)i];
        if (p.wantedPath.isEmpty() || p.hasPlayableSample())
            continue;
        const juce::String name = safefiles::storedFileName (p.wantedPath);
        if (name.isEmpty())
            continue;
        juce::File match = resolveKitSampleFile ({}, name, folder);
        // The recursive search runs only after the quick lookup fails, and the first name match in
        // listing order wins.
        if (match == juce::File())
            for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
                if (entry.getFile().getFileName().equalsIgnoreCase (name))
                {
                    match = entry.getFile();
                    break;
                }
        if (match == juce::File())
            continue;
        // A match that can't be decoded leaves wantedPath set, so the pad still counts as missing.
        if (auto data = loadSampleData (match))
        {
            retireSample (std::move (p.sample));
            p.sample = std::move (data);
            p.sampleFile = match;
            p.wantedPath.clear();
            ++found;
        }
    }
    // One rebuild covers all the pads found, and none is made when nothing changed.
    if (found > 0)
        rebuildRenderSnapshot();
    return found;
}

// Adds a request to a ring with one writer and one reader; returns false and drops the request
// when the ring is full.
bool DrumKit::queuePreview (int padIndex, bool on, float velocity)
{
    const uint32_t w = previewWrite.load (std::memory_order_relaxed);
    const uint32_t r = previewRead.load (std::memory_order_acquire);
    // Both counters run on without being reduced to a slot index, and unsigned subtraction stays
    // right when they wrap: w = 2 and r = 4294967294 give 4 waiting.
    if (w - r >= (uint32_t)previewSlots)
        return false;
    previews[w % previewSlots] = {padIndex, on, velocity};
    // The release store comes after the slot is filled, so a reader that acquires the new count
    // also sees the finished entry.
    previewWrite.store (w + 1, std::memory_order_release);
    return true;
}

DrumKit::LiveValues DrumKit::padLiveValues (int i) const
{
    // Four neighbouring values belong to a pad: pad 3 reads 12 to 15. They are loaded one by one,
    // so a set may mix two updates. The index isn't checked here.
    const size_t b = (size_t)i * 4;
    return {live[b].load (std::memory_order_relaxed), live[b + 1].load (std::memory_order_relaxed),
            live[b + 2].load (std::memory_order_relaxed), live[b + 3].load (std::memory_order_relaxed)};
}
