#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// The notes clip ("QuillotoneNotes", format "quillotone-notes/v1") as the tool writes it, and its
// publishing: the target is never seen half written, an identical cached clip is reused untouched
// and a damaged cached clip is repaired.
namespace quillotone::extracttool
{
    inline constexpr const char* kClipFormat = "quillotone-notes/v1";

    struct ClipHeader
    {
        juce::String appVersion;
        juce::String patternName;
        juce::String key;
        double bpm = 120.0;
        int meterNumerator = 4;
        int meterDenominator = 4;
    };

    // The note in the sketch's short-key note encoding.
    std::unique_ptr<juce::XmlElement> writeNoteElement (const NoteData& note);

    // The clip document as text: the framework's default XML form (declaration naming UTF-8,
    // CR LF line ends, attributes wrapped at 60 characters).
    juce::String writeNotesFile (const std::vector<NoteData>& notes, const ClipHeader& header);

    struct PublishResult
    {
        bool targetExisted = false;
        bool repaired = false;
        juce::String error;
    };

    // Puts the clip text at target through a temporary file beside it. In cache mode an identical
    // target is a hit (nothing written) and a different one is replaced; otherwise an existing
    // target is replaced only with overwrite. True when the target now holds the clip.
    bool publishClipFile (const juce::File& target, const juce::String& clipText, bool cacheMode, bool overwrite,
                          PublishResult& result);
} // namespace quillotone::extracttool
