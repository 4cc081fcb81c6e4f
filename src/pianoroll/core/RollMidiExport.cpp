// The roll's MIDI export: which notes and which stretch of beats go into the temporary MIDI file
// that a drag-out and the editor's "Export MIDI File" both use, so a dragged and a saved file of
// the same sketch are the same.
#include "pianoroll/PianoRollEditor.h"

#include "export/MidiFileExport.h"
#include "export/NoteFileActions.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <algorithm>

namespace
{
    enum ExportRange
    {
        wholeSketch = 0,
        loop = 1,
        selection = 2,
        song = 3,
    };
} // namespace

juce::File PianoRollEditor::writeExportDragFile (int mode)
{
    const auto& settings = AppSettings::instance();
    MidiExportOptions options;
    if (processor != nullptr)
        options = makeMidiExportOptions (*processor, settings);
    else
    {
        options.layout = resolveMidiExportLayout (settings.exportMidiFormat, false, 0, false);
        options.bendRange = juce::jlimit (1, 96, settings.exportBendRange);
        options.includePressure = settings.exportIncludePressure;
        options.includeSlide = settings.exportIncludeSlide;
        options.includePan = settings.exportIncludePan;
        options.oneTrackPerChannel = settings.exportOneTrackPerChannel;
    }

    // The selected, sounding notes in id order; their span is the range.
    auto selectedNotes = [this]
    {
        std::vector<NoteData> kept;
        for (int id : state.selection.noteIds)
            if (const auto found = sequence->findNote (id); found.has_value() && !found->ghosted)
                kept.push_back (*found);
        return kept;
    };
    auto span = [] (const std::vector<NoteData>& notes)
    {
        double start = 0.0, end = 0.0;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            start = i == 0 ? notes[i].startBeat : std::min (start, notes[i].startBeat);
            end = i == 0 ? notes[i].startBeat + notes[i].lengthBeats
                         : std::max (end, notes[i].startBeat + notes[i].lengthBeats);
        }
        return std::pair {start, end};
    };

    const int range = settings.exportMidiRange;
    const bool selectionWanted = mode == 1 || (mode == 0 && range == selection);
    if (selectionWanted)
    {
        auto notes = selectedNotes();
        const auto [start, end] = span (notes);
        if (!notes.empty() && end > start)
        {
            options.rangeStart = start;
            options.rangeEnd = end;
            return writeExportMidiTempFile (notes, options);
        }
        // Only the selection was asked for, and there is none worth writing.
        if (mode == 1)
            return {};
    }
    // Past this point the selection range is the whole sketch.
    if (range == selection)
        options.rangeStart = 0.0, options.rangeEnd = -1.0;

    if (range == song && processor != nullptr && processor->getPlaylistFlags().playlistMode.load()
        && !processor->isPlaylistTrivial())
    {
        processor->refreshPlaylistSequence();
        return writeExportMidiTempFile (processor->getPlaylistSequence().getNotes(), options);
    }
    return writeExportMidiTempFile (sequence->getNotes(), options);
}
