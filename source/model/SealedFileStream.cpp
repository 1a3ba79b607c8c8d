#include "model/SealedFileStream.h"

#include "model/RegularFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 // Built twice, the processor's own picked when the program loads: with AVX2 the fingerprint's
 // sums take half the instructions.
 #define SEALED_FAST_WHERE_THE_PROCESSOR_CAN __attribute__ ((target_clones ("avx2", "default")))
#else
 #define SEALED_FAST_WHERE_THE_PROCESSOR_CAN
#endif

// Four 64-bit lanes, added lane by lane (GCC's and Clang's vectors).
using SealedLanes = std::uint64_t __attribute__ ((vector_size (32)));
using SealedLanesAnywhere = std::uint64_t __attribute__ ((vector_size (32), aligned (1), may_alias));

std::uint64_t sealedMix (std::uint64_t h, std::uint64_t word)
{
    h = (h ^ word) * 0x9e3779b97f4a7c15ull;
    return h ^ (h >> 29);
}

// The fingerprint of a block: every block of a WAV or AIFF file's audio is fingerprinted twice
// (when read and when read again), so it must cost far less than reading the bytes does. The
// block is taken as 64-bit words in four lanes; each lane sums its words, and sums those sums
// (the second sum weighs each word by how far it lies from the block's end, so words moved
// within the block count too). The lanes' sums and the block's length are then mixed into 64
// bits. A change goes unseen only when, in every lane, it adds up to nothing both plainly and
// weighed, or when the mixed bits meet by chance (one in 2^64): a write of other audio does
// neither.
SEALED_FAST_WHERE_THE_PROCESSOR_CAN
std::uint64_t sealedBlockHash (const char* bytes, int size)
{
    constexpr int lane = (int) sizeof (SealedLanes);
    SealedLanes sum {}, sumOfSums {};
    int at = 0;
    for (; at + 4 * lane <= size; at += 4 * lane)
    {
        const auto* words = reinterpret_cast<const SealedLanesAnywhere*> (bytes + at);
        sum += words[0];
        sumOfSums += sum;
        sum += words[1];
        sumOfSums += sum;
        sum += words[2];
        sumOfSums += sum;
        sum += words[3];
        sumOfSums += sum;
    }
    for (; at < size; at += lane)
    {
        SealedLanes words {};
        std::memcpy (&words, bytes + at, (size_t) std::min (lane, size - at));
        sum += words;
        sumOfSums += sum;
    }
    auto h = sealedMix (0, (std::uint64_t) size);
    for (int i = 0; i < 4; ++i)
        h = sealedMix (sealedMix (h, sum[i]), sumOfSums[i]);
    return h;
}
#undef SEALED_FAST_WHERE_THE_PROCESSOR_CAN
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

int SealedFileStream::readAt (juce::int64 start, char* into, int wanted) const
{
    int got = 0;
    while (got < wanted)
    {
        const auto n = ::pread (descriptor, into + got, (size_t) (wanted - got), (off_t) (start + got));
        if (n > 0)
            got += (int) n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return got;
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
    const auto got = readAt (start, buffer.data(), wanted);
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
        // Every block read so far, read from the file again (a sealed stream gave none without
        // comparing it) into a buffer of its own: the block the stream holds stays, so a read that
        // goes on from there reads nothing again, and it is compared with the bytes held, any
        // other with its fingerprint.
        for (size_t index = 0; ! sealed && index < fingerprints.size() && ! blockChanged; ++index)
        {
            const auto& first = fingerprints[index];
            if (first.bytes < 0)
                continue;
            const auto start = (juce::int64) index * blockBytes;
            readAgain.resize (buffer.size());
            const auto got = readAt (start, readAgain.data(), first.bytes);
            if (got != first.bytes)
                blockChanged = true;
            else if (start == bufferStart && got == bufferBytes)
                blockChanged = std::memcmp (readAgain.data(), buffer.data(), (size_t) got) != 0;
            else
                blockChanged = first.hash != sealedBlockHash (readAgain.data(), got);
        }
        if (readShort || statusChanged())
            blockChanged = true;
        if (blockChanged)
            bufferStart = -1;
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
