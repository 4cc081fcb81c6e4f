/*
 * Starts an external opener on a folder as a child process with its output silenced, and leaves
 * the waiting to a detached thread so that the caller is not held up.
 */
#include "editor/panels/RevealInFolder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

extern char** environ;

namespace quillotone
{
    bool revealInFolder (const juce::File& file)
    {
        // A path that is no directory, even a missing one, falls back to its parent: /a/take.wav
        // opens /a.
        const auto folder = file.isDirectory() ? file : file.getParentDirectory();
        if (!folder.isDirectory())
            return false;
        const auto opener = juce::SystemStats::getEnvironmentVariable ("QUILLOTONE_FOLDER_OPENER", "xdg-open");
        const std::string program = opener.toStdString(), path = folder.getFullPathName().toStdString();
        // argv only points into the two strings, so both must outlive the spawn call.
        std::vector<char*> argv{const_cast<char*> (program.c_str()), const_cast<char*> (path.c_str()), nullptr};

        // The opener's chatter goes nowhere.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int error = posix_spawnp (&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        // Success means that the opener was started; its exit status is dropped.
        if (error != 0)
            return false;
        // Reaped when it ends (xdg-open hands over to the browser and exits), so no zombie stays.
        std::thread ([pid] { waitpid (pid, nullptr, 0); }).detach();
        return true;
    }
} // namespace quillotone
