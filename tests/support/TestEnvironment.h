#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace testenv
{
// The fresh folder the test process uses as HOME (settings, documents, app data live below it).
const std::filesystem::path& homeFolder();

// The fresh folder the test process uses as TMPDIR.
const std::filesystem::path& tempFolder();

// A new, empty folder below tempFolder() for one test.
std::filesystem::path makeTempSubfolder (const char* prefix = "t");

// Points HOME, TMPDIR and the XDG folders at the fresh folders (test mains call it first).
void useFreshFolders();

// (Re)writes the settings file every test process starts with and removes the standalone
// program's saved state (useFreshFolders does it first).
void writeStartingSettings();

// The environment of the test process and the programs it starts: the names of shared things
// (voice-bus segments, JACK servers) of this process only, and the switches every test runs with.
// Anything a test process and its children should see goes here.
void useProcessEnvironment();

// Gives the test process and the programs it starts a /dev/shm of their own, where the machine
// lets it (a mount namespace: root, or a user allowed to make one). JACK keeps its server registry,
// sockets and a metadata database for all of a user's servers there, and a server that shuts down
// deletes that database's files under another test's client as it opens (a SIGBUS inside JACK's
// client library): with a folder of its own no test meets another's servers at all. Elsewhere the
// machine's folder stays, and the JACK rig's own names keep servers apart as before. Test mains
// call it first, while the process has one thread (a mount namespace is a thread's).
void usePrivateSharedMemoryFolder();

// The prefix of this process's voice-bus segment names.
const std::string& voiceBusPrefix();

// A name for a shared thing (a server, a segment) that no other test process uses: the tag with
// this process's id.
std::string processUniqueName (const char* tag);

// Adds a step that the test main runs after every test (after its fixture is gone), so that
// process-wide state one test changed cannot reach the tests after it when a whole program runs as
// one process. Register from a static initialiser; steps run in the order they were added.
void afterEachTest (std::function<void()> step);

// Runs the registered steps (the test main's listener calls it).
void runAfterEachTestSteps();

// Removes the fresh folders unless QUILLOTONE_KEEP_TEST_DIRS is set (test mains call it last, after a
// run that passed: a failed one keeps them for its screenshots and logs).
void removeFreshFolders();
} // namespace testenv
