/*
 * Hosts one synth plug-in: calls its processBlock on the audio thread while other threads prepare,
 * replace and release it. The two sides meet in two atomics: liveInstance is the instance on
 * offer, instanceInUse the one the audio thread has claimed. Before an instance is released or
 * prepared again, the offer is withdrawn and waitForAudioThread waits for the claim to clear. An
 * instance that cannot be destroyed at once is kept in a list for faulted, retired or editor-held
 * nodes, and the timer drains the last two. A fault during processing only raises a flag; the
 * timer then unloads the plug-in.
 */
#include "hosting/SynthHost.h"

#include "hosting/EditorHeldInstances.h"

#include "hosting/FaultGuard.h"
#include "hosting/LoadBreadcrumbs.h"
#include "hosting/LoadDeadman.h"

namespace quillotone
{
    namespace
    {
        using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;

        // faultguard::run passes its function a single context pointer, so the three arguments
        // travel together. The struct lives on the caller's stack for the length of the call.
        struct ProcessCall
        {
            juce::AudioPluginInstance* instance;
            juce::AudioBuffer<float>* buffer;
            juce::MidiBuffer* midi;
        };

        void callProcessBlock (void* context)
        {
            auto* call = static_cast<ProcessCall*> (context);
            call->instance->processBlock (*call->buffer, *call->midi);
        }

        // The instance's processBlock under the fault guard; a caught fault clears the buffer.
        bool guardedProcessBlock (juce::AudioPluginInstance* instance, juce::AudioBuffer<float>& buffer,
                                  juce::MidiBuffer& midi) noexcept
        {
            ProcessCall call{instance, &buffer, &midi};
            if (faultguard::run (callProcessBlock, &call, faultguard::memoryFaults))
                return true;
            buffer.clear();
            return false;
        }
    } // namespace

    SynthHost::SynthHost() : aliveFlag (std::make_shared<std::atomic<bool>> (true))
    {
        formatManager.addFormat (new juce::VST3PluginFormat());
        graph.addNode (std::make_unique<IOProcessor> (IOProcessor::midiInputNode), midiInNodeId);
        graph.addNode (std::make_unique<IOProcessor> (IOProcessor::audioOutputNode), audioOutNodeId);
        // The shared pointer owns the buffers, while the audio thread reads only the raw pointer
        // in audioScratch and never touches a reference count. Each change of scratch must
        // therefore be published there as well.
        scratch = std::make_shared<ScratchStore>();
        audioScratch.store (scratch.get());
    }

    SynthHost::~SynthHost()
    {
        // Stopped first so that no tick drains the lists or handles a fault during the teardown.
        stopTimer();
        aliveFlag->store (false);
        if (inFlightKey.isNotEmpty())
            clearLoadDeadman (inFlightKey);
        waitForAudioThread (2000);

        std::vector<std::thread> threads;
        {
            // The threads are moved out under the lock and joined without it; a loader that needed
            // the lock could otherwise never finish.
            const std::lock_guard<std::mutex> lock (threadsLock);
            threads.swap (loaderThreads);
        }
        for (auto& t : threads)
            if (t.joinable())
                t.join();

        graph.suspendProcessing (true);
        unloadPlugin();
        graph.releaseResources();
        graph.clear();

        // Faulted instances are never destroyed, not even now; nor are retired ones the audio
        // thread has still not left. Ones whose editor is still on its way out go once it has.
        if (!faultedNodes.empty())
            new std::vector<NodePtr> (std::move (faultedNodes));
        if (!retiredNodes.empty())
        {
            // The audio thread is still inside an instance. The nodes and every buffer it may be
            // using are given an owner that is never deleted: leaking them is the price of not
            // freeing memory under a running block.
            if (instanceInUse.load() != nullptr)
            {
                new std::vector<NodePtr> (std::move (retiredNodes));
                new std::vector<std::shared_ptr<ScratchStore>> (std::move (retiredScratch));
                new std::shared_ptr<ScratchStore> (scratch);
            }
            else
                while (!retiredNodes.empty())
                {
                    // The holder takes its own reference before the one here is dropped. Without a
                    // live editor it takes none, and pop_back may destroy the instance.
                    keepUntilEditorGone (retiredNodes.back());
                    retiredNodes.pop_back();
                }
        }
        while (!editorHeldNodes.empty())
        {
            keepUntilEditorGone (editorHeldNodes.back().node);
            editorHeldNodes.pop_back();
        }
        // Stopped again because unloadPlugin may have restarted the timer for a node it had to
        // keep.
        stopTimer();
    }

    //==============================================================================================
    bool SynthHost::waitForAudioThread (int timeoutMs) noexcept
    {
        // The offer is withdrawn before the claim is read. process reads liveInstance again after
        // claiming, so from here on it either backs out or its claim is visible below. The offer
        // stays withdrawn even when the wait times out, and process gives silence until an
        // instance is stored again.
        liveInstance.exchange (nullptr);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        if (instanceInUse.load() == nullptr)
            return true;
        for (;;)
        {
            const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
            // A timeout of zero or less still checks the claim once, above, before giving up.
            if (elapsed >= (double)juce::jmax (timeoutMs, 0))
                return false;
            // For the first 5 ms it only yields, since a block usually ends soon; after that it
            // sleeps 1 ms at a time to spare the processor.
            std::this_thread::sleep_for (std::chrono::milliseconds (elapsed > 5.0 ? 1 : 0));
            if (elapsed <= 5.0)
                std::this_thread::yield();
            if (instanceInUse.load() == nullptr)
                return true;
        }
    }

    void SynthHost::prepareToPlay (double rate, int size)
    {
        waitForAudioThread (500);
        faultguard::prepare();
        sampleRate = rate;
        blockSize = size;
        prepared = true;
        graph.setPlayConfigDetails (0, 2, rate, size);
        graph.prepareToPlay (rate, size);
        // Comes after blockSize is set, because the buffers are sized from it.
        rebuildScratch (false);
        midiScratch.ensureSize (65536); // keeps what it has when that is already enough
        // The wait at the top withdrew the instance, so it is offered again, and only once the
        // graph and the buffers fit the new settings. The timer is what notices a later fault.
        if (ready.load())
        {
            liveInstance.store (getPluginInstance());
            startTimer (200);
        }
    }

    void SynthHost::releaseResources()
    {
        // Nothing is offered again here: process gives silence until the next prepareToPlay,
        // although ready keeps its value.
        waitForAudioThread (500);
        graph.releaseResources();
        prepared = false;
    }

    void SynthHost::replaceScratch (std::shared_ptr<ScratchStore> fresh)
    {
        // A block that is still running, or one that outlasted its wait and left a retired node,
        // may still write to the old buffers, so they are kept. Otherwise the assignment below
        // frees them before audioScratch moves on, which is why the instance must have been
        // withdrawn beforehand.
        if (scratch != nullptr && (instanceInUse.load() != nullptr || !retiredNodes.empty()))
            retiredScratch.push_back (scratch);
        scratch = std::move (fresh);
        audioScratch.store (scratch.get());
    }

    void SynthHost::rebuildScratch (bool force)
    {
        const int outs = pluginOutputs.load();
        const int channels = juce::jmax (outs, 2);
        // With one or two outputs no views are built. With more, each block length gets a view
        // made in advance, so that process need not build one on the audio thread. Six outputs and
        // a block size of 512 give 6 channels of 512 samples and 513 views.
        const bool wantViews = outs >= 3 && blockSize >= 1;
        const bool sized = scratch->storage.getNumChannels() == channels &&
                           scratch->storage.getNumSamples() == blockSize &&
                           scratch->views.size() == (wantViews ? (size_t)blockSize + 1 : 0) &&
                           (!wantViews || scratch->views.back().getNumChannels() == outs);
        if (sized && !force)
        {
            scratch->storage.clear();
            return;
        }
        // A new store is built rather than resizing the present one, whose memory a late block may
        // still be using.
        auto fresh = std::make_shared<ScratchStore>();
        fresh->storage.setSize (channels, juce::jmax (blockSize, 0));
        fresh->storage.clear();
        if (wantViews)
        {
            fresh->views.reserve ((size_t)blockSize + 1);
            // An empty view fills index 0, so that views[n] is the one with n samples. The views
            // point into storage, which must not be resized once they exist.
            fresh->views.emplace_back();
            for (int n = 1; n <= blockSize; ++n)
                fresh->views.emplace_back (fresh->storage.getArrayOfWritePointers(), outs, n);
        }
        replaceScratch (std::move (fresh));
    }

    //==============================================================================================
    void SynthHost::silence (juce::AudioBuffer<float>& buffer) noexcept
    {
        buffer.clear();
    }

    void SynthHost::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept
    {
        juce::AudioPluginInstance* p = nullptr;
        if (!audioFaulted.load())
        {
            // Claim, then look again. If the instance was withdrawn between the first read and the
            // claim, the releasing thread may have seen no claim and freed it; the second read
            // notices the change and the loop claims the new value instead. Without it a freed
            // instance could be called.
            for (;;)
            {
                p = liveInstance.load();
                instanceInUse.exchange (p);
                if (liveInstance.load() == p)
                    break;
            }
        }

        // Wrapped in a lambda so that each early return still reaches the line that gives up the
        // claim.
        [&]
        {
            if (p == nullptr || p->isSuspended())
                return silence (buffer);
            p->setPlayHead (playHead);

            const int n = buffer.getNumSamples();
            const int ch = buffer.getNumChannels();
            if (n <= 0)
                return silence (buffer);

            // Warm-up blocks are silent and the plug-in is not called. With 1000 samples left and
            // blocks of 512 the count goes 1000, 488, 0: two silent blocks, the second of which
            // sets warmupDone. A failed exchange reloads the count and tries again.
            for (int left = warmupSamples.load(); left > 0;)
            {
                const int next = juce::jmax (left - n, 0);
                if (warmupSamples.compare_exchange_weak (left, next))
                {
                    if (next == 0)
                        warmupDone.store (true);
                    return silence (buffer);
                }
            }

            const int outs = pluginOutputs.load();
            auto* store = audioScratch.load();
            const bool wide = outs > ch;
            // The views were made for the prepared block size and output count. A larger block,
            // say 1024 samples after preparing for 512, gives silence instead of writing past the
            // buffers.
            if (wide &&
                (store == nullptr || store->storage.getNumChannels() < outs || store->storage.getNumSamples() < n ||
                 (size_t)n >= store->views.size() || store->views[(size_t)n].getNumChannels() != outs))
                return silence (buffer);

            midiScratch.clear();
            // The exchange takes a request once and leaves -1, meaning none. A request made during
            // warm-up is still waiting here, because those blocks return earlier.
            const int members = pendingMpeMembers.exchange (-1);
            if (members >= 0)
            {
                // The MPE Configuration Message on channel 1: controllers 101 and 100 select
                // registered parameter 6, controller 6 carries the number of member channels, and
                // the two 127s deselect the parameter so that later data entry does not change it.
                // With 15 members the zone covers channels 2 to 16; 0 switches it off.
                const int values[5][2] = {{101, 0}, {100, 6}, {6, members & 127}, {101, 127}, {100, 127}};
                for (const auto& cc : values)
                    midiScratch.addEvent (juce::MidiMessage::controllerEvent (1, cc[0], cc[1]), 0);
            }
            // Added after the configuration, so that at sample 0 the plug-in receives the zone
            // setup before any note.
            midiScratch.addEvents (midi, 0, n, 0);

            if (!wide)
            {
                silence (buffer);
                // Unloading cannot be done on the audio thread, so only the flag is raised. Later
                // blocks skip the plug-in until timerCallback has dealt with it.
                if (!guardedProcessBlock (p, buffer, midiScratch))
                    audioFaulted.store (true);
                return;
            }

            auto& v = store->views[(size_t)n];
            v.clear();
            if (!guardedProcessBlock (p, v, midiScratch))
                audioFaulted.store (true);
            for (int i = 0; i < ch; ++i)
            {
                // The view counts as cleared if the plug-in never asked for write access or if a
                // fault wiped it. There is then nothing to copy, and the channel is cleared
                // instead.
                if (!v.hasBeenCleared())
                    buffer.copyFrom (i, 0, v, i, 0, n);
                else if (!buffer.hasBeenCleared())
                    buffer.clear (i, 0, n);
            }
            // Outputs beyond the first pair are mixed in, even ones to the left and odd ones to
            // the right. Five outputs into stereo give 0, 2 and 4 on the left, 1 and 3 on the
            // right.
            for (int k = 2; k < outs; k += 2)
            {
                buffer.addFrom (0, 0, v, k, 0, n);
                if (k + 1 < outs)
                    buffer.addFrom (1, 0, v, k + 1, 0, n);
            }
        }();

        // Must follow the last use of the instance and the buffers: once this is null, a waiting
        // thread may free both.
        instanceInUse.exchange (nullptr);
    }

    //==============================================================================================
    juce::AudioPluginInstance* SynthHost::getPluginInstance() const noexcept
    {
        return pluginNode != nullptr ? dynamic_cast<juce::AudioPluginInstance*> (pluginNode->getProcessor()) : nullptr;
    }

    int SynthHost::getPluginLatencySamples() const noexcept
    {
        const auto* instance = getPluginInstance();
        return instance != nullptr ? instance->getLatencySamples() : 0;
    }

    void SynthHost::setMpeMemberChannels (int count) noexcept
    {
        if (pluginNode == nullptr)
            return;
        // Kept within 0 to 15, so 20 becomes 15, and a negative count becomes 0 because -1 is
        // reserved for "no request". If two calls come before the next block, the later one wins.
        pendingMpeMembers.store (count < 0 ? 0 : juce::jmin (count, 15));
    }

    int SynthHost::getParameterCount() const noexcept
    {
        // Reads the offered instance, not the loaded one, so the count is 0 while the plug-in is
        // withdrawn, for example after releaseResources.
        const auto* instance = liveInstance.load();
        return instance != nullptr ? instance->getParameters().size() : 0;
    }

    void SynthHost::setParameter (int index, float value) noexcept
    {
        auto* instance = liveInstance.load();
        if (instance == nullptr)
            return;
        const auto& parameters = instance->getParameters();
        if (index >= 0 && index < parameters.size())
            parameters.getUnchecked (index)->setValue (juce::jlimit (0.0f, 1.0f, value));
    }

    //==============================================================================================
    void SynthHost::resetGraph()
    {
        // Removes the plug-in's node along with the two fixed ones and drops the graph's reference
        // to it. An instance that has to survive must already be held elsewhere.
        graph.clear();
        if (prepared)
        {
            graph.setPlayConfigDetails (0, 2, sampleRate, blockSize);
            graph.prepareToPlay (sampleRate, blockSize);
        }
        graph.addNode (std::make_unique<IOProcessor> (IOProcessor::midiInputNode), midiInNodeId);
        graph.addNode (std::make_unique<IOProcessor> (IOProcessor::audioOutputNode), audioOutNodeId);
    }

    void SynthHost::releasePluginInstance()
    {
        // Called while the instance is still loaded and on offer, so the callback can still reach
        // it.
        if (onBeforeRelease)
            onBeforeRelease();
        detachLearnListener();
        learnArmed = false;
        // The exchange reports the change only if the plug-in had been published, so a second
        // release stays quiet.
        if (ready.exchange (false) && onPublishedChanged)
            onPublishedChanged (false);
        const bool released = waitForAudioThread (500);
        // Has to run before the description is reset below, since the file is looked up through
        // the instance.
        if (audioFaulted.load() && pluginNode != nullptr)
            if (auto* faulted = dynamic_cast<juce::AudioPluginInstance*> (pluginNode->getProcessor()))
                faultguard::keepCodeLoaded (faulted->getPluginDescription().fileOrIdentifier);

        graph.suspendProcessing (true);
        {
            const juce::ScopedLock lock (graph.getCallbackLock());
            if (pluginNode != nullptr)
            {
                // The order of the cases matters. A faulted instance is never destroyed, whatever
                // else holds; next comes one the audio thread has not left, then one with an open
                // editor. If none applies, no list keeps a reference, and the instance can go when
                // pluginNode and the graph let go.
                if (audioFaulted.load())
                    faultedNodes.push_back (pluginNode);
                else if (!released)
                {
                    retiredNodes.push_back (pluginNode);
                    startTimer (50);
                }
                else if (hasLiveEditor (pluginNode))
                {
                    editorHeldNodes.push_back ({pluginNode, false});
                    startTimer (50);
                }
                pluginNode = nullptr;
                resetGraph();
                // Cleared only after the faulted node has been put away, so that the next instance
                // is processed normally.
                audioFaulted.store (false);
            }
            description = juce::PluginDescription();
            pluginFilePath = {};
            pluginOutputs.store (2);
        }
        graph.suspendProcessing (false);
    }

    void SynthHost::noteChangeThread() noexcept
    {
        const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        if (messages != nullptr && !messages->isThisTheMessageThread())
            changesOffMessageThread.fetch_add (1);
    }

    void SynthHost::unloadPlugin()
    {
        noteChangeThread();
        // The load state is reset before the release, so callbacks made during it already find no
        // load pending.
        ++loadGeneration;
        loadPending.store (false);
        pendingPluginName = {};
        restoringState = false;
        releasePluginInstance();
    }

    void SynthHost::keepUntilEditorGone (const NodePtr& node)
    {
        // The process's holder frees it once its editor, still on the way out, has gone.
        if (hasLiveEditor (node))
            EditorHeldInstances::orphans().keep (*node->getProcessor(), std::make_shared<NodePtr> (node));
    }

    bool SynthHost::hasLiveEditor (const NodePtr& node)
    {
        auto* processor = node != nullptr ? node->getProcessor() : nullptr;
        return processor != nullptr && processor->getActiveEditor() != nullptr;
    }

    void SynthHost::drainRetiredNodes (bool force)
    {
        const auto* inUse = instanceInUse.load();
        // An instance whose editor is still on its way out is kept even when forced: the editor
        // would be left on freed memory.
        auto keep = std::remove_if (retiredNodes.begin(), retiredNodes.end(),
                                    [&] (const NodePtr& node)
                                    {
                                        // True means the reference may be dropped. Forcing skips
                                        // the check against the audio thread's claim, but not the
                                        // one for an editor.
                                        return node == nullptr
                                               || (!hasLiveEditor (node) && (force || node->getProcessor() != inUse));
                                    });
        // Drop the references one by one (each may destroy its instance).
        while (retiredNodes.end() != keep)
            retiredNodes.pop_back();
        // Retired buffers belong to blocks that ran late, so they go only when no retired node is
        // left and no block is running, unless forced.
        if (retiredNodes.empty() && (force || instanceInUse.load() == nullptr))
            retiredScratch.clear();

        for (size_t i = 0; i < editorHeldNodes.size();)
        {
            auto& held = editorHeldNodes[i];
            auto* processor = held.node != nullptr ? held.node->getProcessor() : nullptr;
            if (processor == nullptr || editorGoneSinceLastLook (*processor, held.editorSeenGone))
            {
                // The entry leaves the list before the last reference is dropped, so the list is
                // already in order if the instance's destructor leads back here. The index stays
                // put because the next entry has moved into its place.
                auto gone = std::move (held.node);
                editorHeldNodes.erase (editorHeldNodes.begin() + (std::ptrdiff_t) i);
                gone = nullptr;
            }
            else
                ++i;
        }
    }

    void SynthHost::handleFault()
    {
        // Copied because unloadPlugin resets the description, and the name is still needed for the
        // callback. The log entry is written first, so it exists even if unloading goes wrong.
        const auto name = description.name;
        const auto where = faultguard::describeAddress (faultguard::lastFaultAddress.load());
        writeLoadBreadcrumb ("[AUDIO-AV] '" + name + "' faulted inside processBlock at " + where +
                             " (sr=" + juce::String (sampleRate) + " block=" + juce::String (blockSize) +
                             " outs=" + juce::String (pluginOutputs.load()) + ") - unloading, instance kept alive");
        // audioFaulted is still set at this point, which is what sends the node to the faulted
        // list. The callback runs after the unload and finds the host empty.
        unloadPlugin();
        if (onAudioFault)
            onAudioFault (name);
    }

    void SynthHost::timerCallback()
    {
        drainRetiredNodes (false);
        if (audioFaulted.load() && pluginNode != nullptr)
            handleFault();
        // A loaded plug-in keeps the timer running, since these ticks are how a fault is noticed.
        // Faulted nodes do not count: they are never drained, so there is nothing to wait for.
        if (retiredNodes.empty() && editorHeldNodes.empty() && pluginNode == nullptr)
            stopTimer();
    }
} // namespace quillotone
