#include "model/SealedFileStream.h"

#include "model/RegularFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grovik::samples
{
namespace
{
juce::int64 sealedStatusNanoseconds (const timespec& t)
{
    return (juce::int64) t.tv_sec * 1000000000 + (juce::int64) t.tv_nsec;
}

FileStatus sealedStatusOf (const struct stat& info)
{
    return { (juce::int64) info.st_size, sealedStatusNanoseconds (info.st_mtim), sealedStatusNanoseconds (info.st_ctim) };
}

std::uint64_t sealedBlockHash (const char* bytes, int size)
{
    return (std::uint64_t) std::hash<std::string_view> {}(std::string_view (bytes, (size_t) size));
}
} // namespace

bool fileStatusOf (const juce::File& file, FileStatus& out)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    out = sealedStatusOf (info);
    return true;
}

SealedFileStream::SealedFileStream (const juce::File& file)
{
    // Without blocking: a FIFO put in the file's place since it was checked opens at once, and
    // is then refused as no regular file.
    descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
    {
        notOpened = "it cannot be read (" + describeError (errno) + ")";
        return;
    }
    struct stat info {};
    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (descriptor);
        descriptor = -1;
        notOpened = "it is not a regular file";
        return;
    }
    opened = sealedStatusOf (info);
    length = opened.size;
    buffer.resize ((size_t) std::min<juce::int64> (blockBytes, std::max<juce::int64> (1, length)));
}

SealedFileStream::~SealedFileStream()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

bool SealedFileStream::statusNow (FileStatus& out) const
{
    struct stat info {};
    if (descriptor < 0 || ::fstat (descriptor, &info) != 0)
        return false;
    out = sealedStatusOf (info);
    return true;
}

bool SealedFileStream::statusChanged() const
{
    FileStatus now;
    return ! statusNow (now) || now != opened;
}

void SealedFileStream::seal()
{
    // The blocks from the first, up to the first one never read or read short (the file's end).
    juce::int64 end = 0;
    for (const auto& noted : fingerprints)
    {
        if (noted.bytes < 0)
            break;
        end += noted.bytes;
        if (noted.bytes < blockBytes)
            break;
    }
    length = std::min (length, end);
    if (bufferStart >= length)
        bufferStart = -1;
    sealed = true;
    position = 0;
}

bool SealedFileStream::loadBlockAt (juce::int64 at)
{
    const auto index = (size_t) (at / blockBytes);
    const auto start = (juce::int64) index * blockBytes;
    if (start == bufferStart)
        return true;
    if (blockChanged || descriptor < 0)
        return false;

    const auto wanted = (int) std::min<juce::int64> (blockBytes, length - start);
    int got = 0;
    while (got < wanted)
    {
        const auto n = ::pread (descriptor, buffer.data() + got, (size_t) (wanted - got), (off_t) (start + got));
        if (n > 0)
            got += (int) n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    const bool noted = index < fingerprints.size() && fingerprints[index].bytes >= 0;
    if (noted)
    {
        const auto& first = fingerprints[index];
        blockChanged = first.bytes != got || first.hash != sealedBlockHash (buffer.data(), got);
    }
    else if (sealed)
    {
        blockChanged = true;
    }
    else
    {
        if (index >= fingerprints.size())
            fingerprints.resize (index + 1);
        fingerprints[index] = { sealedBlockHash (buffer.data(), got), got };
    }
    if (blockChanged)
    {
        bufferStart = -1;
        return false;
    }
    bufferStart = start;
    bufferBytes = got;
    // A block read short is where the file ends now (it shrank since it was opened).
    if (got < wanted)
    {
        length = start + got;
        readShort = true;
    }
    return true;
}

bool SealedFileStream::unchangedSinceOpened()
{
    if (! blockChanged && descriptor >= 0)
    {
        // Read from the file again, whatever the buffer holds. A sealed stream gave no block
        // without comparing it.
        for (size_t index = 0; ! sealed && index < fingerprints.size() && ! blockChanged; ++index)
        {
            if (fingerprints[index].bytes < 0)
                continue;
            bufferStart = -1;
            loadBlockAt ((juce::int64) index * blockBytes);
        }
        if (readShort || statusChanged())
        {
            blockChanged = true;
            bufferStart = -1;
        }
    }
    return ! blockChanged && descriptor >= 0;
}

int SealedFileStream::read (void* destBuffer, int maxBytesToRead)
{
    auto* out = static_cast<char*> (destBuffer);
    int done = 0;
    while (done < maxBytesToRead && position < length)
    {
        if (bufferStart < 0 || position < bufferStart || position >= bufferStart + bufferBytes)
            if (! loadBlockAt (position) || position >= bufferStart + bufferBytes)
                break;
        const auto n = (int) std::min<juce::int64> (maxBytesToRead - done, bufferStart + bufferBytes - position);
        std::memcpy (out + done, buffer.data() + (position - bufferStart), (size_t) n);
        done += n;
        position += n;
    }
    return done;
}

bool SealedFileStream::setPosition (juce::int64 newPosition)
{
    position = juce::jlimit<juce::int64> (0, length, newPosition);
    return true;
}
} // namespace grovik::samples
