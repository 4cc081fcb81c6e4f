#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// Small file helpers for the user's preference and library files, which must never be left half
// written and whose contents come from outside the program.
namespace safefiles
{
    // Writes the text as UTF-8 into a hidden sibling temporary file, flushes it to disk and renames
    // it over the target, so readers see either the old or the new contents. A failed rename is
    // retried (attempts in all, pausing between them). The temporary file never outlives the call.
    // Creates the target's folder when it is missing.
    bool writeTextAtomically (const juce::File& target, const juce::String& text, int attempts = 1, int pauseMs = 100);

    // The same for bytes. An empty block is refused (false, target untouched): nothing the program
    // writes this way is legitimately empty, and an empty result means the producer failed.
    bool writeDataAtomically (const juce::File& target, const juce::MemoryBlock& bytes, int attempts = 1,
                              int pauseMs = 100);

    // Copies source into a sibling temporary file of target and renames it over target. Makes the
    // target's folder when missing; false (target untouched, temporary file gone) on any failure.
    // The source stays where it is.
    bool replaceFileAtomically (const juce::File& source, const juce::File& target);

    // Stages of an atomic write, for tests that make one of them fail.
    enum class WriteStage
    {
        createTemp, // the temporary file cannot be made
        writeBytes, // the write stops half way
        syncTemp,   // flushing to disk fails
        rename      // the final rename fails
    };
    // While set, the hook is asked before each stage; returning true makes that stage fail.
    // Message thread only (tests).
    void setWriteFaultHook (std::function<bool (WriteStage)> hook);

    // The last part of a path stored in a document, which may have been written on Windows: the text
    // after the last "/" or backslash (the whole text when there is neither).
    juce::String storedFileName (const juce::String& path);
    // The same without its extension (a leading dot is part of the name, not an extension).
    juce::String storedFileStem (const juce::String& path);

    // Whether the path names a regular file (not a folder, pipe or device). Paths that come from
    // documents made elsewhere are checked with this before they are opened: a pipe would wait for a
    // writer for ever, a device would never end.
    bool isRegularFile (const juce::File& file);

    // Reads a whole text file, refusing files larger than maxBytes (false, text left empty).
    bool readTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text);

    // Parses JSON text (an object or array at top level) and gives void for anything malformed.
    // Text nested deeper than maxDepth, or with integer literals too long for 64 bits, is refused
    // before it reaches the framework's parser, which recurses once per level and does not guard
    // integer overflow.
    juce::var parseJson (const juce::String& text, int maxDepth = 64);

    // Parses an XML document from outside and gives null for anything the framework's parser cannot
    // take safely: elements nested deeper than maxDepth (it recurses once per level), a processing
    // instruction anywhere but at the very start (text after one inside an element sends it round
    // in circles for good), DOCTYPE and ENTITY declarations, a "<!" that opens neither a comment
    // nor CDATA, or an "&" that begins no short entity or character reference.
    std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, int maxDepth = 64);

    // The leading decimal number of a text (0 when there is none), read without the framework's
    // unchecked exponent arithmetic.
    double leadingNumber (const juce::String& text);

    // The decimal at the start of a text as the framework reads it (NaN and infinities included),
    // but a long exponent is read without the framework's exponent arithmetic, which overflows.
    double decimalOf (const juce::String& text);
    // An attribute as the framework's getDoubleAttribute reads it, through decimalOf.
    double doubleAttribute (const juce::XmlElement& e, juce::StringRef name, double absent = 0.0);

    // A text as a flag: a leading non-zero integer, "true" or "yes" (as the framework's variant reads it).
    bool textToBool (const juce::String& text);

    // True when file is a direct child of folder (by full path), without following "..".
    bool isDirectChildOf (const juce::File& file, const juce::File& folder);
} // namespace safefiles
