#pragma once

#include "export/FileChooserRequest.h"
#include "export/MidiFileExport.h"
#include "export/MpeSketchFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class AppSettings;
class QuillotoneAudioProcessor;

// The choosers of Import and Merge: titles "Import MIDI / MPE File" and "Merge MIDI / MPE File",
// filter "*.mid;*.midi;*.mpe", the given start folder, the native dialog.
std::unique_ptr<juce::FileChooser> makeImportNotesChooser (const juce::File& startFolder);
std::unique_ptr<juce::FileChooser> makeMergeNotesChooser (const juce::File& startFolder);

// The export options the settings, the processor and the sketch give (the roll's export narrows the
// range to the loop or the selection).
MidiExportOptions makeMidiExportOptions (QuillotoneAudioProcessor& processor, const AppSettings& settings);

// The main editor's note-file actions: "Export MIDI File", "Export MPE File", Import (a file's notes
// replace the sketch's) and Merge (they are added). Choosers, message boxes and what only the piano
// roll knows come through hooks, so the actions run without a window in tests. Message thread only.
class NoteFileActions
{
public:
    using ChooserRequest = FileChooserRequest;
    using ChooserCallback = FileChooserCallback;

    struct Hooks
    {
        // Default: the framework's asynchronous native chooser (save mode never asks about
        // overwriting: the chosen file is replaced).
        ChooseFileHook chooseFile;
        // Defaults: the framework's asynchronous warning and information boxes.
        std::function<void (const juce::String&title, const juce::String&text)> showWarning, showInfo;
        std::function<void()> repaintRoll;
        // The notes an export writes; default: the sketch's live notes (no arrangement yet).
        std::function<std::vector<NoteData>()> renderNotes;
        // The MIDI file the roll's export makes (scope 0) in a layout (-1: the one in force); default:
        // built from the export settings, the processor's tempo and channel range and the sketch's
        // time signature.
        std::function<juce::File (int layout)> writeExportFile;
        // Whether this is the standalone program; default: the framework's answer.
        std::function<bool()> isStandalone;
    };

    NoteFileActions (QuillotoneAudioProcessor& processor, AppSettings& settings, Hooks hooks = {});
    ~NoteFileActions();

    // The layout in force and the export chooser's title, e.g. "Export MIDI File (MPE)".
    int resolveExportLayout() const;
    juce::String exportMidiTitle (int layout = -1) const;
    // The export options the settings, the processor and the sketch give.
    MidiExportOptions makeExportOptions() const;

    // Where the file choosers go from now on (tests answer them; empty: the framework's dialogs).
    void setChooseFile (ChooseFileHook hook) { hooks.chooseFile = std::move (hook); }

    // The chooser, then the file; a layout of 0..4 (as the export modal shows it) is the one
    // written and named, -1 the one the settings resolve.
    void exportMidiFile (int layout = -1);
    void exportMidiFileTo (const juce::File& chosen, int layout = -1);
    void exportMpeSketch();
    void exportMpeSketchTo (const juce::File& chosen);
    void importNotesFile();
    void mergeNotesFile();
    // What Import and Merge do once a file is chosen; false when the sketch was left alone.
    bool applyNotesFile (const juce::File& file, bool replace);

    static constexpr const char* exportMidiFailure =
        "Quillotone could not save the MIDI file. Check the folder permissions and free space.";
    static constexpr const char* exportMpeFailure =
        "Quillotone could not write the selected file. Check the folder permissions and free space.";

private:
    using ChooserFactory = std::unique_ptr<juce::FileChooser> (*) (const juce::File&);
    // makeChooser (when given) builds the framework chooser of the default path.
    void choose (const ChooserRequest& request, ChooserCallback callback, ChooserFactory makeChooser = nullptr);
    void warn (const juce::String& title, const juce::String& text);
    void inform (const juce::String& title, const juce::String& text);
    std::vector<NoteData> renderNotes();
    juce::File writeExportFile (int layout);

    QuillotoneAudioProcessor& processor;
    AppSettings& settings;
    Hooks hooks;
    std::unique_ptr<juce::FileChooser> openFileChooser, saveFileChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NoteFileActions)
    JUCE_DECLARE_NON_COPYABLE (NoteFileActions)
};
