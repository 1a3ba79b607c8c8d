/*
 * Checks, reads and lists files from user folders through POSIX calls, turning each refusal into a
 * reason that can be shown. readFileWithin opens a file first and then checks the open descriptor,
 * so the checks apply to the very file it reads. listFolderFiles works by path and reads no
 * contents, so a listed file can change before it is opened and still has to pass readFileWithin.
 * The process-wide set of reported files in reportLeftOutOnce is the only state kept between
 * calls, and a mutex guards it.
 */
#include "model/RegularFiles.h"

#include "model/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grovik
{
namespace
{
// Compares backwards from the last character. The name must be longer than the extension, which
// keeps the comparison inside the name and rejects a file called just ".rvkit". An empty extension
// matches nothing.
bool endsWithIgnoringCase (const std::string& name, const std::string& extension)
{
    if (extension.empty() || name.size() <= extension.size())
        return false;
    return std::equal (extension.rbegin(), extension.rend(), name.rbegin(),
                       [] (char a, char b) { return std::tolower ((unsigned char) a) == std::tolower ((unsigned char) b); });
}
} // namespace

juce::String describeError (int errnoValue) { return juce::String (std::strerror (errnoValue)); }

bool refuseWith (juce::String* problem, const juce::String& reason)
{
    if (problem != nullptr)
        *problem = reason;
    return false;
}

// Any stat failure, not just a missing file, gives the default version, so two failed lookups
// compare equal. Folders and devices count as existing here.
FileVersion fileVersionOf (const juce::File& file)
{
    FileVersion version;
    const auto path = file.getFullPathName();
    struct stat info {};
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return version;
    version.exists = true;
    version.size = (juce::int64) info.st_size;
    // Seconds are widened to 64 bits before the multiplication: 2 s and 5 ns become 2000000005.
    version.modifiedNs = (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec;
    version.changedNs = (juce::int64) info.st_ctim.tv_sec * 1000000000 + (juce::int64) info.st_ctim.tv_nsec;
    version.inode = (juce::uint64) info.st_ino;
    version.device = (juce::uint64) info.st_dev;
    return version;
}

// stat follows links, so a link to a regular file passes. The answer holds only for the moment of
// the call.
bool isRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;
    struct stat info {};
    return ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

juce::File fileForAbsolutePath (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};
    // "~name/..." counts as absolute but stays relative when there is no such user: it would
    // name a file in whatever folder the host runs in.
    const juce::File file (path);
    return file.getFullPathName().startsWithChar ('/') ? file : juce::File();
}

juce::File childFileInside (const juce::File& folder, const juce::String& fileName)
{
    const auto folderPath = folder.getFullPathName();
    if (! folderPath.startsWithChar ('/') || fileName.isEmpty() || fileName == "." || fileName == ".."
        || fileName.containsChar ('/') || fileName.containsChar (0))
        return {};
    // Not getChildFile: it takes a name that begins with "~" for a path of its own.
    return juce::File (folderPath.trimCharactersAtEnd ("/") + "/" + fileName);
}

// Uses the largest unit that divides the size exactly, so nothing is rounded: 1048576 gives "1
// MB", 1572864 gives "1536 KB" and 1500 gives "1500 bytes".
juce::String describeSize (juce::int64 bytes)
{
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0)
        return juce::String (bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return juce::String (bytes >> 10) + " KB";
    return juce::String (bytes) + " bytes";
}

bool readFileWithin (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out, juce::String* problem)
{
    out.reset();
    const auto path = file.getFullPathName();
    if (! path.startsWithChar ('/'))
        return refuseWith (problem, "the path \"" + path + "\" is not absolute");

    // Non-blocking, so a FIFO that replaced the file after any earlier check opens at once (and
    // is then refused) instead of waiting for a writer that never comes.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return refuseWith (problem, "it cannot be opened (" + describeError (errno) + ")");
    // Closes the descriptor on every return below, refusals included.
    const std::unique_ptr<int, void (*) (int*)> closer (new int (fd), [] (int* d) { ::close (*d); delete d; });

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return refuseWith (problem, "it is not a regular file");
    // Refuses by the reported size before any buffer of that size is allocated.
    if (info.st_size > maxBytes)
        return refuseWith (problem, "it is larger than " + describeSize (maxBytes));

    // A file that grows while it is read is read up to the cap and then refused.
    out.setSize ((size_t) info.st_size);
    size_t filled = 0;
    // Runs until read returns 0, because the reported size is only a first guess. For a 100-byte
    // file, the first read fills the buffer, which then grows to 65636 bytes, and the next read
    // finds the end.
    for (;;)
    {
        if (filled == out.getSize())
        {
            // The buffer may reach one byte past the cap. That extra byte tells a file of exactly
            // maxBytes, which is accepted, from a longer one.
            if ((juce::int64) filled >= maxBytes + 1)
                break;
            out.setSize (std::min<size_t> ((size_t) maxBytes + 1, filled + 65536));
        }
        const auto got = ::read (fd, static_cast<char*> (out.getData()) + filled, out.getSize() - filled);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            // The text is taken before the buffer is released, since freeing memory may change
            // errno.
            const auto reason = describeError (errno);
            out.reset();
            return refuseWith (problem, "it cannot be read (" + reason + ")");
        }
        if (got == 0)
            break;
        filled += (size_t) got;
    }
    if ((juce::int64) filled > maxBytes)
    {
        out.reset();
        return refuseWith (problem, "it is larger than " + describeSize (maxBytes));
    }
    // Cuts off the unused tail of the buffer, so the block's size is the number of bytes read.
    out.setSize (filled);
    return true;
}

bool reportLeftOutOnce (const juce::String& path, const juce::String& reason)
{
    static std::mutex lock;
    static std::set<std::string> reported;
    {
        const std::lock_guard<std::mutex> held (lock);
        // The key joins path and reason, so a file refused later for another reason is logged
        // again. The lock is released before the logger is called, so slow logging does not hold
        // up other threads.
        if (! reported.insert (path.toStdString() + '\n' + reason.toStdString()).second)
            return false;
    }
    juce::Logger::writeToLog ("Left out " + path + ": " + reason);
    return true;
}

FolderFiles listFolderFiles (const juce::File& folder, const juce::String& extension, juce::int64 maxBytes)
{
    FolderFiles result;
    const auto folderPath = folder.getFullPathName();
    if (! folderPath.startsWithChar ('/'))
        return result;

    // Names are read as the bytes the folder holds: a name that is not UTF-8 cannot become a
    // juce::File that opens the same file again.
    std::unique_ptr<DIR, int (*) (DIR*)> dir (::opendir (folderPath.toRawUTF8()), ::closedir);
    if (dir == nullptr)
        return result;
    std::vector<std::string> names;
    const auto wanted = extension.toStdString();
    // Each name is copied at once, because the next readdir call may overwrite the entry.
    while (const auto* entry = ::readdir (dir.get()))
        if (endsWithIgnoringCase (entry->d_name, wanted))
            names.emplace_back (entry->d_name);
    // readdir gives no fixed order. This sort compares bytes, so "B.rvkit" comes before "a.rvkit".
    std::sort (names.begin(), names.end());

    const auto base = folderPath.toStdString() + "/";
    for (const auto& name : names)
    {
        const auto bytesPath = base + name;
        const auto readableName = juce::String::fromUTF8 (withValidUtf8 (name).c_str());
        juce::String reason;
        struct stat info {};
        // Uses the raw bytes of the name, so a file whose name is not UTF-8 can still be examined.
        // A link whose target is gone fails here and is left out with the system's reason.
        if (::stat (bytesPath.c_str(), &info) != 0)
            reason = "it cannot be read (" + describeError (errno) + ")";
        else if (S_ISDIR (info.st_mode))
            continue;
        else if (! S_ISREG (info.st_mode))
            reason = "it is not a regular file";
        else if (info.st_size > maxBytes)
            reason = "it is larger than " + describeSize (maxBytes);
        else if (! isValidUtf8 (name))
            reason = "its name is not valid UTF-8; rename the file to list it";

        // An empty reason means that every check passed. The file and its stamp are added
        // together, so files[i] always belongs to stamps[i].
        if (reason.isEmpty())
        {
            result.files.push_back (childFileInside (folder, juce::String::fromUTF8 (name.c_str())));
            result.stamps.push_back ({ (juce::int64) info.st_size,
                                       (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec,
                                       (juce::uint64) info.st_ino });
            continue;
        }
        reportLeftOutOnce (folderPath + "/" + readableName, reason);
        // Recorded on every listing, even when the log line was suppressed as a repeat, so callers
        // can still show the full list.
        result.leftOut.push_back ({ readableName, reason });
    }
    return result;
}
} // namespace grovik
