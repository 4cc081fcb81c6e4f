#include "export/MidiFileExport.h"

#include "export/NoteEventRender.h"

#include "model/NoteSequence.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
    constexpr int mpeFirstMember = 2, mpeLastMember = 15; // the play engine's lower zone
    constexpr int managerBendRange = 2;

    using quillotone::ExportNote;

    void renderNotesOnly (juce::MidiMessageSequence& out, const std::vector<ExportNote>& notes)
    {
        constexpr double tpq = MidiExportOptions::ticksPerQuarterNote;
        for (const auto& e : notes)
        {
            const int n = juce::jlimit (0, 127, e.note.noteNumber);
            out.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) juce::jlimit (1, 127, e.note.velocity)), tpq * e.exportStart);
            out.addEvent (juce::MidiMessage::noteOff (1, n, (juce::uint8) juce::jlimit (0, 127, e.note.releaseVelocity)),
                          tpq * e.exportEnd());
        }
    }

    // MPE lower zone: the zone and bend ranges as registered parameters, then one note per member
    // channel, the longest-free one first so release tails of one note never meet the next (with
    // every channel busy the one that frees soonest is shared); curves sampled as in the per-note
    // layout.
    void renderMpe (juce::MidiMessageSequence& out, std::vector<ExportNote>& notes, const MidiExportOptions& o)
    {
        const int range = juce::jlimit (1, 96, o.bendRange);
        quillotone::addRpnToSequence (out, 1, 6, mpeLastMember - 1, 0.0);
        quillotone::addRpnToSequence (out, 1, 0, managerBendRange, 0.0);
        for (int ch = mpeFirstMember; ch <= mpeLastMember; ++ch)
            quillotone::addRpnToSequence (out, ch, 0, range, 0.0);

        constexpr int count = mpeLastMember - mpeFirstMember + 1;
        std::vector<double> busyUntil ((size_t) count, 0.0), releasedAt ((size_t) count, -1.0);
        for (auto& e : notes)
        {
            int best = -1;
            for (int i = 0; i < count; ++i)
                if (busyUntil[(size_t) i] <= e.exportStart + 1e-9
                    && (best < 0 || releasedAt[(size_t) i] < releasedAt[(size_t) best]))
                    best = i;
            if (best < 0)
            {
                best = 0;
                for (int i = 1; i < count; ++i)
                    if (busyUntil[(size_t) i] < busyUntil[(size_t) best])
                        best = i;
            }
            busyUntil[(size_t) best] = std::max (busyUntil[(size_t) best], e.exportEnd());
            releasedAt[(size_t) best] = e.exportEnd();
            e.channel = mpeFirstMember + best;
        }
        // Each note keeps the member channel chosen above.
        for (auto& e : notes)
            e.note.outputChannel = e.channel;
        quillotone::ChannelWalk walk;
        quillotone::renderNoteCurves (out, notes, o, walk);
    }
} // namespace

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
    if (exportMidiFormat >= 0 && exportMidiFormat <= 4)
        return exportMidiFormat;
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

juce::MidiFile buildExportMidiFile (const std::vector<NoteData>& notes, const MidiExportOptions& o)
{
    auto chosen = quillotone::collectExportNotes (notes, o);
    auto options = o;
    options.bendRange = juce::jlimit (1, 96, o.bendRange);

    juce::MidiMessageSequence all;
    switch (o.layout)
    {
        case (int)MidiExportLayout::notesOnly:
            renderNotesOnly (all, chosen);
            break;
        case (int)MidiExportLayout::noteSteps:
            quillotone::renderSteppedNotes (all, chosen, options);
            break;
        case (int)MidiExportLayout::bendLane:
            quillotone::renderSharedBend (all, chosen, options);
            break;
        case (int)MidiExportLayout::multiChannel:
            quillotone::assignExportChannels (all, chosen, options);
            break;
        default:
            renderMpe (all, chosen, options);
            break;
    }
    all.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (MidiExportOptions::ticksPerQuarterNote);

    juce::MidiMessageSequence conductor;
    auto trackName = juce::MidiMessage::textMetaEvent (3, "Quillotone");
    trackName.setTimeStamp (0.0);
    conductor.addEvent (trackName);
    const double bpm = std::isfinite (o.tempoBpm) ? juce::jlimit (20.0, 999.0, o.tempoBpm) : 120.0;
    auto tempo = juce::MidiMessage::tempoMetaEvent ((int)std::round (60000000.0 / bpm));
    tempo.setTimeStamp (0.0);
    conductor.addEvent (tempo);
    int den = 1;
    while (den < o.timeSigDenominator && den < 64)
        den *= 2;
    auto sig = juce::MidiMessage::timeSignatureMetaEvent (juce::jlimit (1, 32, o.timeSigNumerator), den);
    sig.setTimeStamp (0.0);
    conductor.addEvent (sig);
    file.addTrack (conductor);

    if (o.oneTrackPerChannel)
    {
        std::map<int, juce::MidiMessageSequence> perChannel;
        for (const auto* e : all)
            perChannel[e->message.getChannel()].addEvent (e->message);
        for (auto& [ch, seq] : perChannel)
            file.addTrack (seq);
    }
    else
        file.addTrack (all);
    return file;
}

juce::MemoryBlock midiFileToBytes (const juce::MidiFile& file)
{
    juce::MemoryOutputStream out;
    if (!file.writeTo (out, file.getNumTracks() == 1 ? 0 : 1))
        return {};
    return out.getMemoryBlock();
}

juce::File writeExportMidiTempFile (const std::vector<NoteData>& notes, const MidiExportOptions& options)
{
    if (!hasExportableNotes (notes, options))
        return {};
    const auto tempFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // Old export files go, but not recent ones: a drag from a moment ago may still be reading one.
    const auto cutoff = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (10.0);
    for (const auto& old : tempFolder.findChildFiles (juce::File::findFiles, false, "Quillotone_export*.mid"))
        if (old.getLastModificationTime() < cutoff)
            old.deleteFile();

    const auto bytes = midiFileToBytes (buildExportMidiFile (notes, options));
    if (bytes.isEmpty())
        return {};
    const auto target = tempFolder.getNonexistentChildFile ("Quillotone_export", ".mid", false);
    if (!safefiles::writeDataAtomically (target, bytes))
        return {};
    return target;
}

juce::String withForcedExtension (const juce::String& path, const juce::String& ext)
{
    const int dot = path.lastIndexOfChar ('.');
    const int sep = std::max (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    const bool hasExt = dot > sep;
    if (hasExt && path.substring (dot).equalsIgnoreCase (ext))
        return path;
    return (hasExt ? path.substring (0, dot) : path) + ext;
}
