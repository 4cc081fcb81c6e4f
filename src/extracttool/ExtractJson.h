#pragma once

#include <juce_core/juce_core.h>

// The tool's one line of output: a JSON object in the framework's multi-line layout.
namespace quillotone::extracttool
{
    // The object as text (framework layout, CR LF between lines, no final newline). The framework
    // writes BEL as "\a", which JSON does not know; that escape is rewritten as "\u0007" so the text
    // always parses.
    juce::String jsonText (const juce::var& object);

    // Writes jsonText, then one "\n", to standard output and flushes it.
    void writeJsonLine (const juce::var& object);

    // Writes {"ok": false, "code": code, "error": error} and returns status unchanged.
    int failWithJson (int status, const juce::String& code, const juce::String& error);

    // An ordered JSON object under construction (keys keep the order they were set in).
    class JsonObject
    {
    public:
        JsonObject();
        JsonObject& set (const char* key, const juce::var& value);
        juce::var get() const { return value; }

    private:
        juce::var value;
        juce::DynamicObject* object;
    };
} // namespace quillotone::extracttool
