#pragma once

// A file read again exactly as it was first read. A sample file may be written over in place
// (opened for writing and written, not replaced by a rename) at any moment, also between the
// check that counts its frames and the reader that then decodes them, and a reader that reads
// the file again would decode other bytes with the check's length and rate. This stream reads
// the file through one open descriptor, in blocks of blockBytes at fixed offsets, and notes a
// fingerprint of each block the first time it reads it (a 64-bit hash and the block's length); a
// block it reads again (its buffer holds one block) is given only when it matches its
// fingerprint: otherwise the file changed, and the stream ends there for good and says so.
// Once sealed it gives only the bytes read before. A reader over a sealed stream so decodes what
// was read before it was sealed, or fails.
//
// A reader that reads most of the file once (an uncompressed file's audio, after its header)
// meets each block once, as the file holds it then: unchangedSinceOpened() tells afterwards
// whether everything read since the open was one version, reading every block read so far again.
// A write through a shared memory map changes neither the file's size nor its times once its
// pages were written through before, so only the blocks' bytes can tell.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace grovik::samples
{
// What the system tells of a file without reading it, enough to see a write or a truncation (and
// a rename over it, which changes its change time as it loses its name).
struct FileStatus
{
    juce::int64 size = 0, modifiedNs = 0, changedNs = 0;
    bool operator== (const FileStatus& o) const noexcept { return size == o.size && modifiedNs == o.modifiedNs && changedNs == o.changedNs; }
    bool operator!= (const FileStatus& o) const noexcept { return ! (*this == o); }
};

// The status of the file a path names now; false when there is none to be had (it is missing).
bool fileStatusOf (const juce::File& file, FileStatus& out);

class SealedFileStream final : public juce::InputStream
{
public:
    static constexpr int blockBytes = 1 << 16;

    // Opens the file for reading (without blocking, and only when it is a regular file).
    explicit SealedFileStream (const juce::File& file);
    ~SealedFileStream() override;

    bool openedOk() const noexcept { return descriptor >= 0; }
    // Why the file was not opened ("it cannot be read (Permission denied)", "it is not a regular
    // file"); empty when it was.
    const juce::String& openProblem() const noexcept { return notOpened; }
    // The file as it was when opened.
    const FileStatus& statusWhenOpened() const noexcept { return opened; }

    // From now on only the bytes read so far can be read (the blocks from the first one up to
    // the first block not read), each block again only as it was; back at the start.
    void seal();
    bool isSealed() const noexcept { return sealed; }
    // Whether everything read since the file was opened is of one version of it, as far as can be
    // told after the fact: every block read so far, read again now, is as it was first read (a
    // sealed stream compared each block as it gave it, so it reads none again); no read came
    // short of the size the file had when opened; and its size, modification and change time are
    // as they were. A write not seen: one through a memory map (which leaves the size and times
    // alone) still under way when the blocks are read again, each block it changed by then having
    // been read only after it changed it; and one that put back what it changed. When not, the
    // stream ends as changed() says.
    bool unchangedSinceOpened();
    // A block read again was not as it was first read (or unchangedSinceOpened found a change):
    // the stream has ended.
    bool changed() const noexcept { return blockChanged; }
    // The file's size, modification or change time differs from when it was opened: a write
    // since then, which the fingerprints alone see only in the blocks read again (the times are
    // as coarse as the system's clock tick, so this never replaces them).
    bool statusChanged() const;

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return blockChanged || position >= length; }
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    struct Fingerprint
    {
        std::uint64_t hash = 0;
        int bytes = -1; // -1: never read
    };

    // Reads the block holding `at` into the buffer; false when the stream has ended.
    bool loadBlockAt (juce::int64 at);
    // Reads up to `wanted` bytes from `start` of the file; the bytes read (fewer at its end).
    int readAt (juce::int64 start, char* into, int wanted) const;
    bool statusNow (FileStatus& out) const;

    int descriptor = -1;
    juce::String notOpened;
    FileStatus opened;
    bool sealed = false, blockChanged = false;
    bool readShort = false;   // a block came short of the size the file had when opened
    juce::int64 length = 0;   // the size when opened; once sealed, the end of what was read
    juce::int64 position = 0;
    std::vector<char> buffer; // one block (no larger than the file)
    juce::int64 bufferStart = -1;
    int bufferBytes = 0;      // fewer than a block at the file's end
    std::vector<Fingerprint> fingerprints;
    std::vector<char> readAgain; // a block read again by unchangedSinceOpened

    JUCE_DECLARE_NON_COPYABLE (SealedFileStream)
};
} // namespace grovik::samples
