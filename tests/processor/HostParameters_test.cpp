/*
 * Checks what a host sees of the processor's parameters and what a host change sets off inside.
 * The list is 128 mappable slots followed by three fixed parameters, and the state parameter has
 * its own conversion between value and text. A slot gets its target and visible name by mapping;
 * when the host moves it, the registered listener is told, and the lane mask decides whether the
 * move is also counted.
 */
#include "processor/HostParameters.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
    struct ParameterRow
    {
        int index;
        const char* id;
        int versionHint;
        const char* name;
        float defaultValue;
        float interval; // 0 = continuous
    };

    TEST (HostParameters, ListHasFixedOrderIdsNamesAndRanges)
    {
        QuillotoneAudioProcessor processor;
        const auto& params = processor.getParameters();
        // The lookups below go up to index 130, so a wrong count has to stop the test here.
        ASSERT_EQ (params.size(), 131);

        // Three sample slots and each of the fixed parameters. Slot ids count from 0 but visible
        // names from 1, so slot 5 is "Param 6". The interval of 0.125 gives the state nine
        // positions, 0 to 8.
        const ParameterRow rows[] = {
            {0, "mappedParam0", 1, "Param 1", 0.0f, 0.0001f},       {5, "mappedParam5", 1, "Param 6", 0.0f, 0.0001f},
            {127, "mappedParam127", 1, "Param 128", 0.0f, 0.0001f}, {128, "_undo_guard", 0, "_internal", 0.5f, 0.0f},
            {129, "play_trigger", 0, "Play Trigger", 0.0f, 0.0f},   {130, "state_select", 2, "State", 0.0f, 0.125f},
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.id);
            auto* p = dynamic_cast<juce::AudioParameterFloat*> (params[row.index]);
            ASSERT_NE (p, nullptr);
            EXPECT_EQ (p->getParameterID(), juce::String (row.id));
            EXPECT_EQ (p->getVersionHint(), row.versionHint);
            EXPECT_EQ (p->getName (100), juce::String (row.name));
            // AudioParameterFloat keeps getDefaultValue private, so the call goes through the base
            // class.
            EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue(), row.defaultValue);
            EXPECT_FLOAT_EQ (p->range.start, 0.0f);
            EXPECT_FLOAT_EQ (p->range.end, 1.0f);
            EXPECT_FLOAT_EQ (p->range.interval, row.interval);
            EXPECT_EQ (p->getParameterIndex(), row.index);
        }

        // Every slot is a mappable parameter whose index matches its position.
        for (int i = 0; i < 128; ++i)
        {
            auto* slot = dynamic_cast<quillotone::MappableParameter*> (params[i]);
            ASSERT_NE (slot, nullptr) << i;
            EXPECT_EQ (slot->getSlotIndex(), i);
            EXPECT_EQ (processor.getMappableParameter (i), slot);
        }
        // The slots end at 127: the parameter right behind them must not pass as one.
        EXPECT_EQ (dynamic_cast<quillotone::MappableParameter*> (params[128]), nullptr);
    }

    TEST (HostParameters, StateValueToText)
    {
        // One step is 0.125 and step 0 reads "Off". The cases fit rounding to the nearest step:
        // 0.05 * 8 = 0.4 stays "Off", 0.0625 * 8 = 0.5 goes up to "1", and 0.874 * 8 = 6.992 gives
        // "7". Values outside 0 to 1 end at the nearest limit.
        const std::pair<float, const char*> cases[] = {
            {0.0f, "Off"}, {0.05f, "Off"}, {0.0625f, "1"}, {0.125f, "1"},  {0.5f, "4"},
            {0.874f, "7"}, {1.0f, "8"},    {1.5f, "8"},    {-0.3f, "Off"},
        };
        for (const auto& [value, text] : cases)
            EXPECT_EQ (quillotone::stateValueToText (value), juce::String (text)) << value;
    }

    TEST (HostParameters, StateTextToValue)
    {
        // The number is divided by 8, so "3" gives 0.375. "Off" matches in either case and with
        // spaces around it, a leading number is enough ("5 beats" gives 0.625), "12" and "-2" are
        // held to 8 and 0, and text without a number gives 0.
        const std::pair<const char*, float> cases[] = {
            {"OFF", 0.0f}, {"off", 0.0f}, {" Off ", 0.0f}, {"3", 0.375f},       {"12", 1.0f},
            {"-2", 0.0f},  {"8", 1.0f},   {"abc", 0.0f},   {"5 beats", 0.625f},
        };
        for (const auto& [text, value] : cases)
            EXPECT_FLOAT_EQ (quillotone::stateTextToValue (text), value) << text;
    }

    TEST (HostParameters, StateParameterUsesTheConversionBothWays)
    {
        QuillotoneAudioProcessor processor;
        juce::AudioProcessorParameter& state = processor.getStateParameter();
        EXPECT_EQ (state.getText (0.5f, 10), "4");
        EXPECT_EQ (state.getText (0.0f, 10), "Off");
        EXPECT_FLOAT_EQ (state.getValueForText ("6"), 0.75f);
        EXPECT_FLOAT_EQ (state.getValueForText ("off"), 0.0f);
    }

    TEST (HostParameters, SlotNameIsCutToMaximumLength)
    {
        quillotone::MappableParameter slot (3);
        slot.setMapping (7, "Cutoff", 1);
        EXPECT_EQ (slot.getName (3), "Cut");
        EXPECT_EQ (slot.getName (100), "Cutoff");
        EXPECT_EQ (slot.getName (0), "");
    }

    TEST (HostParameters, MappingAndClearingFollowTheVisibleName)
    {
        QuillotoneAudioProcessor processor;
        auto* slot = processor.getMappableParameter (5);
        ASSERT_NE (slot, nullptr);

        EXPECT_EQ (processor.getMappedParameterName (5), "");

        // The arguments are slot, target, name and target kind. With an empty name the slot keeps
        // showing its numbered default.
        processor.mapParameter (5, 12, {}, 2);
        EXPECT_TRUE (slot->isMapped());
        EXPECT_EQ (slot->getTarget(), 12);
        EXPECT_EQ (slot->getTargetKind(), 2);
        EXPECT_EQ (slot->getName (50), "Param 6");
        EXPECT_EQ (processor.getMappedParameterName (5), "Param 6");

        processor.mapParameter (5, 12, "Resonance", 2);
        EXPECT_EQ (slot->getName (50), "Resonance");
        EXPECT_EQ (processor.getMappedParameterName (5), "Resonance");

        // A later mapping without a name must not keep showing the old one.
        processor.mapParameter (5, 3, {}, 0);
        EXPECT_EQ (slot->getName (50), "Param 6");
        EXPECT_EQ (processor.getMappedParameterName (5), "Param 6");

        // From here the two names differ: the slot still shows its default to the host, while the
        // processor answers with an empty string for a slot that has no mapping.
        processor.unmapParameter (5);
        EXPECT_FALSE (slot->isMapped());
        EXPECT_EQ (slot->getTarget(), -1);
        EXPECT_EQ (slot->getName (50), "Param 6");
        EXPECT_EQ (processor.getMappedParameterName (5), "");

        // 128 is a valid index in the parameter list but not a slot, so it is refused just like -1
        // and 131.
        for (int outOfRange : {-1, 128, 131})
            EXPECT_EQ (processor.getMappedParameterName (outOfRange), "");
    }

    // The start values of -1 match no slot and no value in the 0 to 1 range, so a call that never
    // came cannot look like a real one.
    struct RecordingTarget : quillotone::SlotChangeListener
    {
        void mappableSlotChanged (int slot, float value) noexcept override
        {
            lastSlot = slot;
            lastValue = value;
            ++calls;
        }
        int lastSlot = -1;
        float lastValue = -1.0f;
        int calls = 0;
    };

    TEST (HostParameters, HostChangeReachesTargetAndCountsCcLaneMoves)
    {
        QuillotoneAudioProcessor processor;
        RecordingTarget target;
        processor.setParameterMappingTarget (&target);

        // Marked by hand, in place of a block that plays a CC lane.
        processor.getCcLaneSlotMask().mark (9);

        // A slot that CC lane playback moved this block: target moves, one move counted.
        processor.getMappableParameter (9)->setValueNotifyingHost (0.25f);
        EXPECT_EQ (target.lastSlot, 9);
        EXPECT_NEAR (target.lastValue, 0.25f, 1e-4f);
        EXPECT_EQ (processor.getCcLaneSlotMoveCount(), 1);
        EXPECT_EQ (processor.getLastCcLaneSlotMovedByHost(), 9);

        // A slot without the mask bit only moves the target.
        processor.getMappableParameter (10)->setValueNotifyingHost (0.75f);
        EXPECT_EQ (target.lastSlot, 10);
        EXPECT_EQ (processor.getCcLaneSlotMoveCount(), 1);
        EXPECT_EQ (processor.getLastCcLaneSlotMovedByHost(), 9);

        // Without its mark, slot 9 behaves like any other: the target gets its third call and the
        // count stays at 1.
        processor.getCcLaneSlotMask().clear();
        processor.getMappableParameter (9)->setValueNotifyingHost (0.5f);
        EXPECT_EQ (processor.getCcLaneSlotMoveCount(), 1);
        EXPECT_EQ (target.calls, 3);

        // target is declared after processor and is destroyed first, so the pointer must be
        // withdrawn before the test ends.
        processor.setParameterMappingTarget (nullptr);
    }

    TEST (HostParameters, CcLaneMaskCoversBothWords)
    {
        quillotone::CcLaneSlotMask mask;
        // The first and last slot of each 64-bit word. Each is checked before it is marked, which
        // would reveal two slots sharing a bit, such as 64 landing on 0.
        for (int slot : {0, 63, 64, 127})
        {
            EXPECT_FALSE (mask.isMarked (slot));
            mask.mark (slot);
            EXPECT_TRUE (mask.isMarked (slot));
        }
        EXPECT_FALSE (mask.isMarked (1));
        EXPECT_FALSE (mask.isMarked (65));
        mask.mark (128); // ignored
        EXPECT_FALSE (mask.isMarked (128));
        mask.clear();
        EXPECT_FALSE (mask.isMarked (127));
    }

    TEST (HostParameters, UndoGuardFlipsAroundTheMiddle)
    {
        QuillotoneAudioProcessor processor;
        auto& guard = processor.getUndoGuardParameter();
        // A touch has to change the value each time. From the middle it goes up to 0.51, and from
        // then on it alternates between 0.49 and 0.51.
        EXPECT_FLOAT_EQ (guard.get(), 0.5f);
        processor.touchUndoGuard();
        EXPECT_NEAR (guard.get(), 0.51f, 1e-6f);
        processor.touchUndoGuard();
        EXPECT_NEAR (guard.get(), 0.49f, 1e-6f);
        processor.touchUndoGuard();
        EXPECT_NEAR (guard.get(), 0.51f, 1e-6f);
    }
} // namespace
