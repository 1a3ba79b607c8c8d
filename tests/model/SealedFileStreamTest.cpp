// A sealed stream gives again only what it read before sealing, as it was: a change to the file
// since (written over in place, cut short, grown) ends it where the change begins, also when the
// change keeps the file's size and falls within the system clock's tick.

#include "model/SealedFileStream.h"
#include "ScratchFolder.h"
#include "WavFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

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
