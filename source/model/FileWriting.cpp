#include "model/FileWriting.h"

#include "model/RegularFiles.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grovik
{
namespace
{
// Every byte or a failure: write() may take only part of a buffer (a disk that fills up
// part-way, a file-size limit), and only the next call then tells why.
bool writeAll (int fd, const char* data, size_t numBytes, int& error)
{
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (written == 0)
        {
            error = ENOSPC;
            return false;
        }
        data += written;
        numBytes -= (size_t) written;
    }
    return true;
}

// A new file beside the target, named so that no listing takes it for one of ours: hidden, with
// the target's name and a random tail. The descriptor, or -1 with the reason in `error`.
int createTemporarySibling (const juce::File& target, juce::String& tempPath, int& error)
{
    const auto folder = target.getParentDirectory();
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto name = "." + target.getFileName() + "." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
                          + ".saving";
        tempPath = folder.getChildFile (name).getFullPathName();
        const int fd = ::open (tempPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        error = errno;
        if (error != EEXIST)
            return -1;
    }
    return -1;
}
} // namespace

bool writeFileAtomically (const juce::File& target, const void* data, size_t numBytes, juce::String* problem)
{
    const auto path = target.getFullPathName();
    // A path that does not start at the root would land in whatever folder the host runs in.
    if (! path.startsWithChar ('/') || target.getFileName().isEmpty())
        return refuseWith (problem, "\"" + path + "\" is not a place for a file");

    struct stat existing {};
    if (::stat (path.toRawUTF8(), &existing) == 0 && ! S_ISREG (existing.st_mode))
        return refuseWith (problem, path + " is not a regular file");
    if (! target.getParentDirectory().isDirectory())
        return refuseWith (problem, "the folder " + target.getParentDirectory().getFullPathName() + " does not exist");

    juce::String tempPath;
    int error = 0;
    const int fd = createTemporarySibling (target, tempPath, error);
    if (fd < 0)
        return refuseWith (problem, "could not create a file in " + target.getParentDirectory().getFullPathName() + ": " + describeError (error));

    bool ok = writeAll (fd, static_cast<const char*> (data), numBytes, error);
    // Some file systems only find out at the flush or at the close that the data does not fit.
    if (ok && ::fsync (fd) != 0)
    {
        ok = false;
        error = errno;
    }
    struct stat written {};
    if (ok && (::fstat (fd, &written) != 0 || (size_t) written.st_size != numBytes))
    {
        ok = false;
        error = EIO;
    }
    if (::close (fd) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    if (ok && ::rename (tempPath.toRawUTF8(), path.toRawUTF8()) != 0)
    {
        ok = false;
        error = errno;
    }

    if (! ok)
    {
        ::unlink (tempPath.toRawUTF8());
        return refuseWith (problem, "could not write " + path + ": " + describeError (error));
    }

    // The new name itself reaches the disk with the folder.
    const int folderFd = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        ::fsync (folderFd);
        ::close (folderFd);
    }
    return true;
}

bool writeFileAtomically (const juce::File& target, const juce::String& text, juce::String* problem)
{
    return writeFileAtomically (target, text.toRawUTF8(), text.getNumBytesAsUTF8(), problem);
}
} // namespace grovik
