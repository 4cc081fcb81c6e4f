// Retired plug-in editors with plain component editors of a test processor (no display): kept
// until the message loop has run what was queued before them, then deleted, the processor's active
// editor slot freed, and what waited for them run in order.
#include "mixer/RetiredEditors.h"

#include "support/FakeProcessor.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

namespace
{
    namespace retired = quillotone::RetiredEditors;

    struct PlainEditor : juce::AudioProcessorEditor
    {
        PlainEditor (juce::AudioProcessor& p, juce::StringArray& log) : juce::AudioProcessorEditor (p), events (log)
        {
            setSize (200, 100);
        }
        ~PlainEditor() override
        {
            events.add ("deleted");
            processor.editorBeingDeleted (this);
        }
        juce::StringArray& events;
    };

    // A processor whose editor the framework's own createEditorIfNeeded makes active.
    struct EditingProcessor : testenv::FakeProcessor
    {
        juce::StringArray log;
        bool hasEditor() const override { return true; }
        juce::AudioProcessorEditor* createEditor() override { return new PlainEditor (*this, log); }
    };

    std::unique_ptr<juce::Component> activeEditorOf (EditingProcessor& p)
    {
        return std::unique_ptr<juce::Component> (p.createEditorIfNeeded());
    }

} // namespace

TEST (RetiredEditors, AnEditorIsKeptUntilTheCallsQueuedBeforeItHaveRunThenDeletedAndItsSlotFreed)
{
    EditingProcessor processor;
    auto editor = activeEditorOf (processor);
    ASSERT_NE (editor, nullptr);
    juce::Component parent;
    parent.addAndMakeVisible (*editor);
    juce::Component::SafePointer<juce::Component> watch (editor.get());

    // A call queued before the retire, as the embedding's answer to a resize is: the editor is still there.
    juce::MessageManager::callAsync ([&] { processor.log.add (watch != nullptr ? "queued call: editor alive" : "queued call: editor gone"); });
    retired::retire (std::move (editor));
    EXPECT_NE (watch, nullptr) << "not deleted where it was dropped";
    EXPECT_EQ (watch->getParentComponent(), nullptr);
    EXPECT_FALSE (watch->isVisible());
    EXPECT_EQ (processor.getActiveEditor(), watch.getComponent()) << "still the processor's editor";
    EXPECT_EQ (processor.createEditorIfNeeded(), watch.getComponent()) << "so no second editor is made meanwhile";
    EXPECT_EQ (retired::countFor (&processor), 1);

    ASSERT_TRUE (testenv::runPostedCalls());
    EXPECT_EQ (watch, nullptr);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_EQ (retired::countFor (&processor), 0);
    EXPECT_EQ (processor.log, juce::StringArray ({"queued call: editor alive", "deleted"}));
}

TEST (RetiredEditors, WhatWaitsForAProcessorRunsAtOnceWithoutRetiredEditorsElseAfterTheLastOneInOrder)
{
    EditingProcessor first, second;
    juce::StringArray order;
    retired::whenGone (&first, [&] { order.add ("nothing retired: at once"); });
    EXPECT_EQ (order, juce::StringArray ({"nothing retired: at once"}));
    order.clear();

    // One editor of each processor retired, with waiters for both.
    auto a = activeEditorOf (first);
    retired::retire (std::move (a));
    retired::whenGone (&first, [&] { order.add ("first: " + juce::String (first.getActiveEditor() == nullptr ? "slot free" : "slot taken")); });
    auto b = activeEditorOf (second);
    retired::retire (std::move (b));
    retired::whenGone (&second, [&] { order.add ("second"); });
    retired::whenGone (&first, [&]
                       {
                           order.add ("first, again");
                           // A new editor can be made here: the old one has gone.
                           auto fresh = activeEditorOf (first);
                           order.add (fresh != nullptr && first.getActiveEditor() == fresh.get() ? "fresh editor made" : "no fresh editor");
                           retired::retire (std::move (fresh));
                       });
    EXPECT_TRUE (order.isEmpty()) << "nothing runs before the loop does";

    ASSERT_TRUE (testenv::runPostedCalls());
    EXPECT_EQ (order, juce::StringArray ({"first: slot free", "first, again", "fresh editor made", "second"}));
    // The fresh one retired from inside a waiter goes on the next turn.
    EXPECT_TRUE (testenv::waitFor ([&] { return retired::count() == 0; }));
    EXPECT_EQ (first.getActiveEditor(), nullptr);
    EXPECT_EQ (first.log, juce::StringArray ({"deleted", "deleted"}));
    EXPECT_EQ (second.log, juce::StringArray ({"deleted"}));
}

TEST (RetiredEditors, TheTeardownFlushDeletesEveryRetiredEditorAtOnceAndRunsWhatWaited)
{
    EditingProcessor processor;
    auto editor = activeEditorOf (processor);
    juce::Component::SafePointer<juce::Component> watch (editor.get());
    bool waited = false;
    retired::retire (std::move (editor));
    retired::whenGone (&processor, [&] { waited = true; });
    retired::deleteAllNow();
    EXPECT_EQ (watch, nullptr);
    EXPECT_TRUE (waited);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_EQ (retired::count(), 0);
    // Its posted deletion finds nothing left to do.
    ASSERT_TRUE (testenv::runPostedCalls());
    EXPECT_EQ (processor.log, juce::StringArray ({"deleted"}));
}
