/*
 * Plays one SoundFont from MIDI into a stereo buffer. A font is parsed and configured completely
 * before an atomic pointer swap hands it to renderNextBlock, and the replaced font is kept until
 * enough blocks have passed. Setters clamp their value, store it in an atomic and mostly raise
 * settingsChanged, which the next rendered block consumes through applySettings. Rendering is cut
 * at each MIDI event so that notes, bends and volume take effect at their sample position.
 * prepareToPlay must come first, because without its scratch buffer blocks stay silent.
 */
#include "instruments/sf2/SoundFontPlayer.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
    const char* const kNotFound = "file not found";
    const char* const kBadSize = "file is empty or over 1 GB";
    const char* const kCannotRead = "cannot read file";
    const char* const kNotSf2 = "not a SoundFont 2 file (.sf2; compressed .sf3 is not supported)";
    const char* const kNoPresets = "the font has no presets";
    const char* const kOutOfMemory = "out of memory";

    // Round half to even (the default floating-point rounding mode).
    int roundHalfEven (double x)
    {
        return (int)std::nearbyint (x);
    }
    int clampKey (int k)
    {
        return std::clamp (k, 0, 127);
    }
} // namespace

SoundFontPlayer::SoundFontPlayer()
{
    // Neutral controllers: full volume, and 8192 as the centre of the 14-bit wheel.
    volume7.fill (1.0f);
    expression11.fill (1.0f);
    pressure.fill (1.0f);
    wheel.fill (8192);
    roundedShift.fill (0);
    appliedShift.fill (0);
}

SoundFontPlayer::~SoundFontPlayer()
{
    // The atomic holds a plain owning pointer, so the current font has to be deleted by hand.
    retired.clear();
    delete font.exchange (nullptr);
}

void SoundFontPlayer::prepareToPlay (double rate, int size)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    blockSize = std::max (64, size);
    // Room for a whole left span followed by a whole right span.
    scratch.assign ((size_t)blockSize * 2, 0.0f);
    if (Sf2Font* f = font.load())
        applyOutputSettings (*f);
}

// Works on a local font until everything has succeeded, so a failure fills in errorText and leaves
// the current font playing.
bool SoundFontPlayer::loadSoundFont (const juce::String& path, juce::String& errorText)
{
    if (path.isEmpty())
    {
        errorText = kNotFound;
        return false;
    }
    const juce::File file (path);
    if (!file.existsAsFile())
    {
        errorText = kNotFound;
        return false;
    }
    const juce::int64 size = file.getSize();
    // Exactly 1073741824 bytes is still accepted.
    if (size <= 0 || size - 1 > 1073741823)
    {
        errorText = kBadSize;
        return false;
    }

    std::unique_ptr<Sf2Font> parsed;
    {
        juce::MemoryBlock bytes;
        // The size comparison catches a short read or a file that changed after its size was
        // taken.
        if (!file.loadFileAsData (bytes) || (juce::int64)bytes.getSize() != size)
        {
            errorText = kCannotRead;
            return false;
        }
        parsed = Sf2Font::loadFromMemory (bytes.getData(), bytes.getSize());
    } // the file's bytes go here: the font keeps its own copy of the samples
    if (parsed == nullptr)
    {
        errorText = kNotSf2;
        return false;
    }
    if (parsed->presetCount() == 0)
    {
        errorText = kNoPresets;
        return false;
    }
    // Voices and channels are allocated before the swap, while running out of memory can still be
    // reported.
    if (!parsed->setMaxVoices (maxVoices) || !parsed->ensureChannels (numChannels))
    {
        errorText = kOutOfMemory;
        return false;
    }
    // Lets the renderer recognise a new font by number. A pointer comparison could be fooled by a
    // new font at a freed address.
    parsed->serial = nextFontSerial++;
    parsed->buildLoudnessTable(); // without it only the loudness-contour alignment is skipped

    presetCount = parsed->presetCount();
    const int index = presetIndex.load();
    if (index < 0 || index >= presetCount)
        presetIndex.store (0);
    // Has to precede the exchange: once the pointer is visible, a block may already be rendering
    // with it.
    applyOutputSettings (*parsed);
    setPendingFile ({});
    filePath = path;
    loadedFontName = file.getFileNameWithoutExtension();
    retire (font.exchange (parsed.release()));
    loaded.store (1);
    return true;
}

// After the exchange, later blocks find no font and return the cleared buffer.
void SoundFontPlayer::unload()
{
    retire (font.exchange (nullptr));
    loaded.store (0);
    filePath.clear();
    loadedFontName.clear();
    presetCount = 0;
}

// Takes ownership of a font that has already been swapped out. The block counter must be read
// after that swap, since the stamp tells which blocks could still be using the font.
void SoundFontPlayer::retire (Sf2Font* old)
{
    if (old == nullptr)
        return;
    if (holdCount <= 0)
        freeRetiredFonts();
    retired.emplace_back (std::unique_ptr<Sf2Font> (old), blockCounter.load());
}

void SoundFontPlayer::freeRetiredFonts()
{
    if (holdCount > 0)
        return;
    const uint64_t now = blockCounter.load();
    // A font stamped at block 10 goes once the counter reaches 12. By then the block that may have
    // picked it up has ended. While no blocks are rendered the counter stands still and the font
    // waits, as it also does while holdCount is positive.
    retired.erase (
        std::remove_if (retired.begin(), retired.end(), [now] (const auto& r) { return r.second + 2 <= now; }),
        retired.end());
}

juce::StringArray SoundFontPlayer::getPresetNames() const
{
    juce::StringArray names;
    if (const Sf2Font* f = font.load())
        for (const auto& p : f->allPresets())
            names.add (juce::String (p.name));
    return names;
}

// Without a font there is no upper limit to apply, so the index is kept as given and loadSoundFont
// checks it against the next font.
void SoundFontPlayer::setPresetIndex (int index)
{
    if (font.load() != nullptr && presetCount > 0)
        index = std::clamp (index, 0, presetCount - 1);
    else
        index = std::max (0, index);
    presetIndex.store (index);
    settingsChanged.store (1);
}

void SoundFontPlayer::setLevelDb (float db)
{
    db = std::clamp (db, -36.0f, 12.0f);
    levelDb.store (db);
    // Converts dB to an amplitude factor: 0 gives 1.0 and -20 gives 0.1. No flag is needed because
    // the render loop reads gain in every block.
    gain.store (std::pow (10.0f, db / 20.0f));
}

void SoundFontPlayer::setPressureDepth (float depth)
{
    pressureDepth.store (std::clamp (depth, 0.0f, 1.0f));
    settingsChanged.store (1);
}

void SoundFontPlayer::setBendAuto (bool automatic)
{
    bendAuto.store (automatic);
    settingsChanged.store (1);
}

void SoundFontPlayer::setBendRange (double semitones)
{
    manualBendRange.store (std::clamp (semitones, 1.0, 96.0));
    settingsChanged.store (1);
}

void SoundFontPlayer::setMemberBendRange (double semitones)
{
    semitones = std::clamp (semitones, 1.0, 96.0);
    // Raising the flag only on a real change spares the audio thread a full applySettings when the
    // same range is sent again.
    if (semitones != memberBendRange.load())
    {
        memberBendRange.store (semitones);
        settingsChanged.store (1);
    }
}

void SoundFontPlayer::setChannelOneBendRange (double semitones, bool singleChannelMode)
{
    semitones = std::clamp (semitones, 1.0, 96.0);
    if (semitones != channelOneRange.load() || singleChannelMode != channelOneFlag.load())
    {
        channelOneRange.store (semitones);
        channelOneFlag.store (singleChannelMode);
        settingsChanged.store (1);
    }
}

void SoundFontPlayer::setBendMode (int mode)
{
    // Mode 0 bends smoothly, 1 retriggers held notes at whole semitones, and 2 moves the wheel in
    // whole semitones.
    bendMode.store (mode < 0 ? 0 : std::min (mode, 2));
    settingsChanged.store (1);
}

void SoundFontPlayer::setZoneSwitching (int on)
{
    zoneSwitching.store (on < 0 ? 0 : std::min (on, 1));
    settingsChanged.store (1);
}

void SoundFontPlayer::setCrossfadeMs (float ms)
{
    crossfadeMs.store (std::clamp (ms, 50.0f, 300.0f));
    settingsChanged.store (1);
}

juce::String SoundFontPlayer::getPendingFile() const
{
    // A string can't be swapped atomically, so both reading and writing take the lock.
    std::lock_guard<std::mutex> g (pendingLock);
    return pendingFile;
}

void SoundFontPlayer::setPendingFile (const juce::String& path)
{
    std::lock_guard<std::mutex> g (pendingLock);
    pendingFile = path;
}

// A manual range overrides everything. In automatic mode the first channel can have its own range,
// and the others use the member range.
double SoundFontPlayer::rangeForChannel (int c) const
{
    if (!bendAuto.load())
        return manualBendRange.load();
    if (c == 0 && channelOneFlag.load())
        return channelOneRange.load();
    return memberBendRange.load();
}

double SoundFontPlayer::currentBend (int c) const
{
    // In semitones: a wheel at 12288 with a range of 2 gives 1.0.
    return (wheel[(size_t)c] - 8192) * (1.0 / 8192.0) * rangeForChannel (c);
}

// Brings a font in line with the current rate, preset and bend ranges. The span layout chosen here
// is what renderSpan relies on when it splits the scratch buffer.
void SoundFontPlayer::applyOutputSettings (Sf2Font& f)
{
    const int rate = (int)sampleRate;
    f.setOutput (Sf2Font::stereoSpans, (float)(rate < 1 ? 44100 : rate), 0.0f);
    f.ensureChannels (numChannels);
    const int index = presetIndex.load();
    for (int c = 0; c < numChannels; ++c)
    {
        f.setChannelPreset (c, index);
        const auto range = (float)rangeForChannel (c);
        if (const Sf2Channel* ch = f.channelAt (c); ch != nullptr && ch->bendRange != range)
            f.setChannelPitchRange (c, range); // recomputes the pitch when the wheel is off centre
    }
}

// Runs inside renderNextBlock, before the block's MIDI events, so a block works with one bend mode
// throughout.
void SoundFontPlayer::applySettings (Sf2Font& f)
{
    const bool newFont = f.serial != lastFontSerial;
    if (newFont)
        for (int c = 0; c < numChannels; ++c)
        {
            // The held notes were started in the previous font; keeping them would let a bend
            // retrigger them in this one.
            for (auto& h : held[(size_t)c])
                h = Held();
            roundedShift[(size_t)c] = 0;
            appliedShift[(size_t)c] = 0;
        }
    f.setZoneSwitching (zoneSwitching.load() == 1 ? 1 : 0, std::max (0.005f, crossfadeMs.load() * 0.001f));
    const int previousMode = bendModeInUse;
    bendModeInUse = bendMode.load();
    const int index = presetIndex.load();
    for (int c = 0; c < numChannels; ++c)
    {
        if (index != lastPresetApplied || newFont)
            f.setChannelPreset (c, index);
        const auto range = (float)rangeForChannel (c);
        if (const Sf2Channel* ch = f.channelAt (c); ch != nullptr && ch->bendRange != range)
            f.setChannelPitchRange (c, range);
        // A new mode starts from the semitone nearest the present bend, not from a step left over
        // from earlier.
        if (bendModeInUse != previousMode)
            roundedShift[(size_t)c] = roundHalfEven (currentBend (c));
        applyChannelBend (f, c);
        applyChannelVolume (f, c);
    }
    lastPresetApplied = index;
    lastFontSerial = f.serial;
}

// Splits the bend into a key shift, already contained in the sounding notes, and a remainder sent
// as pitch wheel.
void SoundFontPlayer::applyChannelBend (Sf2Font& f, int c)
{
    const auto ci = (size_t)c;
    const double range = rangeForChannel (c);
    const double bend = currentBend (c);
    double sent = bend;
    if (bendModeInUse != 0)
    {
        // Semitone steps with a 0.65 semitone hysteresis around the current step.
        if (std::fabs (bend - roundedShift[ci]) > 0.65)
            roundedShift[ci] = roundHalfEven (bend);
        if (bendModeInUse == 1 && roundedShift[ci] != appliedShift[ci])
        {
            // The slots hold the keys as received, so the old shift finds the sounding note and
            // the new one starts its successor. appliedShift may only be updated after this loop.
            for (const auto& h : held[ci])
            {
                if (h.note < 0)
                    continue;
                f.channelNoteOff (c, clampKey (h.note + appliedShift[ci]));
                if (h.velocity > 0.0f)
                    f.channelNoteOn (c, clampKey (h.note + roundedShift[ci]), h.velocity);
            }
            appliedShift[ci] = roundedShift[ci];
        }
        sent = roundedShift[ci];
    }
    // Subtracting appliedShift avoids bending twice: in mode 1 the wheel sits at the centre. In
    // mode 0 with no shift, 1.5 semitones in a range of 2 give 6144 + 8192 = 14336. A full upward
    // bend reaches 16384 and needs the clamp.
    int w = roundHalfEven ((float)((sent - appliedShift[ci]) / range) * 8192.0f) + 8192;
    w = std::clamp (w, 0, 16383);
    if (const Sf2Channel* ch = f.channelAt (c); ch != nullptr && ch->pitchWheel != w)
        f.setChannelPitchWheel (c, w);
}

void SoundFontPlayer::applyChannelVolume (Sf2Font& f, int c)
{
    const auto ci = (size_t)c;
    // At depth 0 pressure has no effect, at depth 1 it scales the volume directly. Volume and
    // expression are squared, so a controller value of 64 gives about 0.25.
    const float v = (1.0f - (1.0f - pressure[ci]) * pressureDepth.load()) * volume7[ci] * volume7[ci] *
                    expression11[ci] * expression11[ci];
    f.setChannelVolume (c, v);
}

void SoundFontPlayer::handleMidiEvent (Sf2Font& f, const uint8_t* data, int size)
{
    // Raw bytes: building a juce::MidiMessage could allocate for long system messages.
    if (data == nullptr || size < 1 || data[0] < 0x80 || data[0] >= 0xF0)
        return;
    const int status = data[0] & 0xF0;
    const int c = data[0] & 0x0F;
    const auto ci = (size_t)c;
    // Missing data bytes read as 0.
    const int d1 = size > 1 ? (data[1] & 0x7F) : 0;
    const int d2 = size > 2 ? (data[2] & 0x7F) : 0;
    auto& slots = held[ci];

    if (status == 0x90 && d2 > 0)
    {
        const int note = d1;
        const bool anyHeld = std::any_of (slots.begin(), slots.end(), [] (const Held& h) { return h.note >= 0; });
        // The shift is chosen only when no key is down, so the first note starts at its bent key.
        // With other notes held it stays, because their note-offs depend on it.
        if (!anyHeld)
        {
            roundedShift[ci] = roundHalfEven (currentBend (c));
            appliedShift[ci] = bendModeInUse == 1 ? roundedShift[ci] : 0;
            applyChannelBend (f, c);
        }
        // Stays 0 when no slot is free or holds this key, so the first slot is then overwritten.
        size_t slot = 0;
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i].note < 0 || slots[i].note == note)
            {
                slot = i;
                break;
            }
        const float velocity = d2 / 127.0f;
        slots[slot] = {note, velocity};
        f.channelNoteOn (c, clampKey (note + appliedShift[ci]), velocity);
    }
    else if (status == 0x80 || status == 0x90)
    {
        const int note = d1;
        // Uses the same shift the note sounds with; applyChannelBend moves held notes whenever
        // that shift changes.
        f.channelNoteOff (c, clampKey (note + appliedShift[ci]));
        for (auto& h : slots)
            if (h.note == note)
                h = Held();
    }
    else if (status == 0xE0)
    {
        // The low seven bits come first: bytes 0 and 64 give 8192, the centre.
        wheel[ci] = d1 | (d2 << 7);
        applyChannelBend (f, c);
    }
    else if (status == 0xD0)
    {
        pressure[ci] = d1 / 127.0f;
        applyChannelVolume (f, c);
    }
    else if (status == 0xB0)
    {
        const int cc = d1, value = d2;
        switch (cc)
        {
            // Volume and expression are handled here because they are multiplied with pressure
            // into one channel volume.
            case 7:
                volume7[ci] = value / 127.0f;
                applyChannelVolume (f, c);
                break;
            case 11:
                expression11[ci] = value / 127.0f;
                applyChannelVolume (f, c);
                break;
            case 10:
            case 64:
                f.channelControl (c, cc, value);
                break;
            // All sound off and all notes off also empty the slots, otherwise the next semitone
            // step would start the silenced notes again.
            case 120:
            case 123:
                f.channelControl (c, cc, value);
                for (auto& h : slots)
                    h = Held();
                break;
            default:
                break;
        }
    }
}

// Renders from..to in pieces no longer than the scratch buffer allows. The right span begins at n,
// not at blockSize, so a short piece is copied correctly; an empty range does nothing.
void SoundFontPlayer::renderSpan (Sf2Font& f, juce::AudioBuffer<float>& buffer, int from, int to)
{
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    while (from < to)
    {
        const int n = std::min (to - from, blockSize);
        f.render (scratch.data(), n);
        std::copy (scratch.data(), scratch.data() + n, left + from);
        std::copy (scratch.data() + n, scratch.data() + 2 * n, right + from);
        from += n;
    }
}

void SoundFontPlayer::renderNextBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    // Done before the early return below, which therefore leaves silence.
    if (!buffer.hasBeenCleared())
        buffer.clear();
    // Counted before the font is loaded, and also without a font, because retired fonts are freed
    // by this count.
    blockCounter.fetch_add (1);

    Sf2Font* f = font.load();
    const int n = buffer.getNumSamples();
    if (f == nullptr || buffer.getNumChannels() < 2 || n <= 0 || blockSize < 1 ||
        scratch.size() < (size_t)blockSize * 2)
        return;

    // The flag is cleared before the settings are read, so a change arriving in between raises it
    // again for the next block.
    if (settingsChanged.exchange (0) != 0 || f->serial != lastFontSerial)
        applySettings (*f);

    int pos = 0;
    for (const auto meta : midi)
    {
        // Out-of-range positions are pulled into the block. An event at n is handled after all its
        // samples and is heard from the next block on.
        const int at = std::clamp (meta.samplePosition, 0, n);
        if (at >= pos)
        {
            renderSpan (*f, buffer, pos, at);
            pos = at;
        }
        handleMidiEvent (*f, meta.data, meta.numBytes);
    }
    renderSpan (*f, buffer, pos, n);

    const float target = gain.load();
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    // Leaves levels up to 0.8 untouched and bends higher ones towards 1.0. The factors 0.2 and 5
    // make the slope 1 at the joint; an input of 1.0 gives about 0.952.
    auto clip = [] (float x)
    {
        const float a = std::fabs (x);
        if (a <= 0.8f)
            return x;
        return std::copysign (0.8f + 0.2f * std::tanh ((a - 0.8f) * 5.0f), x);
    };
    for (int i = 0; i < n; ++i)
    {
        // Closes 0.5 percent of the gap per sample, about 63 percent after 200 samples, so level
        // changes don't click.
        smoothedGain += (target - smoothedGain) * 0.005f;
        left[i] = clip (left[i] * smoothedGain);
        right[i] = clip (right[i] * smoothedGain);
    }
}

// Puts voices, controllers and held notes back to their starting state; the raised flag makes the
// next block apply all settings again.
void SoundFontPlayer::resetForRender()
{
    Sf2Font* f = font.load();
    if (f != nullptr)
    {
        f->reset();
        // Drain the quick releases so the render starts from silence.
        for (int i = 0; i < 1000 && f->activeVoiceCount() > 0 && !scratch.empty(); ++i)
            f->render (scratch.data(), blockSize);
        f->ensureChannels (numChannels);
        applyOutputSettings (*f);
    }
    volume7.fill (1.0f);
    expression11.fill (1.0f);
    pressure.fill (1.0f);
    wheel.fill (8192);
    roundedShift.fill (0);
    appliedShift.fill (0);
    for (auto& ch : held)
        for (auto& h : ch)
            h = Held();
    lastFontSerial = 0;
    settingsChanged.store (1);
}

void SoundFontPlayer::saveState (juce::XmlElement& root) const
{
    // Without a loaded font the pending path is written, so a project whose font couldn't be
    // loaded keeps its reference when saved again.
    root.setAttribute ("bisSfFile", isLoaded() ? filePath : getPendingFile());
    root.setAttribute ("bisSfPreset", getPresetIndex());
    root.setAttribute ("bisSfLevel", (double)getLevelDb());
    root.setAttribute ("bisSfPress", (double)getPressureDepth());
    root.setAttribute ("bisSfBendAuto", getBendAuto() ? 1 : 0);
    root.setAttribute ("bisSfBend", getBendRange());
    root.setAttribute ("bisSfPitch", getZoneSwitching());
    root.setAttribute ("bisSfXfadeMs", (double)getCrossfadeMs());
    root.setAttribute ("bisSfBends", getBendMode());
}

// Absent attributes take the defaults given here, and the setters clamp whatever was stored. The
// font comes last.
void SoundFontPlayer::restoreState (const juce::XmlElement& root)
{
    // Integers are read with the C library's decimal conversion, so malformed text reads as 0.
    auto integer = [&root] (const char* key, int absent)
    { return root.hasAttribute (key) ? std::atoi (root.getStringAttribute (key).toRawUTF8()) : absent; };
    auto real = [&root] (const char* key, double absent) { return safefiles::doubleAttribute (root, key, absent); };
    setLevelDb ((float)real ("bisSfLevel", 0.0));
    setPressureDepth ((float)real ("bisSfPress", 0.0));
    setBendAuto (integer ("bisSfBendAuto", 1) != 0);
    setBendRange (real ("bisSfBend", 2.0));
    setZoneSwitching (integer ("bisSfPitch", 0) == 1 ? 1 : 0);
    setCrossfadeMs ((float)real ("bisSfXfadeMs", 50.0));
    setBendMode (std::clamp (integer ("bisSfBends", 0), 0, 2));
    restoreFont (root.getStringAttribute ("bisSfFile"), integer ("bisSfPreset", 0));
}

// A font that is already loaded from the same path isn't read again. If loading fails, the old
// font is dropped and the path is remembered as pending.
void SoundFontPlayer::restoreFont (const juce::String& path, int presetIndexToSet)
{
    if (path.isEmpty())
    {
        unload();
        setPendingFile ({});
    }
    else if (!(isLoaded() && path == filePath))
    {
        juce::String error;
        if (!loadSoundFont (path, error))
        {
            unload();
            setPendingFile (path);
        }
    }
    // Set after loading so that the index is limited by the new font's preset count; after a
    // failed load it is kept for later.
    setPresetIndex (presetIndexToSet);
}
