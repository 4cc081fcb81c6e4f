/*
 * Turns computer key presses into MIDI notes and ends those notes when the keys come up.
 * computerKeyDown finds the note with computerKeyToNote, gives it a channel and stores both by key
 * code in the shared KeyboardNoteState. The release functions work from that stored entry and not
 * from a new lookup, so a changed layout setting cannot leave a note sounding. Messages leave
 * through MidiBacklog for the interface ring or the live-input ring. The route is fixed at the
 * press, so an entry has to stay in the maps until its note-off is sent.
 */
#include "pianoroll/keys/KeyboardNotes.h"

#include "pianoroll/core/ProcessorReads.h"
#include "pianoroll/keys/NoteKeys.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

namespace quillotone
{
namespace
{
    constexpr int triggerPlayback = 1;

    // Lower row offsets 0..16, upper row 12..28, by layout.
    constexpr const char* lowerRows[] = { "zsxdcvgbhnjm,l.;/", "wsxdcvgbhnj,;l:m!", "ysxdcvgbhnjm,l.;/" };
    constexpr const char* upperRows[] = { "q2w3er5t6y7ui9o0p", "a2z3er5t6y7ui9o0p", "q2w3er5t6z7ui9o0p" };

    juce::juce_wchar azertyDigit (juce::juce_wchar c)
    {
        switch (c)
        {
            case 0xE9: return '2'; // é
            case '"': return '3';
            case '(': return '5';
            case 0xE8: return '7'; // è
            case 0xE7: return '9'; // ç
            case 0xE0: return '0'; // à
            default: return c;
        }
    }

    // The index in the row is the number of semitones above the row's first key, so the order of
    // characters in the tables is the tuning.
    int rowOffset (const char* row, juce::juce_wchar c)
    {
        for (int i = 0; row[i] != 0; ++i)
            if ((juce::juce_wchar) row[i] == c)
                return i;
        return -1;
    }

    bool isOctaveDown (int code) { return code == '-' || code == 0xAD; } // 0xAD: JUCE's keypad minus
    bool isOctaveUp (int code) { return code == '=' || code == '+'; }

    juce::MidiMessage noteOff (int channel, int note) { return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0); }
    juce::MidiMessage bendCentre (int channel) { return juce::MidiMessage::pitchWheel (channel, 8192); }

    // computerKeyDown stores a channel with every held note; the fallback (1 for trigger, 16
    // otherwise) serves only a held entry that has none.
    int channelOf (const KeyboardNoteState& k, int keyCode, bool trigger)
    {
        const auto it = k.channels.find (keyCode);
        return it != k.channels.end() ? it->second : (trigger ? 1 : 16);
    }

    // The four maps share their keys and are emptied together. The octave and the channel rotation
    // carry on.
    void clearMaps (KeyboardNoteState& k)
    {
        k.held.clear();
        k.channels.clear();
        k.triggerKeys.clear();
        k.recordStarts.clear();
    }

    void stepOctave (KeyTarget& t, int delta)
    {
        auto& k = t.keys.keyboard;
        // The note-offs go out before the maps are cleared, because both the channel and the route
        // are looked up there. Clearing also forgets the record starts, so a note cut by an octave
        // step is not recorded.
        for (const auto& [code, note] : k.held)
            sendKeyboardMidi (t, code, noteOff (channelOf (k, code, false), note));
        clearMaps (k);
        k.octave += delta;
        t.roll.repaint();
    }

    double currentBeat (KeyTarget& t) { return readTransport (t.roll.processor).playheadBeat; }
} // namespace

// At octave 3 on QWERTY, 'z' has offset 0 and gives 3 x 12 = 36, while 'q' has offset 0 + 12 and
// gives 48. The rows overlap by five semitones: ',' at lower offset 12 also gives 48.
int computerKeyToNote (int layout, int octave, int keyCode)
{
    if (keyCode <= 0 || keyCode > 0xFFFF)
        return -1;
    // An out-of-range layout setting is pulled to the nearest table, which keeps the row index
    // valid.
    const int l = juce::jlimit (0, 2, layout);
    auto c = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) keyCode);
    if (l == 1)
        c = azertyDigit (c);
    int offset = rowOffset (lowerRows[l], c);
    if (offset < 0)
    {
        offset = rowOffset (upperRows[l], c);
        if (offset >= 0)
            offset += 12;
    }
    if (offset < 0)
        return -1;
    const int note = octave * 12 + offset;
    return note >= 0 && note <= 124 ? note : -1; // octave 8's top key is the highest note played
}

void routeKeyboardMidi (KeyTarget& t, const juce::MidiMessage& m)
{
    auto* p = t.roll.processor;
    if (p == nullptr)
        return;
    // In TRIGGER playback the key's notes take the live input's ring: the audio thread adds them to
    // the next block's MIDI at offset 0, where they fire cues as a MIDI input's notes would. That ring
    // is the keyboard's one trigger route.
    if (p->getPlaybackMode() == triggerPlayback)
    {
        if (m.isNoteOnOrOff())
            t.keys.midi.sendLive (p, m);
        return;
    }
    t.keys.midi.sendUi (p, m);
}

void sendKeyboardMidi (KeyTarget& t, int keyCode, const juce::MidiMessage& m)
{
    auto* p = t.roll.processor;
    if (p == nullptr)
        return;
    // Goes by the mode at the press, not the present one: if playback changes while a key is held,
    // its note-off still reaches the ring that took its note-on.
    if (t.keys.keyboard.triggerKeys.count (keyCode) > 0)
    {
        if (m.isNoteOnOrOff())
            t.keys.midi.sendLive (p, m);
        return;
    }
    t.keys.midi.sendUi (p, m);
}

bool computerKeyDown (KeyTarget& t, const juce::KeyPress& key)
{
    auto* p = t.roll.processor;
    if (!t.keys.keyboardMidiOn || p == nullptr || key.getModifiers().isCtrlDown())
        return false;
    auto& k = t.keys.keyboard;
    const int code = key.getKeyCode();
    // The octave keys are the keyboard's own while it plays: at either end they are still taken,
    // so they never fall through to the zoom shortcuts.
    if (isOctaveDown (code))
    {
        if (k.octave > 0)
            stepOctave (t, -1);
        return true;
    }
    if (isOctaveUp (code))
    {
        if (k.octave < 8)
            stepOctave (t, +1);
        return true;
    }

    const int note = computerKeyToNote (AppSettings::instance().keyboardLayout, k.octave, code);
    if (note < 0 || k.held.count (code) > 0)
        return false; // a held key repeats nothing

    // Held keys get separate channels, so a bend on one does not move the others. After 15 comes 2
    // again: a fifteenth key in a row shares the channel of the first.
    const int channel = k.nextChannel;
    k.nextChannel = k.nextChannel >= 15 ? 2 : k.nextChannel + 1;
    k.held[code] = note;
    k.channels[code] = channel;
    if (p->getPlaybackMode() == triggerPlayback)
        k.triggerKeys.insert (code);
    else
        k.triggerKeys.erase (code);

    // The bend is centred before the note-on, so the note does not start at a pitch left over on a
    // reused channel.
    routeKeyboardMidi (t, bendCentre (channel));
    routeKeyboardMidi (t, juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100));
    // Only a key pressed while recording is armed gets a start beat; without one its release
    // queues no recorded note.
    if (p->getTriggerBlock().record.armed.load())
        k.recordStarts[code] = currentBeat (t);
    t.roll.repaint();
    return true;
}

bool releaseUpKeyboardKeys (KeyTarget& t)
{
    auto* p = t.roll.processor;
    auto& k = t.keys.keyboard;
    if (!t.keys.keyboardMidiOn || p == nullptr || k.held.empty())
        return false;
    const bool trigger = p->getPlaybackMode() == triggerPlayback;
    // Codes are collected first, because erasing from the held map while iterating over it would
    // invalidate the iterator.
    std::vector<int> up;
    for (const auto& [code, note] : k.held)
        if (!t.keys.isKeyDown (code))
            up.push_back (code);
    for (int code : up)
    {
        const int note = k.held[code];
        const int channel = channelOf (k, code, trigger);
        sendKeyboardMidi (t, code, noteOff (channel, note));
        sendKeyboardMidi (t, code, bendCentre (channel));
        if (const auto start = k.recordStarts.find (code); start != k.recordStarts.end())
        {
            // A short tap is stretched to 1/32 beat: pressed at 4.0 and released at 4.01, it is
            // stored as 0.03125 long. The same floor applies when the playhead has moved back and
            // the difference is negative. Lengths of 64 beats or more are not recorded.
            const double length = std::max (1.0 / 32.0, currentBeat (t) - start->second);
            if (length < 64.0 && p->getTriggerBlock().recorder.isRecording())
            {
                NoteData n;
                n.noteNumber = note;
                n.velocity = 100;
                n.startBeat = start->second;
                n.lengthBeats = length;
                p->queueKeyboardRecordedNote (std::move (n));
            }
            k.recordStarts.erase (start);
        }
        k.held.erase (code);
        k.channels.erase (code);
        k.triggerKeys.erase (code);
    }
    if (up.empty())
        return false;
    t.roll.repaint();
    return true;
}

// Does not look at keyboardMidiOn, so it can still end notes once the keyboard has been switched
// off. Nothing is queued for recording here.
void releaseKeyboardNotes (KeyTarget& t)
{
    auto* p = t.roll.processor;
    auto& k = t.keys.keyboard;
    if (p == nullptr || k.held.empty())
        return;
    const bool trigger = p->getPlaybackMode() == triggerPlayback;
    for (const auto& [code, note] : k.held)
    {
        const int channel = channelOf (k, code, trigger);
        sendKeyboardMidi (t, code, noteOff (channel, note));
        sendKeyboardMidi (t, code, bendCentre (channel));
    }
    clearMaps (k);
}

} // namespace quillotone
