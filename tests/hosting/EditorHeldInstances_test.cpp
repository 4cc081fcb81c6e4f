// A host or holder that goes while an editor of one of its plug-ins still lives (the editor's
// deletion waits behind calls its window posted, and the processor may follow its editor window
// before the message loop turns): the instance passes to the process's holder, stays there for its
// editor, and is freed once the editor has gone.
#include "HostFakes.h"

#include "hosting/EditorHeldInstances.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

using namespace hostfakes;

namespace
{
    struct PlainEditor : juce::AudioProcessorEditor
    {
        explicit PlainEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (100, 50); }
        ~PlainEditor() override { processor.editorBeingDeleted (this); }
    };

    struct EditedSynth : FakeSynth
    {
        using FakeSynth::FakeSynth;
        bool hasEditor() const override { return true; }
        juce::AudioProcessorEditor* createEditor() override { return new PlainEditor (*this); }
    };
} // namespace

TEST (EditorHeldInstances, WhatAHolderStillKeptWhenItWentIsFreedOnlyAfterTheEditorGoes)
{
    struct Case
    {
        const char* what;
        // Installs the instance in a holder of its own, lets go of it and drops the holder.
        std::function<void (std::unique_ptr<EditedSynth>)> holdThenGo;
    };
    const Case cases[] = {
        {"a holder of let-go instances (effect chain, generator slot)",
         [] (std::unique_ptr<EditedSynth> synth)
         {
             quillotone::EditorHeldInstances holder;
             holder.release (std::move (synth));
             EXPECT_EQ (holder.size(), 1u);
         }},
        {"the synth host, its plug-in still loaded",
         [] (std::unique_ptr<EditedSynth> synth)
         {
             quillotone::SynthHost host;
             host.prepareToPlay (48000.0, 512);
             ASSERT_TRUE (insert (host, synth.release(), describe ("Edited")));
         }},
        {"the synth host, its plug-in unloaded first",
         [] (std::unique_ptr<EditedSynth> synth)
         {
             quillotone::SynthHost host;
             host.prepareToPlay (48000.0, 512);
             ASSERT_TRUE (insert (host, synth.release(), describe ("Edited")));
             host.unloadPlugin();
             EXPECT_EQ (host.getEditorHeldCount(), 1u);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto record = std::make_shared<FakeRecord>();
        auto synth = std::make_unique<EditedSynth> (record);
        std::unique_ptr<juce::AudioProcessorEditor> editor (synth->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        auto* instance = synth.get();
        c.holdThenGo (std::move (synth));
        ASSERT_TRUE (testenv::runPostedCalls (3));
        EXPECT_FALSE (record->destroyed.load()) << "kept while its editor lives, its holder gone";
        EXPECT_EQ (instance->getActiveEditor(), editor.get());
        editor = nullptr;
        EXPECT_TRUE (testenv::waitFor ([&] { return record->destroyed.load(); })) << "freed once the editor went";
    }
}
