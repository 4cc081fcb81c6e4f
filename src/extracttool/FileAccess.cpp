/*
 * Wraps the POSIX calls that check, read, write and move files, and reports failure through return
 * values. A path can be checked by name first, but the read checks again on the open descriptor,
 * because the name may lead elsewhere by then. Writing and moving work as a pair: the bytes go
 * whole into a file of their own, which then takes the target name in one step.
 */
#include "extracttool/FileAccess.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillotone::extracttool
{
    namespace
    {
        // Closes the file on every early return; -1 means there is nothing to close.
        struct Descriptor
        {
            int fd = -1;
            ~Descriptor()
            {
                if (fd >= 0)
                    ::close (fd);
            }
        };

        juce::String errnoText (int code)
        {
            return "move failed (error " + juce::String (code) + ": " + juce::String (std::strerror (code)) + ")";
        }
    } // namespace

    bool isRegularFile (const juce::String& path, std::int64_t& size)
    {
        struct stat st
        {
        };
        if (::stat (path.toRawUTF8(), &st) != 0 || !S_ISREG (st.st_mode))
            return false;
        size = (std::int64_t)st.st_size;
        return true;
    }

    bool readRegularFile (const juce::String& path, std::int64_t expectedSize, juce::MemoryBlock& out)
    {
        if (expectedSize < 0)
            return false;
        Descriptor d;
        // O_NOCTTY keeps a terminal device from becoming the controlling terminal in the moment
        // before fstat refuses it.
        d.fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (d.fd < 0)
            return false;
        struct stat st
        {
        };
        if (::fstat (d.fd, &st) != 0 || !S_ISREG (st.st_mode))
            return false;

        // The false skips zeroing, since the loop fills the block. After a failed read the block
        // may hold only part of the file, so the caller must drop it.
        out.setSize ((std::size_t)expectedSize, false);
        auto* dest = static_cast<char*> (out.getData());
        std::size_t got = 0;
        while (got < (std::size_t)expectedSize)
        {
            // One read may bring fewer bytes than asked: of 10 bytes, 4 may come first and the
            // next call asks for 6. A result of 0 means the file ended early and is a failure; an
            // interrupted call is repeated.
            const auto n = ::read (d.fd, dest + got, (std::size_t)expectedSize - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            got += (std::size_t)n;
        }
        return true;
    }

    bool writeWholeFile (const juce::String& path, const void* data, std::size_t size)
    {
        // Whatever has that name goes first (it might even be a FIFO, which would block an open for
        // writing); the new file is then created afresh.
        ::unlink (path.toRawUTF8());
        Descriptor d;
        // O_EXCL makes the open fail if something has taken the name since the unlink. The umask
        // may narrow the 0644.
        d.fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (d.fd < 0)
            return false;
        const auto* src = static_cast<const char*> (data);
        std::size_t done = 0;
        while (done < size)
        {
            const auto n = ::write (d.fd, src + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += (std::size_t)n;
        }
        // Without this flush, a crash after the move could leave the target name on a file whose
        // bytes never reached the disk.
        if (::fsync (d.fd) != 0)
            return false;
        const int fd = d.fd;
        // The descriptor gives up the number before the close by hand, or its destructor would
        // close it twice. The close is done here because its result counts: it can report a late
        // write error.
        d.fd = -1;
        return ::close (fd) == 0;
    }

    bool moveReplaceFile (const juce::File& source, const juce::File& target, bool replace, juce::String& error)
    {
        const auto from = source.getFullPathName();
        const auto to = target.getFullPathName();
        if (replace)
        {
            // Both names must be on the same file system, otherwise rename fails and the target
            // stays as it was.
            if (std::rename (from.toRawUTF8(), to.toRawUTF8()) == 0)
                return true;
            error = errnoText (errno);
            return false;
        }

        if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
            return true;
        // EINVAL and ENOSYS mean that the no-replace rename is not supported here and lead to the
        // fallback; any other error is final.
        if (errno != EINVAL && errno != ENOSYS)
        {
            // Copied first, because building the strings may change errno.
            const int code = errno;
            error = code == EEXIST ? juce::String ("exists") : errnoText (code);
            return false;
        }

        // File systems without the no-replace rename: a hard link fails when the target exists,
        // so the move still never replaces; the source name is then dropped.
        if (::link (from.toRawUTF8(), to.toRawUTF8()) != 0)
        {
            const int code = errno;
            error = code == EEXIST ? juce::String ("exists") : errnoText (code);
            return false;
        }
        ::unlink (from.toRawUTF8());
        return true;
    }
} // namespace quillotone::extracttool
