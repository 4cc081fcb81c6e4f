/*
 * Turns a file path or a saved description into a published synth. A request with a cached
 * description skips the scan; any other request gets a loader thread, which finds a description
 * and posts it back to the message thread. Both ways meet in describedLoad, while a restore enters
 * one step later at beginPluginLoad and afterwards hands the saved state over. From there the old
 * instance is released, the new one is created asynchronously and finishPluginLoad inserts it with
 * the graph suspended and locked. Sentinel and dead-man files are written before plug-in code runs
 * and removed after it returns, so one left behind marks a crash.
 */
#include "hosting/DescriptionCache.h"
#include "hosting/FaultGuard.h"
#include "hosting/LoadBreadcrumbs.h"
#include "hosting/LoadDeadman.h"
#include "hosting/PluginScan.h"
#include "hosting/SynthHost.h"

// The load pipeline: request, scan (cached description, child-process scan or guarded in-process
// scan), instance creation, insertion and report. Every hop checks the host's alive flag and its
// load generation, so an overtaken load stops without reporting.
namespace quillotone
{
    namespace
    {
        // The promised retry works because the branch that shows this text also deletes the
        // sentinel: one request is refused, the next one scans.
        const char* sentinelText = "This plugin crashed while being scanned last time.\n\nThe scan was skipped to protect "
                                   "your session. Loading it again will retry once - if it keeps crashing, the plugin "
                                   "may need an update from its manufacturer.";

        const char* containedText = "This plugin crashed while being scanned.\n\nThe crash was contained in a separate "
                                    "scan process, so your session is safe. Loading it again will scan it again - if "
                                    "it keeps crashing, the plugin may need an update from its manufacturer.";

        juce::String nothingFoundText (const juce::String& path)
        {
            // The three bytes are the UTF-8 form of the bullet sign, so they must go through
            // fromUTF8; juce::String's plain char constructor expects ASCII.
            const juce::String bullet = juce::String::fromUTF8 ("\xe2\x80\xa2");
            return "No plugins found in the selected file.\n\nFile: " + path + "\n\nPossible causes:\n" + bullet +
                   " The file may be corrupted or incomplete\n" + bullet +
                   " It may be an AU/AAX plugin (Quillotone supports VST3 plug-ins)\n" + bullet +
                   " Try re-downloading the plugin from the manufacturer\n\nIf the plugin works in your DAW, try:\n"
                   "  Settings > Add scan path > browse to the folder containing the .vst3";
        }
    } // namespace

    // Everything a loader thread needs, held by value, so the thread does not depend on the
    // caller's arguments. The raw host pointer may be used only while the shared alive flag, which
    // can outlive the host, still reads true.
    struct SynthHost::LoadRequest
    {
        SynthHost* host;
        std::shared_ptr<std::atomic<bool>> alive;
        juce::String path;
        LoadCallback onDone;
        juce::uint64 generation;
    };

    juce::String SynthHost::pluginNameFromPath (const juce::String& path)
    {
        // With "/usr/lib/vst3/Vital.vst3" s is 14 and d is 19, giving "Vital". Without a separator
        // lastIndexOfChar returns -1, so s becomes 0. A dot at or before s is no extension:
        // "/a.b/Synth" has s = 5 and d = 2 and gives "Synth", and ".vst3" stays whole.
        const int s = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/')) + 1;
        const int d = path.lastIndexOfChar ('.');
        return d > s ? path.substring (s, d) : path.substring (s);
    }

    void SynthHost::loadPluginFromFile (const juce::String& path, LoadCallback onDone)
    {
        // Taking a new number is what overtakes earlier loads: their later steps compare the
        // number they captured with the counter and stop when it has moved on.
        const auto generation = ++loadGeneration;
        restoringState = false;
        writeLoadBreadcrumb ("[0] Load-from-file requested: " + path);
        loadPending.store (true);
        pendingPluginName = pluginNameFromPath (path);

        if (auto cached = loadCachedDescription (path))
        {
            writeLoadBreadcrumb ("[0a] Cached description hit ('" + cached->name + "') - binary scan skipped");
            // Shared ownership keeps the lambda copyable, which std::function demands; a captured
            // unique_ptr would not compile.
            std::shared_ptr<juce::PluginDescription> shared (cached.release());
            // Posted even though the description is already at hand, so onDone does not run before
            // this method has returned.
            juce::MessageManager::callAsync (
                [this, alive = aliveFlag, shared, onDone, path, generation]
                {
                    // Only the alive flag is tested here, because describedLoad compares the
                    // generation itself.
                    if (alive->load())
                        describedLoad (shared, path, generation, onDone);
                });
            return;
        }

        LoadRequest request{this, aliveFlag, path, std::move (onDone), generation};
        // The lock guards the vector of threads. The handle is kept there because destroying a
        // std::thread that is neither joined nor detached ends the process.
        const std::lock_guard<std::mutex> lock (threadsLock);
        loaderThreads.emplace_back (runLoaderThread, std::move (request));
    }

    //==============================================================================================
    // The loader thread: one per uncached request. It touches the host only through its scan lock
    // and posted calls.
    void SynthHost::runLoaderThread (LoadRequest request)
    {
        if (!request.alive->load())
            return;
        auto* host = request.host;
        const auto& path = request.path;

        // Runs body on the message thread if the load is still current. The inner lambda copies
        // its fields out of request, since the thread and its request may be gone before the call
        // is delivered.
        const auto post = [&request] (std::function<void (SynthHost&)> body)
        {
            juce::MessageManager::callAsync (
                [host = request.host, alive = request.alive, generation = request.generation, body]
                {
                    // The order matters: the counter lives inside the host, so it may be read only
                    // after the alive flag has shown that the host still exists.
                    if (alive->load() && generation == host->loadGeneration.load())
                        body (*host);
                });
        };
        // Ends the load with a failure text. The pending flag is dropped before onDone, so the
        // callback already sees the load as finished.
        const auto notice = [&] (const juce::String& text)
        {
            post ([onDone = request.onDone, text] (SynthHost& h)
                  {
                      h.loadPending.store (false);
                      if (onDone)
                          onDone (false, text);
                  });
        };
        const auto postDescribed = [&] (std::shared_ptr<juce::PluginDescription> d)
        {
            post ([d, onDone = request.onDone, path, generation = request.generation] (SynthHost& h)
                  { h.describedLoad (d, path, generation, onDone); });
        };

        // A sentinel left by a scan that is still running here is no crash mark.
        const auto sentinel = getScanSentinelFile (path);
        // Read before waiting for the scan lock and used twice: to tell a running scan's sentinel
        // from a leftover one, and below to decide whether the cache is worth a second look.
        const bool scannedNow = pluginscan::ScanClaim::isActive (path);
        if (!scannedNow && sentinel.existsAsFile())
        {
            // Without this deletion each later request would be refused as well.
            sentinel.deleteFile();
            writeLoadBreadcrumb ("[0!] Sentinel hit - the previous scan of this plugin crashed the host; skipping this "
                                 "attempt: " + path);
            notice (sentinelText);
            return;
        }

        const std::lock_guard<std::mutex> scanning (host->scanLock);
        pluginscan::ScanClaim claim (path);
        // Another scan of the same path may have filled the cache since loadPluginFromFile missed
        // it, so look again before scanning the file a second time.
        if (scannedNow || claim.hadToWait())
            if (auto cached = loadCachedDescription (path))
            {
                writeLoadBreadcrumb ("[0a] Cached description hit ('" + cached->name + "') - binary scan skipped");
                postDescribed (std::shared_ptr<juce::PluginDescription> (cached.release()));
                return;
            }

        sentinel.getParentDirectory().createDirectory();
        // Must be on disk before plug-in code runs. If the scan takes this process down, nothing
        // below deletes the file, and the next request finds it.
        sentinel.create();

        juce::OwnedArray<juce::PluginDescription> found;
        const auto program = pluginscan::findScanProgram();
        if (program != juce::File())
        {
            writeLoadBreadcrumb ("[0b] No cached description - scanning binary in a child process: " + path);
            auto result = pluginscan::scanInChildProcess (program, path, pluginscan::scanTimeoutMs());
            // Any other outcome falls through with whatever was found; an empty list then ends in
            // the "No plugins found" notice.
            if (result.outcome == pluginscan::Outcome::crashed || result.outcome == pluginscan::Outcome::timedOut)
            {
                // The host survived, so the sentinel must go, or the next request would be refused
                // instead of scanned again.
                sentinel.deleteFile();
                writeLoadBreadcrumb (result.outcome == pluginscan::Outcome::crashed
                                         ? "[0!] Scan process died by signal " + juce::String (result.signal) +
                                               " - the crash was contained: " + path
                                         : "[0!] Scan process timed out and was killed - contained: " + path);
                notice (containedText);
                return;
            }
            found.swapWith (result.found);
        }
        else
        {
            writeLoadBreadcrumb ("[0b] No cached description - scanning binary IN-PROCESS (guarded): " + path);
            juce::VST3PluginFormat format;
            if (!pluginscan::findTypesGuarded (format, path, found))
            {
                // Drops partial results so that the second way of scanning starts from an empty
                // list. The sentinel is still in place during that scan.
                found.clear();
                juce::KnownPluginList list;
                list.scanAndAddFile (path, true, found, format);
            }
        }
        writeLoadBreadcrumb ("[0c] Binary scan survived - " + juce::String (found.size()) + " description(s)");
        sentinel.deleteFile();

        if (found.isEmpty())
        {
            notice (nothingFoundText (path));
            return;
        }
        // Copied because found deletes its descriptions when this function returns. For a file
        // that holds several plug-ins, the first description is the one loaded.
        auto shared = std::make_shared<juce::PluginDescription> (*found[0]);
        if (!request.alive->load())
            return;
        // Saved even when a newer load has overtaken this one, since the result stays useful for
        // the next request; the generation is tested only when the posted call runs.
        saveCachedDescription (path, *shared);
        postDescribed (shared);
    }

    //==============================================================================================
    void SynthHost::describedLoad (std::shared_ptr<juce::PluginDescription> description, const juce::String& path,
                                   juce::uint64 generation, LoadCallback onDone)
    {
        if (generation != loadGeneration.load())
            return;
        beginPluginLoad (*description, generation,
                         [this, alive = aliveFlag, generation, path, onDone] (bool ok, const juce::String& message)
                         {
                             // Checked again because instance creation is asynchronous, and the
                             // host or the generation may have changed since describedLoad made
                             // its own check.
                             if (!alive->load() || generation != loadGeneration.load())
                                 return;
                             loadPending.store (false);
                             // Restore loads use a different completion, so reopening a saved
                             // sketch does not add to the recent paths here.
                             if (ok)
                                 addRecentPath (path);
                             if (onDone)
                                 onDone (ok, message);
                         });
    }

    void SynthHost::beginPluginLoad (const juce::PluginDescription& description, juce::uint64 generation,
                                     LoadCallback completion, bool restoreLoad)
    {
        if (!aliveFlag->load() || generation != loadGeneration.load())
            return;
        const auto key = juce::Uuid().toString();
        // Written before the old instance is released and the new one created, so a crash in
        // either step leaves the file behind.
        writeLoadDeadman (description, key);
        inFlightKey = key;
        // Every report goes through here. A restore load clears the dead-man file only once the
        // saved state was handed over, so a plug-in that crashes there is not restored again.
        LoadCallback wrapped = [key, completion, restoreLoad] (bool ok, const juce::String& message)
        {
            if (!restoreLoad)
                clearLoadDeadman (key);
            if (completion)
                completion (ok, message);
            if (restoreLoad)
                clearLoadDeadman (key);
        };

        // The old synth goes before the new one exists, so a failed creation leaves no synth
        // hosted rather than the previous one.
        releasePluginInstance();
        writeLoadBreadcrumb ("========== Loading plugin: '" + description.name + "' ==========");
        // The callback captures description by value, because the reference parameter may no
        // longer be valid when creation completes.
        formatManager.createPluginInstanceAsync (
            description, sampleRate, blockSize,
            [this, alive = aliveFlag, description, generation, key, wrapped] (
                std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error)
            {
                // Nothing of this may be touched before the check. The wrapped completion is not
                // run on this path, so the dead-man file is cleared directly.
                if (!alive->load())
                {
                    clearLoadDeadman (key);
                    return;
                }
                finishPluginLoad (std::move (instance), error, description, generation, key, wrapped);
            });
    }

    void SynthHost::finishPluginLoad (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error,
                                      const juce::PluginDescription& d, juce::uint64 generation,
                                      const juce::String& key, LoadCallback completion)
    {
        if (generation != loadGeneration.load())
        {
            // An overtaken instance is destroyed without ever being inserted, and nothing is
            // reported; the newer load does its own reporting.
            instance = nullptr;
            clearLoadDeadman (key);
            return;
        }
        if (instance == nullptr)
        {
            // Left true, the flag would make a later insertion skip raising the MPE switch.
            restoringState = false;
            writeLoadBreadcrumb ("  [FAIL] createPluginInstanceAsync returned nullptr: " + error);
            if (completion)
                completion (false, error);
            return;
        }
        writeLoadBreadcrumb ("  [1] Plugin instance created OK (" + juce::String (instance->getBusCount (false)) +
                             " output buses, " + juce::String (instance->getBusCount (true)) + " input buses)");
        // Suspension together with the callback lock is the gate that runLoadStepsGuarded expects
        // from its caller. Processing resumes only after the lock's scope has closed.
        graph.suspendProcessing (true);
        bool ok = false;
        {
            const juce::ScopedLock lock (graph.getCallbackLock());
            // Ownership is given up before the guarded call, so no unique_ptr here can destroy an
            // instance that has just faulted.
            ok = runLoadStepsGuarded (instance.release(), d);
        }
        graph.suspendProcessing (false);

        if (ok)
        {
            writeLoadBreadcrumb ("  [8a] Calling success callback...");
            // Raised before the completion runs, so the callback already reads the new serial.
            ++loadSerial;
            if (completion)
                completion (true, {});
            writeLoadBreadcrumb ("  [8c] Success callback returned OK");
            return;
        }
        restoringState = false;
        // The steps may have failed after the node was added, so whatever was inserted is
        // withdrawn before the failure is reported.
        releasePluginInstance();
        writeLoadBreadcrumb ("  [FAIL] Load callback failed or crashed (SEH caught)");
        if (completion)
            completion (false, "Plugin crashed during initialization. Check " +
                                   getLoadBreadcrumbsFile().getFullPathName() + " for details.");
    }

    //==============================================================================================
    void SynthHost::postRestoreLoad (std::shared_ptr<juce::PluginDescription> description,
                                     std::shared_ptr<juce::XmlElement> saved)
    {
        // The number is taken now rather than in the posted call, so a load already under way is
        // overtaken at once.
        const auto generation = ++loadGeneration;
        juce::MessageManager::callAsync (
            [this, alive = aliveFlag, description, saved, generation]
            {
                if (!alive->load() || generation != loadGeneration.load())
                    return;
                beginPluginLoad (
                    *description, generation,
                    [this, alive, saved, generation] (bool ok, const juce::String&)
                    {
                        if (!alive->load() || generation != loadGeneration.load())
                            return;
                        // The state can be applied only after insertion, because applySavedState
                        // reaches the processor through pluginNode.
                        if (ok && saved != nullptr)
                            applySavedState (*saved, generation);
                        // Tested again because handing over the state can end in an unload, and a
                        // load started meanwhile owns the pending flag and name.
                        if (generation == loadGeneration.load())
                        {
                            loadPending.store (false);
                            pendingPluginName = {};
                        }
                    },
                    true);
            });
    }

    bool SynthHost::applySavedState (const juce::XmlElement& saved, juce::uint64 generation)
    {
        // A missing or undecodable state counts as success: the synth stays loaded with the state
        // it started with.
        const auto* child = saved.getChildByName ("PluginState");
        if (child == nullptr)
            return true;
        juce::MemoryBlock data;
        if (!data.fromBase64Encoding (child->getAllSubText()))
            return true;
        // Withdraws the instance from the audio thread and waits at most 500 ms, so that rendering
        // does not overlap setStateInformation. The exchange near the end publishes it again.
        waitForAudioThread (500);
        bool faulted = false;
        graph.suspendProcessing (true);
        {
            const juce::ScopedLock lock (graph.getCallbackLock());
            // Repeated under the lock, since a newer load may have begun or the node may have gone
            // during the wait.
            if (generation == loadGeneration.load() && pluginNode != nullptr)
            {
                auto* processor = pluginNode->getProcessor();
                faulted = !faultguard::call ([&] { processor->setStateInformation (data.getData(), (int)data.getSize()); });
            }
        }
        graph.suspendProcessing (false);
        if (faulted)
        {
            // Like a crash while rendering: the instance is quarantined, never touched again.
            const auto name = description.name;
            writeLoadBreadcrumb ("[STATE-AV] '" + name + "' faulted inside setStateInformation at " +
                                 faultguard::describeAddress (faultguard::lastFaultAddress.load()) +
                                 " - unloading, instance kept alive");
            audioFaulted.store (true);
            // The name was copied beforehand, so the report below does not depend on description
            // after the unload.
            unloadPlugin();
            if (onAudioFault)
                onAudioFault (name);
            return false;
        }
        if (ready.load())
        {
            liveInstance.exchange (getPluginInstance());
            startTimer (200);
        }
        return true;
    }
} // namespace quillotone
