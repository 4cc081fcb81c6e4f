// The chop rhythm library: the built-ins, rhythm files another writer made read as hits, the
// rhythm writer's file as outside readers see it, files that must be skipped (and never crash the
// reader), the tiling of a pattern over a span, and a rhythm saved from the note menu showing in
// the open dialog.

#include "pianoroll/RollRig.h"

#include "pianoroll/dialogs/ChopDialog.h"
#include "pianoroll/menus/ChopRhythm.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/menus/RhythmLibrary.h"
#include "support/MidoDump.h"

#include <gtest/gtest.h>

#include <random>

using namespace quillotone;
using Hits = std::vector<ChopSettings::SliceRange>;

namespace
{
juce::File freshFolder (const char* name) { return juce::File (juce::String (testenv::makeTempSubfolder (name).string())); }

// Makes one message in the form the mido helper takes. The tick counts from the start of the
// track, not from the message before: an off at 2160 after an on at 0 is 2160 ticks long. Fields
// go in last, so one named "type" or "tick" would replace the value set above.
juce::var event (const char* type, int tick, juce::NamedValueSet fields = {})
{
    // The juce::var returned below takes a reference to this object and frees it with the last
    // one, so no delete belongs here.
    auto* o = new juce::DynamicObject();
    o->setProperty ("type", type);
    o->setProperty ("tick", tick);
    for (const auto& f : fields)
        o->setProperty (f.name, f.value);
    return juce::var (o);
}
juce::var on (int key, int tick) { return event ("note_on", tick, { { "note", key }, { "velocity", 100 } }); }
juce::var off (int key, int tick) { return event ("note_off", tick, { { "note", key }, { "velocity", 0 } }); }

// One inner array per track. The ticks per beat set the scale for the ticks in all of them, so the
// same tick is a different beat in another file: 480 is beat 1 at 480 ticks a beat, but beat 5 at
// 96.
juce::var description (int ticksPerBeat, juce::Array<juce::var> tracks)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("ticks_per_beat", ticksPerBeat);
    o->setProperty ("tracks", tracks);
    return juce::var (o);
}

void expectHits (const Hits& got, const Hits& expected, double tolerance)
{
    // A fatal assertion leaves only this helper. It keeps the loop from indexing past the shorter
    // list, but the calling test goes on, so one wrong size can be followed by more failures
    // there.
    ASSERT_EQ (got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_NEAR (got[i].start, expected[i].start, tolerance) << i;
        EXPECT_NEAR (got[i].end, expected[i].end, tolerance) << i;
    }
}

// The hits of a rhythm file as the dialog reads it; empty when it is skipped.
std::optional<rhythm::Pattern> readBack (const juce::File& file) { return rhythm::readPatternFile (file); }
} // namespace

TEST (ChopRhythmLibrary, TheNineBuiltInsInOrderWithTravelRhythmFromItsEmbeddedFile)
{
    const auto list = rhythm::builtInPatterns();
    const juce::StringArray expected { "Dotted 8th", "Swing", "Off-Beat", "Tresillo", "Clave", "Trap", "Waltz", "Euclidean", "Travel Rhythm" };
    ASSERT_EQ ((int) list.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (list[(size_t) i].name, expected[i]);
    // Hits fill 85% of the gap to the next one: 0.75 beat gives 0.6375, and the 0.25 beat from
    // 0.75 to 1 gives 0.2125, so that hit ends at 0.9625.
    expectHits (list[0].pattern.hits, { { 0, 0.6375 }, { 0.75, 0.9625 }, { 1, 1.6375 }, { 1.75, 1.9625 }, { 2, 2.6375 }, { 2.75, 2.9625 },
                                        { 3, 3.6375 }, { 3.75, 3.9625 } }, 1e-9);
    // The same 85% of a half-beat step gives 0.425 here, also where the gap to the next hit is a
    // whole beat, as after 0.5.
    expectHits (list[7].pattern.hits, { { 0, 0.425 }, { 0.5, 0.925 }, { 1.5, 1.925 }, { 2.0, 2.425 }, { 3.0, 3.425 } }, 1e-9);
    EXPECT_DOUBLE_EQ (list[6].pattern.lengthBeats, 3.0);

    // The embedded file: 101 bytes an outside reader takes as format 1, one track, 480 ticks a
    // beat, no tempo, nine notes of key 36.
    const auto bytes = rhythm::travelRhythmFile();
    EXPECT_EQ (bytes.getSize(), 101u);
    const auto file = freshFolder ("travel").getChildFile ("travel.mid");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto dump = testenv::readWithMido (file);
    ASSERT_TRUE (dump.isObject());
    EXPECT_EQ ((int) dump["type"], 1);
    EXPECT_EQ ((int) dump["ticks_per_beat"], 480);
    // Must be fatal: the loop below dereferences the array of track 0 without a check.
    ASSERT_EQ (dump["tracks"].size(), 1);
    int ons = 0, tempos = 0;
    for (const auto& e : *dump["tracks"][0].getArray())
    {
        // The conditional binds weaker than &&, so the whole test picks 1 or 0. A note-on with
        // another key or velocity is not counted and shows up as a total other than nine.
        ons += e["type"].toString() == "note_on" && (int) e["velocity"] == 100 && (int) e["note"] == 36 ? 1 : 0;
        tempos += e["type"].toString() == "set_tempo" ? 1 : 0;
    }
    EXPECT_EQ (ons, 9);
    EXPECT_EQ (tempos, 0);
    // At 480 ticks a beat a hit of 0.25 beat is 120 ticks. The eighth is the odd one: 3.3125 to
    // 3.5 is ticks 1590 to 1680, only 90 long.
    expectHits (list[8].pattern.hits, { { 0, 0.25 }, { 0.625, 0.875 }, { 1.0, 1.25 }, { 1.625, 1.875 }, { 2.0, 2.25 }, { 2.625, 2.875 },
                                        { 3.0, 3.25 }, { 3.3125, 3.5 }, { 3.625, 3.875 } }, 1e-9);
    // The last hit ends at 3.875, but the pattern repeats after the full bar of four beats.
    EXPECT_DOUBLE_EQ (list[8].pattern.lengthBeats, 4.0);
}

TEST (ChopRhythmLibrary, FilesAnotherWriterMadeReadAsTheirClosedNotes)
{
    const auto folder = freshFolder ("mido-rhythms");
    struct Row
    {
        const char* what;
        juce::var file;
        Hits hits;
        double length;
    };
    // Hits are ticks divided by the file's ticks per beat, so 2160 / 480 ends at 4.5, and the
    // length goes up to whole bars of four beats, here 8. In the second row the on at 480 restarts
    // the key, leaving 1.0 to 2.0. In the third, 600 / 96 ends at 6.25 and the tempo of 1000000
    // changes nothing, as beats don't depend on it.
    const Row rows[] = {
        { "on at 0, off at 4.5: two bars", description (480, { juce::Array<juce::var> { on (60, 0), off (60, 2160) } }), { { 0.0, 4.5 } }, 8.0 },
        { "on, on, off on one key: one hit from the second on",
          description (480, { juce::Array<juce::var> { on (60, 0), on (60, 480), off (60, 960) } }), { { 1.0, 2.0 } }, 4.0 },
        { "a tempo track and two note tracks: beats of the file, keys shared, sorted",
          description (96, { juce::Array<juce::var> { event ("set_tempo", 0, { { "tempo", 1000000 } }) },
                             juce::Array<juce::var> { on (62, 192), off (62, 288) },
                             juce::Array<juce::var> { on (40, 0), off (40, 48), on (62, 480), off (62, 600) } }),
          { { 0.0, 0.5 }, { 2.0, 3.0 }, { 5.0, 6.25 } }, 8.0 },
        { "a velocity-0 note-on ends the note; an off without its on is ignored",
          description (480, { juce::Array<juce::var> { off (50, 0), on (50, 240), event ("note_on", 720, { { "note", 50 }, { "velocity", 0 } }) } }),
          { { 0.5, 1.5 } }, 4.0 },
    };
    int n = 0;
    for (const auto& row : rows)
    {
        // Names the row in any failure below, including those raised inside expectHits, whose own
        // message gives just the index of the hit.
        SCOPED_TRACE (row.what);
        const auto file = folder.getChildFile ("r" + juce::String (n++) + ".mid");
        ASSERT_TRUE (testenv::writeWithMido (file, row.file));
        const auto pattern = readBack (file);
        // Fatal because the optional is dereferenced next. It ends the whole test, so later rows
        // don't run after a file that was skipped.
        ASSERT_TRUE (pattern.has_value());
        expectHits (pattern->hits, row.hits, 1e-9);
        EXPECT_DOUBLE_EQ (pattern->lengthBeats, row.length);
    }
    // Notes never closed: no hit, no rhythm.
    const auto open = folder.getChildFile ("open.mid");
    ASSERT_TRUE (testenv::writeWithMido (open, description (480, { juce::Array<juce::var> { on (60, 0), on (61, 10) } })));
    EXPECT_FALSE (readBack (open).has_value());
}

// What the writer leaves for outside readers: format 1, 960 ticks a beat, the tempo 500000, the
// near starts merged and the overlap cut.
TEST (ChopRhythmLibrary, TheWritersFileAsMidoAndMidicsvReadIt)
{
    const auto file = freshFolder ("rhythm-writer").getChildFile ("merged.mid");
    rhythm::ChopRhythm r;
    // The first two starts lie 0.00005 beat apart, far less than a tick, and merge into one hit
    // from 0 with the later end, 1.0. The third span starts at 0.5 and cuts that hit there, which
    // leaves 0 to 0.5 and 0.5 to 2.0.
    r.spans = { { 0.0, 1.0 }, { 0.00005, 0.5 }, { 0.5, 2.0 } };
    r.loopLength = 4.0;
    ASSERT_TRUE (rhythm::writeRhythmFile (file, r));

    const auto dump = testenv::readWithMido (file);
    ASSERT_TRUE (dump.isObject());
    EXPECT_EQ ((int) dump["type"], 1);
    EXPECT_EQ ((int) dump["ticks_per_beat"], 960);
    ASSERT_EQ (dump["tracks"].size(), 1);
    // Pairs of on tick and off tick, with -1 standing for a note not yet ended.
    std::vector<std::pair<int, int>> notes;
    for (const auto& e : *dump["tracks"][0].getArray())
    {
        const auto type = e["type"].toString();
        if (type == "note_on" && (int) e["velocity"] > 0)
        {
            EXPECT_EQ ((int) e["note"], 60);
            EXPECT_EQ ((int) e["velocity"], 100);
            EXPECT_EQ ((int) e["channel"], 0);
            notes.push_back ({ (int) e["tick"], -1 });
        }
        else if ((type == "note_off" || type == "note_on") && !notes.empty())
            notes.back().second = (int) e["tick"];
        else if (type == "set_tempo")
        {
            EXPECT_EQ ((int) e["tick"], 0);
            EXPECT_EQ ((int) e["tempo"], 500000);
        }
    }
    EXPECT_EQ (notes, (std::vector<std::pair<int, int>> { { 0, 480 }, { 480, 1920 } }));

    juce::ChildProcess csv;
    ASSERT_TRUE (csv.start (juce::StringArray { "midicsv", file.getFullPathName() }));
    // Read before waiting: a child whose output pipe fills up would block and never finish if
    // nobody drained it.
    const auto text = csv.readAllProcessOutput();
    ASSERT_TRUE (csv.waitForProcessToFinish (30000));
    juce::StringArray lines;
    lines.addLines (text);
    // Strips line-end leftovers and spaces, since contains compares whole lines.
    lines.trim();
    // midicsv puts track and time first, then the record name and its values: here format 1, one
    // track, 960 ticks a beat. The off at 1920 further down is beat 2.0.
    EXPECT_TRUE (lines.contains ("0, 0, Header, 1, 1, 960")) << text;
    EXPECT_TRUE (lines.contains ("1, 0, Tempo, 500000")) << text;
    EXPECT_TRUE (lines.contains ("1, 0, Note_on_c, 0, 60, 100")) << text;
    EXPECT_TRUE (lines.contains ("1, 1920, Note_off_c, 0, 60, 0")) << text;

    const auto back = readBack (file);
    ASSERT_TRUE (back.has_value());
    // One tick of tolerance, as positions were rounded to the file's grid.
    expectHits (back->hits, { { 0.0, 0.5 }, { 0.5, 2.0 } }, 1.0 / 960.0);
}

// The reader takes files from outside: anything that is not a small MIDI file with a closed note
// is left out, quietly, and the list is sorted by path ignoring case.
TEST (ChopRhythmLibrary, OnlyReadableMidiFilesDirectlyInTheFolderAreListed)
{
    const auto folder = freshFolder ("rhythm-folder");
    rhythm::ChopRhythm r;
    r.spans = { { 0.0, 0.5 } };
    r.loopLength = 4.0;
    ASSERT_TRUE (rhythm::writeRhythmFile (folder.getChildFile ("beta.mid"), r));
    ASSERT_TRUE (rhythm::writeRhythmFile (folder.getChildFile ("Alpha.midi"), r));
    // The content is a valid rhythm, so the extension alone must keep it out. In the same way
    // "deep.mid" is left out only for being in a subfolder, which the writer has to create first.
    ASSERT_TRUE (rhythm::writeRhythmFile (folder.getChildFile ("notes.txt"), r));
    ASSERT_TRUE (rhythm::writeRhythmFile (folder.getChildFile ("inner").getChildFile ("deep.mid"), r));
    juce::MemoryBlock good;
    ASSERT_TRUE (folder.getChildFile ("beta.mid").loadFileAsData (good));
    // Nine bytes off the end leave the track shorter than the length its chunk declares.
    ASSERT_TRUE (folder.getChildFile ("truncated.mid").replaceWithData (good.getData(), good.getSize() - 9));
    // The size is passed because the data holds zero bytes, where a C string would end. Fourteen
    // bytes are the full MIDI header chunk, so no track follows.
    ASSERT_TRUE (folder.getChildFile ("header only.mid").replaceWithData ("MThd\0\0\0\6\0\1\0\1\3\xC0", 14));
    ASSERT_TRUE (folder.getChildFile ("text.mid").replaceWithText ("not a MIDI file at all"));
    // A valid file padded past the size the reader takes.
    juce::MemoryBlock big (good);
    // One byte over the limit, with the added bytes zeroed. The valid rhythm still stands at the
    // front, so it is the size that rules the file out.
    big.setSize ((size_t) rhythm::maxRhythmFileBytes + 1, true);
    ASSERT_TRUE (folder.getChildFile ("huge.mid").replaceWithData (big.getData(), big.getSize()));
    // A track that claims far more bytes than the file holds.
    juce::MemoryBlock lying (good);
    // The header chunk takes bytes 0 to 13 and the track's tag 14 to 17, so byte 18 is the top
    // byte of the big-endian track length. With 0x7F there the track claims about 2 GB.
    static_cast<unsigned char*> (lying.getData())[18] = 0x7F;
    ASSERT_TRUE (folder.getChildFile ("lying.mid").replaceWithData (lying.getData(), lying.getSize()));

    const auto list = rhythm::userPatterns (folder);
    juce::StringArray names;
    for (const auto& p : list)
        names.add (p.name);
    // "beta" was written first but comes second. Both .mid and .midi count, and the extension is
    // not part of the name.
    EXPECT_EQ (names.joinIntoString (","), "Alpha,beta");

    const auto missing = folder.getChildFile ("not yet");
    EXPECT_TRUE (rhythm::userPatterns (missing).empty());
    EXPECT_TRUE (missing.isDirectory()) << "made on the first look";
}

TEST (ChopRhythmLibrary, DamagedFilesNeverCrashTheReader)
{
    rhythm::ChopRhythm r;
    r.spans = { { 0.0, 0.5 }, { 1.0, 1.25 }, { 2.0, 3.0 } };
    r.loopLength = 4.0;
    const auto folder = freshFolder ("rhythm-damage");
    const auto source = folder.getChildFile ("source.mid");
    ASSERT_TRUE (rhythm::writeRhythmFile (source, r));
    juce::MemoryBlock good;
    ASSERT_TRUE (source.loadFileAsData (good));
    const auto travel = rhythm::travelRhythmFile();

    // The fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 random (7);
    const auto target = folder.getChildFile ("damaged.mid");
    int read = 0;
    // The cast gives both list items one type: good is not const and travel is, and the element
    // type can't be deduced from two different pointer types.
    for (const juce::MemoryBlock* bytes : { (const juce::MemoryBlock*) &good, &travel })
        for (int round = 0; round < 600; ++round)
        {
            // A new copy each round, so damage doesn't pile up over the 600 rounds.
            juce::MemoryBlock copy (*bytes);
            auto* data = static_cast<unsigned char*> (copy.getData());
            const int changes = 1 + (int) (random() % 4);
            for (int c = 0; c < changes; ++c)
                data[random() % copy.getSize()] = (unsigned char) (random() % 256);
            // Every third round also cuts the file to a random length, from 0 to one byte less
            // than before. This comes after the byte changes because setSize may move the block
            // and leave data dangling.
            if (round % 3 == 0)
                copy.setSize (random() % copy.getSize());
            ASSERT_TRUE (target.replaceWithData (copy.getData(), copy.getSize()));
            if (const auto p = readBack (target))
            {
                ++read;
                // Whatever the reader accepts must hold usable numbers; a damaged ticks-per-beat
                // field, for one, must not lead to an infinite or undefined beat.
                for (const auto& h : p->hits)
                    EXPECT_TRUE (std::isfinite (h.start) && std::isfinite (h.end));
                EXPECT_TRUE (std::isfinite (p->lengthBeats));
            }
        }
    // Without this the loop could pass with no file accepted and the checks on the hits never run.
    EXPECT_GT (read, 0) << "some damage leaves a readable rhythm";
}

TEST (ChopRhythmLibrary, TilingAPatternOverASpan)
{
    const rhythm::Pattern bar { 4.0, { { 0.0, 1.0 } } };
    // The arguments after the pattern are the percentage to shorten by, the start of the span and
    // its length. The hit of 1 beat shrinks to 0.5 and repeats each 4 beats: 0, 4 and 8 lie inside
    // 10.
    expectHits (rhythm::tileRhythm (bar, 50.0, 0.0, 10.0), { { 0.0, 0.5 }, { 4.0, 4.5 }, { 8.0, 8.5 } }, 1e-12);
    // Repeats count from the start of the span, not from beat 0. The span runs from 2 to 12, so
    // the hit at 10 still belongs to it.
    expectHits (rhythm::tileRhythm (bar, 50.0, 2.0, 10.0), { { 2.0, 2.5 }, { 6.0, 6.5 }, { 10.0, 10.5 } }, 1e-12);
    // The last hit cut at the span's end, then shortened; never below 0.01 beat.
    expectHits (rhythm::tileRhythm ({ 2.0, { { 0.0, 1.5 } } }, 0.0, 0.0, 3.0), { { 0.0, 1.5 }, { 2.0, 3.0 } }, 1e-12);
    // Shortening 1.5 beats by 99.9% would leave 0.0015, so the floor of 0.01 applies.
    expectHits (rhythm::tileRhythm ({ 2.0, { { 0.0, 1.5 } } }, 99.9, 0.0, 2.0), { { 0.0, 0.01 } }, 1e-12);
    EXPECT_TRUE (rhythm::tileRhythm ({ 4.0, {} }, 0.0, 0.0, 4.0).empty());
    // A tiny pattern length gives nothing rather than thousands of repeats: 4 / 0.0005 would be
    // 8000.
    EXPECT_TRUE (rhythm::tileRhythm ({ 0.0005, { { 0.0, 0.0001 } } }, 0.0, 0.0, 4.0).empty());
    EXPECT_TRUE (rhythm::tileRhythm (bar, 0.0, 0.0, 0.0).empty());
}

// "Save as Chop Rhythm" from the note menu while the chop dialog is open: the new rhythm is in its
// list at once, the selection kept by name.
TEST (ChopRhythmLibrary, ARhythmSavedFromTheNoteMenuShowsInTheOpenDialog)
{
    rollrig::RollRig rig (1000, 700);
    const auto folder = rhythm::rhythmsFolder();
    // Starts from no saved rhythms, so the dialog opens with just the nine built-ins and the new
    // row's index is known.
    folder.deleteRecursively();
    const std::vector<int> ids { rig.addNote (60, 1.0, 0.5), rig.addNote (62, 2.0, 0.25) };
    rig->resyncFromSequence();
    rig->getState().selection.noteIds = { ids.begin(), ids.end() };
    std::vector<ConfirmRequest> prompts;
    // Stands in for the prompt and keeps the request, so the test can press its Save button later
    // through onConfirm.
    rig->getMenus().confirmDialog = [&] (const ConfirmRequest& r) { prompts.push_back (r); };
    rig->openChopDialog();
    auto* d = rig->getChopDialog();
    ASSERT_NE (d, nullptr);
    d->rhythmIndex = d->rhythmNames.indexOf ("Clave");
    ASSERT_EQ (d->rhythms.size(), 9u);

    auto t = menus::menuTargetOf (*rig);
    menus::handleNoteMenuResult (t, ids[0], 24);
    ASSERT_EQ (prompts.size(), 1u);
    prompts[0].onConfirm ("Two Hits");
    // The same dialog object must still be open, not a rebuilt one; the checks below go on using
    // d.
    ASSERT_EQ (rig->getChopDialog(), d);
    const int i = d->rhythmNames.indexOf ("Two Hits");
    ASSERT_EQ (i, 9) << "after the built-ins";
    // The notes at beats 1.0 and 2.0 are counted from beat 1, giving 0 to 0.5 and 1.0 to 1.25.
    expectHits (d->rhythms[(size_t) i].hits, { { 0.0, 0.5 }, { 1.0, 1.25 } }, 1.0 / 960.0);
    EXPECT_EQ (d->rhythmNames[d->rhythmIndex], "Clave") << "the selection kept";
    EXPECT_GT (d->getRhythmList().getHeight(), 300) << "the list grew by the row and the USER header";
    rig->cancelChopDialog();
    // The folder is the one the app itself uses, so a file left here would show up in other tests'
    // lists.
    folder.deleteRecursively();
}
