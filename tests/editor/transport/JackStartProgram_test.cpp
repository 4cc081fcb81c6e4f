// The built standalone program started with a saved JACK setup: it comes up playing through JACK,
// and never plays into another type's default device on the way (the framework's holder opens its
// saved device before our JACK type can be added).

#include "pianoroll/StandaloneRig.h"
#include "support/JackServer.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <csignal>

using namespace standalone;

namespace
{
    // ALSA's default device, for programs started with this home folder, writes what is played
    // into it to a file (and plays it nowhere).
    juce::File makeAlsaDefaultAFile (const juce::File& played)
    {
        const auto config = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".asoundrc");
        config.replaceWithText ("pcm.!default {\n"
                                "    type file\n"
                                "    slave.pcm \"null\"\n"
                                "    file \"" + played.getFullPathName() + "\"\n"
                                "    format \"raw\"\n"
                                "    hint { show on description \"default\" }\n"
                                "}\n");
        return config;
    }

    // Whether the program's client plays into the server's two playback ports.
    bool programPlaysIntoTheServer (jack_client_t* client)
    {
        for (int i = 1; i <= 2; ++i)
        {
            const auto ours = testenv::JackDummyServer::programClientName() + ":out_" + std::to_string (i);
            const auto system = "system:playback_" + std::to_string (i);
            auto* port = jack_port_by_name (client, ours.c_str());
            if (port == nullptr || jack_port_connected_to (port, system.c_str()) == 0)
                return false;
        }
        return true;
    }
} // namespace

TEST (JackStartProgram, ASavedJackSetupStartsOnJackWithoutPlayingIntoAnotherDeviceFirst)
{
    if (!testenv::JackDummyServer::available())
        GTEST_SKIP() << "needs jackd2 (scripts/install-deps)";
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("jack-start").string()));
    testenv::JackDummyServer jack (folder, "jackstart", 0, 2);
    ASSERT_TRUE (jack.waitUntilRunning (pump)) << jack.logText();

    ASSERT_TRUE (testInterfaceSettings().save());
    testenv::JackDummyServer::writeProgramAudioSetup (settingsFile(), 0);
    const auto played = folder.getChildFile ("alsa-default.raw");
    const auto config = makeAlsaDefaultAFile (played);

    RunningProgram run ("jack-start-run");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();

    auto* client = jack_client_open (testenv::JackDummyServer::clientName ("look").c_str(), JackNoStartServer, nullptr);
    ASSERT_NE (client, nullptr);
    EXPECT_TRUE (testenv::waitFor ([&] { return programPlaysIntoTheServer (client); }, [] { pump (20); }))
        << run.log.loadFileAsString();
    jack_client_close (client);
    testenv::X11Session::savePng (run.x11.capture (run.window), folder.getChildFile ("started-on-jack.png"));

    // Listed devices are opened for a moment as they are found, which writes nothing; a device
    // opened to play into writes a block at once.
    EXPECT_FALSE (played.existsAsFile() && played.getSize() > 0) << played.getSize() << " bytes played into ALSA's default";

    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0);
    const auto saved = juce::PropertiesFile (settingsFile(), {}).getXmlValue ("audioSetup");
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("deviceType"), "JACK") << "the setup is kept as it was saved";
    config.deleteFile();
}
