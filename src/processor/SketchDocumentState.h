#pragma once

#include "model/ProgramVersion.h"

#include "model/MusicHelpers.h"
#include "sketch/SequenceStatesXml.h"
#include "sketch/SketchSectionsXml.h"
#include "sketch/NotesTextCache.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// What the processor keeps for its sketch document besides the settings and records it plays from:
// who the sketch is and which revision it is at, the digest cache, the "Mobile" sections carried
// through from the last loaded document, the restore generations and the liveness token the restore
// jobs check, and the flags that tell the editor a load happened.
namespace quillotone
{
    inline constexpr const char* kProgramVersion = programVersion;
    inline constexpr const char* kSketchSchema = "quillotone-sketch/1";
    // Sketches above this many notes carry no digest: rendering and hashing them on every host save
    // would cost too much.
    inline constexpr int kMaxHashedNotes = 20000;

    // Instrument modes of the processor.
    enum InstrumentMode : int
    {
        instrumentNone = 0,
        instrumentSynth = 1,
        instrumentSampler = 2,
        instrumentSoundFont = 3,
        instrumentKit = 4
    };

    struct SketchDigestCache
    {
        juce::String digest; // empty: nothing cached
        std::uint64_t noteVersion = 0;
        int boundPattern = 0;
        // Everything else the notes clip carries, so a change of any of them renders it again.
        double tempo = 0.0;
        std::uint32_t meter = 0;
        juce::String patternName;
    };

    // A document taken for writing: the tree with its notes sections deferred, and the notes clip's
    // digest when the cached one no longer fits (left empty in the tree until it is encoded).
    struct SketchSnapshot
    {
        std::unique_ptr<juce::XmlElement> root;
        DeferredNotes notes;
        bool digestPending = false;
        SharedNoteList digestNotes;
        NotesClipInfo digestInfo;
        SketchDigestCache digestKey;
    };

    struct SketchDocumentState
    {
        SketchIdentity identity;
        std::uint64_t savedNoteVersion = 0;
        juce::String pendingRevisionKind, pendingRevisionId, pendingCreatedAt;
        SketchDigestCache digestCache; // under digestLock
        std::mutex digestLock;
        // Encoded note runs of the last document and of the last notes clip hashed.
        NotesTextCache documentText, clipText;

        // Root sections whose tag begins with "Mobile", kept from the last document that carried notes
        // and written back unchanged.
        std::mutex keptSectionsLock;
        std::vector<std::unique_ptr<juce::XmlElement>> keptMobileSections;

        std::atomic<int> kitGeneration{0}, soundFontGeneration{0}, sampleGeneration{0};
        // Restore jobs hold a weak reference; the processor drops the token when it goes.
        std::shared_ptr<int> liveness = std::make_shared<int> (0);

        std::atomic<bool> stateRestored{false};
        std::atomic<bool> sketchLoaded{false};

        juce::String instanceName;
        int boundPatternId = 0;
        std::vector<VideoMarker> videoMarkers;
        std::atomic<bool> internalAudioOffForOutput{false}; // "iaOffBitwig"; set by internal-audio suspension
        std::atomic<int> instrumentMode{instrumentSynth};
        PitchSpelling noteSpelling;
        std::uint16_t scaleMask = 0;
        juce::String midiOutputDevice;
    };

    // Local time in ISO 8601 with milliseconds and the UTC offset ("Z" when it is zero).
    juce::String sketchTimestamp (juce::Time time);
    // A new random dashed lower-case UUID.
    juce::String newSketchUuid();

    // The sketch document in the bytes (the container of getStateInformation), read with the checks
    // the loader makes before the framework's parser sees anything from outside: container, length,
    // UTF-8, nesting, processing instructions and the root's tag. Null with the reason otherwise.
    std::unique_ptr<juce::XmlElement> readSketchDocument (const void* data, int size, juce::String& whyNot);
} // namespace quillotone
