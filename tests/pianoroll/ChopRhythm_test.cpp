/*
 * Checks the path from selected notes to a rhythm file on disk: collecting spans counted from a
 * whole beat, cleaning them into events, naming the file and writing it. A small fixture sets up a
 * roll with three selected notes and records prompts, questions and warnings instead of showing
 * them. The tests then answer these by calling the stored callbacks, which is what moves a save
 * forward. Results are checked in the written file through mido, and in the folder, where a failed
 * or refused save must leave the old content alone.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/menus/ChopRhythm.h"
#include "pianoroll/menus/NoteMenu.h"
#include "settings/SafeFiles.h"
#include "support/MidoDump.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // The callbacks set in the constructor capture this, so an object must stay where it was built
    // and not be copied or moved.
    struct RhythmRoll
    {
        RhythmRoll()
        {
            // Three notes given as key, start and length: beats 2.0 to 2.5, 3.0 to 3.25 and 6.5 to
            // 7.5. The resync follows once all are added, before the selection refers to them.
            ids = {rig.addNote (60, 2.0, 0.5), rig.addNote (62, 3.0, 0.25), rig.addNote (64, 6.5, 1.0)};
            rig->resyncFromSequence();
            rig->getState().selection.noteIds = {ids.begin(), ids.end()};
            rig->getMenus().confirmDialog = [this] (const ConfirmRequest& r) { prompts.push_back (r); };
            rig->getMenus().question = [this] (const juce::String& title, const juce::String& message, const juce::String& confirm,
                                               std::function<void (bool)> answer)
            {
                questions.add (title + "|" + message + "|" + confirm);
                // The answer is stored, not called, so a test can look at the state while the
                // question is still open and then choose Cancel (false) or Replace (true).
                answers.push_back (std::move (answer));
            };
            rig->getMenus().warning = [this] (const juce::String& title, const juce::String& text) { warnings.add (title + "|" + text); };
        }
        MenuTarget target() { return menus::menuTargetOf (*rig); }

        rollrig::RollRig rig;
        std::vector<int> ids;
        std::vector<ConfirmRequest> prompts;
        juce::StringArray questions, warnings;
        std::vector<std::function<void (bool)>> answers;
    };

    juce::var midoDump (const juce::File& file) { return testenv::readWithMido (file); }
} // namespace

TEST (ChopRhythm, ThePromptWritesAFileMidoReadsBack)
{
    RhythmRoll roll;
    auto t = roll.target();
    const auto folder = rhythm::rhythmsFolder();
    folder.deleteRecursively(); // a fresh install has none
    menus::handleNoteMenuResult (t, roll.ids[0], 24);
    ASSERT_EQ (roll.prompts.size(), 1u);
    EXPECT_EQ (roll.prompts[0].title, "Save as Chop Rhythm");
    EXPECT_EQ (roll.prompts[0].fieldLabel, "Name");
    EXPECT_EQ (roll.prompts[0].initialText, "My Rhythm");
    EXPECT_EQ (roll.prompts[0].confirmText, "Save");
    // Spaces at both ends are trimmed before the name is made legal for a file. The colon, slash
    // and question mark are dropped too, which gives "Swing 18.mid".
    roll.prompts[0].onConfirm ("  Swing: 1/8?  ");
    const auto file = folder.getChildFile (juce::File::createLegalFileName ("Swing: 1/8?") + ".mid");
    ASSERT_TRUE (file.existsAsFile()) << folder.getFullPathName();
    EXPECT_TRUE (roll.warnings.isEmpty());

    const auto dump = midoDump (file);
    ASSERT_TRUE (dump.isObject()) << "mido could not read " << file.getFullPathName();
    EXPECT_EQ ((int) dump["ticks_per_beat"], 960);
    std::vector<std::pair<int, int>> notes; // (on tick, off tick)
    int endTick = -1;
    for (const auto& e : *dump["tracks"][0].getArray())
    {
        const auto type = e["type"].toString();
        if (type == "note_on" && (int) e["velocity"] > 0)
            notes.push_back ({(int) e["tick"], -1});
        else if ((type == "note_off" || type == "note_on") && !notes.empty())
            notes.back().second = (int) e["tick"];
        else if (type == "end_of_track")
            endTick = (int) e["tick"];
    }
    // Positions count from beat 2, where the first note starts, at 960 ticks a beat: the last
    // note's 6.5 becomes 4.5, or tick 4320, and its end 7.5 becomes 5.5, or 5280.
    const std::vector<std::pair<int, int>> expected {{0, 480}, {960, 1200}, {4320, 5280}};
    EXPECT_EQ (notes, expected);
    EXPECT_EQ (endTick, 8 * 960); // the last note ends at 5.5 beats: two bars
    // Nothing but the rhythm is left in the folder.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
}

TEST (ChopRhythm, NamesTheReplaceQuestionAndAFailedWrite)
{
    RhythmRoll roll;
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("rhythms").string()));
    const auto old = folder.getChildFile ("Groove A.mid");
    ASSERT_TRUE (old.replaceWithText ("old rhythm"));
    // The lambda runs at once; it gives collect a named target to work on and lets the result be
    // const.
    const auto rhythm = [&] { auto t = roll.target(); return rhythm::collect (t); }();
    ASSERT_EQ (rhythm.spans.size(), 3u);

    // Nothing that cleans to a name saves anything.
    int writes = 0;
    // Does the real write and counts it, so the test can tell "not written" from "written with the
    // same content".
    const rhythm::Writer counting = [&writes] (const juce::File& f, const rhythm::ChopRhythm& r) { ++writes; return rhythm::writeRhythmFile (f, r); };
    auto t = roll.target();
    // A blank name ends quietly: no write, and no question either, since the count of questions
    // below is still one after the next call.
    rhythm::handleRhythmName (t, rhythm, "   ", folder, counting);
    EXPECT_EQ (writes, 0);

    // The existing name asks first; Cancel keeps the old file, Replace overwrites it.
    rhythm::handleRhythmName (t, rhythm, "Groove A", folder, counting);
    ASSERT_EQ (roll.questions.size(), 1);
    EXPECT_EQ (roll.questions[0], "Replace Rhythm?|A rhythm called \"Groove A\" already exists. Replace it?|Replace");
    roll.answers[0] (false);
    EXPECT_EQ (writes, 0);
    EXPECT_EQ (old.loadFileAsString(), "old rhythm");
    rhythm::handleRhythmName (t, rhythm, "Groove A", folder, counting);
    // Each call asked its own question, so the second has its own answer. Only the yes reaches the
    // writer.
    roll.answers[1] (true);
    EXPECT_EQ (writes, 1);
    EXPECT_NE (old.loadFileAsString(), "old rhythm");

    // A write that fails at the rename leaves the old file and no temporary one, and says so.
    ASSERT_TRUE (old.replaceWithText ("old rhythm"));
    // The hook makes the write fail at its last step, when the new content would take the old
    // file's place. It is global to the process, so it is cleared right after the answer and
    // before any fatal assertion that could leave the test early.
    safefiles::setWriteFaultHook ([] (safefiles::WriteStage s) { return s == safefiles::WriteStage::rename; });
    rhythm::handleRhythmName (t, rhythm, "Groove A", folder, rhythm::writeRhythmFile);
    roll.answers.back() (true);
    safefiles::setWriteFaultHook ({});
    ASSERT_EQ (roll.warnings.size(), 1);
    EXPECT_EQ (roll.warnings[0], "Save as Chop Rhythm|Could not write " + old.getFullPathName());
    EXPECT_EQ (old.loadFileAsString(), "old rhythm");
    // Hidden files count here too, so a leftover temporary file under any name would make this 2.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (ChopRhythm, RowsFromTheSelectionToTheFile)
{
    const auto spansOf = [] (std::vector<std::pair<double, double>> notes)
    {
        rollrig::RollRig rig;
        // Notes come as start and end, while addNote takes a length. All sit on key 60, as the
        // spans carry no pitch.
        for (const auto& [start, end] : notes)
            rig->getState().selection.noteIds.insert (rig.addNote (60, start, end - start));
        rig->resyncFromSequence();
        auto t = menus::menuTargetOf (*rig);
        return rhythm::collect (t).spans;
    };
    using Spans = std::vector<std::pair<double, double>>;
    // The first start, 5.25, goes down to the whole beat 5, which is taken off all positions: 6.75
    // becomes 1.75. These fractions are exact in binary, so plain equality works.
    EXPECT_EQ (spansOf ({ { 5.25, 5.5 }, { 6.0, 6.75 } }), (Spans { { 0.25, 0.5 }, { 1.0, 1.75 } })) << "from the beat 5";
    // Plain rounding down would count from beat 3 and put the start at almost 1.0.
    const auto nearBeat = spansOf ({ { 3.9999995, 4.5 } });
    ASSERT_EQ (nearBeat.size(), 1u);
    EXPECT_NEAR (nearBeat[0].first, 0.0, 1e-6) << "a start a hair before beat 4 counts from 4";

    // The input is unsorted on purpose. In order, 0 to 0.8 is cut at the next start, 0.5; 0.5 to
    // 0.9 stays, as the next start is 1.0; the starts 1.0 and 1.00005 become one hit ending at
    // 1.5.
    EXPECT_EQ (rhythm::rhythmEvents ({ { 1.0, 1.2 }, { 1.00005, 1.5 }, { 0.0, 0.8 }, { 0.5, 0.9 }, { 2.0, 2.0005 } }),
               (Spans { { 0.0, 0.5 }, { 0.5, 0.9 }, { 1.0, 1.5 } }))
        << "near starts merged keeping the later end, overlaps cut, a 0.0005-beat event dropped";

    // Read back by mido: 960 ticks a beat and one tempo of 500000 us (120 BPM).
    rhythm::ChopRhythm r;
    r.spans = { { 0.0, 0.5 }, { 1.0, 1.25 } };
    r.loopLength = 4.0;
    const auto file = juce::File (juce::String (testenv::makeTempSubfolder ("rhythm-rows").string())).getChildFile ("rows.mid");
    ASSERT_TRUE (rhythm::writeRhythmFile (file, r));
    const auto dump = midoDump (file);
    ASSERT_TRUE (dump.isObject());
    EXPECT_EQ ((int) dump["ticks_per_beat"], 960);
    int tempos = 0, tempo = 0;
    for (const auto& e : *dump["tracks"][0].getArray())
        if (e["type"].toString() == "set_tempo")
            ++tempos, tempo = (int) e["tempo"];
    EXPECT_EQ (tempos, 1);
    EXPECT_EQ (tempo, 500000);
}

TEST (ChopRhythm, NoFileWithoutAHitAndAFolderThatCannotTakeOneGivesFalseAfterItsTries)
{
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("rhythm-none").string()));
    rhythm::ChopRhythm r;
    r.spans = { { 1.0, 1.0005 } }; // shorter than 0.001 beat: dropped, nothing left
    r.loopLength = 4.0;
    const auto empty = folder.getChildFile ("empty.mid");
    // With no events left the writer reports failure and creates nothing, not even an empty file.
    EXPECT_FALSE (rhythm::writeRhythmFile (empty, r));
    EXPECT_FALSE (empty.exists());

    // A file where the folder should be: every try fails, and no file appears.
    const auto blocker = folder.getChildFile ("not a folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    r.spans = { { 0.0, 0.5 } };
    const auto target = blocker.getChildFile ("groove.mid");
    EXPECT_FALSE (rhythm::writeRhythmFile (target, r));
    EXPECT_FALSE (target.exists());
    // The file in the way must survive: the writer may create missing folders but must not replace
    // a file to do so.
    EXPECT_EQ (blocker.loadFileAsString(), "x");
}
