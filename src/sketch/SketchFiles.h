#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Naming, placing and pruning of sketch files and their autosave copies. Pure file and text work:
// the editor's file actions decide when to call these.
namespace quillotone
{
    inline constexpr const char* kSketchExtension = ".qo";
    inline constexpr const char* kAutosaveMarker = "-autosave-";
    inline constexpr const char* kAutosaveFolderName = "Autosaves";

    // The name a sketch is shown under: the text after the last slash or backslash, cut before the
    // last dot when that dot is not the name's first character (".qo" alone keeps its dot).
    juce::String sketchDisplayName (const juce::String& path);

    // The path with its extension forced to ".qo" (compared without regard to case).
    juce::File withSketchExtension (const juce::File& file);

    // Cuts an earlier "-autosave-" + stamp ("%Y%m%d-%H%M%S") off a base name: the first marker with at
    // least one character before it and a complete stamp after it. Markers without a stamp are
    // passed over.
    juce::String stripAutosaveStamp (const juce::String& base);

    // True when name is exactly base + "-autosave-" + a complete stamp + ".qo".
    bool isAutosaveOf (const juce::String& fileName, const juce::String& base);

    // "%Y%m%d-%H%M%S" in local time.
    juce::String autosaveStamp (juce::Time localTime);

    struct AutosaveTarget
    {
        juce::File folder;
        juce::String base; // legal file name, without marker and stamp
    };

    // Where the autosave of the current sketch goes and under which base name.
    // - sketchFile: the current sketch file (may be empty or missing);
    // - appData: the application-data folder; copies go to its "Autosaves" unless nextToSketch is on
    //   and the sketch file exists;
    // - instanceName and tag name untitled sketches.
    // Sketches in the shared folder carry a short digest of their own folder after the name, so two
    // sketches called alike in different folders keep separate autosave histories.
    AutosaveTarget chooseAutosaveTarget (const juce::String& sketchFile, const juce::File& appData, bool nextToSketch,
                                         const juce::String& instanceName, const juce::String& tag);

    // Eight hexadecimal digits that stay the same for a folder path from run to run.
    juce::String folderDigest (const juce::File& folder);

    // The autosaves of one base name in a folder (files only, not recursive), oldest first by
    // modification time (an unreadable time counts as 0; equal times by name).
    std::vector<juce::File> listAutosaves (const juce::File& folder, const juce::String& base);

    // Deletes the oldest autosaves of the base name until keep remain. Returns how many went. The
    // spared file (the sketch being worked on, which may itself be named like an autosave) is
    // neither counted nor deleted.
    int pruneAutosaves (const juce::File& folder, const juce::String& base, int keep, const juce::File& spared = {});

    // A random tag naming one editor's untitled autosaves: 0..65535 in lower-case hex.
    juce::String makeAutosaveTag (juce::Random& random);
} // namespace quillotone
