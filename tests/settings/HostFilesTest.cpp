// Replacing a file through a temporary sibling.
#include "settings/SafeFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
    juce::File freshFolder (const char* name)
    {
        return juce::File (juce::String (testenv::makeTempSubfolder (name).string()));
    }

    juce::Array<juce::File> temporaries (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, false, "*.tmp-*");
    }
} // namespace

TEST (ReplaceFileAtomically, FolderTemporaryNameAndFailures)
{
    const auto root = freshFolder ("replace");
    const auto source = root.getChildFile ("made.mid");
    ASSERT_TRUE (source.replaceWithText ("new bytes"));

    // A missing folder is made, with its parents.
    const auto deep = root.getChildFile ("a/b/Song.mid");
    EXPECT_TRUE (safefiles::replaceFileAtomically (source, deep));
    EXPECT_EQ (deep.loadFileAsString(), "new bytes");
    EXPECT_TRUE (source.existsAsFile());
    EXPECT_TRUE (temporaries (deep.getParentDirectory()).isEmpty());

    // A parent that is a file: false, nothing made.
    const auto blocker = root.getChildFile ("plain");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    EXPECT_FALSE (safefiles::replaceFileAtomically (source, blocker.getChildFile ("Song.mid")));

    // A missing source leaves the old target as it was and no temporary behind.
    const auto target = root.getChildFile ("keep.mid");
    ASSERT_TRUE (target.replaceWithText ("old"));
    EXPECT_FALSE (safefiles::replaceFileAtomically (root.getChildFile ("gone.mid"), target));
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_TRUE (temporaries (root).isEmpty());

    // Each call takes a temporary of its own: target name, ".tmp-", 32 lowercase hex digits.
    juce::StringArray names;
    safefiles::setWriteFaultHook ([&] (safefiles::WriteStage stage)
    {
        if (stage == safefiles::WriteStage::rename)
            for (const auto& f : temporaries (root))
                names.addIfNotAlreadyThere (f.getFileName());
        return false;
    });
    EXPECT_TRUE (safefiles::replaceFileAtomically (source, target));
    EXPECT_TRUE (safefiles::replaceFileAtomically (source, target));
    safefiles::setWriteFaultHook (nullptr);
    ASSERT_EQ (names.size(), 2) << names.joinIntoString (" ");
    for (const auto& n : names)
    {
        ASSERT_TRUE (n.startsWith ("keep.mid.tmp-")) << n;
        const auto hex = n.fromFirstOccurrenceOf (".tmp-", false, false);
        EXPECT_EQ (hex.length(), 32) << n;
        EXPECT_TRUE (hex.containsOnly ("0123456789abcdef")) << n;
    }
    EXPECT_EQ (target.loadFileAsString(), "new bytes");
}
