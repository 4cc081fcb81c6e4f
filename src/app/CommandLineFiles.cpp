/*
 * Turns a command line into a list of existing files, and packs such a list into one text message
 * and back. Unpacking strips the prefix and runs the same parser as the command line, so the
 * quoting written by the builder has to stay readable by the splitter.
 */
#include "app/CommandLineFiles.h"

namespace quillotone
{
    namespace
    {
        // Quote characters stay in the token for unquote to remove: -x "/a b" /c gives -x, "/a b"
        // and /c. Runs of spaces add no empty tokens, and an unclosed quote takes in everything up
        // to the end.
        juce::StringArray splitTokens (const juce::String& text)
        {
            juce::StringArray tokens;
            juce::String current;
            bool inQuotes = false;
            for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
            {
                const auto c = *p;
                if (c == '"')
                    inQuotes = !inQuotes;
                if (c == ' ' && !inQuotes)
                {
                    if (current.isNotEmpty())
                        tokens.add (current);
                    current.clear();
                    continue;
                }
                current += juce::String::charToString (c);
            }
            if (current.isNotEmpty())
                tokens.add (current);
            return tokens;
        }

        juce::String unquote (juce::String token)
        {
            token = token.trim();
            // A lone quote character is both first and last, so it must not count as a pair.
            // Single quotes are removed here but do not hold spaces together in splitTokens.
            if (token.length() >= 2)
            {
                const auto first = token[0];
                const auto last = token[token.length() - 1];
                if ((first == '"' && last == '"') || (first == '\'' && last == '\''))
                    token = token.substring (1, token.length() - 1);
            }
            return token;
        }
    } // namespace

    juce::Array<juce::File> parseCommandLineFiles (const juce::String& commandLine)
    {
        juce::Array<juce::File> files;
        for (const auto& raw : splitTokens (commandLine))
        {
            const auto token = unquote (raw);
            // Only a leading slash counts: the framework would also take "~" paths, which a shell has
            // already expanded on any real command line.
            if (!token.startsWithChar ('/'))
                continue;
            const juce::File file (token);
            if (file.existsAsFile())
                files.add (file);
        }
        return files;
    }

    juce::String buildOpenFilesMessage (const juce::Array<juce::File>& files)
    {
        juce::StringArray quoted;
        for (const auto& f : files)
            quoted.add (f.getFullPathName().quoted());
        return juce::String (openFilesPrefix) + quoted.joinIntoString (" ");
    }

    std::optional<juce::Array<juce::File>> parseOpenFilesMessage (const juce::String& message)
    {
        // No value means a foreign message; a message with the prefix but no usable path gives an
        // empty array instead.
        if (!message.startsWith (openFilesPrefix))
            return std::nullopt;
        return parseCommandLineFiles (message.substring ((int)std::strlen (openFilesPrefix)));
    }
} // namespace quillotone
