/*
 * Checks both halves of saving a clip: turning notes into XML, and putting that text on disk. The
 * encoding tests write a note with writeNoteElement and read it back through parseNoteAttributes,
 * or look at the attributes and children directly, and writeNotesFile is parsed again for its
 * header and layout. The publishing tests call publishClipFile and moveReplaceFile on real files
 * in a fresh folder, then compare the PublishResult or error text with what the folder holds. They
 * use POSIX calls for inodes, FIFOs and permissions.
 */
#include "ExtractTestSupport.h"

#include "extracttool/ClipWriter.h"
#include "extracttool/FileAccess.h"
#include "extracttool/NoteReading.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quillotone::extracttool;

namespace
{
    // Fills in only the time and value. The handles and flags keep their defaults, so a test that
    // needs them sets them on the returned point.
    PitchPoint point (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }

    // A note that uses every part of the encoding the writer can emit.
    NoteData richNote()
    {
        // The round trip can notice a lost field only if its value here differs from the default,
        // so a field added to NoteData needs such a value here. Some values also open the way for
        // others: three colour stops make a gradient where two do not, exprColourMode must not be
        // 0 for its stops to be written, and chop.mode must not be 0 for the rhythm keys and
        // gates.
        NoteData n;
        n.noteNumber = 67;
        n.microPitch = 0.25;
        n.startBeat = 2.5;
        n.lengthBeats = 1.5;
        n.velocity = 77;
        n.outputChannel = 3;
        n.releaseVelocity = 12;
        n.customColours = true;
        n.colourA = 0xFF102030;
        n.colourB = 0x80FFFFFF;
        // The middle stop has zero alpha, which tests a colour whose hexadecimal form is shorter
        // than eight digits.
        n.colourStops = {{0.0f, 0xFF000000}, {0.5f, 0x0000FF00}, {1.0f, 0xFFFFFFFF}};
        n.designDefault = true;
        n.ghosted = true;
        n.slideEdited = true;
        n.lineWidth = 2.0f;
        n.opacity = 0.5f;
        n.pointColourOn = true;
        n.pointColour = 0xFF00FF00;
        n.exprColourMode = 3;
        n.exprGradientMode = -1;
        n.exprGradientStops = {{0.25f, 0xFFAABBCC}};
        auto bent = point (0.0, 2.0);
        bent.handleOutX = 0.1;
        bent.handleOutY = -1.0;
        bent.handlesBroken = true;
        n.pitchPoints = {bent, point (0.5, 1.0), point (1.0, 0.0)};
        n.pitchPoints[2].autoEndPoint = true;
        n.pressurePoints = {point (0.0, 0.8)};
        n.slidePoints = {point (0.3, 0.2)};
        n.panPoints = {point (1.0, 0.5)};
        PitchLfo lfo;
        lfo.startTime = 0.0;
        lfo.endTime = 0.5;
        lfo.startAnchor = 0;
        lfo.endAnchor = 1;
        lfo.perpendicular = true;
        lfo.speedMode = 1;
        lfo.shapePoints = {point (0.0, 1.0)};
        lfo.depthPoints = {point (0.5, 1.0)};
        lfo.speedPoints = {point (1.0, 1.0)};
        lfo.generatedPoints = {point (0.25, 0.5)};
        n.pitchLfos = {lfo};
        ExprLfo expr;
        expr.lane = 2;
        expr.tied = false;
        expr.extended = true;
        expr.generatedPoints = {point (0.5, 0.75)};
        expr.shapePoints = {point (0.1, -1.0)};
        n.exprLfos = {expr};
        n.chopOn = true;
        n.chop.mode = 1;
        n.chop.sliceCount = 6;
        n.chop.rangeStart = 0.25;
        n.chop.rangeEnd = 0.75;
        n.chop.speedPoints = {point (0.0, 2.0)};
        auto scaled = point (0.5, 0.5);
        scaled.handleInY = 0.25;
        n.chop.velocityPoints = {scaled};
        n.chop.gapPoints = {point (1.0, 1.0)};
        n.chop.cutPositions = {0.2, 0.6};
        n.chop.sliceRanges = {{0.0, 0.5}, {0.5, 1.0}};
        n.chop.rhythmLength = 2.0;
        n.chop.rhythmRate = 0.5;
        return n;
    }
} // namespace

TEST (ClipWriter, NoteEncodingReadsBackToTheSameNote)
{
    const auto original = richNote();
    const auto element = writeNoteElement (original);
    // A field that the writer leaves out or the reader misses comes back with its default and
    // breaks the equality. The element is printed on failure to show which side lost it.
    auto back = parseNoteAttributes (*element);
    EXPECT_EQ (back, original) << element->toString().toStdString();
}

TEST (ClipWriter, LeavesOutDefaultsAndWhatAClipNeverCarries)
{
    const auto plain = writeNoteElement (NoteData{});
    // The whole text is compared, so the order of the attributes counts too, and any extra
    // attribute on a default note fails. The header and line breaks are switched off to make it
    // one line.
    EXPECT_EQ (plain->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()),
               "<Note nn=\"60\" start=\"0.0\" len=\"1.0\" vel=\"100\" relVel=\"64\"/>");

    NoteData n;
    n.exprColourMode = 0; // no expression colour: its keys and stops are not written
    n.exprGradientStops = {{0.5f, 1}};
    n.chopOn = true; // mode 0: no rhythm keys and no gates
    n.chop.sliceRanges = {{0.0, 1.0}};
    n.customColours = true;
    n.colourStops = {{0.0f, 1}, {1.0f, 2}}; // two stops are no gradient
    const auto e = writeNoteElement (n);
    EXPECT_FALSE (e->hasAttribute ("exprGrad"));
    EXPECT_EQ (e->getChildByName ("ExprGS"), nullptr);
    EXPECT_FALSE (e->hasAttribute ("colStops"));
    // The Chop element is still written in mode 0, because chopOn is set; only the parts that need
    // another mode are left out.
    const auto* chop = e->getChildByName ("Chop");
    ASSERT_NE (chop, nullptr);
    EXPECT_FALSE (chop->hasAttribute ("rlen"));
    EXPECT_FALSE (chop->hasAttribute ("rs"));
    EXPECT_EQ (chop->getChildByName ("CRG"), nullptr);
}

TEST (ClipWriter, ColourStopsAndColoursAreWrittenInTheirForms)
{
    const auto e = writeNoteElement (richNote());
    // Times have four decimals, and colours are hexadecimal without leading zeros: 0x0000FF00
    // becomes ff00.
    EXPECT_EQ (e->getStringAttribute ("colStops"), "0.0000:ff000000,0.5000:ff00,1.0000:ffffffff");
    // The top bit is set, so the number is negative as a signed value: 0x80FFFFFF is written as
    // -2130706433.
    EXPECT_EQ (e->getStringAttribute ("colB"), juce::String ((int)0x80FFFFFF)); // signed 32-bit
    EXPECT_EQ (e->getStringAttribute ("start"), "2.5");
}

TEST (ClipWriter, ClipDocumentHeaderAndLayout)
{
    ClipHeader header;
    header.appVersion = "test 1";
    header.patternName = "Verse";
    header.bpm = 120.0;
    const auto text = writeNotesFile ({NoteData{}, richNote()}, header);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    // With each CR LF pair removed, no line feed may be left over, which means that none stands
    // without its carriage return.
    EXPECT_FALSE (text.containsChar ('\n') && text.replace ("\r\n", "").containsChar ('\n'));

    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "QuillotoneNotes");
    // The attributes are compared by position, so this list fixes their order as well as their
    // names. There is no key among them, since this header leaves it empty.
    const juce::StringArray expectedOrder{"format", "app_version", "bpm", "meter", "pattern", "scope", "note_count"};
    ASSERT_EQ (root->getNumAttributes(), expectedOrder.size());
    for (int i = 0; i < expectedOrder.size(); ++i)
        EXPECT_EQ (root->getAttributeName (i), expectedOrder[i]);
    EXPECT_EQ (root->getStringAttribute ("format"), "quillotone-notes/v1");
    EXPECT_EQ (root->getStringAttribute ("bpm"), "120.0");
    EXPECT_EQ (root->getStringAttribute ("meter"), "4/4");
    EXPECT_EQ (root->getStringAttribute ("scope"), "live");
    EXPECT_EQ (root->getIntAttribute ("note_count"), 2);
    ASSERT_NE (root->getChildByName ("Notes"), nullptr);
    EXPECT_EQ (root->getChildByName ("Notes")->getNumChildElements(), 2);

    // The reverse of the header above: with no pattern name the attribute is missing altogether
    // instead of empty, while the key now appears.
    ClipHeader unnamed;
    unnamed.key = "C minor";
    const auto empty = juce::parseXML (writeNotesFile ({}, unnamed));
    ASSERT_NE (empty, nullptr);
    EXPECT_FALSE (empty->hasAttribute ("pattern"));
    EXPECT_EQ (empty->getStringAttribute ("key"), "C minor");
    // The fallback of -1 tells a written 0 from an attribute that is not there.
    EXPECT_EQ (empty->getIntAttribute ("note_count", -1), 0);
    // A clip without notes still has its Notes element, so a reader can look for it without a
    // special case.
    ASSERT_NE (empty->getChildByName ("Notes"), nullptr);
    EXPECT_EQ (empty->getChildByName ("Notes")->getNumChildElements(), 0);
}

//==================================================================================================
namespace
{
    juce::String fileText (const juce::File& f)
    {
        return f.loadFileAsString();
    }

    // Lists hidden names too, as the temporary file of a publish begins with a dot and would
    // otherwise go unseen. The second search may find names the first already gave, hence the
    // check for duplicates. Sorting makes the result independent of the order in which the file
    // system lists them.
    juce::StringArray folderNames (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f :
             folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
            names.add (f.getFileName());
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
            names.addIfNotAlreadyThere (f.getFileName());
        names.sort (false);
        return names;
    }
} // namespace

TEST (ClipPublishing, NewTargetCreatesTheFolderChainAndLeavesNoTemporaryFile)
{
    const auto folder = extracttest::freshFolder();
    // None of the folders a, b and c exists yet, so the publish has to create all three.
    const auto target = folder.getChildFile ("a/b/c/clip.qonotes");
    PublishResult r;
    // The first flag turns on cache mode and the second allows an existing target to be replaced.
    ASSERT_TRUE (publishClipFile (target, "hello", false, false, r)) << r.error;
    EXPECT_FALSE (r.targetExisted);
    EXPECT_FALSE (r.repaired);
    EXPECT_EQ (fileText (target), "hello");
    // Exactly one name may be left: a forgotten temporary file would show up as a second.
    EXPECT_EQ (folderNames (target.getParentDirectory()), juce::StringArray ("clip.qonotes"));
}

TEST (ClipPublishing, ExistingTargetNeedsOverwriteOutsideCacheMode)
{
    const auto target = extracttest::freshFolder().getChildFile ("clip.qonotes");
    target.replaceWithText ("old");
    PublishResult r;
    // The refusal must come before anything is written: the old text is still there afterwards,
    // and targetExisted tells the caller why.
    EXPECT_FALSE (publishClipFile (target, "new", false, false, r));
    EXPECT_TRUE (r.targetExisted);
    EXPECT_EQ (r.error, target.getFullPathName() + " exists - pass overwrite to replace it");
    EXPECT_EQ (fileText (target), "old");

    ASSERT_TRUE (publishClipFile (target, "new", false, true, r)) << r.error;
    EXPECT_TRUE (r.targetExisted);
    // A replacement the caller asked for does not count as a repair; that flag is for a cached
    // copy found to be wrong.
    EXPECT_FALSE (r.repaired);
    EXPECT_EQ (fileText (target), "new");
    EXPECT_EQ (folderNames (target.getParentDirectory()), juce::StringArray ("clip.qonotes"));
}

TEST (ClipPublishing, CacheHitWritesNothingAndADamagedCopyIsRepaired)
{
    const auto target = extracttest::freshFolder().getChildFile ("cache/clips/x.qonotes");
    PublishResult r;
    ASSERT_TRUE (publishClipFile (target, "clip text", true, false, r)) << r.error;

    struct stat before
    {
    };
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &before), 0);
    ASSERT_TRUE (publishClipFile (target, "clip text", true, false, r)) << r.error;
    EXPECT_TRUE (r.targetExisted);
    EXPECT_FALSE (r.repaired);
    struct stat after
    {
    };
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &after), 0);
    // Two ways of writing are ruled out: a new file moved over the old one would have another
    // inode, and a rewrite in place would change the modification time.
    EXPECT_EQ (before.st_ino, after.st_ino); // the very same file, not a replacement
    EXPECT_EQ (before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ (before.st_mtim.tv_sec, after.st_mtim.tv_sec);

    target.replaceWithText ("clip texT"); // same size, other bytes
    // Overwrite is false here, yet the file is replaced: in cache mode wrong content is reason
    // enough. As both texts have nine characters, a comparison of sizes alone would take the
    // damaged copy for a hit.
    ASSERT_TRUE (publishClipFile (target, "clip text", true, false, r)) << r.error;
    EXPECT_TRUE (r.repaired);
    EXPECT_EQ (fileText (target), "clip text");
}

TEST (ClipPublishing, ACachedFifoIsReplacedNeverRead)
{
    const auto target = extracttest::freshFolder().getChildFile ("x.qonotes");
    // Opening a FIFO to read it waits until somebody writes to it, so code that tried to compare
    // its content would hang here. The publish has to look at the kind of file first.
    ASSERT_EQ (::mkfifo (target.getFullPathName().toRawUTF8(), 0644), 0);
    PublishResult r;
    ASSERT_TRUE (publishClipFile (target, "clip", true, false, r)) << r.error;
    EXPECT_TRUE (r.repaired);
    EXPECT_EQ (fileText (target), "clip");
}

TEST (ClipPublishing, FolderThatCannotBeCreated)
{
    const auto folder = extracttest::freshFolder();
    // A plain file takes the place of a parent folder, so creating blocker/sub fails whatever
    // rights the test runs with.
    folder.getChildFile ("blocker").replaceWithText ("a file where a folder should be");
    const auto target = folder.getChildFile ("blocker/sub/clip.qonotes");
    PublishResult r;
    EXPECT_FALSE (publishClipFile (target, "clip", false, false, r));
    EXPECT_FALSE (r.targetExisted);
    // The message names the folder that was wanted, not the clip, and targetExisted stays false
    // because no target could be there.
    EXPECT_EQ (r.error, "cannot create " + target.getParentDirectory().getFullPathName());
}

TEST (ClipPublishing, MoveWithoutReplaceNeverReplaces)
{
    const auto folder = extracttest::freshFolder();
    const auto source = folder.getChildFile ("source");
    const auto target = folder.getChildFile ("target");
    source.replaceWithText ("s");
    target.replaceWithText ("t");
    juce::String error;
    // After a refusal both files must be as they were, the source included, so that the caller can
    // still try again or delete it.
    EXPECT_FALSE (moveReplaceFile (source, target, false, error));
    EXPECT_EQ (error, "exists");
    EXPECT_EQ (fileText (target), "t");
    EXPECT_TRUE (source.existsAsFile());

    EXPECT_TRUE (moveReplaceFile (source, target, true, error)) << error;
    EXPECT_EQ (fileText (target), "s");
    // A move leaves no source behind, and the missing file serves as the failing input of the next
    // step.
    EXPECT_FALSE (source.exists());

    // A missing source is an ordinary failure with the system's reason.
    EXPECT_FALSE (moveReplaceFile (source, folder.getChildFile ("other"), false, error));
    // Only the start is compared, as the error number and its text come from the system.
    EXPECT_TRUE (error.startsWith ("move failed (error ")) << error;
}

TEST (ClipPublishing, ReadOnlyFolderIsACannotWrite)
{
    const auto folder = extracttest::freshFolder().getChildFile ("locked");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
    // Some users, root among them, may write in spite of mode 0555. The publish would then
    // succeed, so the test gives the folder its rights back and skips.
    if (::access (folder.getFullPathName().toRawUTF8(), W_OK) == 0)
    {
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    PublishResult r;
    // The result is kept and the rights are restored before anything is judged, so a failed check
    // does not leave a locked folder behind.
    const bool ok = publishClipFile (folder.getChildFile ("clip.qonotes"), "clip", false, false, r);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    EXPECT_FALSE (ok);
    // The message names the temporary file, which is hidden and lies in the target's own folder.
    // Its name is compared only up to the part that differs between runs.
    EXPECT_TRUE (r.error.startsWith ("cannot write " + folder.getFullPathName() + "/.clip.qonotes.tmp-")) << r.error;
    EXPECT_FALSE (r.targetExisted);
}
