// The roll's MIDI export: which notes and which stretch of beats go into the temporary MIDI file
// that a drag-out and the editor's "Export MIDI File" both use, so a dragged and a saved file of
// the same sketch are the same.
#include "pianoroll/PianoRollEditor.h"

#include "export/MidiFileExport.h"
#include "export/NoteFileActions.h"
#include "pianoroll/core/RollGeometry.h"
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

namespace
{
    // Without a processor: tempo 120, channels 1..8 and no track name stay.
    MidiExportOptions exportOptionsFor (QuillotoneAudioProcessor* processor, const AppSettings& settings)
    {
        if (processor != nullptr)
            return makeMidiExportOptions (*processor, settings);
        MidiExportOptions options;
        options.layout = resolveMidiExportLayout (settings.exportMidiFormat, false, 0, false);
        options.bendRange = juce::jlimit (1, 96, settings.exportBendRange);
        options.includePressure = settings.exportIncludePressure;
        options.includeSlide = settings.exportIncludeSlide;
        options.includePan = settings.exportIncludePan;
        options.oneTrackPerChannel = settings.exportOneTrackPerChannel;
        return options;
    }
} // namespace

juce::String PianoRollEditor::getDragMidiHoverText()
{
    const auto& settings = AppSettings::instance();
    DragMidiHoverInputs in;
    in.exportRange = settings.exportMidiRange;
    in.songExists = hasRenderRange (song);
    in.loopExists = hasRenderRange (loop);
    // Something a drag would write: a note that survives the export's filtering, or the song.
    MidiExportOptions whole;
    in.hasRenderableNotes = hasRenderableNotes()
                            && ((in.exportRange == song && in.songExists) || hasExportableNotes (getModel().localNotes, whole));
    in.selectedCount = countSelectedNotes(); // what the DRAG MIDI control's own drag takes
    in.layout = exportOptionsFor (processor, settings).layout;
    in.bendRange = settings.exportBendRange;
    return dragMidiHoverText (in);
}

juce::String PianoRollEditor::describeDragMidiExport() { return getDragMidiHoverText(); }

int PianoRollEditor::countSelectedNotes() const
{
    return (int) std::count_if (model.localNotes.begin(), model.localNotes.end(), [this] (const NoteData& n)
                                { return state.selection.noteIds.count (n.id) != 0 && !n.ghosted; });
}

int PianoRollEditor::countExportSelection() const
{
    if (state.selection.noteIds.empty())
        return 0; // a primary note alone is no selection to export
    const int sounding = countSelectedNotes();
    if (sounding >= 2)
        return sounding;
    return sounding == 1 && AppSettings::instance().exportMidiRange == selection ? 1 : 0;
}

juce::File PianoRollEditor::writeExportDragFile (int mode, int layout)
{
    const auto& settings = AppSettings::instance();
    auto options = exportOptionsFor (processor, settings);
    if (layout >= 0)
        options.layout = layout;
    // Copied under the sequence's lock, which is held only for the copy.
    const auto ccLanes = sequence->getCCLanes();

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
    // The loop is the roll's: from its start to the sketch's end, when that range exists.
    if (range == loop)
    {
        options.rangeStart = options.rangeEnd = -1.0;
        if (hasRenderRange (loop))
        {
            options.rangeStart = state.loopStart;
            options.rangeEnd = quillotone::getSketchLengthBeats (getView(), state, getModel().localNotes, isPlaying());
        }
    }
    const bool selectionWanted = mode == 1 || (mode == 0 && range == selection);
    if (selectionWanted)
    {
        auto notes = selectedNotes();
        const auto [start, end] = span (notes);
        if (!notes.empty() && end > start)
        {
            options.rangeStart = start;
            options.rangeEnd = end;
            return writeExportMidiTempFile (notes, options, ccLanes);
        }
        // Only the selection was asked for, and there is none worth writing.
        if (mode == 1)
            return {};
    }
    // Past this point the selection range is the whole sketch.
    if (range == selection)
        options.rangeStart = -1.0, options.rangeEnd = -1.0;

    if (range == song && processor != nullptr && processor->getPlaylistFlags().playlistMode.load()
        && !processor->isPlaylistTrivial())
    {
        std::vector<NoteData> arrangement;
        processor->getRenderNotes (arrangement);
        return writeExportMidiTempFile (arrangement, options, ccLanes);
    }
    return writeExportMidiTempFile (sequence->getNotes(), options, ccLanes);
}
