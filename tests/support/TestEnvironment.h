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
} // namespace testenv
