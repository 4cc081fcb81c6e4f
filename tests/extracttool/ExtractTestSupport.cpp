/*
 * Builds sketch containers byte by byte and runs the extract program as a child process.
 * Containers are written to files in new temporary folders, whose paths tests pass to runTool.
 * That function connects two pipes, spawns the child, drains both pipes until they end, and only
 * then collects the exit status and parses the output as JSON.
 */
#include "ExtractTestSupport.h"

#include <cerrno>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace extracttest
{
    juce::MemoryBlock containerWithLength (const std::string& xml, std::uint32_t length)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int)0x21324356);
        // The length is written as given, even when it disagrees with the text, so tests can build
        // containers that lie about their size.
        out.writeInt ((int)length);
        out.write (xml.data(), xml.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock container (const std::string& xml)
    {
        // The count includes the closing zero: "abc" gets length 4 in a file of 8 + 3 + 1 = 12
        // bytes.
        return containerWithLength (xml, (std::uint32_t)xml.size() + 1);
    }

    std::string sketchXml (const std::string& rootAttributes, const std::string& body)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quillotone " + rootAttributes + ">" + body +
               "</Quillotone>";
    }

    juce::File freshFolder()
    {
        return juce::File (juce::String (testenv::makeTempSubfolder ("extract").string()));
    }

    juce::File writeTempFile (const juce::MemoryBlock& bytes, const char* name)
    {
        auto file = freshFolder().getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    RunResult runTool (const juce::StringArray& args)
    {
        // Status stays -1 if the pipes or the child cannot be created.
        RunResult result;
        int outPipe[2], errPipe[2];
        if (pipe (outPipe) != 0 || pipe (errPipe) != 0)
            return result;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // The actions run in the order added, so the pipes are copied to 1 and 2 before the
        // originals are closed.
        posix_spawn_file_actions_adddup2 (&actions, outPipe[1], 1);
        posix_spawn_file_actions_adddup2 (&actions, errPipe[1], 2);
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            posix_spawn_file_actions_addclose (&actions, fd);

        std::vector<std::string> storage{QUILLOTONE_EXTRACT_BINARY};
        for (const auto& a : args)
            storage.push_back (a.toStdString());
        // Pointers are taken once storage is complete, because a later push_back could move the
        // strings.
        std::vector<char*> argv;
        for (auto& s : storage)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        pid_t pid = 0;
        const int spawned = posix_spawn (&pid, QUILLOTONE_EXTRACT_BINARY, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        // The parent must drop its write ends, or read would never report the end of the output.
        close (outPipe[1]);
        close (errPipe[1]);
        if (spawned != 0)
        {
            close (outPipe[0]);
            close (errPipe[0]);
            return result;
        }

        // Both pipes are watched together. Reading one to its end first could block for good if
        // the child filled the other.
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        std::string* sinks[2] = {&result.out, &result.err};
        int open = 2;
        while (open > 0)
        {
            if (poll (fds, 2, -1) < 0 && errno != EINTR)
                break;
            for (int i = 0; i < 2; ++i)
            {
                if (fds[i].fd < 0 || fds[i].revents == 0)
                    continue;
                char buffer[4096];
                const auto n = read (fds[i].fd, buffer, sizeof (buffer));
                if (n > 0)
                    sinks[i]->append (buffer, (std::size_t)n);
                else if (n == 0 || errno != EINTR)
                {
                    close (fds[i].fd);
                    // poll ignores negative descriptors, so a finished pipe drops out while the
                    // other goes on.
                    fds[i].fd = -1;
                    --open;
                }
            }
        }

        int status = 0;
        while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        // A child killed by a signal gives -1.
        result.status = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        juce::var parsed;
        if (juce::JSON::parse (juce::String::fromUTF8 (result.out.data(), (int)result.out.size()), parsed).wasOk())
            result.json = parsed;
        return result;
    }
} // namespace extracttest
