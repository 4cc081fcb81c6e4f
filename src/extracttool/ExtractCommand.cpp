/*
 * Turns an argument list into one probe or extract run that ends in one JSON object and an exit
 * status. The sketch is checked and read into memory before the command word is judged, so both
 * commands work on the same bytes and do not reopen the file. A probe turns its report into nested
 * JSON. An extract parses its options, gets the clip text, publishes it and reports the result. A
 * failure path writes its object before it returns the status, so a caller passes that status on
 * and writes nothing more.
 */
#include "extracttool/ExtractCommand.h"
#include "model/ProgramVersion.h"

#include "extracttool/ClipWriter.h"
#include "extracttool/ExtractJson.h"
#include "extracttool/FileAccess.h"
#include "extracttool/PatternExtraction.h"
#include "extracttool/SketchProbe.h"

namespace quillotone::extracttool
{
    namespace
    {
        // On this platform a path is absolute only with a leading "/" ("~" would depend on HOME).
        bool isAbsolute (const juce::String& path)
        {
            // The second test alone would let "~/a.qo" through, because the framework counts a
            // leading "~" as absolute.
            return path.startsWithChar ('/') && juce::File::isAbsolutePath (path);
        }

        bool onlyCharacters (const juce::String& text, const char* allowed)
        {
            // True for an empty text as well, so a caller that needs at least one character has to
            // test the length itself.
            return text.containsOnly (allowed);
        }

        // An empty text becomes a void var, which the JSON writer prints as null and not as "".
        juce::var orNull (const juce::String& text)
        {
            return text.isEmpty() ? juce::var() : juce::var (text);
        }

        // Builds the probe answer from the inside out: states, then patterns, then the outer
        // object. The size is the one measured before the read, which is also the number of bytes
        // the probe was given.
        juce::var probeObject (const juce::File& file, std::int64_t size, const ProbeReport& report)
        {
            JsonObject identity;
            identity.set ("sketch_id", orNull (report.sketchId))
                .set ("revision_id", orNull (report.revisionId))
                .set ("parent_revision_id", orNull (report.parentRevisionId))
                .set ("revision_kind", orNull (report.revisionKind))
                .set ("created_at", orNull (report.createdAt))
                .set ("display_name", report.displayName)
                .set ("dirty", report.dirty);

            juce::Array<juce::var> patterns;
            for (const auto& p : report.patterns)
            {
                juce::Array<juce::var> states;
                for (const auto& s : p.states)
                {
                    JsonObject state;
                    state.set ("id", s.id).set ("name", s.name).set ("note_count", s.noteCount);
                    // get() returns a var that shares the reference-counted object, so the state
                    // lives on in the array after its local builder is gone.
                    states.add (state.get());
                }
                JsonObject pattern;
                pattern.set ("id", p.id)
                    .set ("name", p.name)
                    .set ("note_count", p.noteCount)
                    .set ("live_state", p.liveState)
                    .set ("states", states);
                patterns.add (pattern.get());
            }

            JsonObject o;
            // The cast of size picks the var constructor for 64-bit integers; where std::int64_t
            // is long, leaving it out would make the call ambiguous. A tempo of zero or below is
            // written as null, one of 120 as a number.
            o.set ("ok", true)
                .set ("path", file.getFullPathName())
                .set ("bytes", (juce::int64)size)
                .set ("sha256", report.sha256)
                .set ("app_version", report.appVersion)
                .set ("schema", orNull (report.schema))
                .set ("identity", identity.get())
                .set ("bound_pattern", report.boundPattern)
                .set ("live_state", report.liveState)
                .set ("pattern_count", report.patternCount)
                .set ("note_count", report.noteCount)
                .set ("bpm", report.bpm > 0.0 ? juce::var (report.bpm) : juce::var())
                .set ("patterns", patterns);
            return o.get();
        }

        // A code not listed here falls through to 2, so a new kind of extraction failure counts as
        // a refusal until it gets its own line. Status 5 is not given here because it arises only
        // later, when the clip is published.
        int statusForCode (const juce::String& code)
        {
            if (code == "source_changed")
                return 3;
            if (code == "unknown_pattern" || code == "unknown_state")
                return 4;
            if (code == "bad_request")
                return 1;
            return 2;
        }

        // Works in four steps: parse the options, extract in memory, choose the target, publish.
        // The target is not touched until the extraction has succeeded, and the first bad option
        // ends the run. Options start at index 2, after the command word and the sketch path.
        int runExtract (const juce::StringArray& args, const juce::MemoryBlock& bytes)
        {
            ExtractRequest request;
            juce::String out, cacheDir;
            bool overwrite = false;
            bool haveSha = false, haveAppVersion = false;
            // Holds option names only, since a value is consumed together with its option: "--out
            // /a --state 3" records "--out" and "--state".
            juce::StringArray seen;

            for (int i = 2; i < args.size(); ++i)
            {
                const auto& name = args[i];
                if (!name.startsWith ("--"))
                    return failWithJson (1, "bad_request", "unexpected argument " + name);
                if (seen.contains (name))
                    return failWithJson (1, "bad_request", "duplicate option " + name);
                seen.add (name);

                // The one option without a value, so it is handled before the test for a following
                // argument and may stand last.
                if (name == "--overwrite")
                {
                    overwrite = true;
                    continue;
                }
                if (i + 1 >= args.size())
                    return failWithJson (1, "bad_request", name + " needs a value");
                // Stepping i here keeps the loop from taking the value for an option name. The
                // value is taken as it stands: in "--out --overwrite" the second word is the value
                // of --out and fails the path test.
                const auto& value = args[++i];

                if (name == "--source-sha256")
                {
                    // Letters of either case pass, and the text is handed on as typed.
                    if (value.length() != 64 || !onlyCharacters (value, "0123456789abcdefABCDEF"))
                        return failWithJson (1, "bad_request",
                                             "--source-sha256 must be 64 hex characters (from probe)");
                    request.sourceSha256 = value;
                    haveSha = true;
                }
                else if (name == "--pattern" || name == "--state")
                {
                    // Nine digits keep the id at 999999999 or below, under the int limit of
                    // 2147483647, so the conversion cannot overflow. A sign is not among the
                    // allowed characters, so "-1" is refused.
                    if (value.isEmpty() || value.length() > 9 || !onlyCharacters (value, "0123456789"))
                        return failWithJson (1, "bad_request", name + " must be a non-negative decimal id");
                    (name == "--pattern" ? request.patternId : request.stateId) = value.getIntValue();
                }
                else if (name == "--out" || name == "--cache-dir")
                {
                    if (!isAbsolute (value))
                        return failWithJson (1, "bad_request", name + " must be an absolute path");
                    (name == "--out" ? out : cacheDir) = value;
                }
                else if (name == "--app-version")
                {
                    if (value.isEmpty() || value.length() > 64)
                        return failWithJson (1, "bad_request", "--app-version must be 1-64 characters");
                    request.appVersion = value;
                    haveAppVersion = true;
                }
                else
                    return failWithJson (1, "bad_request", "unknown option " + name);
            }

            // Tested after the loop because the options may come in any order.
            if (!haveSha)
                return failWithJson (1, "bad_request", "--source-sha256 <64 hex> is required (from probe)");
            // An empty --app-version was refused above, so the flag alone decides whether the
            // default name goes in.
            if (!haveAppVersion)
                request.appVersion = "quillotone-extract";

            const auto outcome = extractPatternNotes (bytes.getData(), bytes.getSize(), request);
            if (!outcome.ok)
            {
                // Built here and not through failWithJson because this answer also carries
                // source_sha256.
                JsonObject o;
                o.set ("ok", false)
                    .set ("code", outcome.code)
                    .set ("error", outcome.error)
                    .set ("source_sha256", outcome.sourceSha256);
                writeJsonLine (o.get());
                return statusForCode (outcome.code);
            }

            juce::File target;
            bool cacheMode = false;
            // With both options given, --out wins: cacheMode stays false and the cache directory
            // is not used.
            if (out.isNotEmpty())
                target = juce::File (out);
            else if (cacheDir.isNotEmpty())
            {
                cacheMode = true;
                // The file is named after clipSha256, so the same digest leads to the same path:
                // cache directory /c gives /c/cache/clips/<digest>.qonotes. Lower case keeps one
                // spelling where the file system tells case apart.
                target = juce::File (cacheDir).getChildFile ("cache").getChildFile ("clips").getChildFile (
                    outcome.clipSha256.toLowerCase() + ".qonotes");
            }
            else
                return failWithJson (1, "bad_request", "--out or --cache-dir is required");

            PublishResult published;
            // targetExisted separates the two failures: an occupied target gives status 5, any
            // other trouble status 2.
            if (!publishClipFile (target, outcome.clipText, cacheMode, overwrite, published))
                return published.targetExisted ? failWithJson (5, "output_exists", published.error)
                                               : failWithJson (2, "refused", published.error);

            JsonObject o;
            // "cached" is true only for an untouched hit: a repaired clip reports cached false and
            // repaired true, and a run with --out reports cached false even when it replaced a
            // file. "bytes" counts the UTF-8 text without a terminator.
            o.set ("ok", true)
                .set ("source_sha256", outcome.sourceSha256)
                .set ("clip_sha256", outcome.clipSha256)
                .set ("out", target.getFullPathName())
                .set ("bytes", (juce::int64)outcome.clipText.getNumBytesAsUTF8())
                .set ("cached", cacheMode && published.targetExisted && !published.repaired)
                .set ("repaired", published.repaired)
                .set ("notes", outcome.noteCount)
                .set ("pattern", outcome.patternId)
                .set ("pattern_name", outcome.patternName)
                .set ("state", outcome.stateId)
                .set ("native_format", kClipFormat);
            writeJsonLine (o.get());
            return 0;
        }
    } // namespace

    int runExtractCommand (const juce::StringArray& args)
    {
        // Comes before the count test below, which would refuse a single argument.
        if (args.size() == 1 && args[0] == "--version")
        {
            JsonObject o;
            o.set ("ok", true).set ("version", juce::String (programVersion));
            writeJsonLine (o.get());
            return 0;
        }
        if (args.size() < 2)
            return failWithJson (1, "bad_request", "usage: quillotone-extract probe|extract <file.qo> [options]");

        const auto& path = args[1];
        std::int64_t size = 0;
        // The size is set only when isRegularFile succeeds, so it may be used from here on.
        if (!isAbsolute (path) || !isRegularFile (path, size))
            return failWithJson (1, "bad_request", "the sketch path must be absolute and exist");
        // Refused before the read, so no memory is allocated for an oversized sketch. A file of
        // exactly kMaxSketchBytes passes.
        if (size > (std::int64_t)kMaxSketchBytes)
            return failWithJson (2, "refused", "sketch larger than 64 MiB");

        juce::MemoryBlock bytes;
        // Asks for the size measured above; if the file has shrunk since then, the read fails and
        // the run is refused.
        if (!readRegularFile (path, size, bytes))
            return failWithJson (2, "refused", "cannot read the sketch");

        // Judged last, so a wrong command word with a bad path reports the path.
        const auto& command = args[0];
        if (command == "probe")
        {
            const auto report = probeSketch (bytes.getData(), bytes.getSize());
            if (!report.ok)
                return failWithJson (2, "refused", report.error);
            writeJsonLine (probeObject (juce::File (path), size, report));
            return 0;
        }
        if (command == "extract")
            return runExtract (args, bytes);
        return failWithJson (1, "bad_request", "command must be probe or extract");
    }

    // Decoding as UTF-8 keeps non-ASCII paths intact whatever the locale. argv[0] is skipped,
    // which puts the command word at index 0.
    int extractToolMain (int argc, char** argv)
    {
        juce::StringArray args;
        for (int i = 1; i < argc; ++i)
            args.add (juce::String::fromUTF8 (argv[i]));
        return runExtractCommand (args);
    }
} // namespace quillotone::extracttool
