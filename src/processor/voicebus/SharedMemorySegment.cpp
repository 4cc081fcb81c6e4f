#include "processor/voicebus/SharedMemorySegment.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillotone
{
    std::string SharedMemorySegment::systemName (const std::string& name)
    {
        return (!name.empty() && name.front() == '/') ? name : "/" + name;
    }

    bool SharedMemorySegment::unlink (const std::string& name)
    {
        return ::shm_unlink (systemName (name).c_str()) == 0;
    }

    SharedMemorySegment::OpenResult SharedMemorySegment::open (const std::string& name, std::size_t size)
    {
        close();
        if (size == 0)
            return OpenResult::failed;

        const auto sysName = systemName (name);
        bool created = false;
        fd = ::shm_open (sysName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0)
            created = true;
        else if (errno == EEXIST)
            fd = ::shm_open (sysName.c_str(), O_RDWR, 0600);
        if (fd < 0)
            return OpenResult::failed;

        struct stat info
        {
        };
        if (::fstat (fd, &info) != 0)
        {
            close();
            return OpenResult::failed;
        }

        std::size_t mapBytes = size;
        if (created || info.st_size == 0)
        {
            // A zero-length segment is one whose creator has not sized it yet: sizing it to the
            // same length from both sides is harmless, and the new bytes read as zero.
            if (::ftruncate (fd, (off_t)size) != 0)
            {
                const bool wasCreated = created;
                close();
                if (wasCreated)
                    ::shm_unlink (sysName.c_str());
                return OpenResult::failed;
            }
        }
        else if ((std::size_t)info.st_size < size)
        {
            mapBytes = (std::size_t)info.st_size;
        }

        if (!mapLength (mapBytes))
        {
            close();
            return OpenResult::failed;
        }
        return created ? OpenResult::created : OpenResult::existing;
    }

    bool SharedMemorySegment::mapLength (std::size_t bytes)
    {
        void* p = ::mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED)
            return false;
        if (view != nullptr)
            ::munmap (view, length);
        view = p;
        length = bytes;
        return true;
    }

    bool SharedMemorySegment::growTo (std::size_t size)
    {
        if (fd < 0)
            return false;
        struct stat info
        {
        };
        if (::fstat (fd, &info) != 0)
            return false;
        if ((std::size_t)info.st_size < size && ::ftruncate (fd, (off_t)size) != 0)
            return false;
        return mapLength (size);
    }

    void SharedMemorySegment::close() noexcept
    {
        if (view != nullptr)
            ::munmap (view, length);
        view = nullptr;
        length = 0;
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }
} // namespace quillotone
