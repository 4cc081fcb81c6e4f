#pragma once

#include "model/NoteSequence.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

// The stored-states section "States" of a note sequence, the notes clip ("QuillotoneNotes") and
// its digest, the sketch identity record and the tempo reader.
namespace quillotone
{
    class DeferredNotes;

    // The "States" element of the sequence's stored states, or null when it has none. The list is
    // taken under the sequence's lock and built from that snapshot without it.
    // With deferred, the states' notes sections are placeholders for it to encode later.
    std::unique_ptr<juce::XmlElement> writeSequenceStates (NoteSequence& sequence, DeferredNotes* deferred = nullptr);

    // Replaces the sequence's stored states with those of the element; null leaves it without states
    // (current 0, next 1). States without an id above 0, with an id an earlier state already has, or
    // beyond the sequence's state limit are dropped.
    void readSequenceStates (NoteSequence& sequence, const juce::XmlElement* states);

    // What the notes clip says about the notes besides the notes themselves.
    struct NotesClipInfo
    {
        juce::String appVersion;
        juce::String patternName;
        juce::String key;
        double tempo = 120.0; // beats per minute
        int meterNumerator = 4;
        int meterDenominator = 4;
    };

    inline constexpr const char* kNotesClipFormat = "quillotone-notes/v1";

    // The clip document as text in the framework's default XML form (declaration, CR LF line ends,
    // attributes wrapped after 60 characters): what is hashed and what clip files hold.
    juce::String writeNotesClip (const std::vector<NoteData>& notes, const NotesClipInfo& info);
    // The clip root's attributes ("QuillotoneNotes" without its notes section).
    void writeNotesClipAttributes (juce::XmlElement& root, int noteCount, const NotesClipInfo& info);

    // SHA-256 of the bytes as 64 lower-case hex digits.
    juce::String sha256Hex (const void* data, std::size_t size);
    juce::String sha256Hex (const juce::String& utf8Text); // over the UTF-8 bytes, no terminating zero

    // Who a sketch is and which revision it is at; all empty in a new record.
    struct SketchIdentity
    {
        juce::String sketchId;
        juce::String revisionId;
        juce::String parentRevisionId;
        juce::String revisionKind;
        juce::String createdAt;

        bool operator== (const SketchIdentity&) const = default;
    };

    // A loaded identity with a sketch id is kept; anything else gives a fresh identity: a new random
    // dashed UUID and empty revision fields.
    SketchIdentity makeSketchIdentity (const std::optional<SketchIdentity>& loaded);

    // A new sketch id: a random UUID in its dashed, lower-case form.
    juce::String newSketchUuid();

    // "tempoBpm" of the root when it is a number above 0, clamped to 20..999; otherwise none.
    std::optional<double> readSketchTempo (const juce::XmlElement& root);
} // namespace quillotone
