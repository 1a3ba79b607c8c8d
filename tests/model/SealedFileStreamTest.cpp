// A sealed stream gives again only what it read before sealing, as it was: a change to the file
// since (written over in place, cut short, grown) ends it where the change begins, also when the
// change keeps the file's size and falls within the system clock's tick. One not sealed tells
// after its reads whether they were all of one version of the file.

#include "model/SealedFileStream.h"
#include "ScratchFolder.h"
#include "WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using grovik::samples::SealedFileStream;

constexpr int sealedBlock = SealedFileStream::blockBytes;

juce::MemoryBlock sealedTestBytes (size_t size)
{
    juce::MemoryBlock bytes (size);
    juce::Random random (4242);
    for (size_t i = 0; i < size; ++i)
        static_cast<char*> (bytes.getData())[i] = (char) random.nextInt (256);
    return bytes;
}

juce::MemoryBlock readSealedToEnd (juce::InputStream& in)
{
    juce::MemoryBlock got;
    char chunk[5000]; // never a whole block, so reads span blocks
    for (int n; (n = in.read (chunk, (int) sizeof chunk)) > 0;)
        got.append (chunk, (size_t) n);
    return got;
}

TEST (SealedFileStream, GivesAgainOnlyWhatItReadAsItWasRead)
{
    brindlex::test::ScratchFolder scratch;
    const auto original = sealedTestBytes ((size_t) (3.5 * sealedBlock));
    struct Case
    {
        const char* name;
        std::function<juce::MemoryBlock (juce::MemoryBlock)> change; // the file's new bytes
        bool changed;                                                  // the stream ends short
    };
    const Case cases[] = {
        { "unchanged", [] (juce::MemoryBlock b) { return b; }, false },
        { "the same bytes written again", [] (juce::MemoryBlock b) { return b; }, false },
        { "one byte of the third block", [] (juce::MemoryBlock b) { static_cast<char*> (b.getData())[2 * sealedBlock + 7] ^= 1; return b; }, true },
        { "cut short in the last block", [] (juce::MemoryBlock b) { b.setSize (b.getSize() - 10); return b; }, true },
        { "cut short in the second block", [] (juce::MemoryBlock b) { b.setSize (sealedBlock + 10); return b; }, true },
        { "grown", [] (juce::MemoryBlock b) { b.append ("more", 4); return b; }, false },
    };
    const auto file = scratch / "sealed.bin";
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithData (original.getData(), original.getSize()));
        SealedFileStream in (file);
        ASSERT_TRUE (in.openedOk());
        ASSERT_TRUE (readSealedToEnd (in) == original);
        in.seal();
        EXPECT_EQ (in.getPosition(), 0);
        EXPECT_EQ (in.getTotalLength(), (juce::int64) original.getSize());
        if (i > 0)
        {
            ASSERT_TRUE (brindlex::test::writeOverInPlace (file, c.change (original)));
        }

        const auto again = readSealedToEnd (in);
        EXPECT_EQ (in.changed(), c.changed);
        EXPECT_TRUE (in.isExhausted());
        ASSERT_LE (again.getSize(), original.getSize());
        EXPECT_TRUE (juce::MemoryBlock (original.getData(), again.getSize()) == again) << "bytes of another version";
        if (! c.changed)
        {
            EXPECT_EQ (again.getSize(), original.getSize());
        }
        // Once changed, it stays ended, wherever it is asked to read.
        EXPECT_TRUE (in.setPosition (0));
        char byte = 0;
        EXPECT_EQ (in.read (&byte, 1), c.changed ? 0 : 1);
    }
}

// A stream that read a header and then the rest, as the file holds it then, tells afterwards
// whether everything it read since the open was one version: any write between the header's read
// and the rest's is found (in the header's block read again, a read that came short, or the
// file's size and times), and the stream has then ended.
TEST (SealedFileStream, TellsAfterItsReadsWhetherTheyWereOneVersion)
{
    brindlex::test::ScratchFolder scratch;
    const auto original = sealedTestBytes ((size_t) (3.5 * sealedBlock));
    struct Case
    {
        const char* name;
        std::function<juce::MemoryBlock (juce::MemoryBlock)> change; // the file's new bytes; none: left alone
    };
    const auto flipByte = [] (size_t at) { return [at] (juce::MemoryBlock b) { static_cast<char*> (b.getData())[at] ^= 1; return b; }; };
    const Case cases[] = {
        { "unchanged", {} },
        { "one byte of the header's block", flipByte (7) },
        { "one byte of the third block, the same size", flipByte (2 * sealedBlock + 7) },
        { "the same bytes written again", [] (juce::MemoryBlock b) { return b; } },
        { "cut short in the second block", [] (juce::MemoryBlock b) { b.setSize (sealedBlock + 10); return b; } },
        { "grown", [] (juce::MemoryBlock b) { b.append ("more", 4); return b; } },
    };
    const auto file = scratch / "read-once.bin";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithData (original.getData(), original.getSize()));
        // Written an hour ago, so that a write now changes its modification time whatever the
        // clock's tick.
        ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));
        SealedFileStream in (file);
        ASSERT_TRUE (in.openedOk());
        char header[100];
        ASSERT_EQ (in.read (header, (int) sizeof header), (int) sizeof header);
        if (c.change)
        {
            ASSERT_TRUE (brindlex::test::writeOverInPlace (file, c.change (original)));
        }

        const auto rest = readSealedToEnd (in);
        const bool unchanged = in.unchangedSinceOpened();
        EXPECT_EQ (unchanged, ! c.change);
        EXPECT_EQ (in.changed(), ! unchanged);
        if (unchanged)
        {
            juce::MemoryBlock whole (header, sizeof header);
            whole.append (rest.getData(), rest.getSize());
            EXPECT_TRUE (whole == original);
        }
        // Once changed, it stays ended.
        EXPECT_TRUE (in.setPosition (0));
        char byte = 0;
        EXPECT_EQ (in.read (&byte, 1), unchanged ? 1 : 0);
    }
}

// A file written through a memory map whose pages were written before changes neither its size
// nor its times: a change so made to a block after it was read (the header's, one of the audio's,
// which a reader reads once, or the one the stream still holds) is found in that block, read
// again once the reads are done; so is one that only moves bytes within a block.
TEST (SealedFileStream, ABlockWrittenOverWithoutATraceInTheFilesTimesIsFoundInItsBlock)
{
    brindlex::test::ScratchFolder scratch;
    const auto original = sealedTestBytes ((size_t) (3.5 * sealedBlock));
    const auto file = scratch / "mapped.bin";
    const auto flipByte = [] (size_t at) { return [at] (char* mapped) { mapped[at] ^= 1; }; };
    struct Case
    {
        const char* name;
        size_t page;                        // a byte of the page the change writes
        std::function<void (char*)> change; // written through the map
    };
    const Case cases[] = {
        { "one byte of the header's block", 7, flipByte (7) },
        { "one byte of the third block", 2 * sealedBlock + 7, flipByte (2 * sealedBlock + 7) },
        { "one byte of the last block, which the stream holds", 3 * sealedBlock + 7, flipByte (3 * sealedBlock + 7) },
        // Words that trade places: the block's bytes, summed, come to what they did.
        { "two 32-byte runs of the third block swapped", 2 * sealedBlock + 64,
          [] (char* mapped) { std::swap_ranges (mapped + 2 * sealedBlock + 64, mapped + 2 * sealedBlock + 96, mapped + 2 * sealedBlock + 96); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        struct stat before {}, after {};
        bool timesKept = false;
        // A write back of the page in between would write-protect it again, and the write would
        // then change the times: tried again then.
        for (int attempt = 0; attempt < 3 && ! timesKept; ++attempt)
        {
            ASSERT_TRUE (file.replaceWithData (original.getData(), original.getSize()));
            const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);
            ASSERT_GE (fd, 0);
            auto* mapped = static_cast<char*> (::mmap (nullptr, original.getSize(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
            ::close (fd);
            ASSERT_NE (mapped, MAP_FAILED);
            mapped[c.page] = mapped[c.page]; // the page written (and its times set) before the stream opens

            SealedFileStream in (file);
            ASSERT_TRUE (in.openedOk());
            ASSERT_TRUE (readSealedToEnd (in) == original);
            ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &before), 0);
            c.change (mapped);
            ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &after), 0);
            ::munmap (mapped, original.getSize());
            timesKept = before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec
                        && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec && before.st_ctim.tv_sec == after.st_ctim.tv_sec
                        && before.st_ctim.tv_nsec == after.st_ctim.tv_nsec;
            if (! timesKept)
                continue;
            EXPECT_FALSE (in.statusChanged());
            EXPECT_FALSE (in.unchangedSinceOpened());
            EXPECT_TRUE (in.changed());
        }
        EXPECT_TRUE (timesKept) << "every write through the map changed the file's times";
    }
}

// Sealed after reading part of the file, it gives no more than that part.
TEST (SealedFileStream, GivesNoFurtherThanTheBlocksItRead)
{
    brindlex::test::ScratchFolder scratch;
    const auto original = sealedTestBytes ((size_t) (3.5 * sealedBlock));
    const auto file = scratch / "sealed.bin";
    ASSERT_TRUE (file.replaceWithData (original.getData(), original.getSize()));
    SealedFileStream in (file);
    char first[100];
    ASSERT_EQ (in.read (first, (int) sizeof first), (int) sizeof first);
    in.seal();
    EXPECT_EQ (in.getTotalLength(), sealedBlock);
    EXPECT_TRUE (readSealedToEnd (in) == juce::MemoryBlock (original.getData(), (size_t) sealedBlock));
    EXPECT_FALSE (in.changed());
}
} // namespace
