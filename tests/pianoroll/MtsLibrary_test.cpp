// The microtuning client's real open-and-resolve path, run against the stand-in library of
// tests/support/fake_mts: what it reports with no library, no master, a master in 12-TET and a
// retuned key, a library lacking a call, and its registration over a roll's lifetime.

#include "pianoroll/RollRig.h"
#include "pianoroll/core/MtsClient.h"
#include "pianoroll/tuning/ActiveTuning.h"
#include "pianoroll/tuning/TuningSnapPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace quillotone;

namespace
{
    // The stand-in's controls, reached through a handle of the test's own, which also keeps the
    // library (and its state) loaded while clients come and go.
    struct FakeMtsControls
    {
        // The function pointers below lead into this library and are valid only while it stays
        // open, so they share its lifetime.
        juce::DynamicLibrary library;
        void (*setMaster) (bool) = nullptr;
        void (*setScaleName) (const char*) = nullptr;
        void (*setKeyFrequency) (int, double) = nullptr;
        void (*reset)() = nullptr;
        int (*registers)() = nullptr;
        int (*deregisters)() = nullptr;

        explicit FakeMtsControls (const char* path)
        {
            // If the library does not open, all six pointers stay null and ready() reports it;
            // nothing may be called before that check.
            if (!library.open (path))
                return;
            // getFunction gives an untyped address, or null for a missing name. The cast has to
            // match the library's signature, as the compiler cannot check it.
            setMaster = (void (*) (bool)) library.getFunction ("FakeMts_SetMaster");
            setScaleName = (void (*) (const char*)) library.getFunction ("FakeMts_SetScaleName");
            setKeyFrequency = (void (*) (int, double)) library.getFunction ("FakeMts_SetKeyFrequency");
            reset = (void (*)()) library.getFunction ("FakeMts_Reset");
            registers = (int (*)()) library.getFunction ("FakeMts_RegisterCount");
            deregisters = (int (*)()) library.getFunction ("FakeMts_DeregisterCount");
        }
        bool ready() const { return setMaster && setScaleName && setKeyFrequency && reset && registers && deregisters; }
    };

    // Points the client at a library for the length of a scope. The variable belongs to the whole
    // process and must be set before makeLibraryMtsClient is called. The destructor removes it
    // instead of restoring an earlier value, so it is gone once a nested one ends.
    struct ScopedLibraryVariable
    {
        explicit ScopedLibraryVariable (const char* path) { ::setenv ("QUILLOTONE_MTS_LIBRARY", path, 1); }
        ~ScopedLibraryVariable() { ::unsetenv ("QUILLOTONE_MTS_LIBRARY"); }
    };

    struct MtsLibrary : ::testing::Test
    {
        // Opened by path, independent of the variable, so the handle reaches the same library the
        // client will find through it.
        FakeMtsControls fake {QUILLOTONE_FAKE_MTS_PATH};
        ScopedLibraryVariable variable {QUILLOTONE_FAKE_MTS_PATH};
        void SetUp() override
        {
            // Fatal on purpose: reset is a null pointer if the library did not load. The reset
            // then clears what an earlier test may have left in the library.
            ASSERT_TRUE (fake.ready()) << "the stand-in library did not load: " << QUILLOTONE_FAKE_MTS_PATH;
            fake.reset();
        }
    };
} // namespace

TEST (MtsLibraryAbsent, NotLoadedWithNoMasterRowToPress)
{
    ScopedLibraryVariable variable ("/nonexistent/libMTS.so");
    const auto client = makeLibraryMtsClient();
    EXPECT_FALSE (client->isLibraryLoaded());
    EXPECT_FALSE (client->hasMaster());
    EXPECT_EQ (client->getScaleName(), "12-TET");
    EXPECT_EQ (mtsTuningFingerprint (client.get()), 0.0);

    // The panel then reads "No MTS-ESP master running" and records nothing to press on it.
    rollrig::RollRig rig {1000, 800};
    rig->setMtsClientForTests (makeLibraryMtsClient());
    rig->getPanels().tuningPanelOpen = true;
    rig.paint();
    // An empty rectangle means the painted panel recorded no hit zone for that row.
    EXPECT_TRUE (tuningsnap::controlRect (rig->getHitZones(), tuningsnap::mtsRow).isEmpty());
    const auto listing = tuningsnap::readListing (&rig->getMtsClient());
    EXPECT_FALSE (listing.masterRunning);
}

TEST_F (MtsLibrary, NoMasterThenATwelveToneMasterThenARetunedKey)
{
    // One client lives through the whole test, so each change of master, key or name must be seen
    // without making a new client.
    const auto client = makeLibraryMtsClient();
    EXPECT_TRUE (client->isLibraryLoaded());
    EXPECT_FALSE (client->hasMaster());
    EXPECT_EQ (mtsTuningFingerprint (client.get()), 0.0);

    fake.setMaster (true);
    EXPECT_TRUE (client->hasMaster());
    // An empty name differs from the "12-TET" that a client without a library reports.
    EXPECT_EQ (client->getScaleName(), "") << "the master names no scale";
    EXPECT_NEAR (mtsTuningFingerprint (client.get()), 0.0, 1e-9) << "plain 12-TET leaves every key where it is";

    // 445 Hz against the usual 440 for key 69 is 12 * log2 (445 / 440), about 0.196 semitones. Key
    // 68 is checked as well, since a change to one key must leave its neighbour alone.
    fake.setKeyFrequency (69, 445.0);
    EXPECT_NEAR (client->retuningSemitones (69), 12.0 * std::log2 (445.0 / 440.0), 1e-12);
    EXPECT_NEAR (client->retuningSemitones (68), 0.0, 1e-12);
    EXPECT_GT (std::abs (mtsTuningFingerprint (client.get())), 1e-9) << "the fingerprint sees the retuned key";

    fake.setScaleName ("Werckmeister III");
    // The captured tuning carries the master's scale name behind a fixed prefix.
    EXPECT_EQ (captureMtsTuning (*client).name, "MTS-ESP: Werckmeister III");
}

TEST_F (MtsLibrary, HostileTablesAndNamesStayInBounds)
{
    const auto client = makeLibraryMtsClient();
    fake.setMaster (true);
    struct Case
    {
        double hz, expected;
    };
    // Zero, negative, not-a-number and infinite frequencies count as no retuning. Finite extremes
    // are limited: 1e300 Hz lies more than 11000 semitones above key 60 and comes back as 128, and
    // the tiny one as -128.
    for (const auto& c : {Case {0.0, 0.0}, Case {-5.0, 0.0}, Case {std::nan (""), 0.0}, Case {HUGE_VAL, 0.0}, Case {1.0e300, 128.0}, Case {1.0e-300, -128.0}})
    {
        fake.setKeyFrequency (60, c.hz);
        EXPECT_EQ (client->retuningSemitones (60), c.expected) << c.hz;
    }
    // Each x is one byte in UTF-8, so 5000 bytes go in and the name is cut at 256.
    const std::string longName (5000, 'x');
    fake.setScaleName (longName.c_str());
    EXPECT_EQ (client->getScaleName().getNumBytesAsUTF8(), 256u);
}

TEST_F (MtsLibrary, ALibraryLackingACallIsNotLoaded)
{
    // Hides the fixture's member of the same name and overwrites the path it set, so the client
    // made below finds the other library.
    ScopedLibraryVariable variable (QUILLOTONE_FAKE_MTS_NO_NAME_PATH);
    FakeMtsControls other (QUILLOTONE_FAKE_MTS_NO_NAME_PATH);
    ASSERT_TRUE (other.ready());
    // With a master running there, a false hasMaster below can only come from the client refusing
    // the library.
    other.setMaster (true);
    // Taken before the client exists, so a registration during its construction would show as a
    // difference.
    const int before = other.registers();
    const auto client = makeLibraryMtsClient();
    EXPECT_FALSE (client->isLibraryLoaded());
    EXPECT_FALSE (client->hasMaster());
    EXPECT_EQ (client->getScaleName(), "12-TET");
    EXPECT_EQ (client->retuningSemitones (69), 0.0);
    EXPECT_EQ (other.registers(), before) << "nothing registers with a library we do not use";
}

TEST_F (MtsLibrary, TheRollRegistersOnFirstUseAndDeregistersWhenItGoes)
{
    // Starting counts are taken so the checks do not depend on reset clearing the counters. The
    // fixture's handle keeps the library loaded, so they can still be read once the roll is gone.
    const int registers = fake.registers(), deregisters = fake.deregisters();
    {
        rollrig::RollRig rig;
        EXPECT_EQ (fake.registers(), registers) << "no client before the roll asks for one";
        // Asked twice: the first call makes and registers the client, the second must reuse it, so
        // the count rises by one.
        rig->getMtsClient();
        rig->getMtsClient();
        EXPECT_EQ (fake.registers(), registers + 1);
        EXPECT_EQ (fake.deregisters(), deregisters);
    }
    EXPECT_EQ (fake.registers(), registers + 1);
    EXPECT_EQ (fake.deregisters(), deregisters + 1);
}
