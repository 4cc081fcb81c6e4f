// The processor's state switching, instance registration and link glue: what the processor hands
// to StateSwitchAsync and LinkedInstances, kept out of the processor's own source.
#include "processor/QuillotoneAudioProcessor.h"

namespace
{
    // What a synth link reads and changes of this processor: the hosted synth travels as its sketch
    // section, so the borrowing processor loads the same plug-in with the same state.
    struct ProcessorLinkSide final : quillotone::LinkInstrumentSide
    {
        explicit ProcessorLinkSide (QuillotoneAudioProcessor& p) : processor (p) {}

        std::unique_ptr<juce::XmlElement> writeHostedSynthState() override
        {
            return processor.getSynthHost().writeState();
        }
        bool restoreHostedSynthState (const juce::XmlElement& state) override
        {
            if (!state.hasTagName ("HostedPlugin"))
                return false;
            processor.getSynthHost().restoreState (state);
            return true;
        }
        void unloadHostedSynth() override { processor.getSynthHost().unloadPlugin(); }
        void markHostedStateRestore() override { processor.getSynthHost().restoringState = true; }

        std::uint8_t getInstrumentKind() override { return processor.getRequestedInstrumentKind(); }
        void setInstrumentKind (std::uint8_t kind) override { processor.setRequestedInstrumentKind (kind); }

        quillotone::LinkedMapping getMapping (int slot) override
        {
            auto* p = processor.getMappableParameter (slot);
            if (p == nullptr || !p->isMapped())
                return {};
            return {p->getTarget(), p->getTargetKind(), p->getMappedName()};
        }

        void setMapping (int slot, const quillotone::LinkedMapping& m) override
        {
            auto* p = processor.getMappableParameter (slot);
            if (p == nullptr)
                return;
            // Only real changes reach the host, so copying 128 slots does not flood it with updates.
            if (m.target < 0)
            {
                if (p->isMapped())
                    processor.unmapParameter (slot);
            }
            else if (!p->isMapped() || p->getTarget() != m.target || p->getTargetKind() != m.kind ||
                     p->getMappedName() != m.name)
                processor.mapParameter (slot, m.target, m.name, m.kind);
        }

        QuillotoneAudioProcessor& processor;
    };
} // namespace

void QuillotoneAudioProcessor::setUpStateSwitchAndLinks()
{
    quillotone::StateSwitchAsync::Context context;
    context.live = &liveSequence;
    context.editorOpen = [this] { return getActiveEditor() != nullptr; };
    context.playlist = &playlistFlags;
    context.previewActive = [this] { return noteAudition.isActive(); };
    stateSwitch = std::make_unique<quillotone::StateSwitchAsync> (std::move (context), requestedStateStep);

    linkSide = std::make_unique<ProcessorLinkSide> (*this);
    links = std::make_unique<quillotone::LinkedInstances> (this, liveSequence, *linkSide);
    links->attach();
}

void QuillotoneAudioProcessor::tearDownStateSwitchAndLinks()
{
    // First, while everything another instance may read of this one is still alive.
    if (links != nullptr)
        links->detach();
    stateSwitch = nullptr;
}

void QuillotoneAudioProcessor::setInstanceName (const juce::String& name)
{
    auto text = name.trim();
    if (text.isEmpty())
        text = "Quillotone";
    {
        const juce::ScopedLock lock (getSketchStateLock());
        document.instanceName = text;
    }
    if (links != nullptr)
        links->setDisplayName (text);
}

juce::String QuillotoneAudioProcessor::getInstanceName() const
{
    const juce::ScopedLock lock (getSketchStateLock());
    return document.instanceName;
}
