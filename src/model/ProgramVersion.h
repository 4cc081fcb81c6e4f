#pragma once

// The program's version, written once by the build from the project's version: the header, the
// sketch files, the release notes, the plug-ins, the self-test and the extract tool all show this.
namespace quillotone
{
    extern const char programVersion[];
}
