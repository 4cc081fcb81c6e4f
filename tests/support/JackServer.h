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
#include <unistd.h>

namespace testenv
{
    struct JackDummyServer
    {
        static bool available() { return juce::File ("/usr/bin/jackd").existsAsFile(); }

        // Starts the server (inputs and outputs as given) with its log in the folder. A synchronous
        // server, with a long client timeout, waits for a late client instead of skipping its cycle:
        // on a loaded machine the audio then has no gaps, but its clock falls behind real time.
        JackDummyServer (const juce::File& folder, const char* tag, int inputs = 1, int outputs = 2, bool synchronous = false)
            : log (folder.getChildFile ("jackd.log"))
        {
            // A name of this test process only, so parallel programs never meet on one server. The
            // server registry has eight places; a server ended by a signal gives its place back,
            // and one left by a killed test process gets the signal as its parent dies.
            const juce::String name = juce::String (processUniqueName ((std::string ("quillotone-") + tag).c_str()));
            ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
            ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
            server = std::make_unique<ChildProgram> ("/usr/bin/jackd",
                                                     arguments (name, inputs, outputs, synchronous), log);
        }

        // However the test ends, the server shuts down cleanly: a killed one leaves its
        // registration behind, and the next servers are refused.
        // A server whose client went away uncleanly (a program killed after a failed test) waits its
        // own 5 s for that client before it exits: the wait here outlasts that, since a server killed
        // meanwhile keeps its place in the registry and the machine's next servers are refused.
        ~JackDummyServer()
        {
            server->signal (SIGTERM);
            server->waitForExit (waitCeilingMs);
        }

        // Waits until the server says it is up, and is still running a moment later.
        bool waitUntilRunning (const std::function<void (int)>& pump)
        {
            if (!server->started() || !waitForFileText (log, "self-connect-mode", 10000))
                return false;
            pump (1000);
            return server->isRunning();
        }

        juce::String logText() const { return log.loadFileAsString(); }

        static juce::StringArray arguments (const juce::String& name, int inputs, int outputs, bool synchronous)
        {
            juce::StringArray args { "--no-realtime" };
            if (synchronous)
                args.addArray ({ "--sync", "-t", "5000" });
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
        std::unique_ptr<ChildProgram> server;
    };
} // namespace testenv
