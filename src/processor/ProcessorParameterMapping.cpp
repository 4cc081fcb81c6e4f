// The processor's own use of the host parameter mapping (HostParameterMapping.h): the service is made
// with the 128 mappable slots, reaches the built-in synthesizer, and takes every slot change the host
// or the automation makes. Hosted synths and FX chains attach themselves to it when they exist.

#include "processor/QuillotoneAudioProcessor.h"

namespace
{
    struct ParameterMappingHost final : quillotone::MappingHost
    {
        explicit ParameterMappingHost (QuillotoneAudioProcessor& p) : processor (p) {}

        void announceParameterInfoChanged() override
        {
            processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withParameterInfoChanged (true));
        }
        int getRequestedInstrumentKind() const noexcept override { return processor.getRequestedInstrumentKind(); }
        int getReportedLatencySamples() const noexcept override { return processor.getLatencySamples(); }
        void setReportedLatencySamples (int samples) override { processor.setLatencySamples (samples); }

        QuillotoneAudioProcessor& processor;
    };
} // namespace

void QuillotoneAudioProcessor::setUpParameterMapping()
{
    parameterMappingHost = std::make_unique<ParameterMappingHost> (*this);
    parameterMapping = std::make_unique<quillotone::HostParameterMapping> (
        std::span<quillotone::MappableParameter* const> (slots.data(), slots.size()), *parameterMappingHost);
    parameterMapping->setBuiltInSynth (&builtInSynth);
    parameterMapping->setFxChain (&fxChain);
    setParameterMappingTarget (parameterMapping.get());
}
