/*
 * Plays one loaded sample through a bank of voices driven by MIDI, one voice per member channel,
 * with channel 1 borrowing from the same bank. Sample data and its loop settings live in a zone
 * object behind an atomic pointer. An edit copies the zone, changes the copy and swaps the
 * pointer, and the old zone is kept until the render counter shows that no block can still be
 * reading it. Voice settings take a separate path, written as atomics into each voice. The render
 * call picks up the zone once per block, splits the block at MIDI events, then applies smoothed
 * gain and a soft limit.
 */
#include "instruments/sampler/BuiltInSampler.h"
#include "settings/SafeFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
    // Enough for single setting values, which do not depend on one another's order. The zone
    // pointer and the block counter use the default, stronger order because retiring relies on it.
    constexpr auto relaxed = std::memory_order_relaxed;

    // Passes values up to 0.8 unchanged and bends the rest towards 1.0. The slope at the knee is
    // 0.2 * 5 = 1, so the curve joins the straight part without a corner. An input of 1.0 gives
    // 0.8 + 0.2 * tanh(1), about 0.952.
    inline float softClip (float x) noexcept
    {
        const float a = std::abs (x);
        if (a <= 0.8f)
            return x;
        return std::copysign (0.8f + 0.2f * std::tanh ((a - 0.8f) * 5.0f), x);
    }
} // namespace

BuiltInSampler::BuiltInSampler()
{
    // -1 marks a voice that holds no channel 1 note.
    ch1Notes.fill (-1);
    for (auto& v : voices)
    {
        // These match the defaults that restoreState uses when the filter attributes are absent.
        v.filterOn.store (true);
        v.filterType.store (1);
    }
}

BuiltInSampler::~BuiltInSampler()
{
    // The current zone is a raw pointer owned by this object, so it is deleted by hand. Rendering
    // must have stopped by now, as nothing here waits for a block to finish.
    retired.clear();
    delete zone.exchange (nullptr);
}

void BuiltInSampler::prepareToPlay (double rate, int)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    for (auto& v : voices)
    {
        v.prepare (sampleRate);
        v.setCutoff (cutoff);
    }
}

template <typename Setter> void BuiltInSampler::forEachVoice (Setter&& set)
{
    for (auto& v : voices)
        set (v);
}

//==============================================================================
// Publishing and retiring

void BuiltInSampler::collectRetired()
{
    // An entry goes once the counter is two past its stamp: a zone retired at 10 is freed when the
    // counter reads 12 or more. By then a later block has started and loaded the newer pointer.
    const uint64_t now = renderBlocks.load();
    retired.erase (
        std::remove_if (retired.begin(), retired.end(), [now] (const auto& entry) { return entry.second + 2 <= now; }),
        retired.end());
}

// Takes ownership of a zone that has already been swapped out. The swap must come before the stamp
// is read here, or a block counted after the stamp could still pick up the old pointer. Freeing
// happens on the caller's thread, and while no blocks are rendered the entries simply wait.
void BuiltInSampler::retireZone (SampleData* old)
{
    collectRetired();
    retired.emplace_back (std::unique_ptr<SampleData> (old), renderBlocks.load());
}

// Hands ownership to the atomic pointer. The list of retired zones has no lock, so publishing
// calls must not run at the same time as one another.
void BuiltInSampler::publish (std::unique_ptr<SampleData> next)
{
    if (auto* old = zone.exchange (next.release()))
        retireZone (old);
}

// Edits a private copy and publishes it whole, so a block being rendered never sees a half-changed
// zone. Does nothing when no sample is loaded. Two overlapping calls would both start from the
// same zone and one edit would be lost, so keep them on one thread.
template <typename Change> void BuiltInSampler::changeZone (Change&& change)
{
    const SampleData* current = zone.load();
    if (current == nullptr)
        return;
    auto copy = std::make_unique<SampleData> (*current);
    change (*copy);
    publish (std::move (copy));
}

//==============================================================================
// Loading

bool BuiltInSampler::loadSampleFile (const juce::String& path)
{
    if (path.isEmpty())
        return false;
    const juce::File file (juce::File::isAbsolutePath (path)
                               ? juce::File (path)
                               : juce::File::getCurrentWorkingDirectory().getChildFile (path));
    if (!file.exists() || file.isDirectory())
        return false;
    filePath = path;

    // Every channel is kept; the voices play the first two.
    auto decoded = loadSampleData (file, 0);
    if (decoded == nullptr)
        return false;

    // The settings below go into a copy, leaving the decoded object as the loader returned it.
    auto data = std::make_unique<SampleData> (*decoded);
    data->rootNote = 60;
    data->tuneCents = 0;
    data->loopMode = 0;
    data->loopStart = 0;
    // The loop starts out covering the whole sample, so turning looping on later keeps that range
    // unless it is empty.
    data->loopEnd = data->length;
    data->crossfadeLength = 512;
    data->playStart = 0;
    // An end below 1 stands for the full length; getPlayEnd translates it.
    data->playEnd = 0;
    data->name = sampleNameFromPath (path);
    rebuildLoopCrossfade (*data);
    // A negative result means no pitch was found, and the root stays at 60.
    if (const int root = detectRootNote (*data); root >= 0)
        data->rootNote = root;

    // Published only after all fields are filled in, since the audio thread may read the zone
    // straight away.
    publish (std::move (data));
    loaded.store (1);
    return true;
}

void BuiltInSampler::clearSample()
{
    filePath.clear();
    loaded.store (0);
    // The voices drop their pointer to this zone at the start of the next block, so it is retired
    // and not deleted here.
    if (auto* old = zone.exchange (nullptr))
        retireZone (old);
}

juce::String BuiltInSampler::getSampleName() const
{
    // The zone is read without holding it in any way. Call this and the getters below from the
    // thread that makes the zone changes, because that thread is also the one that frees old
    // zones.
    const auto* z = zone.load();
    return z != nullptr ? z->name : juce::String();
}

//==============================================================================
// Zone changes

void BuiltInSampler::setRootNote (int note)
{
    changeZone ([note] (SampleData& d) { d.rootNote = note; });
}

void BuiltInSampler::setLoopMode (int mode)
{
    changeZone (
        [mode] (SampleData& d)
        {
            d.loopMode = mode;
            // A loop is searched for only when looping is switched on with an empty range; points
            // that are already usable are kept.
            if (mode != 0 && d.loopEnd <= d.loopStart)
            {
                const auto [s, e] = findAutomaticLoop (d);
                d.loopStart = s;
                d.loopEnd = e;
            }
            rebuildLoopCrossfade (d);
        });
}

void BuiltInSampler::setLoopPoints (int start, int end)
{
    changeZone (
        [start, end] (SampleData& d)
        {
            // Keeps the loop inside the sample and at least one sample long. With a length of
            // 1000, a request of 1200 to 1500 becomes 999 to 1000, and 500 to 300 becomes 500 to
            // 501.
            d.loopStart = std::clamp (start, 0, std::max (0, d.length - 1));
            d.loopEnd = std::max (d.loopStart + 1, std::min (end, d.length));
            rebuildLoopCrossfade (d);
        });
}

void BuiltInSampler::setPlayRange (int start, int end)
{
    changeZone (
        [start, end] (SampleData& d)
        {
            d.playStart = std::clamp (start, 0, std::max (0, d.length - 1));
            d.playEnd = std::max (d.playStart + 1, std::min (end, d.length));
        });
}

void BuiltInSampler::setLoopCrossfade (int samples)
{
    changeZone (
        [samples] (SampleData& d)
        {
            // The crossfade is limited to half the loop: for a loop from 100 to 1100, a request of
            // 800 becomes 500. With looping off it is stored as 0, so the mode and the points must
            // be set before this.
            d.crossfadeLength = d.loopMode != 0 && d.loopEnd > d.loopStart
                                    ? std::max (0, std::min (samples, (d.loopEnd - d.loopStart) / 2))
                                    : 0;
            rebuildLoopCrossfade (d);
        });
}

int BuiltInSampler::getRootNote() const
{
    const auto* z = zone.load();
    return z != nullptr ? z->rootNote : 60;
}
int BuiltInSampler::getLoopMode() const
{
    const auto* z = zone.load();
    return z != nullptr ? z->loopMode : 0;
}
int BuiltInSampler::getLoopStart() const
{
    const auto* z = zone.load();
    return z != nullptr ? z->loopStart : 0;
}
int BuiltInSampler::getLoopEnd() const
{
    const auto* z = zone.load();
    return z != nullptr ? z->loopEnd : 0;
}
int BuiltInSampler::getPlayStart() const
{
    const auto* z = zone.load();
    return z != nullptr ? z->playStart : 0;
}
int BuiltInSampler::getPlayEnd() const
{
    const auto* z = zone.load();
    if (z == nullptr)
        return 0;
    return z->playEnd < 1 ? z->length : z->playEnd;
}
int BuiltInSampler::getLoopCrossfade() const
{
    const auto* z = zone.load();
    return z != nullptr ? z->crossfadeLength : 512;
}

//==============================================================================
// Voice settings

void BuiltInSampler::setOctave (int o)
{
    octave = std::clamp (o, -3, 3);
    forEachVoice ([this] (SamplerVoice& v) { v.octave.store (octave, relaxed); });
}

void BuiltInSampler::setSemitone (int s)
{
    semitoneShift = std::clamp (s, -24, 24);
    forEachVoice ([this] (SamplerVoice& v) { v.semitone.store (semitoneShift, relaxed); });
}

void BuiltInSampler::setInterpolation (int mode)
{
    interpolation = mode;
    forEachVoice ([mode] (SamplerVoice& v) { v.interpolation.store (mode, relaxed); });
}

void BuiltInSampler::setLevelDb (float db)
{
    levelDb = db;
    // Levels at or below -59 dB become true silence; above that, -6 dB gives about 0.501. The
    // member keeps the decibel value for saving, and the render loop glides to the new gain.
    gain.store (db <= -59.0f ? 0.0f : std::pow (10.0f, db / 20.0f));
}

void BuiltInSampler::setAttack (double s)
{
    attack = s;
    // The voices receive a value floored at 0, while the member keeps the number as given, and
    // that is what saveState writes.
    forEachVoice ([s] (SamplerVoice& v) { v.attack.store (std::max (0.0, s), relaxed); });
}
void BuiltInSampler::setHold (double s)
{
    hold = s;
    forEachVoice ([s] (SamplerVoice& v) { v.hold.store (std::max (0.0, s), relaxed); });
}
void BuiltInSampler::setDecay (double s)
{
    decay = s;
    forEachVoice ([s] (SamplerVoice& v) { v.decay.store (std::max (0.0, s), relaxed); });
}
void BuiltInSampler::setSustain (double l)
{
    sustain = l;
    forEachVoice ([l] (SamplerVoice& v) { v.sustain.store (std::clamp (l, 0.0, 1.0), relaxed); });
}
void BuiltInSampler::setRelease (double s)
{
    release = s;
    forEachVoice ([s] (SamplerVoice& v) { v.releaseTime.store (std::max (0.0, s), relaxed); });
}

void BuiltInSampler::setFilterOn (bool on)
{
    filterOn = on;
    forEachVoice ([on] (SamplerVoice& v) { v.filterOn.store (on, relaxed); });
}
void BuiltInSampler::setFilterType (int type)
{
    filterType = type;
    forEachVoice ([type] (SamplerVoice& v) { v.filterType.store (type, relaxed); });
}
void BuiltInSampler::setFilterCutoff (double hz)
{
    cutoff = std::clamp (hz, 20.0, 20000.0);
    forEachVoice ([this] (SamplerVoice& v) { v.baseCutoff.store (cutoff, relaxed); });
}
void BuiltInSampler::setFilterResonance (double r)
{
    resonance = std::clamp (r, 0.0, 1.0);
    forEachVoice ([this] (SamplerVoice& v) { v.filterResonance.store (resonance, relaxed); });
}
void BuiltInSampler::setFilterDrive (double d)
{
    drive = std::clamp (d, 0.0, 1.0);
    forEachVoice ([this] (SamplerVoice& v) { v.filterDrive.store (drive, relaxed); });
}
void BuiltInSampler::setFilterMix (double m)
{
    filterMix = std::clamp (m, 0.0, 1.0);
    forEachVoice ([this] (SamplerVoice& v) { v.filterMix.store (filterMix, relaxed); });
}

void BuiltInSampler::setMemberBendRange (double semitones)
{
    // The range is applied when a bend message arrives, so a change here affects later messages
    // and not a bend already in place.
    memberBendRange.store (std::clamp (semitones, 1.0, 96.0), relaxed);
}

void BuiltInSampler::setChannelOneBendRange (double semitones, bool singleChannelMode)
{
    ch1BendRange.store (std::clamp (semitones, 1.0, 96.0), relaxed);
    ch1Flag.store (singleChannelMode, relaxed);
}

//==============================================================================
// Sketch state

void BuiltInSampler::saveState (juce::XmlElement& root) const
{
    // The sample itself is not stored, only its path. The zone values come from the getters, which
    // return defaults when nothing is loaded.
    root.setAttribute ("bisSmpFile", filePath);
    root.setAttribute ("bisSmpRoot", getRootNote());
    root.setAttribute ("bisSmpLoopMode", getLoopMode());
    root.setAttribute ("bisSmpLoopStart", getLoopStart());
    root.setAttribute ("bisSmpLoopEnd", getLoopEnd());
    root.setAttribute ("bisSmpStart", getPlayStart());
    root.setAttribute ("bisSmpEnd", getPlayEnd());
    root.setAttribute ("bisSmpXfade", getLoopCrossfade());
    root.setAttribute ("bisSmpLevel", (double)levelDb);
    root.setAttribute ("bisSmpOct", octave);
    root.setAttribute ("bisSmpSemi", semitoneShift);
    root.setAttribute ("bisSmpInterp", interpolation);
    root.setAttribute ("bisSmpAtk", attack);
    root.setAttribute ("bisSmpHold", hold);
    root.setAttribute ("bisSmpDec", decay);
    root.setAttribute ("bisSmpSus", sustain);
    root.setAttribute ("bisSmpRel", release);
    root.setAttribute ("bisSmpFiltOn", filterOn ? 1 : 0);
    root.setAttribute ("bisSmpFiltType", filterType);
    root.setAttribute ("bisSmpFiltCut", cutoff);
    root.setAttribute ("bisSmpFiltRes", resonance);
    root.setAttribute ("bisSmpFiltDrv", drive);
    root.setAttribute ("bisSmpFiltMix", filterMix);
}

void BuiltInSampler::restoreState (const juce::XmlElement& root)
{
    // Integers are read with the C library's decimal conversion, so malformed text reads as 0.
    auto integer = [&root] (const char* key, int absent)
    { return root.hasAttribute (key) ? std::atoi (root.getStringAttribute (key).toRawUTF8()) : absent; };
    // Not-a-number and infinities read as the default (the setters' clamps let not-a-number
    // through); a level stays where its gain can be held.
    auto real = [&root] (const char* key, double absent, double lo = -std::numeric_limits<double>::max(),
                         double hi = std::numeric_limits<double>::max())
    {
        const double v = safefiles::doubleAttribute (root, key, absent);
        return std::isfinite (v) ? std::clamp (v, lo, hi) : absent;
    };

    // The level attribute stands for the whole group of voice settings; without it they all keep
    // their present values.
    if (root.hasAttribute ("bisSmpLevel"))
    {
        setLevelDb ((float)real ("bisSmpLevel", 0.0, -60.0, 24.0));
        setOctave (integer ("bisSmpOct", 0));
        setSemitone (integer ("bisSmpSemi", 0));
        setInterpolation (integer ("bisSmpInterp", 1));
        setAttack (real ("bisSmpAtk", 0.005));
        setHold (real ("bisSmpHold", 0.0));
        setDecay (real ("bisSmpDec", 0.1));
        setSustain (real ("bisSmpSus", 1.0));
        setRelease (real ("bisSmpRel", 0.05));
        setFilterOn (integer ("bisSmpFiltOn", 1) != 0);
        setFilterType (integer ("bisSmpFiltType", 1));
        setFilterCutoff (real ("bisSmpFiltCut", 20000.0));
        setFilterResonance (real ("bisSmpFiltRes", 0.0));
        setFilterDrive (real ("bisSmpFiltDrv", 0.0));
        setFilterMix (real ("bisSmpFiltMix", 1.0));
    }

    const juce::String path = root.getStringAttribute ("bisSmpFile");
    // The zone values below need a loaded sample, so on failure they are skipped. The voice
    // settings above have already been applied.
    if (path.isEmpty() || !loadSampleFile (path))
    {
        clearSample();
        return;
    }
    // Overrides the root note detected during loading. Mode comes first, then points, then
    // crossfade, because the crossfade limit depends on both.
    setRootNote (integer ("bisSmpRoot", 60));
    setLoopMode (integer ("bisSmpLoopMode", 0));
    const int loopStart = integer ("bisSmpLoopStart", 0), loopEnd = integer ("bisSmpLoopEnd", 0);
    if (loopEnd > loopStart)
        setLoopPoints (loopStart, loopEnd);
    const int playStart = integer ("bisSmpStart", 0), playEnd = integer ("bisSmpEnd", 0);
    if (playEnd > playStart)
        setPlayRange (playStart, playEnd);
    // An absent attribute reads as -1 and leaves the crossfade set by loading.
    if (const int xfade = integer ("bisSmpXfade", -1); xfade >= 0)
        setLoopCrossfade (xfade);
}

//==============================================================================
// Audio thread

void BuiltInSampler::releaseVoice (SamplerVoice& v) noexcept
{
    // Only the flags are cleared; the last pressure and slide values stay in the voice.
    v.pressureReceived = v.slideReceived = false;
    v.release();
}

void BuiltInSampler::handleMidi (const uint8_t* d, int size) noexcept
{
    // Status bytes from 0xF0 up are system messages and carry no channel.
    if (size < 1 || d[0] >= 0xF0)
        return;
    const int status = d[0] & 0xF0;
    const int c = d[0] & 0x0F;
    // Missing data bytes read as 0, so a note-on cut short counts as a note-off.
    const int d1 = size > 1 ? d[1] : 0;
    const int d2 = size > 2 ? d[2] : 0;
    const bool noteOn = status == 0x90 && d2 > 0;
    const bool noteOff = status == 0x80 || (status == 0x90 && d2 == 0);
    // Joins two 7-bit halves into 0 to 16383 and centres them: d2 = 64 with d1 = 0 gives 8192 and
    // so 0. The result runs from -1 to just under 1.
    const double bendValue = ((d2 << 7 | d1) - 8192) / 8192.0;

    if (c >= 1)
    {
        // Channels 2 to 16 map to voices 0 to 14. Each has a single voice, so a note-off releases
        // it without comparing note numbers.
        auto& v = voices[(size_t)(c - 1)];
        if (noteOn)
        {
            // This voice may have been lent to channel 1. Forgetting that note stops a later
            // channel 1 note-off or bend from acting on the member channel's new note.
            if (c <= channelOnePool)
                ch1Notes[(size_t)(c - 1)] = -1;
            v.noteOn (d1, d2);
        }
        else if (noteOff || (status == 0xB0 && d1 == 123))
            releaseVoice (v);
        else if (status == 0xE0)
            v.bend = bendValue * memberBendRange.load (relaxed);
        else if (status == 0xD0)
        {
            v.pressureReceived = true;
            v.pressure = d1 / 127.0;
        }
        else if (status == 0xB0 && d1 == 120)
            v.fastRelease();
        else if (status == 0xB0 && d1 == 74)
        {
            v.slideReceived = true;
            v.slide = d2 / 127.0;
        }
        else if (status == 0xB0 && d1 == 10)
            v.pan = std::clamp (d2 / 127.0, 0.0, 1.0);
        return;
    }

    // MIDI channel 1 borrows voices 0..13.
    if (noteOn)
    {
        int chosen = -1;
        // Searches from the top down, so borrowed voices start away from the lowest member
        // channels.
        for (int i = channelOnePool - 1; i >= 0; --i)
            if (!voices[(size_t)i].isActive())
            {
                chosen = i;
                break;
            }
        // With every pool voice busy, one is taken over in rotation. The counter moves on with
        // each channel 1 note, including those that found a free voice.
        if (chosen < 0)
            chosen = ch1RoundRobin % channelOnePool;
        ch1RoundRobin = (ch1RoundRobin + 1) % channelOnePool;
        auto& v = voices[(size_t)chosen];
        v.noteOn (d1, d2);
        // Bend messages reach only voices already holding a channel 1 note, so a new note picks up
        // the current bend here.
        v.bend = ch1Bend;
        ch1Notes[(size_t)chosen] = d1;
        return;
    }
    for (int i = 0; i < channelOnePool; ++i)
    {
        auto& v = voices[(size_t)i];
        int& held = ch1Notes[(size_t)i];
        if (noteOff)
        {
            // There is no early exit, so if the same note was started twice, both voices are
            // released.
            if (held == d1)
            {
                releaseVoice (v);
                held = -1;
            }
            continue;
        }
        // A voice marked -1 is idle, released or in use by a member channel, so channel 1
        // controllers must leave it alone. Released notes therefore stop following the bend.
        if (held < 0)
            continue;
        if (status == 0xE0)
            v.bend =
                bendValue * (ch1Flag.load (relaxed) ? ch1BendRange.load (relaxed) : memberBendRange.load (relaxed));
        else if (status == 0xD0)
        {
            v.pressure = d1 / 127.0;
            v.pressureReceived = true;
        }
        else if (status == 0xB0)
        {
            if (d1 == 10)
                v.pan = std::clamp (d2 / 127.0, 0.0, 1.0);
            else if (d1 == 123)
            {
                releaseVoice (v);
                held = -1;
            }
            else if (d1 == 120)
            {
                v.fastRelease();
                held = -1;
            }
            else if (d1 == 74)
            {
                v.slide = d2 / 127.0;
                v.slideReceived = true;
            }
        }
    }
    // Remembered even when no note is held, for the notes that start later.
    if (status == 0xE0)
        ch1Bend = bendValue * (ch1Flag.load (relaxed) ? ch1BendRange.load (relaxed) : memberBendRange.load (relaxed));
    else if (status == 0xD0)
        ch1Pressure = d1 / 127.0;
}

void BuiltInSampler::renderNextBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    if (!buffer.hasBeenCleared())
        buffer.clear();
    // The count must rise before the pointer is loaded; retireZone swaps first and reads the count
    // second, and the pair of orders is what makes the two-block wait sufficient.
    renderBlocks.fetch_add (1);
    const SampleData* z = zone.load();
    // One pointer serves the whole block, so an edit takes effect at the next block. This runs
    // before the early return below, so even a block that renders nothing moves the voices off a
    // retired zone.
    for (auto& v : voices)
        v.zone = z;

    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || n <= 0)
        return;
    float* outL = buffer.getWritePointer (0);
    float* outR = buffer.getWritePointer (1);

    auto renderSpan = [&] (int from, int to)
    {
        if (to <= from)
            return;
        // Activity is checked again for each span, so a note started mid-block sounds from its own
        // position.
        for (auto& v : voices)
            if (v.isActive())
                v.render (outL + from, outR + from, to - from);
    };

    int pos = 0;
    for (const auto m : midi)
    {
        // Positions are held between the current one and the block end, so time never runs
        // backwards. With 512 samples and events at 100 and 600, the spans are 0 to 100 and 100 to
        // 512, and the second event is handled after the last sample.
        const int end = std::min (std::max (m.samplePosition, pos), n);
        renderSpan (pos, end);
        pos = end;
        handleMidi (m.data, m.numBytes);
    }
    renderSpan (pos, n);

    const float target = gain.load (relaxed);
    constexpr float coeff = 1.0f - 0.995f;
    for (int s = 0; s < n; ++s)
    {
        // Each sample closes 0.5% of the remaining distance, about 63% after 200 samples, which
        // avoids clicks when the level jumps. The glide is counted in samples, so it takes less
        // time at higher rates.
        smoothedGain += (target - smoothedGain) * coeff;
        outL[s] = softClip (outL[s] * smoothedGain);
        outR[s] = softClip (outR[s] * smoothedGain);
    }
}
