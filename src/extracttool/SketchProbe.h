#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The tool's own hardened reader of sketch files: the container and the XML text are checked
// byte by byte before any parser sees them, and the probe takes only identity, tempo, patterns and
// stored states out of the document.
namespace quillotone::extracttool
{
    inline constexpr std::size_t kMaxSketchBytes = 64u * 1024u * 1024u;
    // The deepest our own writer goes: root, Arrangement, Pattern, States, State, Notes, Note, LFO
    // (or CCLanes, CCLane, CCLFO); the curve points below are empty elements and add no level.
    // Anything deeper is not ours.
    inline constexpr int kMaxNestingDepth = 8;

    struct StateSummary
    {
        int id = 0;
        juce::String name;
        int noteCount = 0;
    };

    struct PatternSummary
    {
        int id = 0;
        juce::String name;
        bool adopted = false;
        int noteCount = 0;
        int liveState = 0;
        std::vector<StateSummary> states;
    };

    struct ProbeReport
    {
        bool ok = false;
        juce::String error;
        juce::String sha256;
        juce::String appVersion;
        juce::String schema;
        juce::String sketchId, revisionId, parentRevisionId, revisionKind, createdAt, displayName;
        int boundPattern = -1;
        int liveState = 0;
        int patternCount = 0;
        int noteCount = 0;
        bool dirty = false;
        double bpm = 0.0; // 0 = unknown
        std::vector<PatternSummary> patterns;
    };

    // Lower-case hex SHA-256 of the bytes.
    juce::String sha256Hex (const void* data, std::size_t size);

    // True when "<?" stands anywhere but in the XML declaration at the start of the text.
    bool hasInnerProcessingInstruction (const juce::String& text);
    // On success hands back the XML text; otherwise the reason.
    bool checkSketchContainer (const void* data, std::size_t size, juce::String& xmlText, juce::String& error);

    // The deepest element nesting of the text, found in one pass without parsing (comments, CDATA
    // sections, declarations, quoted attribute values and self-closing tags are understood).
    int xmlNestingDepth (const juce::String& text) noexcept;

    ProbeReport probeSketch (const void* data, std::size_t size);
    // The probe of a document whose container has been checked and parsed (null when it did not
    // parse), with the hash of its bytes: what extraction uses, so the file is read once.
    ProbeReport probeParsedSketch (const juce::XmlElement* root, const juce::String& sha256);
} // namespace quillotone::extracttool
