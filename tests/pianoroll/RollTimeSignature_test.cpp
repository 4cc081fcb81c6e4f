// The roll's time signature with a processor: the one setter's rules, the host's change waiting
// for playback to stop, and a menu choice during playback saying why nothing changed.

#include "pianoroll/RollRig.h"
#include "pianoroll/menus/CanvasMenu.h"
#include "pianoroll/menus/NoteMenu.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // The processor is declared before the rig that holds its address, so the rig is destroyed
    // first.
    struct SignatureRoll : ::testing::Test
    {
        QuillotoneAudioProcessor processor;
        rollrig::RollRig rig {1000, 600, &processor};

        // Runs before either member is destroyed and also after a failed ASSERT, so no test leaves
        // the transport running.
        ~SignatureRoll() override { processor.stopInternalTransport(); }
        std::pair<int, int> roll() { return {rig.view().numerator, rig.view().denominator}; }
        // The processor's signature in the layout of hostTimeSignature: numerator in the high 16
        // bits, denominator in the low 16, so 7/16 gives 0x00070010.
        std::uint32_t packed()
        {
            const auto [n, d] = processor.getTimeSignature();
            return ((std::uint32_t) n << 16) | (std::uint32_t) d;
        }
    };
} // namespace

TEST_F (SignatureRoll, TheSetterAcceptsOnlyRealSignatures)
{
    struct Case
    {
        int n, d;
        bool result;
        std::pair<int, int> after;
        std::uint32_t processorValue;
        bool following;
    };
    // A refused pair leaves roll, processor and following as they were. 32 is the largest
    // numerator accepted here and 33 is refused; 6 is refused as a denominator.
    const Case cases[] = {
        {4, 4, true, {4, 4}, 0x00040004u, true},    // already so: following untouched
        {7, 16, true, {7, 16}, 0x00070010u, false}, // a user's choice ends following
        {5, 6, false, {4, 4}, 0x00040004u, true},
        {0, 4, false, {4, 4}, 0x00040004u, true},
        {33, 4, false, {4, 4}, 0x00040004u, true},
        {32, 32, true, {32, 32}, 0x00200020u, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.n) + "/" + juce::String (c.d));
        // Each case starts from 4/4, as an accepted one changes both roll and processor. Following
        // is switched on after this call, so the reset cannot influence the flag under test.
        rig->setTimeSignature (4, 4, true);
        processor.followHostMeter = true;
        ASSERT_EQ (packed(), 0x00040004u);
        EXPECT_EQ (rig->setTimeSignature (c.n, c.d, false), c.result);
        EXPECT_EQ (roll(), c.after);
        EXPECT_EQ (packed(), c.processorValue);
        EXPECT_EQ (processor.followHostMeter.load(), c.following);
    }
    EXPECT_TRUE (rig.statusMessages.isEmpty()) << "refusals are silent";
}

TEST_F (SignatureRoll, AHostChangeDuringPlaybackWaitsForTheStop)
{
    processor.followHostMeter = true;
    processor.hostTimeSignature = (3u << 16) | 4u;
    processor.startInternalTransport();
    // Several ticks see the same waiting change; a message repeated per tick would make the array
    // below longer than one entry.
    for (int i = 0; i < 3; ++i)
        rig.tick();
    EXPECT_EQ (roll(), (std::pair<int, int> {4, 4}));
    EXPECT_EQ (rig.statusMessages, juce::StringArray ("Host changed to 3/4 - applies when playback stops.")) << "said once";

    processor.stopInternalTransport();
    rig.tick();
    EXPECT_EQ (roll(), (std::pair<int, int> {3, 4}));
    EXPECT_EQ (packed(), 0x00030004u);
    // Unlike a user's choice, a signature taken from the host keeps following on.
    EXPECT_TRUE (processor.followHostMeter.load());
    EXPECT_EQ (rig.statusMessages.size(), 1);
}

TEST_F (SignatureRoll, NotFollowingTheHostIgnoresItsSignature)
{
    processor.followHostMeter = false;
    // Differs from the roll's 4/4 while nothing plays, so only the cleared flag can hold the
    // change back.
    processor.hostTimeSignature = (3u << 16) | 4u;
    rig.tick();
    EXPECT_EQ (roll(), (std::pair<int, int> {4, 4}));
}

TEST_F (SignatureRoll, AMenuChoiceDuringPlaybackSaysWhyNothingChanged)
{
    processor.startInternalTransport();
    const auto choose = [this] (int id)
    {
        auto target = quillotone::menus::menuTargetOf (*rig);
        quillotone::menus::handleCanvasMenuResult (target, id);
    };
    choose (702); // 3/4
    EXPECT_EQ (roll(), (std::pair<int, int> {4, 4}));
    EXPECT_EQ (rig.statusMessages, juce::StringArray ("Stop playback to change the time signature"));
    processor.stopInternalTransport();
    // The same id now takes effect, so the running transport was what blocked it.
    choose (702);
    EXPECT_EQ (roll(), (std::pair<int, int> {3, 4}));
}
