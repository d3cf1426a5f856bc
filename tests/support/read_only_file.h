#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace korvane::testing {

// Makes an existing file read-only for this process while the object lives: through its
// permissions for an ordinary user, and for root (whose rights pass over permissions) through
// the file system's immutable flag. isReadOnly() is false where neither works (a file system
// without the flag, no right to set it): a test then has nothing to try.
class ReadOnlyFile final
{
public:
    explicit ReadOnlyFile(std::filesystem::path file) : m_file(std::move(file))
    {
        if (::geteuid() != 0) {
            m_permissions = std::filesystem::status(m_file).permissions();
            std::filesystem::permissions(m_file, std::filesystem::perms::owner_read);
        } else {
            setImmutable(true);
        }
        if (std::FILE* probe = std::fopen(m_file.c_str(), "ab"))
            std::fclose(probe);
        else
            m_readOnly = true;
    }
    ~ReadOnlyFile()
    {
        if (::geteuid() != 0) {
            std::error_code ignored;
            std::filesystem::permissions(m_file, m_permissions, ignored);
        } else {
            setImmutable(false);
        }
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool isReadOnly() const { return m_readOnly; }

private:
    void setImmutable(bool on)
    {
        const int fd = ::open(m_file.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }

    std::filesystem::path m_file;
    std::filesystem::perms m_permissions = std::filesystem::perms::none;
    bool m_readOnly = false;
};

} // namespace korvane::testing
