#pragma once

#include "pianoroll/stamps/Stamp.h"

#include <juce_core/juce_core.h>

#include <vector>

// The stamp library: every stamp of the user folder ("Stamps" in the program's application-data
// folder), then the read-only factory stamps of its "Factory" subfolder, then the stamps saved since
// the last rescan; and the distinct lower-cased tags they carry. The browser, the Save as Pattern
// form, the card menu and the placement keep indices into `stamps`. One per process, created on
// first use; message thread only (no lock).
namespace quillotone
{
    // The user stamp folder and its factory subfolder (neither is created here).
    juce::File userStampFolder();
    juce::File factoryStampFolder();

    // A stamp name as a file's base name: space and / \ : * ? " < > | become "_", every other
    // character outside letters, digits, "_" and "-" goes, and nothing left is "stamp".
    juce::String stampFileBaseName (const juce::String& name);

    struct StampStore
    {
        std::vector<Stamp> stamps;
        juce::StringArray tags; // lower-cased, distinct, ascending by ordinal comparison

        int stampCount() const noexcept { return (int) stamps.size(); }
        bool isValidIndex (int i) const noexcept { return i >= 0 && i < stampCount(); }

        // Forgets every stamp, makes the user folder when missing, loads it, then the factory folder
        // when there is one, and rebuilds the tags.
        void rescanStampLibrary();
        // Appends the stamps of the ".qokstamp" files directly in the folder, in file-name order
        // ignoring case (so the order is the same on every file system); stamps without notes are
        // dropped.
        void loadStampFolder (const juce::File& folder, bool factory);
        // Gives the stamp a new file in the user folder (never an existing name: "_2", "_3" …), the
        // time as its date, fresh bounds, writes it and, only when the write worked, lists a copy
        // and rebuilds the tags. False with the reason when it could not be written.
        bool saveStamp (Stamp&, juce::String* reason = nullptr);
        void collectStampTags();
        // The stamps to show, in library order: the search text against the name and the tags as a
        // substring ignoring case, the tag filter equal to one tag ignoring case; either empty
        // passes everything.
        std::vector<int> filterStampList (const juce::String& search, const juce::String& tagFilter) const;

        // The card menu's edits. Rename and retag rewrite a user stamp's file and keep the old name
        // or tags when that fails (false with the reason); factory stamps change in memory only.
        bool renameStamp (int index, const juce::String& name, juce::String* reason = nullptr);
        bool retagStamp (int index, const juce::StringArray& tags, juce::String* reason = nullptr);
        // Erases the record (later ones move down) after deleting a user stamp's file; a factory
        // stamp's file is never deleted. False, with the record kept, when the file stays on disk.
        bool deleteStamp (int index);
    };

    StampStore& getStampStore();

    // "Could not save the pattern: " and the reason.
    juce::String stampSaveFailureText (const juce::String& reason);
} // namespace quillotone
