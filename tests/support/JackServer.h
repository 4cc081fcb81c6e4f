#pragma once

// A private JACK server with the dummy driver, for tests that run the built standalone program
// with a real audio device on a machine that has none: the server and the program find each
// other by a name of the test's own, and the program's saved device settings point at it.

#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <csignal>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace testenv
{
    struct JackDummyServer
    {
        static bool available() { return juce::File ("/usr/bin/jackd").existsAsFile(); }

        // The name the program's JACK client takes beside a server started here.
        static std::string programClientName() { return processUniqueName ("Quillotone"); }
        // A name of this process for a test's own client, for the same reason.
        static std::string clientName (const char* tag) { return processUniqueName (tag); }

        // Starts the server (inputs and outputs as given) with its log in the folder. A synchronous
        // server, with a long client timeout, waits for a late client instead of skipping its cycle:
        // on a loaded machine the audio then has no gaps, but its clock falls behind real time.
        JackDummyServer (const juce::File& folder, const char* tag, int inputs = 1, int outputs = 2, bool synchronous = false)
            : log (folder.getChildFile ("jackd.log")), purpose (tag), inputs (inputs), outputs (outputs), synchronous (synchronous)
        {
            ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
            // JACK names a client's notification socket after the client alone, one folder for
            // the machine: the program's client, here and in the programs started from here, gets
            // a name of this process too.
            ::setenv ("QUILLOTONE_JACK_CLIENT_NAME", programClientName().c_str(), 1);
            startAs (0);
        }

        // However the test ends, the server shuts down cleanly, and is told so once: a second
        // signal while it shuts down kills it before it gives its registry place back.
        // A server whose client went away uncleanly (a program killed after a failed test) waits its
        // own 5 s for that client before it exits: the wait here outlasts that, since a server killed
        // meanwhile keeps its place in the registry and the machine's next servers are refused.
        ~JackDummyServer()
        {
            askToStop();
            server->waitForExit (waitCeilingMs);
        }

        // Tells the server to shut down (as Ctrl+C does), once; it goes on shutting down by itself.
        void askToStop()
        {
            if (!stopAsked)
                server->signal (SIGTERM);
            stopAsked = true;
        }

        // The servers of this rig take one of eight names, one a place of JACK's server registry
        // (eight for all of a user's servers on the machine, or in the test process's own /dev/shm
        // where it has one: see usePrivateSharedMemoryFolder). A running server keeps its name to
        // itself, so parallel programs never meet on one server; and a server that died without
        // giving its place back (killed) keeps that place only until the next server of its name
        // starts, as JACK frees a dead server's place for a server of the same name alone.
        static constexpr int serverNames = 8;
        static juce::String serverName (int slot) { return "quillotone-test-" + juce::String (slot); }

        void startAs (int slot)
        {
            nameSlot = slot;
            ::setenv ("JACK_DEFAULT_SERVER", serverName (slot).toRawUTF8(), 1);
            args = arguments (serverName (slot), inputs, outputs, synchronous);
            server = std::make_unique<ChildProgram> ("/usr/bin/jackd", args, log);
        }

        // Waits until the server is up and serves a client: its own ports listed by jack_lsp,
        // which never starts a server of its own. A server whose name another server has, or that
        // finds every registry place taken, ends at once and is started under the next name;
        // after the last name, again from the first once another's place may have come free (a
        // dead server's is freed by trying its name). pump(ms) runs between looks.
        bool waitUntilRunning (const std::function<void (int)>& pump)
        {
            const auto listing = log.getSiblingFile ("jack_lsp.log");
            auto startedMs = juce::Time::getMillisecondCounter();
            bool serving = false, failed = false;
            waitFor (
                [&] {
                    if (!server->started())
                        return failed = true;
                    // Whether it still runs first: an ended server has written all it will.
                    const bool running = server->isRunning();
                    const auto text = log.loadFileAsString();
                    if (!running)
                    {
                        if (!text.contains ("Too many servers already active") && !text.contains ("server already active"))
                            return failed = true;
                        if (nameSlot + 1 < serverNames)
                            startAs (nameSlot + 1);
                        else if (juce::Time::getMillisecondCounter() - startedMs > 250)
                        {
                            startAs (0);
                            startedMs = juce::Time::getMillisecondCounter();
                        }
                        return false;
                    }
                    if (!text.contains ("self-connect-mode"))
                        return false;
                    ChildProgram lsp ("/usr/bin/jack_lsp", {}, listing);
                    serving = lsp.waitForExit (10000) == 0 && listing.loadFileAsString().contains ("system:playback_1");
                    return serving;
                },
                // Other tests' servers may hold every place for as long as their tests run.
                [&] { pump (20); }, 10 * waitCeilingMs);
            return serving && !failed && server->isRunning();
        }

        juce::String logText() const { return "server " + serverName (nameSlot) + " for " + purpose + ":\n" + log.loadFileAsString(); }

        static juce::StringArray arguments (const juce::String& name, int inputs, int outputs, bool synchronous)
        {
            // A client is given 5 s for a cycle before the server drops it (JACK's own default is
            // half a second): a program under a sanitizer on a loaded machine misses that now and
            // then, is dropped, and plays and records nothing from then on.
            juce::StringArray args { "--no-realtime", "-t", "5000" };
            if (synchronous)
                args.add ("--sync");
            args.addArray ({ "-n", name, "-d", "dummy", "-r", "44100", "-p", "512", "-C", juce::String (inputs), "-P", juce::String (outputs) });
            return args;
        }

        // The program's device settings: JACK's "system" client.
        static void writeProgramAudioSetup (const juce::File& settingsFile, int inputs = 1)
        {
            juce::PropertiesFile::Options options;
            juce::PropertiesFile props (settingsFile, options);
            juce::XmlElement setup ("DEVICESETUP");
            setup.setAttribute ("deviceType", "JACK");
            setup.setAttribute ("audioOutputDeviceName", "system");
            setup.setAttribute ("audioInputDeviceName", "system");
            setup.setAttribute ("audioDeviceRate", 44100.0);
            setup.setAttribute ("audioDeviceBufferSize", 512);
            setup.setAttribute ("audioDeviceInChans", inputs > 0 ? "1" : "0");
            setup.setAttribute ("audioDeviceOutChans", "11");
            props.setValue ("audioSetup", &setup);
            props.saveIfNeeded();
        }

        juce::File log;
        juce::String purpose;
        int inputs, outputs;
        bool synchronous;
        int nameSlot = 0;
        bool stopAsked = false;
        juce::StringArray args;
        std::unique_ptr<ChildProgram> server;
    };
} // namespace testenv
