// The sketch document: writing the whole processor state into it, loading it back, and the small
// jobs that bring back the instruments' file-based content on the message thread.

#include "processor/QuillotoneAudioProcessor.h"
#include "processor/PostedTasks.h"

#include "instruments/synth/SynthPatch.h"
#include "model/TimeSignature.h"
#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"
#include "settings/ThemeColours.h"
#include "sketch/ArrangementXml.h"
#include "sketch/CCLaneXml.h"
#include "sketch/NoteXml.h"
#include "sketch/SketchSelectiveLoad.h"
#include "sketch/SketchText.h"
#include "sketch/VoiceRoutesXml.h"
#include "sketch/XmlTextReader.h"
#include "sketch/XmlValues.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace quillotone
{
    juce::String sketchTimestamp (juce::Time time)
    {
        auto text = time.toISO8601 (true);
        // The framework writes a zero offset as "+00:00"; the document uses "Z" for it.
        if (text.endsWith ("+00:00") || text.endsWith ("-00:00"))
            text = text.dropLastCharacters (6) + "Z";
        return text;
    }
} // namespace quillotone

namespace
{
    std::unique_ptr<juce::XmlElement> unpackSketch (const void* data, int size, juce::String& whyNot,
                                                    std::optional<std::vector<NoteData>>* rootNotes = nullptr);
}

namespace quillotone
{
    std::unique_ptr<juce::XmlElement> readSketchDocument (const void* data, int size, juce::String& whyNot)
    {
        whyNot.clear();
        return unpackSketch (data, size, whyNot);
    }
} // namespace quillotone

namespace
{
    using namespace quillotone;
    using namespace quillotone::xml;

    const char* const sketchRootTag = "Quillotone";
    const char* const legacySketchRootTag = "Veltrane";

    // Limits that keep a document from outside within what the processor can hold. A document the
    // program wrote never comes near them.
    constexpr int maxSavedDesigns = 1024;
    constexpr int maxSavedGradients = 1024;
    constexpr int maxVideoMarkers = 10000;
    constexpr int maxMidiInputNames = 64;
    constexpr int maxElementDepth = 256;
    constexpr int containerHeaderSize = 8;
    constexpr juce::uint32 containerMagic = 0x21324356; // "VC2!"

    // How deep the elements of the XML text nest, estimated without parsing: the framework's parser
    // recurses once per level, so a hostile document of nothing but opening tags must be refused
    // before it reaches the parser.
    int estimateNesting (const char* text, size_t length) noexcept
    {
        int depth = 0, deepest = 0;
        bool inTag = false, closingTag = false;
        char quote = 0;
        const char* const end = text + length;
        for (size_t i = 0; i < length; ++i)
        {
            if (inTag)
            {
                if (quote != 0)
                {
                    // A quoted value runs to its closing quote: jumped over whole.
                    const auto* close = static_cast<const char*> (std::memchr (text + i, quote, length - i));
                    if (close == nullptr)
                        break;
                    i = (size_t)(close - text);
                    quote = 0;
                    continue;
                }
                const char c = text[i];
                if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                {
                    inTag = false;
                    if (closingTag || (i > 0 && text[i - 1] == '/'))
                        --depth;
                }
                continue;
            }
            // Outside a tag only "<" matters.
            const auto* open = static_cast<const char*> (std::memchr (text + i, '<', length - i));
            if (open == nullptr || open + 1 >= end)
                break;
            i = (size_t)(open - text);
            const char next = text[i + 1];
            if (next == '?' || next == '!')
                continue;
            inTag = true;
            closingTag = next == '/';
            if (!closingTag)
                deepest = std::max (deepest, ++depth);
        }
        return deepest;
    }

    // Whether the bytes are well-formed UTF-8. The framework's parser steps over a multi-byte
    // sequence by its lead byte without looking for the end of the text, so a damaged sequence at
    // the end would make it read past the buffer; such text is refused before it is parsed.
    bool isWellFormedUtf8 (const unsigned char* text, size_t length) noexcept
    {
        size_t i = 0;
        while (i < length)
        {
            // Runs of ASCII, eight bytes at a time.
            while (i + 8 <= length)
            {
                std::uint64_t word;
                std::memcpy (&word, text + i, 8);
                if ((word & 0x8080808080808080ull) != 0)
                    break;
                i += 8;
            }
            if (i >= length)
                break;
            const unsigned char c = text[i];
            if (c < 0x80)
            {
                ++i;
                continue;
            }
            size_t extra = 0;
            unsigned char lo = 0x80, hi = 0xBF; // allowed range of the first continuation byte
            if (c >= 0xC2 && c <= 0xDF)
                extra = 1;
            else if (c >= 0xE0 && c <= 0xEF)
            {
                extra = 2;
                lo = c == 0xE0 ? 0xA0 : 0x80;
                hi = c == 0xED ? 0x9F : 0xBF;
            }
            else if (c >= 0xF0 && c <= 0xF4)
            {
                extra = 3;
                lo = c == 0xF0 ? 0x90 : 0x80;
                hi = c == 0xF4 ? 0x8F : 0xBF;
            }
            else
                return false;
            if (extra > length - i - 1)
                return false;
            for (size_t k = 1; k <= extra; ++k)
            {
                const unsigned char b = text[i + k];
                if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF))
                    return false;
            }
            i += extra + 1;
        }
        return true;
    }

    // What the framework's parser must not meet, found in one pass over every "<" of the text:
    // - a processing instruction ("<?") anywhere but at the very start (the XML declaration). The
    //   parser skips one as white space and then, meeting text after it inside an element, steps
    //   back onto it again: such a document would hang the load for good.
    // - a document type or entity declaration. The parser expands entity definitions, nested ones
    //   too, so a few hundred bytes could grow into gigabytes.
    // Nothing the program writes has either (a "<" in a value is always escaped).
    struct MarkupRefusals
    {
        bool innerProcessingInstruction = false;
        bool declarations = false;
    };

    MarkupRefusals findRefusedMarkup (const char* text, size_t length) noexcept
    {
        MarkupRefusals found;
        size_t from = 0;
        while (from < length && (text[from] == ' ' || text[from] == '\t' || text[from] == '\r' || text[from] == '\n'))
            ++from;
        if (from + 1 < length && text[from] == '<' && text[from + 1] == '?')
        {
            size_t end = from + 2;
            while (end + 1 < length && !(text[end] == '?' && text[end + 1] == '>'))
                ++end;
            from = end + 2;
        }
        static constexpr const char* words[] = {"DOCTYPE", "ENTITY"};
        for (size_t i = 0; i + 1 < length; ++i)
        {
            const auto* open = static_cast<const char*> (std::memchr (text + i, '<', length - 1 - i));
            if (open == nullptr)
                break;
            i = (size_t)(open - text);
            const char next = text[i + 1];
            if (next == '?' && i >= from)
                found.innerProcessingInstruction = true;
            else if (next == '!' && i + 2 < length)
                for (const char* word : words)
                {
                    size_t k = 0;
                    while (word[k] != 0 && i + 2 + k < length &&
                           juce::CharacterFunctions::toUpperCase ((juce::juce_wchar)(unsigned char)text[i + 2 + k]) ==
                               (juce::juce_wchar)word[k])
                        ++k;
                    if (word[k] == 0)
                        found.declarations = true;
                }
            if (found.innerProcessingInstruction && found.declarations)
                break;
        }
        return found;
    }

    // Unpacks the container with the framework's reader after checking what it does not report.
    // The document with its root notes section left empty, when that section is in the writer's
    // plain form and read straight from the text into rootNotes; otherwise the whole document.
    std::unique_ptr<juce::XmlElement> parseSketchText (const void* data, int size,
                                                       std::optional<std::vector<NoteData>>* rootNotes)
    {
        if (rootNotes != nullptr)
        {
            const auto* text = static_cast<const char*> (data) + containerHeaderSize;
            const auto length = strnlen (text, juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4));
            if (auto section = xmltext::readRootNotesSection (text, length))
            {
                std::string rest;
                rest.reserve (length - (section->end - section->begin) + 8);
                rest.append (text, section->begin);
                rest += "<Notes/>";
                rest.append (text + section->end, length - section->end);
                if (auto xml = juce::parseXML (juce::String::fromUTF8 (rest.data(), (int)rest.size())))
                {
                    *rootNotes = std::move (section->notes);
                    return xml;
                }
            }
        }
        return juce::AudioProcessor::getXmlFromBinary (data, size);
    }

    std::unique_ptr<juce::XmlElement> unpackSketch (const void* data, int size, juce::String& whyNot,
                                                    std::optional<std::vector<NoteData>>* rootNotes)
    {
        if (data == nullptr || size <= 0)
        {
            whyNot = "no data";
            return nullptr;
        }
        if (size < containerHeaderSize + 1)
        {
            whyNot = "the data is too short to be a sketch";
            return nullptr;
        }
        const auto* bytes = static_cast<const char*> (data);
        if (juce::ByteOrder::littleEndianInt (bytes) != containerMagic)
        {
            whyNot = "the data is not a sketch (wrong container magic)";
            return nullptr;
        }
        const auto declared = juce::ByteOrder::littleEndianInt (bytes + 4);
        const auto available = (juce::uint32) (size - containerHeaderSize);
        if (declared == 0 || declared > available)
        {
            whyNot = "the sketch data is truncated or its length field is damaged";
            return nullptr;
        }
        if (!isWellFormedUtf8 (reinterpret_cast<const unsigned char*> (bytes + containerHeaderSize), declared))
        {
            whyNot = "the sketch's text is not valid UTF-8";
            return nullptr;
        }
        if (estimateNesting (bytes + containerHeaderSize, declared) > maxElementDepth)
        {
            whyNot = "the sketch nests its elements too deeply";
            return nullptr;
        }
        const auto refused = findRefusedMarkup (bytes + containerHeaderSize, declared);
        if (refused.innerProcessingInstruction)
        {
            whyNot = "the sketch holds a processing instruction inside its document";
            return nullptr;
        }
        if (refused.declarations)
        {
            whyNot = "the sketch declares a document type or entities";
            return nullptr;
        }
        auto xml = parseSketchText (data, size, rootNotes);
        if (xml == nullptr)
        {
            whyNot = "the sketch's XML text cannot be read (truncated or malformed)";
            return nullptr;
        }
        // Exact tags: the framework's own tag test ignores case.
        const auto tag = xml->getTagName();
        if (tag != sketchRootTag && tag != legacySketchRootTag)
        {
            whyNot = "the document's root element is <" + xml->getTagName().substring (0, 64) + ">, not <" +
                     sketchRootTag + ">";
            return nullptr;
        }
        return xml;
    }

    double narrowToFloat (double v) noexcept
    {
        return (double)(float)v;
    }

    // The settings stored as single-precision values: held as doubles here, but narrowed so that what
    // is written shows the float's exact value and reads back to the same bits.
    void narrowFloatSettings (SketchSettings& s) noexcept
    {
        for (double* v : {&s.grooveSwing, &s.grooveAmount, &s.grooveTighten, &s.grooveAccent, &s.viewScrollX,
                          &s.viewScrollY, &s.viewZoomX, &s.viewZoomY, &s.noteWidthFactor, &s.pitchPointSize,
                          &s.playheadOpacity, &s.playheadThickness, &s.uiGridOp, &s.metroVol})
            *v = narrowToFloat (*v);
    }

    // A section the writer gives as null has nothing to say and is left out.
    void addSection (juce::XmlElement& root, std::unique_ptr<juce::XmlElement> section)
    {
        if (section != nullptr)
            root.addChildElement (section.release());
    }

    void writeFloatValue (juce::XmlElement& e, const char* key, double v)
    {
        writeFloat (e, key, (float)v);
    }

    //==============================================================================================
    // Restore jobs. Each carries what it needs by value and does nothing once the processor is gone
    // or a newer load has raised the generation of its kind.
    struct RestoreJob
    {
        QuillotoneAudioProcessor* processor = nullptr;
        std::weak_ptr<int> alive;
        int generation = 0;

        // Liveness first: the processor may only be looked at while its token is alive.
        bool current (std::atomic<int> SketchDocumentState::*counter) const
        {
            if (alive.expired())
                return false;
            return (processor->getSketchDocument().*counter).load() == generation;
        }
    };

    void runOnMessageThread (std::function<void()> job, bool allowImmediate)
    {
        if (allowImmediate && juce::MessageManager::existsAndIsCurrentThread())
            job();
        else
            juce::MessageManager::callAsync (std::move (job));
    }

    // Runs work (given the processor, under its state lock) on the message thread while the job is
    // still current for its kind; at once when already there and allowImmediate.
    template <typename Work>
    void runRestoreJob (const RestoreJob& job, std::atomic<int> SketchDocumentState::*counter, bool allowImmediate,
                        Work work)
    {
        runOnMessageThread (
            [job, counter, work]
            {
                if (!job.current (counter))
                    return;
                const juce::ScopedLock sl (job.processor->getSketchStateLock());
                work (*job.processor);
            },
            allowImmediate);
    }

    // A document names files by path; only an absolute path to a regular file is opened, so a
    // sketch from outside cannot make a job read a device or wait on a pipe.
    bool isRegularFile (const juce::String& path)
    {
        return path.isNotEmpty() && juce::File::isAbsolutePath (path) && safefiles::isRegularFile (juce::File (path));
    }

    // Whether a path the document keeps is absolute and names an existing file; others are not saved
    // or taken back.
    bool namesExistingFile (const juce::String& path)
    {
        return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
    }

    // A list read from a document, cut to what the processor holds.
    template <typename List> List keepAtMost (List list, int most)
    {
        if ((int)list.size() > most)
            list.resize ((size_t)most);
        return list;
    }

    void setPresetLikeAJob (SoundFontPlayer& player, int preset)
    {
        const int count = player.getPresetCount();
        player.setPresetIndex (count > 0 ? juce::jlimit (0, count - 1, preset) : std::max (0, preset));
    }
} // namespace

//==================================================================================================
void QuillotoneAudioProcessor::beginSketchRevision (const juce::String& kind)
{
    const juce::ScopedLock sl (stateLock);
    if (document.identity.sketchId.isEmpty())
        document.identity.sketchId = newSketchUuid();
    document.pendingRevisionKind = kind;
    document.pendingRevisionId = newSketchUuid();
    document.pendingCreatedAt = sketchTimestamp (juce::Time::getCurrentTime());
}

void QuillotoneAudioProcessor::finishSketchRevision (bool saved)
{
    finishSketchRevision (saved, liveSequence.getVersion());
}

void QuillotoneAudioProcessor::finishSketchRevision (bool saved, std::uint64_t savedVersion)
{
    const juce::ScopedLock sl (stateLock);
    auto& d = document;
    if (saved && d.pendingRevisionKind.isNotEmpty())
    {
        d.identity.parentRevisionId = d.identity.revisionId;
        d.identity.revisionId = d.pendingRevisionId;
        d.identity.revisionKind = d.pendingRevisionKind;
        d.identity.createdAt = d.pendingCreatedAt;
        d.savedNoteVersion = savedVersion;
    }
    d.pendingRevisionKind.clear();
    d.pendingRevisionId.clear();
    d.pendingCreatedAt.clear();
}

void QuillotoneAudioProcessor::startNewSketch()
{
    const juce::ScopedLock sl (stateLock);
    document.identity = makeSketchIdentity (std::nullopt);
    document.savedNoteVersion = liveSequence.getVersion();
    const std::lock_guard<std::mutex> kept (document.keptSectionsLock);
    document.keptMobileSections.clear();
}

Pattern* QuillotoneAudioProcessor::ensureBoundPattern()
{
    // The document reports the pattern recorded here; a new sketch that was never loaded would
    // otherwise be written as bound to no pattern at all.
    const juce::ScopedLock sl (stateLock);
    auto* bound = ::ensureBoundPattern (patternBank, liveSequence);
    document.boundPatternId = bound != nullptr ? bound->id : 0;
    return bound;
}

NoteSequence::NoteList QuillotoneAudioProcessor::getSketchNotes()
{
    // Linked instances are not built yet: the sketch notes are the live sequence's.
    return liveSequence.getNotes();
}

void QuillotoneAudioProcessor::setInstrumentMode (int mode) noexcept
{
    document.instrumentMode.store (juce::jlimit ((int)instrumentNone, (int)instrumentKit, mode));
}

void QuillotoneAudioProcessor::publishTriggerState()
{
    // The audio thread reads the cues and routes only through the published snapshots.
    triggerBlock.publisher.publishTriggerState (triggerCues, triggerModRoutes);
    triggerStateVersion.fetch_add (1);
}

//==================================================================================================
void QuillotoneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Hosts may ask from any thread: the lock keeps the write apart from a load and from the
    // message-thread edits of the records it reads.
    const juce::ScopedLock sl (stateLock);
    auto snapshot = takeSketchSnapshot();
    encodeSketchSnapshot (snapshot, destData);
}

SketchSnapshot QuillotoneAudioProcessor::takeSketchSnapshot()
{
    const juce::ScopedLock sl (stateLock);
    SketchSnapshot snapshot;
    snapshot.root = std::make_unique<juce::XmlElement> (sketchRootTag);
    writeSketchDocument (*snapshot.root, snapshot);
    return snapshot;
}

void QuillotoneAudioProcessor::encodeSketchSnapshot (SketchSnapshot& snapshot, juce::MemoryBlock& destData)
{
    auto& d = document;
    if (snapshot.digestPending)
    {
        // Kept between saves on each saving thread, as the document's text is.
        thread_local std::string clip;
        clip.clear();
        {
            NotesTextCache::Pass pass (d.clipText);
            writeNotesClipText (snapshot.digestNotes, snapshot.digestInfo, pass, clip);
        }
        auto key = snapshot.digestKey;
        key.digest = sha256Hex (clip.data(), clip.size());
        snapshot.root->setAttribute ("nativeSha256", key.digest);
        snapshot.digestPending = false;
        const std::lock_guard<std::mutex> l (d.digestLock);
        d.digestCache = std::move (key);
    }
    // The document's notes are the clip's in one line: runs the clip holds are taken from its text.
    NotesTextCache::Pass pass (d.documentText, d.clipText);
    writeSketchContainer (*snapshot.root, snapshot.notes, pass, destData);
}

void QuillotoneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::String whyNot;
    loadSketchState (data, sizeInBytes, whyNot);
}

bool QuillotoneAudioProcessor::loadSketchState (const void* data, int sizeInBytes)
{
    juce::String whyNot;
    return loadSketchState (data, sizeInBytes, whyNot);
}

bool QuillotoneAudioProcessor::loadSketchState (const void* data, int sizeInBytes, juce::String& whyNot)
{
    whyNot.clear();
    std::optional<std::vector<NoteData>> rootNotes;
    auto xml = unpackSketch (data, sizeInBytes, whyNot, &rootNotes);
    if (xml == nullptr)
    {
        const juce::ScopedLock sl (stateLock);
        lastLoadError = whyNot;
        return false;
    }

    // The plug-ins first, so the synth playing now never plays the new sketch; outside the state lock,
    // which the message thread may want while this thread waits for it.
    applyPluginSections (*xml);
    const juce::ScopedLock sl (stateLock);
    lastLoadError.clear();
    applySketchDocument (*xml, rootNotes ? &*rootNotes : nullptr);
    // The loaded notes play from the next block on: their played list is made here, not left for
    // the timer (which an offline render or a load during playback would otherwise have to wait for).
    prepareNotePlayback();
    return true;
}

juce::String QuillotoneAudioProcessor::getLastSketchLoadError() const
{
    const juce::ScopedLock sl (stateLock);
    return lastLoadError;
}

//==================================================================================================
void QuillotoneAudioProcessor::writeSketchDocument (juce::XmlElement& root, SketchSnapshot& snapshot)
{
    auto& d = document;
    auto& s = sketch;

    // Values the audio thread keeps current are taken from their atomics.
    s.tempoBpm = tempoBpm.load (std::memory_order_seq_cst);
    const auto [num, den] = getTimeSignature();
    s.timeSigNum = num;
    s.timeSigDen = den;
    const auto loop = transport.getStoredValues();
    s.loopWrapStart = loop.loopWrapStart;
    s.loopEndEffective = loop.loopEndEffective;

    root.setAttribute ("version", kProgramVersion);
    root.setAttribute ("schema", kSketchSchema);
    if (d.identity.sketchId.isEmpty())
        d.identity.sketchId = newSketchUuid();
    root.setAttribute ("sketchId", d.identity.sketchId);

    const bool pending = d.pendingRevisionKind.isNotEmpty();
    root.setAttribute ("revisionId", pending ? d.pendingRevisionId : d.identity.revisionId);
    root.setAttribute ("parentRevisionId", pending ? d.identity.revisionId : d.identity.parentRevisionId);
    root.setAttribute ("revisionKind", pending ? d.pendingRevisionKind : d.identity.revisionKind);
    root.setAttribute ("createdAt", pending ? d.pendingCreatedAt : d.identity.createdAt);

    juce::String displayName = "Untitled";
    if (s.sketchPath.isNotEmpty())
        displayName = juce::File::createFileWithoutCheckingPath (s.sketchPath).getFileNameWithoutExtension();
    else if (d.instanceName.isNotEmpty())
        displayName = d.instanceName;
    root.setAttribute ("displayName", displayName);
    writeFlag (root, "dirty", !pending && liveSequence.getVersion() != d.savedNoteVersion);

    const Pattern* bound = findPatternById (patternBank.patterns(), d.boundPatternId);
    NoteSequence* reported = bound != nullptr && bound->sequence != nullptr ? bound->sequence : &liveSequence;
    root.setAttribute ("boundPattern", bound != nullptr ? bound->id : 0);
    root.setAttribute ("liveState", reported->getCurrentStateId());
    root.setAttribute ("patternCount", (int)patternBank.patterns().size());

    // Shared, not copied: the live sequence's notes are the sketch's notes.
    auto reportedNotes = reported->getSharedNotes();
    const int noteCount = (int)reportedNotes.size();
    root.setAttribute ("noteCount", noteCount);
    if (noteCount <= kMaxHashedNotes)
    {
        // The digest covers the whole notes clip, so everything the clip carries is part of the key.
        SketchDigestCache key;
        key.noteVersion = reported->getVersion();
        key.boundPattern = d.boundPatternId;
        key.tempo = s.tempoBpm;
        key.meter = packTimeSignature (num, (std::uint16_t)den);
        key.patternName = bound != nullptr ? juce::String (bound->name) : juce::String();
        const std::lock_guard<std::mutex> l (d.digestLock);
        const auto& cache = d.digestCache;
        if (cache.digest.isEmpty() || cache.noteVersion != key.noteVersion || cache.boundPattern != key.boundPattern ||
            cache.tempo != key.tempo || cache.meter != key.meter || cache.patternName != key.patternName)
        {
            // Rendered and hashed with the encoding; the attribute keeps its place meanwhile.
            auto& info = snapshot.digestInfo;
            info.appVersion = kProgramVersion;
            info.patternName = key.patternName;
            info.tempo = key.tempo;
            info.meterNumerator = num;
            info.meterDenominator = den;
            snapshot.digestPending = true;
            snapshot.digestNotes = std::move (reportedNotes);
            snapshot.digestKey = std::move (key);
            root.setAttribute ("nativeSha256", juce::String());
        }
        else
            root.setAttribute ("nativeSha256", cache.digest);
    }

    if (d.instanceName.isNotEmpty())
        root.setAttribute ("instanceName", d.instanceName);
    root.setAttribute ("voiceBus", s.voiceBus);

    // The hosted synth, the FX chain and the MIDI generator write their own sections.
    root.addChildElement (synthHost.writeState().release());
    {
        std::vector<ParamMapping> mappings;
        for (auto* slot : slots)
        {
            if (slot == nullptr || !slot->isMapped())
                continue;
            ParamMapping m;
            m.index = slot->getSlotIndex();
            m.hostedParam = slot->getTarget();
            m.fxSlot = slot->getTargetKind();
            m.name = slot->getMappedName();
            m.value = slot->get();
            mappings.push_back (m);
        }
        root.addChildElement (writeParamMappings (mappings).release());
    }
    root.addChildElement (fxChain.writeState().release());
    root.addChildElement (midiGenerator.writeState().release());
    root.addChildElement (writeVoiceRoutes (voiceEngine.routeStore).release());
    root.addChildElement (snapshot.notes.placeholder (liveSequence.getSharedNotes()).release());
    addSection (root, writeSequenceStates (liveSequence, &snapshot.notes));

    root.setAttribute ("editorW", s.editorW);
    root.setAttribute ("editorH", s.editorH);
    root.setAttribute ("timeSigNum", num);
    root.setAttribute ("timeSigDen", den);
    writeFlag (root, "timeSigFollowHost", false);
    root.setAttribute ("loopStartBar", s.loopStartBar);
    root.setAttribute ("loopEndBeat", s.loopEndBeat);
    writeFlag (root, "loopEndManual", s.loopEndManual);
    root.setAttribute ("tempoBpm", s.tempoBpm);
    writeFlag (root, "loopMarkerGhosted", s.loopMarkerGhosted);
    root.setAttribute ("loopWrapStart", s.loopWrapStart);
    root.setAttribute ("loopEndEffective", s.loopEndEffective);
    writeFlag (root, "grooveOn", s.grooveOn);
    writeFloatValue (root, "grooveSwing", s.grooveSwing);
    writeFloatValue (root, "grooveAmount", s.grooveAmount);
    writeFloatValue (root, "grooveTighten", s.grooveTighten);
    writeFloatValue (root, "grooveAccent", s.grooveAccent);
    root.setAttribute ("grooveDiv", s.grooveDiv);
    root.setAttribute ("loopCount", s.loopCount);
    writeFlag (root, "outputEnabled", s.outputEnabled);
    writeFlag (root, "midiOutputEnabled", s.midiOutputEnabled);
    writeFlag (root, "internalAudioEnabled", s.internalAudioEnabled);
    if (d.internalAudioOffForOutput)
        writeFlag (root, "iaOffBitwig", true);
    root.setAttribute ("mpePitchBendRange", s.mpePitchBendRange);
    root.setAttribute ("mpeManagerBendRange", s.mpeManagerBendRange);
    writeFlag (root, "mpeWheelEnabled", s.mpeWheelEnabled);
    root.setAttribute ("midiOutputMode", s.midiOutputMode);
    writeFlag (root, "multiChannelOut", s.multiChannelOut);
    root.setAttribute ("multiChLo", s.multiChLo);
    root.setAttribute ("multiChHi", s.multiChHi);
    root.setAttribute ("monoBendRange", s.monoBendRange);
    root.setAttribute ("playbackMode", s.playbackMode);
    root.setAttribute ("triggerNote", s.triggerNote);
    writeFlag (root, "triggerEnabled", s.triggerEnabled);
    writeFlag (root, "triggerLoopWhileHeld", s.triggerLoopWhileHeld);
    writeFlag (root, "triggerTieAtLoop", s.triggerTieAtLoop);
    root.setAttribute ("stateAutoTiming", s.stateAutoTiming);
    root.setAttribute ("triggerPolyMode", s.triggerPolyMode);

    root.setAttribute ("triggerModRouteCount", (int)triggerModRoutes.size());
    for (size_t i = 0; i < triggerModRoutes.size(); ++i)
    {
        const auto& r = triggerModRoutes[i];
        const juce::String prefix = "triggerModRoute" + juce::String ((int)i);
        root.setAttribute (prefix + "Src", r.source);
        root.setAttribute (prefix + "CC", r.sourceController);
        writeFlag (root, prefix + "En", r.enabled != 0);
        root.setAttribute (prefix + "Tgt", r.target);
        root.setAttribute (prefix + "TgtCC", r.targetController);
        writeFlag (root, prefix + "Ovr", r.overrideValue != 0);
        root.setAttribute (prefix + "Anchor", r.anchor);
        root.setAttribute (prefix + "OutMin", r.outMin);
        root.setAttribute (prefix + "OutMax", r.outMax);
        root.setAttribute (prefix + "Bind", r.binding);
        root.setAttribute (prefix + "BndCue", r.boundCue);
        addSection (root, writeTriggerRouteCurve ((int)i, r.curve));
    }
    addSection (root, writeTriggerCues (triggerCues));
    root.addChildElement (writeTheme (ThemeRegistry::instance()).release());

    writeFlag (root, "gridTuningOn", s.gridTuningOn);
    root.setAttribute ("gridTuningEdo", s.gridTuningEdo);
    root.setAttribute ("gridTuningRoot", s.gridTuningRoot);
    writeFlag (root, "scaleHighlight", s.scaleHighlight);
    root.setAttribute ("scaleRoot", s.scaleRoot);
    root.setAttribute ("scaleMode", s.scaleMode);
    writeFlag (root, "scaleFlats", s.scaleFlats);
    writeFlag (root, "scaleLock", s.scaleLock);
    writeFlag (root, "scaleKeyChosen", s.scaleKeyChosen);
    writeFlag (root, "scaleFold", s.scaleFold);
    writeFlag (root, "scalePredictor", s.scalePredictor);
    writeFloatValue (root, "viewScrollX", s.viewScrollX);
    writeFloatValue (root, "viewScrollY", s.viewScrollY);
    writeFloatValue (root, "viewZoomX", s.viewZoomX);
    writeFloatValue (root, "viewZoomY", s.viewZoomY);
    writeFlag (root, "exprPanelOpen", s.exprPanelOpen);
    root.setAttribute ("joinLen", s.joinLen);
    writeFlag (root, "joinRand", s.joinRand);
    writeFlag (root, "joinSmart", s.joinSmart);
    root.setAttribute ("joinRMin", s.joinRMin);
    root.setAttribute ("joinRMax", s.joinRMax);
    writeFloatValue (root, "noteWidthFactor", s.noteWidthFactor);
    root.setAttribute ("assignWidthSrc", AppSettings::instance().getAssignWidthSource());
    writeFloatValue (root, "pitchPointSize", s.pitchPointSize);
    writeColour (root, "playheadColor", s.playheadColor);
    writeFloatValue (root, "playheadOpacity", s.playheadOpacity);
    writeFloatValue (root, "playheadThickness", s.playheadThickness);
    writeFlag (root, "spaceBarDAW", s.spaceBarDAW);

    const int mode = getInstrumentMode();
    writeFlag (root, "useBuiltInSynth", mode != instrumentNone);
    writeFlag (root, "useSamplerMode", mode == instrumentSampler);
    writeFlag (root, "useSoundFontMode", mode == instrumentSoundFont);
    writeFlag (root, "useKitMode", mode == instrumentKit);

    if (drumKit.countLoadedSamples() > 0 || drumKit.countMissingSamples() > 0 || mode == instrumentKit)
    {
        auto kit = drumKit.writeKit ({});
        kit->setTagName ("BisKit");
        root.addChildElement (kit.release());
    }

    {
        const auto fontPath = soundFontPlayer.isLoaded() ? soundFontPlayer.getFilePath() : juce::String();
        const bool fontExists = namesExistingFile (fontPath);
        const auto remembered = soundFontPlayer.getPendingFile();
        if (fontExists)
            root.setAttribute ("bisSfFile", fontPath);
        else if (remembered.isNotEmpty())
            root.setAttribute ("bisSfFile", remembered);
    }
    root.setAttribute ("bisSfPreset", soundFontPlayer.getPresetIndex());
    writeFloat (root, "bisSfLevel", soundFontPlayer.getLevelDb());
    writeFloat (root, "bisSfPress", soundFontPlayer.getPressureDepth());
    writeFlag (root, "bisSfBendAuto", soundFontPlayer.getBendAuto());
    root.setAttribute ("bisSfBend", soundFontPlayer.getBendRange());
    root.setAttribute ("bisSfPitch", soundFontPlayer.getZoneSwitching());
    writeFloat (root, "bisSfXfadeMs", soundFontPlayer.getCrossfadeMs());
    root.setAttribute ("bisSfBends", soundFontPlayer.getBendMode());

    writeSynthPatch (builtInSynth, root);

    if (const auto sample = sampler.getFilePath(); namesExistingFile (sample))
        root.setAttribute ("bisSmpFile", sample);
    root.setAttribute ("bisSmpRoot", sampler.getRootNote());
    root.setAttribute ("bisSmpLoopMode", sampler.getLoopMode());
    root.setAttribute ("bisSmpLoopStart", sampler.getLoopStart());
    root.setAttribute ("bisSmpLoopEnd", sampler.getLoopEnd());
    root.setAttribute ("bisSmpStart", sampler.getPlayStart());
    root.setAttribute ("bisSmpEnd", sampler.getPlayEnd());
    root.setAttribute ("bisSmpOct", sampler.getOctave());
    root.setAttribute ("bisSmpSemi", sampler.getSemitone());
    writeFloat (root, "bisSmpLevel", sampler.getLevelDb());
    root.setAttribute ("bisSmpInterp", sampler.getInterpolation());
    root.setAttribute ("bisSmpAtk", sampler.getAttack());
    root.setAttribute ("bisSmpHold", sampler.getHold());
    root.setAttribute ("bisSmpDec", sampler.getDecay());
    root.setAttribute ("bisSmpSus", sampler.getSustain());
    root.setAttribute ("bisSmpRel", sampler.getRelease());
    writeFlag (root, "bisSmpFiltOn", sampler.getFilterOn());
    root.setAttribute ("bisSmpFiltType", sampler.getFilterType());
    root.setAttribute ("bisSmpFiltCut", sampler.getFilterCutoff());
    root.setAttribute ("bisSmpFiltRes", sampler.getFilterResonance());
    root.setAttribute ("bisSmpFiltDrv", sampler.getFilterDrive());
    root.setAttribute ("bisSmpFiltMix", sampler.getFilterMix());
    root.setAttribute ("bisSmpXfade", sampler.getLoopCrossfade());

    root.setAttribute ("uiTool", s.uiTool);
    writeFlag (root, "uiTriplet", s.uiTriplet);
    root.setAttribute ("uiGridFixed", s.uiGridFixed);
    writeFlag (root, "uiGridDotted", s.uiGridDotted);
    writeFlag (root, "uiGridVis", s.uiGridVis);
    writeFloatValue (root, "uiGridOp", s.uiGridOp);
    writeFlag (root, "uiClean", s.uiClean);
    writeFloatValue (root, "metroVol", s.metroVol);
    root.setAttribute ("metroSound", s.metroSound);
    root.setAttribute ("playOffsetMs", s.playOffsetMs);
    root.setAttribute ("midiClickCh", s.midiClickCh);
    root.setAttribute ("midiClickNote", s.midiClickNote);
    // The ports' chosen list is the sketch's: a port enabled while running is saved with it.
    root.setAttribute ("midiInDev", midiInputPorts.getMidiInputDevices().joinIntoString ("|"));
    root.setAttribute ("midiOutDev", d.midiOutputDevice);
    root.setAttribute ("midiOutRate", s.midiOutRate);
    writeFlag (root, "midiInIgnoreHost", s.midiInIgnoreHost);
    writeFlag (root, "uiLinkPanel", s.uiLinkPanel);
    writeFlag (root, "uiReveal", s.uiReveal);
    root.setAttribute ("uiFollow", s.uiFollow);
    root.setAttribute ("uiMarker", s.uiMarker);
    root.setAttribute ("uiExprH", s.uiExprH);
    root.setAttribute ("uiEDO", s.uiEDO);
    root.setAttribute ("uiTab", s.uiTab);
    root.setAttribute ("sketchPath", s.sketchPath);
    root.setAttribute ("uiRampD", s.uiRampD);
    root.setAttribute ("uiRampT", s.uiRampT);
    writeFlag (root, "uiRampExt", s.uiRampExt);
    writeFlag (root, "uiRampEnd", s.uiRampEnd);
    root.setAttribute ("uiStrumAmt", s.uiStrumAmt);
    root.setAttribute ("uiStrumDir", s.uiStrumDir);
    writeFlag (root, "uiStrumKeep", s.uiStrumKeep);
    root.setAttribute ("uiNoteLen", s.uiNoteLen);
    root.setAttribute ("uiKbOctave", s.uiKbOctave);
    writeFlag (root, "autoColor", s.autoColor);
    writeFlag (root, "exprPitchGlobal", s.exprPitchGlobal);
    root.setAttribute ("exprPitchMin", s.exprPitchMin);
    root.setAttribute ("exprPitchMax", s.exprPitchMax);
    writeFlag (root, "exprPitchHz", s.exprPitchHz);

    addSection (root, writeSavedDesigns (savedDesigns));
    if (s.videoPath.isNotEmpty())
    {
        root.setAttribute ("videoPath", s.videoPath);
        root.setAttribute ("videoAnchorBeat", s.videoAnchorBeat);
        root.setAttribute ("videoAnchorSec", s.videoAnchorSec);
        root.setAttribute ("videoFps", s.videoFps);
        root.setAttribute ("videoTimeOffset", s.videoTimeOffset);
        writeFlag (root, "videoOnTop", s.videoOnTop);
        root.addChildElement (writeVideoMarkers (d.videoMarkers).release());
    }
    addSection (root, writeSavedExprGradients (savedExprGradients));
    addSection (root, ccLanesSectionToXml (liveSequence.getCCLanes()));
    root.addChildElement (writeArrangement (patternBank, &snapshot.notes).release());
    addSection (root, writeCustomNoteSettings (customNoteRows));

    writeFlag (root, "tuneSnapOn", s.tuneSnapOn);
    root.setAttribute ("tuneSnapIdx", s.tuneSnapIdx);
    root.setAttribute ("tuneSnapHz", s.tuneSnapHz);
    if (s.tuneRootSrc >= 0)
        root.setAttribute ("tuneRootSrc", s.tuneRootSrc);

    const std::lock_guard<std::mutex> kept (d.keptSectionsLock);
    for (const auto& section : d.keptMobileSections)
        root.addChildElement (new juce::XmlElement (*section));
}

//==================================================================================================
bool QuillotoneAudioProcessor::applyPluginSections (const juce::XmlElement& root)
{
    // Copies: a posted task may outlive the caller's document when the wait runs out.
    using Section = std::shared_ptr<const juce::XmlElement>;
    const auto copyOf = [&root] (const char* tag) -> Section
    {
        const auto* e = firstChildNamed (root, tag);
        return e != nullptr ? std::make_shared<const juce::XmlElement> (*e) : nullptr;
    };
    const Section hosted = copyOf ("HostedPlugin"), chain = copyOf ("FxChain"), generator = copyOf ("MidiGenerator");
    if (hosted == nullptr && chain == nullptr && generator == nullptr)
        return true;

    const auto apply = [hosted, chain, generator] (QuillotoneAudioProcessor& p)
    {
        // A save on another thread reads these sections whole, before or after the change.
        const juce::ScopedLock sl (p.stateLock);
        // The synth playing now goes first; the load is marked as a restore (the saved state, not
        // the known-synth set-up, applies) and is itself posted on by the host.
        if (hosted != nullptr)
        {
            p.synthHost.unloadPlugin();
            p.synthHost.restoringState = true;
            p.synthHost.restoreState (*hosted);
        }
        // The effects and the generator load asynchronously with the hosted synth's formats; the
        // chain's latency is reported again once each slot has its plug-in and settings.
        if (chain != nullptr)
            p.fxChain.readState (*chain, p.synthHost.getFormatManager(), [&p] { p.updateFxChainLatency(); });
        if (generator != nullptr)
            p.midiGenerator.readState (*generator, p.synthHost.getFormatManager(), nullptr);
    };

    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || messages->isThisTheMessageThread())
    {
        // No message loop at all (a command-line tool) has no other thread to race with.
        apply (*this);
        return true;
    }
    auto done = std::make_shared<juce::WaitableEvent> (true);
    const bool posted = quillotone::postWeakTask (selfForPosts,
                                                  [apply, done] (QuillotoneAudioProcessor& p)
                                                  {
                                                      apply (p);
                                                      done->signal();
                                                  });
    if (!posted)
    {
        // The loop is shutting down: nothing else runs on it any more.
        apply (*this);
        return true;
    }
    return done->wait (pluginSectionsWaitMs);
}

//==================================================================================================
void QuillotoneAudioProcessor::applySketchDocument (const juce::XmlElement& root, std::vector<NoteData>* readNotes)
{
    auto& d = document;
    const auto* notesSection = firstChildNamed (root, "Notes");

    // A state switch remembered from before would otherwise take the incoming notes for its own.
    cancelCueLearn();
    d.stateRestored.store (true, std::memory_order_release);

    // Identity.
    {
        SketchIdentity loaded;
        loaded.sketchId = root.getStringAttribute ("sketchId").substring (0, 64);
        loaded.revisionId = root.getStringAttribute ("revisionId").substring (0, 64);
        loaded.parentRevisionId = root.getStringAttribute ("parentRevisionId").substring (0, 64);
        loaded.revisionKind = root.getStringAttribute ("revisionKind").substring (0, 32);
        loaded.createdAt = root.getStringAttribute ("createdAt").substring (0, 64);
        d.identity = makeSketchIdentity (loaded);
    }

    // The hosted synth, the FX chain and the MIDI generator were applied before (applyPluginSections).
    if (const auto* routes = firstChildNamed (root, "VoiceRoutes"))
        readVoiceRoutes (voiceEngine.routeStore, *routes);
    if (root.hasAttribute ("voiceBus"))
        sketch.voiceBus = readIntClamped (root, "voiceBus", 0, 0, 7);
    if (root.hasAttribute ("instanceName"))
    {
        d.instanceName = root.getStringAttribute ("instanceName").substring (0, 256);
        // Other instances' Link panels list this one under its saved name.
        if (links != nullptr && d.instanceName.trim().isNotEmpty())
            links->setDisplayName (d.instanceName);
    }

    if (const auto* mappings = firstChildNamed (root, "ParamMappings"))
    {
        for (const auto& m : readParamMappings (*mappings))
        {
            auto* slot = getMappableParameter (m.index);
            if (slot == nullptr)
                continue;
            slot->setMapping (m.hostedParam, m.name.substring (0, 256), m.fxSlot);
            // Restoring a value must not forward it to the hosted plug-in.
            slot->clearChangeCallback();
            slot->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, m.value));
            slot->setChangeCallback (this);
        }
    }
    updateHostDisplay (ChangeDetails().withParameterInfoChanged (true));

    if (notesSection != nullptr)
    {
        {
            const std::lock_guard<std::mutex> kept (d.keptSectionsLock);
            d.keptMobileSections.clear();
            for (const auto* child : root.getChildIterator())
                if (child->getTagName().startsWith ("Mobile"))
                    d.keptMobileSections.push_back (std::make_unique<juce::XmlElement> (*child));
        }

        auto notes =
            keepAtMost (readNotes != nullptr ? std::move (*readNotes) : notesFromSection (*notesSection), kMaxSequenceNotes);
        // One batch: the audio thread sees the old notes or all of the new ones, never each note
        // arriving on its own, and the model publishes once.
        liveSequence.beginBatch();
        liveSequence.clearNotes();
        for (auto& note : notes)
            liveSequence.insertNote (std::move (note));
        {
            std::lock_guard<std::mutex> lock (liveSequence.mutex);
            liveSequence.raiseNextStackGroupId();
        }
        liveSequence.endBatch();
        readSequenceStates (liveSequence, firstChildNamed (root, "States"));
    }

    // Settings: every absent key takes the loader's default.
    SketchSettings fresh;
    fresh.editorW = 1000;
    fresh.editorH = 650;
    fresh.pitchPointSize = 10.0;
    fresh.tempoBpm = tempoBpm.load();
    fresh.voiceBus = sketch.voiceBus;
    fresh.forEachField (
        [&root] (const char* key, auto& value)
        {
            using T = std::decay_t<decltype (value)>;
            if constexpr (std::is_same_v<T, bool>)
                value = readFlag (root, key, value);
            else if constexpr (std::is_same_v<T, int>)
                value = readInt (root, key, value);
            else if constexpr (std::is_same_v<T, double>)
                value = readDouble (root, key, value);
            else
                value = readColour (root, key, value);
        });
    auto& s = fresh;
    s.voiceBus = sketch.voiceBus; // bounded above, when the document has one

    // Bound what a document from outside can put into values that size or index anything.
    s.editorW = juce::jlimit (100, 16384, s.editorW);
    s.editorH = juce::jlimit (100, 16384, s.editorH);
    if (!isValidTimeSignature (s.timeSigNum, (std::uint32_t)std::max (0, s.timeSigDen)))
    {
        s.timeSigNum = 4;
        s.timeSigDen = 4;
    }
    s.tempoBpm = tempoBpm.load();
    if (wrapperType == wrapperType_Standalone || juce::JUCEApplicationBase::isStandaloneApp())
        if (const auto tempo = readSketchTempo (root))
            s.tempoBpm = *tempo;

    s.loopStartBar = readDoubleClamped (root, "loopStartBar", 1.0, -kMaxBeat, kMaxBeat);
    s.loopEndBeat = readDoubleClamped (root, "loopEndBeat", -1.0, -1.0, kMaxBeat);
    {
        const double defaultEnd = s.loopEndManual && s.loopEndBeat > 0.0 ? s.loopEndBeat : 16.0;
        s.loopEndEffective = readDoubleClamped (root, "loopEndEffective", defaultEnd, 0.0, kMaxBeat);
        s.loopWrapStart = readDoubleClamped (root, "loopWrapStart", 0.0, 0.0, kMaxBeat);
    }
    s.grooveSwing = readFloat (root, "grooveSwing", 0.0f);
    s.grooveAmount = readFloat (root, "grooveAmount", 1.0f);
    s.grooveTighten = readFloat (root, "grooveTighten", 0.0f);
    s.grooveAccent = readFloat (root, "grooveAccent", 0.0f);
    s.grooveDiv = readIntClamped (root, "grooveDiv", 4, 1, 64);
    s.loopCount = readDoubleClamped (root, "loopCount", 0.0, 0.0, 1.0e6);
    d.internalAudioOffForOutput = readFlag (root, "iaOffBitwig", false);

    // Bend ranges feed the pitch-bend arithmetic of every output mode: kept to what MIDI can say.
    s.mpePitchBendRange = readIntClamped (root, "mpePitchBendRange", 48, 1, 96);
    s.mpeManagerBendRange = readIntClamped (root, "mpeManagerBendRange", 2, 1, 96);
    s.midiOutputMode = readIntClamped (root, "midiOutputMode", 0, 0, 7);
    s.multiChLo = readIntClamped (root, "multiChLo", 1, 1, 15);
    s.multiChHi = readIntClamped (root, "multiChHi", 8, s.multiChLo, 15);
    s.monoBendRange = readIntClamped (root, "monoBendRange", 12, 1, 96);
    s.playbackMode = readIntClamped (root, "playbackMode", 0, 0, 7);
    s.triggerNote = readIntClamped (root, "triggerNote", -1, -1, 127);
    s.stateAutoTiming = readIntClamped (root, "stateAutoTiming", 0, 0, 2);
    s.triggerPolyMode = readIntClamped (root, "triggerPolyMode", 0, 0, 7);

    // Trigger modulation routes, from the first of the three forms the document has.
    triggerModRoutes.clear();
    auto curveFor = [&root] (const juce::String& prefix)
    {
        const auto* curve = firstChildNamed (root, prefix + "Curve");
        return curve != nullptr ? readTriggerRouteCurve (*curve) : std::vector<AutomationPoint>{};
    };
    auto ensureCurve = [] (TriggerModRoute& r)
    {
        if (r.curve.empty())
            r.curve = TriggerModRoute::defaultCurve();
    };
    // The fields the counted form and the four fixed routes before it share, under the same keys.
    auto readRouteFields = [&root] (const juce::String& p, TriggerModRoute& r, bool enabledByDefault)
    {
        r.enabled = readFlag (root, p + "En", enabledByDefault) ? 1 : 0;
        r.target = readIntClamped (root, p + "Tgt", 0, 0, 64);
        r.targetController = readIntClamped (root, p + "TgtCC", 1, 0, 127);
        r.overrideValue = readFlag (root, p + "Ovr", false) ? 1 : 0;
        r.anchor = readDoubleClamped (root, p + "Anchor", 0.5, -1.0e6, 1.0e6);
        r.outMin = readDoubleClamped (root, p + "OutMin", -12.0, -1.0e6, 1.0e6);
        r.outMax = readDoubleClamped (root, p + "OutMax", 12.0, -1.0e6, 1.0e6);
    };
    if (root.hasAttribute ("triggerModRouteCount"))
    {
        const int count = readIntClamped (root, "triggerModRouteCount", 0, 0, maxTriggerModRoutes);
        for (int i = 0; i < count; ++i)
        {
            const juce::String p = "triggerModRoute" + juce::String (i);
            TriggerModRoute r;
            r.source = readIntClamped (root, p + "Src", 0, 0, 64);
            r.sourceController = readIntClamped (root, p + "CC", 1, 0, 127);
            readRouteFields (p, r, true);
            r.binding = readIntClamped (root, p + "Bind", 0, 0, 64);
            r.boundCue = readIntClamped (root, p + "BndCue", -1, -1, maxTriggerCues - 1);
            r.curve = curveFor (p);
            ensureCurve (r);
            triggerModRoutes.push_back (std::move (r));
        }
    }
    else if (root.hasAttribute ("triggerModRoute0En"))
    {
        for (int i = 0; i < 4; ++i)
        {
            const juce::String p = "triggerModRoute" + juce::String (i);
            TriggerModRoute r;
            r.source = i + 1;
            readRouteFields (p, r, false);
            r.curve = curveFor (p);
            ensureCurve (r);
            if (r.enabled != 0)
                triggerModRoutes.push_back (std::move (r));
        }
    }
    else if (root.hasAttribute ("triggerModPitch"))
    {
        auto add = [&] (int source, bool overrideValue)
        {
            TriggerModRoute r;
            r.source = source;
            r.target = source;
            r.overrideValue = overrideValue ? 1 : 0;
            ensureCurve (r);
            triggerModRoutes.push_back (std::move (r));
        };
        if (readFlag (root, "triggerModPitch", false))
            add (1, false);
        if (readFlag (root, "triggerModPressure", false))
            add (2, readFlag (root, "triggerModPressureOvr", false));
        if (readFlag (root, "triggerModSlide", false))
            add (3, readFlag (root, "triggerModSlideOvr", false));
    }

    if (notesSection != nullptr)
        triggerCues.clear();
    if (const auto* cues = firstChildNamed (root, "TriggerCues"))
        readTriggerCues (*cues, triggerCues);
    publishTriggerState();
    if (s.triggerEnabled && !triggerCues.empty())
        s.playbackMode = 1;

    if (const auto* theme = firstChildNamed (root, "Theme"))
        readTheme (*theme, ThemeRegistry::instance());

    s.gridTuningEdo = readIntClamped (root, "gridTuningEdo", 12, 1, 128);
    s.gridTuningRoot = readIntClamped (root, "gridTuningRoot", 0, 0, 127);
    s.scaleRoot = reducePitchClass (s.scaleRoot);
    d.scaleMask = scaleMaskFromFlags (builtInScaleFlags (s.scaleMode));
    s.scaleMode = juce::jlimit (0, 11, s.scaleMode);
    if (!root.hasAttribute ("scaleFlats"))
        s.scaleFlats = preferFlatSpelling (s.scaleRoot, d.scaleMask);
    d.noteSpelling = PitchSpelling::forKey ({s.scaleRoot, s.scaleFlats, d.scaleMask, s.scaleHighlight});
    if (!root.hasAttribute ("scaleKeyChosen"))
        s.scaleKeyChosen = s.scaleHighlight || s.scaleRoot != 0 || s.scaleMode != 0;

    {
        const int widthSource = readIntClamped (root, "assignWidthSrc", 0, 0, 3);
        // The setter rewrites the settings file, so it is only called for a change.
        if (AppSettings::instance().getAssignWidthSource() != widthSource)
            AppSettings::instance().setAssignWidthSource (widthSource);
    }

    // Instrument mode. A sketch saved with the drum kit selected reopens with it.
    {
        int mode = instrumentSynth;
        if (!readFlag (root, "useBuiltInSynth", true))
            mode = instrumentNone;
        else if (readFlag (root, "useKitMode", false))
            mode = instrumentKit;
        else if (readFlag (root, "useSamplerMode", false))
            mode = instrumentSampler;
        else if (readFlag (root, "useSoundFontMode", false))
            mode = instrumentSoundFont;
        setInstrumentMode (mode);
    }

    // Drum kit: always a job, so that a document without a kit resets the kit.
    {
        const int generation = d.kitGeneration.fetch_add (1) + 1;
        std::shared_ptr<const juce::XmlElement> kit;
        if (const auto* element = firstChildNamed (root, "BisKit"))
            kit = std::make_shared<const juce::XmlElement> (*element);
        runRestoreJob ({this, d.liveness, generation}, &SketchDocumentState::kitGeneration, true,
                       [kit] (QuillotoneAudioProcessor& p)
                       {
                           if (kit == nullptr)
                               p.drumKit.resetToNewKit();
                           else
                               p.drumKit.readKit (*kit, {});
                       });
    }

    // SoundFont: its jobs are always posted, so they run after the load has returned.
    {
        const int generation = d.soundFontGeneration.fetch_add (1) + 1;
        if (root.hasAttribute ("bisSfPreset"))
        {
            auto& sf = soundFontPlayer;
            sf.setLevelDb (readFloatClamped (root, "bisSfLevel", 0.0f, -60.0f, 24.0f));
            sf.setPressureDepth (readFloatClamped (root, "bisSfPress", 0.0f, 0.0f, 1.0f));
            sf.setBendAuto (readFlag (root, "bisSfBendAuto", true));
            sf.setBendRange (readDoubleClamped (root, "bisSfBend", 2.0, 1.0, 96.0));
            sf.setZoneSwitching (readInt (root, "bisSfPitch", 0) == 1 ? 1 : 0);
            sf.setCrossfadeMs (readFloatClamped (root, "bisSfXfadeMs", 50.0f, 50.0f, 300.0f));
            sf.setBendMode (readIntClamped (root, "bisSfBends", 0, 0, 2));
            const int preset = readIntClamped (root, "bisSfPreset", 0, 0, 1 << 16);
            const auto path = root.getStringAttribute ("bisSfFile");
            runRestoreJob ({this, d.liveness, generation}, &SketchDocumentState::soundFontGeneration, false,
                           [path, preset] (QuillotoneAudioProcessor& p)
                           {
                               auto& player = p.soundFontPlayer;
                               if (isRegularFile (path))
                                   player.restoreFont (path, preset);
                               else
                               {
                                   // A missing file is kept as pending so that saving again keeps
                                   // the reference (no path: nothing pending).
                                   player.unload();
                                   player.setPendingFile (path);
                                   setPresetLikeAJob (player, preset);
                               }
                           });
        }
    }

    readSynthPatch (builtInSynth, root);

    if (root.hasAttribute ("bisSmpLevel"))
    {
        auto& smp = sampler;
        smp.setLevelDb (readFloat (root, "bisSmpLevel", 0.0f));
        smp.setOctave (readInt (root, "bisSmpOct", 0));
        smp.setSemitone (readInt (root, "bisSmpSemi", 0));
        smp.setInterpolation (readInt (root, "bisSmpInterp", 1));
        smp.setAttack (readDouble (root, "bisSmpAtk", 0.005));
        smp.setHold (readDouble (root, "bisSmpHold", 0.0));
        smp.setDecay (readDouble (root, "bisSmpDec", 0.1));
        smp.setSustain (readDouble (root, "bisSmpSus", 1.0));
        smp.setRelease (readDouble (root, "bisSmpRel", 0.05));
        smp.setFilterOn (readFlag (root, "bisSmpFiltOn", true));
        smp.setFilterType (readInt (root, "bisSmpFiltType", 1));
        smp.setFilterCutoff (readDouble (root, "bisSmpFiltCut", 20000.0));
        smp.setFilterResonance (readDouble (root, "bisSmpFiltRes", 0.0));
        smp.setFilterDrive (readDouble (root, "bisSmpFiltDrv", 0.0));
        smp.setFilterMix (readDouble (root, "bisSmpFiltMix", 1.0));
    }
    {
        const int generation = d.sampleGeneration.fetch_add (1) + 1;
        struct Zone
        {
            juce::String path;
            int root, loopMode, loopStart, loopEnd, start, end, crossfade;
        };
        const Zone zone{root.getStringAttribute ("bisSmpFile"), readInt (root, "bisSmpRoot", 60),
                        readInt (root, "bisSmpLoopMode", 0),    readInt (root, "bisSmpLoopStart", 0),
                        readInt (root, "bisSmpLoopEnd", 0),     readInt (root, "bisSmpStart", 0),
                        readInt (root, "bisSmpEnd", 0),         readInt (root, "bisSmpXfade", -1)};
        runRestoreJob ({this, d.liveness, generation}, &SketchDocumentState::sampleGeneration, true,
                       [zone] (QuillotoneAudioProcessor& p)
                       {
                           auto& smp = p.sampler;
                           if (!isRegularFile (zone.path) || !smp.loadSampleFile (zone.path))
                           {
                               smp.clearSample();
                               return;
                           }
                           smp.setRootNote (zone.root);
                           smp.setLoopMode (zone.loopMode);
                           if (zone.loopEnd > zone.loopStart)
                               smp.setLoopPoints (zone.loopStart, zone.loopEnd);
                           if (zone.end > zone.start)
                               smp.setPlayRange (zone.start, zone.end);
                           if (zone.crossfade >= 0)
                               smp.setLoopCrossfade (zone.crossfade);
                       });
    }

    if (const auto* designs = firstChildNamed (root, "SavedDesigns"))
        savedDesigns = keepAtMost (readSavedDesigns (*designs), maxSavedDesigns);

    s.videoPath = root.getStringAttribute ("videoPath");
    d.videoMarkers.clear();
    if (const auto* markers = firstChildNamed (root, "videoMarkers"))
        d.videoMarkers = keepAtMost (readVideoMarkers (*markers), maxVideoMarkers);
    if (const auto* gradients = firstChildNamed (root, "SavedExprGrads"))
        savedExprGradients = keepAtMost (readSavedExprGradients (*gradients), maxSavedGradients);
    customNoteRows.clear();
    if (const auto* rows = firstChildNamed (root, "CustomNoteSettings"))
        customNoteRows = readCustomNoteSettings (*rows);

    s.playOffsetMs = readIntClamped (root, "playOffsetMs", 0, -250, 250);
    s.midiClickCh = readIntClamped (root, "midiClickCh", 16, 1, 16);
    s.midiClickNote = readIntClamped (root, "midiClickNote", 69, 0, 120);
    s.midiInIgnoreHost = false;
    s.midiOutRate = readIntClamped (root, "midiOutRate", 0, 0, 100000);
    if (const auto out = root.getStringAttribute ("midiOutDev"); out.isNotEmpty())
        d.midiOutputDevice = out.substring (0, 256);
    {
        juce::StringArray names;
        names.addTokens (root.getStringAttribute ("midiInDev"), "|", {});
        names.trim();
        names.removeEmptyStrings (true);
        juce::StringArray kept;
        for (const auto& name : names)
            if (kept.size() < maxMidiInputNames)
                kept.addIfNotAlreadyThere (name.substring (0, 256));
        restoreMidiInputs (kept);
    }
    s.uiEDO = readIntClamped (root, "uiEDO", 12, 1, 128);
    s.uiTab = readIntClamped (root, "uiTab", 0, 0, 1);
    s.uiMarker = readDouble (root, "uiMarker", 0.0);
    setSoloCount (liveSequence.countSoloNotes(), false);

    // The current sketch file: only an absolute path naming an existing file is taken.
    s.sketchPath = sketch.sketchPath;
    if (root.hasAttribute ("sketchPath"))
    {
        const auto path = root.getStringAttribute ("sketchPath");
        s.sketchPath.clear();
        if (namesExistingFile (path))
            s.sketchPath = juce::File (path).getFullPathName();
    }

    // Values without a range of their own that are still kept finite.
    for (double* v : {&s.viewScrollX,       &s.viewScrollY, &s.viewZoomX,       &s.viewZoomY,      &s.joinLen,
                      &s.joinRMin,          &s.joinRMax,    &s.noteWidthFactor, &s.pitchPointSize, &s.playheadOpacity,
                      &s.playheadThickness, &s.uiGridOp,    &s.metroVol,        &s.uiRampD,        &s.uiRampT,
                      &s.uiStrumAmt,        &s.uiNoteLen,   &s.exprPitchMin,    &s.exprPitchMax,   &s.videoAnchorBeat,
                      &s.videoAnchorSec,    &s.videoFps,    &s.videoTimeOffset, &s.tuneSnapHz,     &s.uiMarker})
        *v = clampFinite (*v, -1.0e9, 1.0e9, 0.0);
    narrowFloatSettings (s);
    sketch = s;
    applySketchSettings();
    transport.setLoopWrapRange (s.loopWrapStart, s.loopEndEffective);

    if (const auto* lanes = firstChildNamed (root, "CCLanes"))
        liveSequence.setCCLanes (ccLanesFromSection (*lanes));
    else if (notesSection != nullptr)
        liveSequence.setCCLanes ({});

    if (!readFlag (root, "keepArrangement", false))
    {
        if (const auto* arrangement = firstChildNamed (root, "Arrangement"))
            readArrangement (patternBank, *arrangement, liveSequence);
        else
            patternBank.clearAll();
        ensureBoundPattern();
        patternBank.changed = true;
    }

    d.sketchLoaded.store (true, std::memory_order_seq_cst);
    touchUndoGuard();

    if (notesSection != nullptr)
    {
        std::lock_guard<std::mutex> lock (liveSequence.mutex);
        liveSequence.undoSteps.clear();
        liveSequence.redoSteps.clear();
    }
}
