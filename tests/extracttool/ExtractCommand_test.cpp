/*
 * Drives the sketch extraction tool through runTool and checks exit status, JSON keys and values,
 * and the files it leaves behind. Most tests build a sketch as XML, wrap it with container, write
 * it to a temporary file and keep the SHA-256 of those bytes, because extract must be given the
 * hash of the file it reads. Results then pass through shared helpers that demand a single JSON
 * object on standard output and nothing on standard error. Many cases contain two faults or leave
 * something out on purpose, so they also pin the order in which the tool makes its checks. Each
 * test works with its own files, but cases inside one test may share an output path, and then what
 * earlier cases left there matters.
 */
#include "ExtractTestSupport.h"

#include "model/ProgramVersion.h"
#include "extracttool/ExtractJson.h"
#include "extracttool/SketchProbe.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace extracttest;

namespace
{
    // A sketch with an adopted pattern (notes and states at the root) and a pattern of its own.
    std::string twoPatternSketch (const std::string& extraRootAttributes = "")
    {
        // Each place that can hold notes has a different count, so a wrong selection shows up in
        // the number alone: two at the root, one in state 1, three in pattern 2. State 2 has no
        // Notes element at all, which is not the same as an empty one. Changing a count here
        // breaks the expectations in both the probe and the extract tests.
        return sketchXml (
            "version=\"0.9\" schema=\"quillotone-sketch/1\" sketchId=\"abc\" displayName=\"Song\" tempoBpm=\"100\" " +
                extraRootAttributes,
            "<Notes><Note nn=\"60\" start=\"0.0\" len=\"1.0\" vel=\"100\"/><Note nn=\"62\" start=\"1.0\"/></Notes>"
            "<States current=\"1\"><State id=\"1\" name=\"A\"><Notes><Note nn=\"50\" sgrp=\"3\" solo=\"1\" "
            "exprCol=\"2\" exprCCLane=\"4\"/></Notes></State><State id=\"2\" name=\"no notes\"/></States>"
            "<Arrangement fmt=\"1\"><Pattern id=\"1\" name=\"Main\" adopt=\"1\"/>"
            "<Pattern id=\"2\" name=\"Bass\"><Notes><Note nn=\"36\"/><Note nn=\"38\"/><Note nn=\"40\"/></Notes>"
            "</Pattern></Arrangement>");
    }

    // Pairs a sketch file with the hash of its exact bytes. Rewriting the file afterwards makes
    // sha stale, and extract would then report a changed source.
    struct Sketch
    {
        juce::File file;
        juce::String sha;
    };

    Sketch makeSketch (const std::string& xml)
    {
        // The hash covers the whole container, not the XML inside it, since the tool hashes the
        // file as it lies on disk.
        const auto bytes = container (xml);
        return {writeTempFile (bytes), quillotone::extracttool::sha256Hex (bytes.getData(), bytes.getSize())};
    }

    juce::MemoryBlock bytesOf (const std::string& s)
    {
        return juce::MemoryBlock (s.data(), s.size());
    }

    juce::StringArray args (std::initializer_list<juce::String> list)
    {
        juce::StringArray a;
        for (const auto& s : list)
            a.add (s);
        return a;
    }

    // Builds an extract command with a valid path and the matching hash, so a test only adds the
    // options it is about. No output location is included; a test that expects success must supply
    // one.
    juce::StringArray extractArgs (const Sketch& s, std::initializer_list<juce::String> more)
    {
        auto a = args ({"extract", s.file.getFullPathName(), "--source-sha256", s.sha});
        for (const auto& m : more)
            a.add (m);
        return a;
    }

    // Keys come back in the order the object holds them, so comparing with a StringArray checks
    // names, completeness and order together. Anything that is not an object gives an empty list.
    juce::StringArray keysOf (const juce::var& object)
    {
        juce::StringArray keys;
        if (auto* o = object.getDynamicObject())
            for (const auto& p : o->getProperties())
                keys.add (p.name.toString());
        return keys;
    }

    // Every run: exactly one JSON object and a newline on standard output, nothing on standard error.
    void expectOneObject (const RunResult& r, const juce::String& what)
    {
        EXPECT_TRUE (r.err.empty()) << what << ": " << r.err;
        // A failed ASSERT leaves only this helper, not the test that called it, so callers go on
        // to their own checks. The emptiness check has to come before back(), which is undefined
        // on an empty string.
        ASSERT_TRUE (r.json.isObject()) << what << ": " << r.out;
        ASSERT_FALSE (r.out.empty());
        EXPECT_EQ (r.out.back(), '\n') << what;
        EXPECT_NE (r.out.find ("\r\n"), std::string::npos) << what; // the framework's multi-line layout
    }

    // Checks the whole failure contract: layout, exit status, ok set to false, the
    // machine-readable code and the exact message. Rewording a message in the tool therefore means
    // changing the tests too.
    void expectFailure (const RunResult& r, int status, const char* code, const juce::String& error,
                        const juce::String& what)
    {
        expectOneObject (r, what);
        EXPECT_EQ (r.status, status) << what;
        EXPECT_EQ (r.json["ok"], juce::var (false)) << what;
        EXPECT_EQ (r.json["code"].toString(), code) << what;
        EXPECT_EQ (r.json["error"].toString(), error) << what;
    }
} // namespace

TEST (ExtractCommandLine, CommonChecksInTheirOrder)
{
    const auto good = makeSketch (twoPatternSketch());
    const auto folder = freshFolder();
    const auto fifo = folder.getChildFile ("pipe.qo");
    // A FIFO exists but is not a regular file. Opening one for reading normally blocks until a
    // writer appears, so the tool has to turn it away before it tries to read, or this test would
    // hang.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    const auto oversize = folder.getChildFile ("huge.qo");
    {
        // The stream only creates an empty file, and the scope closes it before truncate extends
        // it. The size becomes the limit plus one byte without writing any data.
        juce::FileOutputStream out (oversize);
        ASSERT_TRUE (out.openedOk());
    }
    ASSERT_EQ (::truncate (oversize.getFullPathName().toRawUTF8(), (off_t)quillotone::extracttool::kMaxSketchBytes + 1),
               0);

    const auto unreadable = writeTempFile (container (twoPatternSketch()));
    ::chmod (unreadable.getFullPathName().toRawUTF8(), 0);
    // Mode 0 does not stop a privileged user from reading, so the unreadable case is added only
    // when access confirms that this process is really locked out.
    const bool canTestUnreadable = ::access (unreadable.getFullPathName().toRawUTF8(), R_OK) != 0;

    const char* usage = "usage: quillotone-extract probe|extract <file.qo> [options]";
    const char* badPath = "the sketch path must be absolute and exist";
    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        int status;
        const char* code;
        const char* error;
    };
    // A vector rather than an array, because two further cases are appended below only when the
    // machine can provide them. Several rows hold two faults to fix the order: "list" with a
    // relative path reports the path, and the oversize file with "--bogus" reports the size.
    std::vector<Case> cases = {
        {"no arguments", {}, 1, "bad_request", usage},
        {"only a command", args ({"probe"}), 1, "bad_request", usage},
        {"relative path", args ({"probe", "sketch.qo"}), 1, "bad_request", badPath},
        {"home-relative path", args ({"probe", "~/sketch.qo"}), 1, "bad_request", badPath},
        {"missing file", args ({"probe", folder.getChildFile ("none.qo").getFullPathName()}), 1, "bad_request",
         badPath},
        {"folder", args ({"probe", folder.getFullPathName()}), 1, "bad_request", badPath},
        {"FIFO", args ({"extract", fifo.getFullPathName()}), 1, "bad_request", badPath},
        {"device", args ({"probe", "/dev/zero"}), 1, "bad_request", badPath},
        {"oversize before any option", args ({"extract", oversize.getFullPathName(), "--bogus"}), 2, "refused",
         "sketch larger than 64 MiB"},
        {"unknown command on a valid file", args ({"Probe", good.file.getFullPathName()}), 1, "bad_request",
         "command must be probe or extract"},
        {"command checked after the path", args ({"list", "relative"}), 1, "bad_request", badPath},
    };
    // A system file that promises more bytes than it delivers: its size says 4096, a read gives a few.
    for (const char* shortFile : {"/sys/devices/system/cpu/online", "/sys/kernel/mm/transparent_hugepage/enabled"})
    {
        // The file must exist and claim more than 64 bytes, otherwise there would be no gap
        // between its stated size and the few bytes a read returns. The first candidate that fits
        // is enough; where neither does, the case is left out.
        if (juce::File (shortFile).existsAsFile() && juce::File (shortFile).getSize() > 64)
        {
            cases.push_back ({"short read", args ({"probe", shortFile}), 2, "refused", "cannot read the sketch"});
            break;
        }
    }
    if (canTestUnreadable)
        cases.push_back (
            {"unreadable", args ({"probe", unreadable.getFullPathName()}), 2, "refused", "cannot read the sketch"});

    for (const auto& c : cases)
        expectFailure (runTool (c.arguments), c.status, c.code, c.error, c.name);
}

TEST (ExtractCommandLine, ExactlySixtyFourMiBPassesTheSizeCheck)
{
    // The refusal expected here is about the container, not the size, and that difference is the
    // proof that a file exactly at the limit gets past the size check. One byte more gives "sketch
    // larger than 64 MiB" in the test above.
    const auto file = freshFolder().getChildFile ("limit.qo");
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
    }
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t)quillotone::extracttool::kMaxSketchBytes), 0);
    // Read whole, then refused by the container check: all zeros is no magic.
    expectFailure (runTool (args ({"probe", file.getFullPathName()})), 2, "refused",
                   "not a Quillotone sketch (bad container)", "64 MiB");
}

TEST (ExtractCommandLine, OptionGrammar)
{
    // The sketch is valid, so the checks on command and path pass and each message must come from
    // the options.
    const auto s = makeSketch (twoPatternSketch());
    const auto path = s.file.getFullPathName();
    const auto out = freshFolder().getChildFile ("o.qonotes").getFullPathName();
    const juce::String sha = s.sha;
    struct Case
    {
        const char* name;
        juce::StringArray options;
        const char* error;
    };
    // The rows also fix precedence. An unknown name in last place is told it needs a value, so the
    // missing value is noticed before the name is looked up. Ids are plain digits without a sign:
    // ten digits are refused, while the nine of "000000002" are accepted in a later test. A bad
    // option value is reported before a missing hash, and a missing hash before a missing output
    // location.
    const Case cases[] = {
        {"not an option", args ({"pattern"}), "unexpected argument pattern"},
        {"value-taking name last", args ({"--out"}), "--out needs a value"},
        {"unknown name last", args ({"--frobnicate"}), "--frobnicate needs a value"},
        {"unknown name with a value", args ({"--frobnicate", "1"}), "unknown option --frobnicate"},
        {"duplicate overwrite", args ({"--overwrite", "--overwrite"}), "duplicate option --overwrite"},
        {"duplicate pattern", args ({"--pattern", "1", "--pattern", "1"}), "duplicate option --pattern"},
        {"short sha", args ({"--source-sha256", "abc"}), "--source-sha256 must be 64 hex characters (from probe)"},
        {"non-hex sha", args ({"--source-sha256", juce::String::repeatedString ("g", 64)}),
         "--source-sha256 must be 64 hex characters (from probe)"},
        {"ten-digit pattern", args ({"--pattern", "1234567890"}), "--pattern must be a non-negative decimal id"},
        {"negative pattern", args ({"--pattern", "-1"}), "--pattern must be a non-negative decimal id"},
        {"empty state", args ({"--state", ""}), "--state must be a non-negative decimal id"},
        {"state with a sign", args ({"--state", "+2"}), "--state must be a non-negative decimal id"},
        {"relative out", args ({"--out", "clip.qonotes"}), "--out must be an absolute path"},
        {"relative cache dir", args ({"--cache-dir", "cache"}), "--cache-dir must be an absolute path"},
        {"empty app version", args ({"--app-version", ""}), "--app-version must be 1-64 characters"},
        {"long app version", args ({"--app-version", juce::String::repeatedString ("v", 65)}),
         "--app-version must be 1-64 characters"},
        // A value may itself look like an option: "--out" is the value of --app-version here.
        {"value that looks like an option", args ({"--app-version", "--out"}),
         "--source-sha256 <64 hex> is required (from probe)"},
        {"missing sha", args ({"--out", out}), "--source-sha256 <64 hex> is required (from probe)"},
        {"option error before missing sha", args ({"--out", out, "--pattern", "x"}),
         "--pattern must be a non-negative decimal id"},
        {"no output location", args ({"--source-sha256", sha}), "--out or --cache-dir is required"},
    };
    for (const auto& c : cases)
    {
        // Uses args rather than extractArgs, because a hash added here would hide the missing-hash
        // rows and collide with the rows that pass their own.
        auto a = args ({"extract", path});
        a.addArray (c.options);
        expectFailure (runTool (a), 1, "bad_request", c.error, c.name);
    }
}

// The tool says the same version as the program and its sketch files; anything after the flag is a
// usage error like any other unknown command.
TEST (ExtractCommandLine, VersionIsTheProgramsOwn)
{
    const auto r = runTool (args ({"--version"}));
    expectOneObject (r, "version");
    EXPECT_EQ (r.status, 0);
    EXPECT_EQ (keysOf (r.json), juce::StringArray ({"ok", "version"}));
    EXPECT_EQ (r.json["ok"], juce::var (true));
    // Compared with the program's constant instead of a literal, so a version bump needs no change
    // here.
    EXPECT_EQ (r.json["version"].toString(), juce::String (quillotone::programVersion));

    const auto extra = runTool (args ({"--version", "x"}));
    EXPECT_EQ (extra.status, 1);
    EXPECT_EQ (extra.json["code"].toString(), "bad_request");
}

TEST (ExtractCommandLine, ProbeReportsTheSketch)
{
    const auto s = makeSketch (twoPatternSketch());
    // Extra arguments after the path are ignored by probe.
    const auto r = runTool (args ({"probe", s.file.getFullPathName(), "--whatever", "x"}));
    expectOneObject (r, "probe");
    ASSERT_EQ (r.status, 0);
    // This list matters for the null checks further down: reading an absent property also gives a
    // void value, so only the key list shows that a null field is really present.
    EXPECT_EQ (keysOf (r.json),
               juce::StringArray ({"ok", "path", "bytes", "sha256", "app_version", "schema", "identity",
                                   "bound_pattern", "live_state", "pattern_count", "note_count", "bpm", "patterns"}));
    EXPECT_EQ (r.json["path"].toString(), s.file.getFullPathName());
    // The size is that of the container on disk, which is more than the length of the XML.
    EXPECT_EQ ((juce::int64)r.json["bytes"], s.file.getSize());
    EXPECT_EQ (r.json["sha256"].toString(), s.sha);
    EXPECT_EQ (r.json["app_version"].toString(), "0.9");
    EXPECT_EQ (r.json["schema"].toString(), "quillotone-sketch/1");
    const auto identity = r.json["identity"];
    EXPECT_EQ (keysOf (identity), juce::StringArray ({"sketch_id", "revision_id", "parent_revision_id", "revision_kind",
                                                      "created_at", "display_name", "dirty"}));
    EXPECT_EQ (identity["sketch_id"].toString(), "abc");
    // The sketch has no revision attributes, so the key is present with a null value instead of an
    // empty string.
    EXPECT_TRUE (identity["revision_id"].isVoid());
    EXPECT_EQ (identity["display_name"].toString(), "Song");
    EXPECT_EQ (identity["dirty"], juce::var (false));
    EXPECT_EQ ((int)r.json["bound_pattern"], 1);
    EXPECT_EQ ((int)r.json["live_state"], 1);
    EXPECT_EQ ((int)r.json["pattern_count"], 2);
    // Counts the root notes only. The three notes of pattern 2 and the one stored in state 1 are
    // not added in.
    EXPECT_EQ ((int)r.json["note_count"], 2);
    EXPECT_DOUBLE_EQ ((double)r.json["bpm"], 100.0);
    // Checked in the raw text because parsing loses the difference: 100 and 100.0 compare equal as
    // numbers, but the output has to keep the decimal.
    EXPECT_NE (r.out.find ("\"bpm\": 100.0"), std::string::npos);

    const auto* patterns = r.json["patterns"].getArray();
    ASSERT_NE (patterns, nullptr);
    ASSERT_EQ (patterns->size(), 2);
    const auto main = (*patterns)[0];
    EXPECT_EQ (keysOf (main), juce::StringArray ({"id", "name", "note_count", "live_state", "states"}));
    EXPECT_EQ (main["name"].toString(), "Main");
    // State 2 is listed although it has no notes block. Probe shows it, while extracting it fails
    // with unknown_state.
    EXPECT_EQ (main["states"].getArray()->size(), 2);
    EXPECT_EQ (keysOf ((*main["states"].getArray())[0]), juce::StringArray ({"id", "name", "note_count"}));
    EXPECT_EQ ((int)(*patterns)[1]["note_count"], 3);

    // Without a tempo and a schema both are null.
    const auto bare = makeSketch ("<Quillotone/>");
    const auto b = runTool (args ({"probe", bare.file.getFullPathName()}));
    expectOneObject (b, "bare");
    EXPECT_TRUE (b.json["bpm"].isVoid());
    EXPECT_TRUE (b.json["schema"].isVoid());
    // A sketch with no arrangement still reports one pattern, under the name "Sketch", so a reader
    // of the output can rely on an entry being there.
    EXPECT_EQ (b.json["patterns"][0]["name"].toString(), "Sketch");
}

TEST (ExtractCommandLine, ProbeRefusesHostileFiles)
{
    // Cutting the container in half keeps its beginning, so the magic still matches and the
    // refusal comes from the stated length no longer fitting the bytes.
    auto truncatedBytes = container (twoPatternSketch());
    truncatedBytes.setSize (truncatedBytes.getSize() / 2);
    std::string deep;
    // The loop runs one time more than the limit, so the tags alone exceed it, whatever sketchXml
    // wraps around them. They are never closed, yet the expected message is about depth, so the
    // nesting must be caught before the broken XML is reported.
    for (int i = 0; i <= quillotone::extracttool::kMaxNestingDepth; ++i)
        deep += "<a>";
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* error;
    };
    // Each row gets past the checks of the rows before it in spirit: bad magic, bad length, then
    // XML that cannot be parsed. The DOCTYPE row has a harmless root element, so the declaration
    // alone causes the refusal.
    const Case cases[] = {
        {"wrong magic", bytesOf ("PK\x03\x04 this is a zip file"), "not a Quillotone sketch (bad container)"},
        {"truncated", truncatedBytes, "not a Quillotone sketch (bad length)"},
        {"bad XML", container ("<Quillotone><Notes></Quillotone>"), "not a Quillotone sketch (root)"},
        {"entity bomb", container ("<!DOCTYPE a [<!ENTITY a \"aaaa\">]><Quillotone/>"),
         "declarations (DOCTYPE / ENTITY) are not allowed in a sketch file"},
        {"too deep", container (sketchXml ("", deep)), "the sketch nests deeper than a Quillotone file can"},
    };
    for (const auto& c : cases)
    {
        const auto file = writeTempFile (c.bytes);
        expectFailure (runTool (args ({"probe", file.getFullPathName()})), 2, "refused", c.error, c.name);
    }
}

TEST (ExtractCommandLine, ExtractsPatternsAndStates)
{
    const auto s = makeSketch (twoPatternSketch());
    const auto folder = freshFolder();
    struct Case
    {
        const char* name;
        juce::StringArray options;
        int pattern;
        const char* patternName;
        int state;
        int notes;
    };
    // Without "--state" the clip takes the pattern's own notes and reports state 0, even though
    // probe gives live_state 1 for this sketch. That is why the first row expects two notes, and
    // the last, which asks for state 1, expects one.
    const Case cases[] = {
        {"bound pattern by default", {}, 1, "Main", 0, 2},
        {"own pattern", args ({"--pattern", "2"}), 2, "Bass", 0, 3},
        {"leading zeros", args ({"--pattern", "000000002"}), 2, "Bass", 0, 3},
        {"stored state of the adopted pattern", args ({"--state", "1"}), 1, "Main", 1, 1},
    };
    int i = 0;
    for (const auto& c : cases)
    {
        // Each case writes to a new name, because a second run to the same path without
        // "--overwrite" would fail with output_exists.
        const auto out = folder.getChildFile ("clip" + juce::String (++i) + ".qonotes");
        auto a = extractArgs (s, {"--out", out.getFullPathName()});
        a.addArray (c.options);
        const auto r = runTool (a);
        expectOneObject (r, c.name);
        ASSERT_EQ (r.status, 0) << c.name << ": " << r.out;
        EXPECT_EQ (keysOf (r.json),
                   juce::StringArray ({"ok", "source_sha256", "clip_sha256", "out", "bytes", "cached", "repaired",
                                       "notes", "pattern", "pattern_name", "state", "native_format"}));
        const auto clip = out.loadFileAsString();
        // Read a second time as raw bytes, since the reported hash and size describe the file
        // itself and not text that has been through a decoder.
        juce::MemoryBlock clipBytes;
        out.loadFileAsData (clipBytes);
        EXPECT_EQ (r.json["source_sha256"].toString(), s.sha) << c.name;
        EXPECT_EQ (r.json["clip_sha256"].toString(),
                   quillotone::extracttool::sha256Hex (clipBytes.getData(), clipBytes.getSize()))
            << c.name;
        EXPECT_EQ (r.json["out"].toString(), out.getFullPathName());
        EXPECT_EQ ((juce::int64)r.json["bytes"], (juce::int64)clipBytes.getSize());
        EXPECT_EQ (r.json["cached"], juce::var (false));
        EXPECT_EQ (r.json["repaired"], juce::var (false));
        EXPECT_EQ ((int)r.json["notes"], c.notes) << c.name;
        EXPECT_EQ ((int)r.json["pattern"], c.pattern) << c.name;
        EXPECT_EQ (r.json["pattern_name"].toString(), c.patternName) << c.name;
        EXPECT_EQ ((int)r.json["state"], c.state) << c.name;
        EXPECT_EQ (r.json["native_format"].toString(), "quillotone-notes/v1");

        const auto doc = juce::parseXML (clip);
        ASSERT_NE (doc, nullptr) << c.name;
        EXPECT_EQ (doc->getStringAttribute ("app_version"), "quillotone-extract");
        EXPECT_EQ (doc->getStringAttribute ("bpm"), "100.0");
        EXPECT_EQ (doc->getStringAttribute ("pattern"), c.patternName);
        EXPECT_EQ (doc->getIntAttribute ("note_count"), c.notes);
        // What a clip never carries.
        for (const auto* note : doc->getChildByName ("Notes")->getChildIterator())
            for (const auto* key : {"sgrp", "solo", "exprCCLane"})
                EXPECT_FALSE (note->hasAttribute (key)) << c.name << " " << key;
    }
}

TEST (ExtractCommandLine, ExtractFailuresAndTheirStatuses)
{
    const auto s = makeSketch (twoPatternSketch());
    const auto out = freshFolder().getChildFile ("x.qonotes").getFullPathName();
    // Has the right length and only hex characters, so it passes the option check and the
    // comparison with the file decides the result.
    const auto otherSha = juce::String::repeatedString ("0", 64);
    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        int status;
        const char* code;
        juce::String error;
        bool shaKnown;
    };
    // Most rows name no output, and still get status 3 or 4 instead of the "--out or --cache-dir
    // is required" error. So the source hash is compared first, then pattern and state are
    // resolved, and only after that is an output location demanded.
    const Case cases[] = {
        {"changed source without an output", args ({"extract", s.file.getFullPathName(), "--source-sha256", otherSha}),
         3, "source_changed", "the file's bytes are not the ones probed", true},
        {"unknown pattern", extractArgs (s, {"--pattern", "9"}), 4, "unknown_pattern", "no pattern with id 9", true},
        {"state 0", extractArgs (s, {"--state", "0"}), 4, "unknown_state", "pattern 1 has no state 0", true},
        {"state of another pattern", extractArgs (s, {"--pattern", "2", "--state", "1"}), 4, "unknown_state",
         "pattern 2 has no state 1", true},
        {"state without notes", extractArgs (s, {"--state", "2", "--out", out}), 4, "unknown_state",
         "state 2 has no notes block", true},
    };
    for (const auto& c : cases)
    {
        const auto r = runTool (c.arguments);
        expectFailure (r, c.status, c.code, c.error, c.name);
        EXPECT_EQ (keysOf (r.json), juce::StringArray ({"ok", "code", "error", "source_sha256"})) << c.name;
        // This is the hash of the file as read, not the one passed in. In the changed-source row
        // the two differ, and the caller learns the current one.
        EXPECT_EQ (r.json["source_sha256"].toString(), c.shaKnown ? s.sha : juce::String()) << c.name;
    }

    // A hostile container is refused before its hash is taken.
    const auto bad = writeTempFile (juce::MemoryBlock ("VC2!\xff\xff\xff\xff"
                                                       "abcdef",
                                                       14));
    // The file holds 14 bytes: four of magic, four of 0xff as the length and six of content, so
    // the stated length cannot match. The literal is split after the last \xff because the letters
    // a to f would otherwise be read as part of the hex escape.
    const auto r = runTool (args ({"extract", bad.getFullPathName(), "--source-sha256", otherSha, "--out", out}));
    expectFailure (r, 2, "refused", "not a Quillotone sketch (bad length)", "bad container");
    EXPECT_EQ (r.json["source_sha256"].toString(), "");

    // An upper-case hash is the same hash.
    const auto upper =
        runTool (args ({"extract", s.file.getFullPathName(), "--source-sha256", s.sha.toUpperCase(), "--out", out}));
    // Status 0 without "--overwrite" also shows that the earlier failures which named this same
    // output path left no file there.
    EXPECT_EQ (upper.status, 0) << upper.out;
}

TEST (ExtractCommandLine, NotesOutOfBoundsRefuseTheWholeClip)
{
    auto notes = [] (const std::string& inner) { return sketchXml ("", "<Notes>" + inner + "</Notes>"); };
    std::string many;
    for (int i = 0; i < 20001; ++i)
        many += "<Note/>";
    // The first note is empty and the second holds all the children, so the message must name note
    // 2. Notes are counted from one, as in the zero-length row, where the second note is the bad
    // one.
    std::string crowded = "<Note/><Note>";
    for (int i = 0; i < 16513; ++i)
        crowded += "<x/>";
    crowded += "</Note>";
    std::string lfos;
    for (int i = 0; i < 33; ++i)
        lfos += "<LFO/>";
    struct Case
    {
        const char* name;
        std::string xml;
        const char* error;
    };
    const Case cases[] = {
        {"zero length", notes ("<Note/><Note len=\"0\"/>"), "note 2: impossible timing"},
        {"NaN micro-pitch", notes ("<Note mp=\"nan\"/>"), "note 1: non-finite micro tuning"},
        {"too many notes", notes (many), "more than 20000 notes"},
        {"too many children", notes (crowded), "note 2 carries more elements than a note can"},
        {"33 LFOs", notes ("<Note>" + lfos + "</Note>"), "note 1: too many LFOs"},
    };
    // Shared by every case and by the successful run at the end. That run does not pass
    // "--overwrite", so it works only if no refused clip left a file behind.
    const auto out = freshFolder().getChildFile ("never.qonotes");
    for (const auto& c : cases)
    {
        const auto s = makeSketch (c.xml);
        const auto r = runTool (extractArgs (s, {"--out", out.getFullPathName()}));
        expectFailure (r, 2, "refused", c.error, c.name);
        EXPECT_FALSE (out.exists()) << c.name;
    }

    // Exactly 20,000 notes make a clip.
    std::string limit;
    for (int i = 0; i < 20000; ++i)
        limit += "<Note/>";
    const auto s = makeSketch (notes (limit));
    const auto r = runTool (extractArgs (s, {"--out", out.getFullPathName()}));
    ASSERT_EQ (r.status, 0) << r.out;
    EXPECT_EQ ((int)r.json["notes"], 20000);
}

TEST (ExtractCommandLine, OutputPublishing)
{
    const auto s = makeSketch (twoPatternSketch());
    const auto folder = freshFolder();
    // Neither "new" nor "folder" exists yet, so the first run also checks that missing parent
    // folders are created.
    const auto out = folder.getChildFile ("new/folder/clip.qonotes");

    auto first = runTool (extractArgs (s, {"--out", out.getFullPathName()}));
    ASSERT_EQ (first.status, 0) << first.out;
    expectFailure (runTool (extractArgs (s, {"--out", out.getFullPathName()})), 5, "output_exists",
                   out.getFullPathName() + " exists - pass overwrite to replace it", "out exists");

    // Different content is put in place first, so that the later comparison can tell a real
    // replacement from a run that left the file alone.
    out.replaceWithText ("something else");
    const auto replaced = runTool (extractArgs (s, {"--out", out.getFullPathName(), "--overwrite"}));
    ASSERT_EQ (replaced.status, 0) << replaced.out;
    // Replacing a file on request is not a repair; the flag becomes true only in the cache run
    // below, where a damaged entry is found.
    EXPECT_EQ (replaced.json["repaired"], juce::var (false));
    EXPECT_EQ (replaced.json["cached"], juce::var (false));
    EXPECT_NE (out.loadFileAsString(), "something else");

    // Cache mode: named by the clip's hash, reused on the second run, repaired when damaged.
    const auto cache = folder.getChildFile ("cacheroot");
    const auto c1 = runTool (extractArgs (s, {"--cache-dir", cache.getFullPathName()}));
    ASSERT_EQ (c1.status, 0) << c1.out;
    const auto cached = cache.getChildFile ("cache/clips/" + c1.json["clip_sha256"].toString() + ".qonotes");
    EXPECT_EQ (c1.json["out"].toString(), cached.getFullPathName());
    EXPECT_EQ (c1.json["cached"], juce::var (false));
    ASSERT_TRUE (cached.existsAsFile());

    // The struct keyword is required because stat is also the name of a function. The empty braces
    // zero the fields before the call fills them.
    struct stat before
    {
    };
    ::stat (cached.getFullPathName().toRawUTF8(), &before);
    const auto c2 = runTool (extractArgs (s, {"--cache-dir", cache.getFullPathName()}));
    ASSERT_EQ (c2.status, 0) << c2.out;
    EXPECT_EQ (c2.json["cached"], juce::var (true));
    EXPECT_EQ (c2.json["repaired"], juce::var (false));
    struct stat after
    {
    };
    ::stat (cached.getFullPathName().toRawUTF8(), &after);
    // An unchanged inode and modification time show that the second run did not write at all.
    // Comparing content would not be enough, since rewriting the same bytes, or moving a new file
    // into place, gives equal content.
    EXPECT_EQ (before.st_ino, after.st_ino);
    EXPECT_EQ (before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ (before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

    cached.replaceWithText ("tampered");
    const auto c3 = runTool (extractArgs (s, {"--cache-dir", cache.getFullPathName()}));
    ASSERT_EQ (c3.status, 0) << c3.out;
    // A repaired entry counts as newly written, so cached is false while repaired is true.
    EXPECT_EQ (c3.json["cached"], juce::var (false));
    EXPECT_EQ (c3.json["repaired"], juce::var (true));
    EXPECT_EQ ((juce::int64)c3.json["bytes"], cached.getSize());

    // Both given: "--out" wins and the cache is not consulted.
    const auto both = folder.getChildFile ("both.qonotes");
    // The cache holds a good copy of this very clip after the repair, so cached would be true if
    // it were used. "--out" comes last here but wins by rule, not by position.
    const auto b = runTool (extractArgs (s, {"--cache-dir", cache.getFullPathName(), "--out", both.getFullPathName()}));
    ASSERT_EQ (b.status, 0) << b.out;
    EXPECT_EQ (b.json["out"].toString(), both.getFullPathName());
    EXPECT_EQ (b.json["cached"], juce::var (false));

    // A folder that cannot be made is a refusal.
    folder.getChildFile ("file").replaceWithText ("x");
    // A regular file stands where a folder is needed, which blocks creation for any user, unlike a
    // permission bit. The message names the folder and not the clip.
    expectFailure (runTool (extractArgs (s, {"--out", folder.getChildFile ("file/clip.qonotes").getFullPathName()})), 2,
                   "refused", "cannot create " + folder.getChildFile ("file").getFullPathName(), "blocked folder");
}

TEST (ExtractJson, ControlCharactersAlwaysGiveValidJson)
{
    quillotone::extracttool::JsonObject o;
    o.set ("name", juce::String ("bell\a, tab\t, back\\a, quote\" and \x01"));
    const auto text = quillotone::extracttool::jsonText (o.get());
    EXPECT_TRUE (text.contains ("bell\\u0007")) << text;
    EXPECT_TRUE (text.contains ("back\\\\a")) << text; // an escaped backslash before "a" stays as it was
    EXPECT_TRUE (text.contains ("tab\\t")) << text;
    EXPECT_TRUE (text.contains ("\\u0001")) << text;
    // Escaped backslashes are removed first, because the correct text back\\a itself contains \a.
    // Whatever \a remains after that would be an invalid escape.
    EXPECT_FALSE (text.replace ("\\\\", "").contains ("\\a")) << text;

    // Through the program: a display name holding BEL.
    const auto s = makeSketch (sketchXml ("displayName=\"ring&#7;ring\"", ""));
    const auto r = runTool (args ({"probe", s.file.getFullPathName()}));
    expectOneObject (r, "BEL name");
    // Looks at the raw output for the escape, and the next check at the parsed value, so both the
    // spelling and the round trip back to BEL are covered.
    EXPECT_NE (r.out.find ("ring\\u0007ring"), std::string::npos) << r.out;
    EXPECT_EQ (r.json["identity"]["display_name"].toString(), juce::String ("ring\aring"));
}

TEST (ExtractCommandLine, BrokenUtf8IsReadAsReplacementCharacters)
{
    // Three kinds of damage: a byte that never occurs in UTF-8, a surrogate encoded in three
    // bytes, and a lead byte with nothing after it but the closing quote. The literals are split
    // because b and c are hex digits and would extend the escape before them.
    const auto s = makeSketch (sketchXml ("displayName=\"a\xff"
                                          "b\xed\xa0\x80"
                                          "c\xc3\"",
                                          ""));
    const auto r = runTool (args ({"probe", s.file.getFullPathName()}));
    expectOneObject (r, "broken UTF-8");
    ASSERT_EQ (r.status, 0) << r.out;
    // Each bad byte becomes its own U+FFFD, one, three and one, five in all. The quote after the
    // last lead byte is not swallowed, or the attribute would not end there.
    EXPECT_EQ (r.json["identity"]["display_name"].toString(),
               juce::String::fromUTF8 ("a\xef\xbf\xbd"
                                       "b\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
                                       "c\xef\xbf\xbd"));
}
