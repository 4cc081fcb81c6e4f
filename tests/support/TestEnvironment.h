#pragma once

#include <filesystem>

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

// Removes the fresh folders unless QUILLOTONE_KEEP_TEST_DIRS is set (test mains call it last).
void removeFreshFolders();
} // namespace testenv
