/*
 * Turns the sketch's notes into a MIDI file and puts it on disk, in memory or into a temporary
 * file for dragging. The notes that pass the range and ghosting filter go to one layout renderer,
 * which adds its events to a single sequence; CC lanes follow, and the sequence is then sorted
 * and, on request, split by channel. The temporary-file export chains these parts: check for
 * notes, pick a name, build, write. The remaining functions choose the layout and word the texts
 * and paths shown around an export.
 */
#include "export/MidiFileExport.h"

#include "export/NoteEventRender.h"

#include "model/NoteSequence.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

juce::String midiExportLayoutLabel (int layout)
{
    switch (layout)
    {
        case 0:
            return "Notes only";
        case 1:
            return "Note steps";
        case 2:
            return "Bend lane";
        case 3:
            return "MPE";
        case 4:
            return "Multi-channel";
        default:
            return {};
    }
}

int resolveMidiExportLayout (int exportMidiFormat, bool hasProcessor, int midiOutputMode, bool multiChannelOut)
{
    // Any value outside 0..4, such as -1, means automatic and falls through to the checks below.
    if (exportMidiFormat >= 0 && exportMidiFormat <= 4)
        return exportMidiFormat;
    // The two arguments read below describe a processor, so they are ignored when there is none.
    // If both apply, output mode 1 wins over multi-channel output.
    if (!hasProcessor)
        return (int)MidiExportLayout::mpe;
    if (midiOutputMode == 1)
        return (int)MidiExportLayout::bendLane;
    if (multiChannelOut)
        return (int)MidiExportLayout::multiChannel;
    return (int)MidiExportLayout::mpe;
}

bool hasExportableNotes (const std::vector<NoteData>& notes, const MidiExportOptions& options)
{
    return !quillotone::collectExportNotes (notes, options).empty();
}

namespace
{
    juce::MidiMessage metaAtZero (std::initializer_list<juce::uint8> bytes)
    {
        const std::vector<juce::uint8> data (bytes);
        juce::MidiMessage m (data.data(), (int) data.size(), 0.0);
        return m;
    }

    // FF 51 03 and the microseconds per quarter note, most significant byte first.
    juce::MidiMessage tempoEvent (double tempoBpm)
    {
        // The finite test comes first because clamping a NaN gives back the NaN. The lower limit
        // also keeps the value within three bytes: 20 BPM is 3,000,000 microseconds, while 120 BPM
        // is 500,000, written 07 A1 20.
        const double bpm = std::isfinite (tempoBpm) ? std::clamp (tempoBpm, 20.0, 999.0) : 120.0;
        const auto us = (juce::uint32) std::llround (60000000.0 / bpm);
        return metaAtZero ({0xff, 0x51, 0x03, (juce::uint8) (us >> 16), (juce::uint8) (us >> 8), (juce::uint8) us});
    }

    // FF 58 04 nn dd 01 60: dd is the smallest power of two reaching the denominator.
    juce::MidiMessage timeSignatureEvent (int numerator, int denominator)
    {
        const int nn = std::clamp (numerator, 1, 255);
        // Zero and negative denominators count as 1, giving dd 0. A denominator of 6 is no power
        // of two and gives dd 3, that is 8.
        const long long den = std::max (1, denominator);
        int dd = 0;
        while ((1LL << dd) < den)
            ++dd;
        return metaAtZero ({0xff, 0x58, 0x04, (juce::uint8) nn, (juce::uint8) dd, 0x01, 0x60});
    }

    juce::MidiMessage trackNameEvent (const juce::String& name)
    {
        auto m = juce::MidiMessage::textMetaEvent (3, name.toRawUTF8());
        m.setTimeStamp (0.0);
        return m;
    }
} // namespace

juce::MidiFile buildExportMidiFile (const std::vector<NoteData>& notes, const MidiExportOptions& o,
                                    const std::vector<CCAutomationLane>& ccLanes)
{
    auto chosen = quillotone::collectExportNotes (notes, o);
    // The renderers get a copy with the bend range held to 1..96; the rest of the options pass
    // through unchanged.
    auto options = o;
    options.bendRange = juce::jlimit (1, 96, o.bendRange);

    juce::MidiMessageSequence all;
    all.addEvent (tempoEvent (o.tempoBpm));
    all.addEvent (timeSignatureEvent (o.timeSigNumerator, o.timeSigDenominator));
    if (o.trackName.isNotEmpty())
        all.addEvent (trackNameEvent (o.trackName));

    // Filled by the multi-channel layout alone; the CC lanes receive an empty set from the others.
    std::set<int> usedChannels;
    switch (o.layout)
    {
        case (int)MidiExportLayout::notesOnly:
            quillotone::renderNotesOnly (all, chosen);
            break;
        case (int)MidiExportLayout::noteSteps:
            quillotone::renderSteppedNotes (all, chosen, options);
            break;
        case (int)MidiExportLayout::bendLane:
            quillotone::renderSharedBend (all, chosen, options);
            break;
        case (int)MidiExportLayout::multiChannel:
            usedChannels = quillotone::assignExportChannels (all, chosen, options);
            break;
        default:
            quillotone::renderMpe (all, chosen, options);
            break;
    }
    // Has to follow the layout switch, which fills usedChannels, and precede the sort, which puts
    // the lane events among the notes.
    quillotone::renderCcLanes (all, ccLanes, options, usedChannels);
    // Sorting comes before pairing because a note-on's note-off is looked for among the events
    // after it.
    all.sort();
    all.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (MidiExportOptions::ticksPerQuarterNote);
    if (!o.oneTrackPerChannel)
    {
        file.addTrack (all);
        return file;
    }

    juce::MidiMessageSequence first;
    std::map<int, juce::MidiMessageSequence> perChannel;
    // Walks the sorted sequence, so events sharing a tick keep their relative order within each
    // new track. The map then yields the tracks in ascending channel number.
    for (const auto* e : all)
    {
        const auto* raw = e->message.getRawData();
        if (e->message.getRawDataSize() > 0 && raw[0] == 0xff)
            first.addEvent (e->message);
        else if (e->message.getChannel() >= 1)
            perChannel[e->message.getChannel()].addEvent (e->message);
    }
    first.sort();
    file.addTrack (first);
    for (auto& [ch, seq] : perChannel)
    {
        // After the channel's other tick-0 events: addEvent places it behind them.
        seq.addEvent (trackNameEvent ("Ch " + juce::String (ch)));
        seq.sort();
        // The events were added here as copies of their messages, so the links from note-on to
        // note-off have to be built again for this track.
        seq.updateMatchedPairs();
        file.addTrack (seq);
    }
    return file;
}

juce::MemoryBlock midiFileToBytes (const juce::MidiFile& file)
{
    juce::MemoryOutputStream out;
    if (!file.writeTo (out, 1))
        return {};
    return out.getMemoryBlock();
}

juce::File makeExportTempFile (const juce::String& baseName)
{
    const auto tempFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // Kept for a week: the program that took a drop may read the file long after it.
    const auto now = juce::Time::getCurrentTime().toMilliseconds();
    constexpr juce::int64 week = 7LL * 24 * 60 * 60 * 1000;
    // Looks only at the folder itself, not its subfolders. A base name that does not fit this
    // pattern gives files that are never cleaned up here.
    for (const auto& old : tempFolder.findChildFiles (juce::File::findFiles, false, "Quillotone_*export*.mid"))
    {
        const auto written = old.getLastModificationTime().toMilliseconds();
        // An unreadable time reads as 0 and so counts as old.
        if (written <= 0 || now - written > week)
            old.deleteFile();
    }
    // Only a free name is found; the file itself is not created until the caller writes it.
    for (;;)
    {
        const auto f = tempFolder.getChildFile (baseName + "_" + juce::Uuid().toString() + ".mid");
        if (!f.exists())
            return f;
    }
}

bool writeMidiFileTo (const juce::File& file, const juce::MidiFile& midi)
{
    if (file == juce::File())
        return false;
    bool ok = false;
    {
        // The inner block closes the stream before the deletion below, since some systems refuse
        // to delete a file that is still open.
        juce::FileOutputStream out (file, 16384);
        if (out.openedOk())
        {
            // The stream opens an existing file at its end. Without the rewind and truncation a
            // new export would be appended to the old content, or leave a tail of it.
            out.setPosition (0);
            out.truncate();
            ok = midi.writeTo (out, 1);
            // Buffered bytes may reach the disk only here, so a full disk can show up after
            // writeTo has reported success; the status is therefore read after the flush.
            out.flush();
            ok = ok && out.getStatus().wasOk();
        }
    }
    // Only a regular file is removed: a device named as the target (say /dev/full) stays.
    if (!ok && safefiles::isRegularFile (file))
        file.deleteFile();
    return ok;
}

juce::File writeExportMidiTempFile (const std::vector<NoteData>& notes, const MidiExportOptions& options,
                                    const std::vector<CCAutomationLane>& ccLanes)
{
    // Checked before a name is made, so an export without notes leaves the temporary folder
    // untouched.
    if (!hasExportableNotes (notes, options))
        return {};
    const auto target = makeExportTempFile ("Quillotone_export");
    if (!writeMidiFileTo (target, buildExportMidiFile (notes, options, ccLanes)))
        return {};
    return target;
}

juce::String dragMidiHoverText (const DragMidiHoverInputs& in)
{
    if (!in.hasRenderableNotes)
        return "DRAG MIDI  |  Nothing to export yet  |  Click: export options";
    juce::String what = "the whole sketch";
    // Selected notes take precedence over the range setting. A loop or song range that does not
    // exist, or a selection range with nothing selected, reads as the whole sketch.
    if (in.selectedCount > 0)
        what = juce::String (in.selectedCount) + (in.selectedCount == 1 ? " selected note" : " selected notes");
    else if (in.exportRange == 1 && in.loopExists)
        what = "the loop";
    else if (in.exportRange == 3 && in.songExists)
        what = "the song";
    const auto range = juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + juce::String (in.bendRange);
    juce::String format;
    switch (in.layout)
    {
        case 0: format = "notes only"; break;
        case 1: format = "note steps"; break;
        case 2: format = "bend lane " + range; break;
        case 4: format = "multi-channel " + range; break;
        default: format = "MPE " + range; break;
    }
    return "Drag into your DAW: " + what + ", " + format + "  |  Click: export options";
}

juce::String withForcedExtension (const juce::String& path, const juce::String& ext)
{
    // Both searches give -1 when nothing is found, so "take" has no extension and becomes
    // "take.mid". In "/a.b/take" the dot lies before the last separator and is left alone,
    // "take.wav" becomes "take.mid", and "take.MID" is returned as it is.
    const int dot = path.lastIndexOfChar ('.');
    const int sep = std::max (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    const bool hasExt = dot > sep;
    if (hasExt && path.substring (dot).equalsIgnoreCase (ext))
        return path;
    return (hasExt ? path.substring (0, dot) : path) + ext;
}
