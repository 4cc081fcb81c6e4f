#include "hosting/FaultGuard.h"
#include "hosting/LoadBreadcrumbs.h"
#include "hosting/SynthHost.h"

// Turning a freshly created instance into the hosted synth, one logged step at a time, so that a
// crash inside the plug-in's own bus, state or parameter code is traced to its step.
namespace quillotone
{
    namespace
    {
        juce::String num (int v)
        {
            return juce::String (v);
        }

        // Vital (or anything named like it) takes MPE only with its own switch raised.
        void raiseMpeSwitch (juce::AudioPluginInstance& instance)
        {
            for (auto* parameter : instance.getParameters())
            {
                const auto name = parameter->getName (128).toLowerCase();
                if (name.contains ("mpe") && name.contains ("enable"))
                {
                    if (parameter->getValue() < 0.5f)
                        parameter->setValue (1.0f);
                    return;
                }
            }
        }
    } // namespace

    bool SynthHost::runLoadStepsGuarded (juce::AudioPluginInstance* instance, const juce::PluginDescription& d)
    {
        faultguard::prepare();
        bool result = false;
        const bool returned = faultguard::call ([&] { result = insertPluginInstance (instance, d); });
        // A fault before the graph took the instance abandons it: its state cannot be trusted, so
        // it is never destroyed. After that the caller's release quarantines or frees the node.
        return returned && result;
    }

    bool SynthHost::insertPluginInstance (juce::AudioPluginInstance* instance, const juce::PluginDescription& d)
    {
        // [2] Buses.
        const int outsBefore = instance->getTotalNumOutputChannels();
        const int buses = instance->getBusCount (false);
        writeLoadBreadcrumb ("  [2] Configuring output buses (nativeMaxOuts=" + num (outsBefore) +
                             ", buses=" + num (buses) + ")...");
        if (buses < 2)
        {
            if (auto* bus = instance->getBus (false, 0))
            {
                bus->enable();
                if (bus->getCurrentLayout() != juce::AudioChannelSet::stereo())
                    bus->setCurrentLayout (juce::AudioChannelSet::stereo());
            }
        }
        else
        {
            writeLoadBreadcrumb ("  [2b] Multi-bus: enabling all " + num (buses) + " output buses");
            for (int i = 0; i < buses; ++i)
                if (auto* bus = instance->getBus (false, i))
                    bus->enable();
        }
        if (auto* input = instance->getBus (true, 0))
            input->enable();
        const int outsAfter = instance->getTotalNumOutputChannels();
        const int insAfter = instance->getTotalNumInputChannels();
        writeLoadBreadcrumb ("  [2c] Bus channels: before enable=" + num (outsBefore) +
                             " after enable: outs=" + num (outsAfter) + " ins=" + num (insAfter));
        pluginOutputs.store (juce::jmax (2, outsBefore, outsAfter, insAfter));
        if (prepared)
            rebuildScratch (false);

        // [3] The gate (suspended processing, the callback lock) was set up by the caller.
        writeLoadBreadcrumb ("  [3] Graph exclusively gated for node insertion...");
        if (pluginNode != nullptr)
        {
            writeLoadBreadcrumb ("  [3b] Removing stale plugin node...");
            graph.disconnectNode (pluginNodeId);
            graph.removeNode (pluginNodeId);
            pluginNode = nullptr;
        }

        // [4] Insertion under a fresh node ID.
        ++nextNodeId;
        pluginNodeId = NodeID (nextNodeId);
        writeLoadBreadcrumb ("  [4] Adding plugin to graph...");
        pluginNode = graph.addNode (std::unique_ptr<juce::AudioProcessor> (instance), pluginNodeId);
        if (pluginNode == nullptr)
        {
            writeLoadBreadcrumb ("  [FAIL] graph.addNode returned nullptr");
            return false;
        }
        description = d;
        pluginFilePath = d.fileOrIdentifier;

        // [5] Connections.
        writeLoadBreadcrumb ("  [5] Connecting MIDI + audio...");
        using Connection = juce::AudioProcessorGraph::Connection;
        const int midiChannel = juce::AudioProcessorGraph::midiChannelIndex;
        const Connection connections[] = {
            {{midiInNodeId, midiChannel}, {pluginNodeId, midiChannel}},
            {{pluginNodeId, 0}, {audioOutNodeId, 0}},
            {{pluginNodeId, 1}, {audioOutNodeId, 1}},
        };
        for (const auto& c : connections)
            if (graph.canConnect (c) && !graph.isConnected (c))
                graph.addConnection (c);
        warmupSamples.exchange ((int)(2.0 * sampleRate));

        // [6] Known-synth set-up. The captured default state for Vital is not part of this build,
        // so only its MPE switch is raised.
        writeLoadBreadcrumb ("  [6] Applying default preset...");
        const bool pitchWheel = midiOutputModeRef != nullptr && midiOutputModeRef->load() == 1;
        if (!pitchWheel && !restoringState && pluginNode != nullptr && d.name.toLowerCase().contains ("vital"))
        {
            writeLoadBreadcrumb ("  [6a] No built-in default state for this synth - skipped");
            if (auto* hosted = dynamic_cast<juce::AudioPluginInstance*> (pluginNode->getProcessor()))
                raiseMpeSwitch (*hosted);
        }
        restoringState = false;

        // [7] MPE configuration and publication.
        writeLoadBreadcrumb ("  [7] Sending MPE configuration...");
        const bool multiChannel = multiChannelOutRef != nullptr && multiChannelOutRef->load();
        const int members = (pitchWheel || multiChannel) ? 0 : 15;
        if (pluginNode != nullptr)
            pendingMpeMembers.store (members);
        liveInstance.exchange (dynamic_cast<juce::AudioPluginInstance*> (pluginNode->getProcessor()));
        startTimer (200);
        ready.store (true);
        if (onPublishedChanged)
            onPublishedChanged (true);

        writeLoadBreadcrumb (juce::String::fromUTF8 ("  [8] Load complete \xe2\x80\x94 success"));
        return true;
    }
} // namespace quillotone
