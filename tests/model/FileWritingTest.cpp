/*
 * Checks that writeFileAtomically either replaces a file completely or leaves the folder as it
 * was. Each test works in its own ScratchFolder and compares the folder's names afterwards, so a
 * leftover temporary file shows up as an extra entry. A full disk is imitated with
 * ScopedFileSizeLimit, and a pipe, a folder and unusable paths stand for targets that must be
 * refused with a message.
 */
#include "model/FileWriting.h"

#include "FileSizeLimit.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using brindlex::test::ScopedFileSizeLimit;
using brindlex::test::ScratchFolder;
using grovik::writeFileAtomically;

TEST (FileWriting, ReplacesTheWholeFileAndLeavesNothingElseBehind)
{
    const ScratchFolder folder;
    const auto target = folder / "settings.xml";
    // The old text is longer than the new one, so writing over it in place without cutting it
    // would leave a visible tail.
    ASSERT_TRUE (target.replaceWithText ("an older and much longer content than the new one"));

    juce::String problem;
    ASSERT_TRUE (writeFileAtomically (target, juce::String::fromUTF8 ("new \xc3\xa9"), &problem)) << problem;
    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String::fromUTF8 ("new \xc3\xa9"));
    // "new " takes four bytes and the accented letter two; a byte-order mark would add three more.
    EXPECT_EQ (bytes.getSize(), 6u) << "UTF-8 without a byte-order mark";
    EXPECT_EQ (folder.names(), juce::StringArray ("settings.xml"));

    // A new file, and an empty content, are saves like any other.
    ASSERT_TRUE (writeFileAtomically (folder / "empty", "", 0, &problem)) << problem;
    // Checked apart from the size, because getSize() also returns 0 for a file that does not
    // exist.
    EXPECT_TRUE ((folder / "empty").existsAsFile());
    EXPECT_EQ ((folder / "empty").getSize(), 0);
}

// A full disk: the write stops part-way. The old file stays whole and no temporary file stays.
TEST (FileWriting, AFullDiskKeepsThePreviousFile)
{
    const ScratchFolder folder;
    const auto target = folder / "motion.rvmotion";
    ASSERT_TRUE (target.replaceWithText ("previous content"));
    const juce::String big = juce::String::repeatedString ("0123456789", 10000);

    // The text is 100000 bytes long, so these limits stop the write at once, early, and one byte
    // before the end.
    for (const rlim_t room : { (rlim_t) 0, (rlim_t) 100, (rlim_t) 99999 })
    {
        juce::String problem;
        bool written = true;
        {
            // The limit lasts only for this block, so the checks after it run without it.
            const ScopedFileSizeLimit full (room);
            ASSERT_TRUE (full.isActive());
            written = writeFileAtomically (target, big, &problem);
        }
        EXPECT_FALSE (written) << "room for " << room << " bytes";
        EXPECT_TRUE (problem.contains (target.getFullPathName())) << problem;
        EXPECT_EQ (target.loadFileAsString(), "previous content");
        EXPECT_EQ (folder.names(), juce::StringArray ("motion.rvmotion"));
    }

    // Nothing is created when there was no file before.
    {
        const ScopedFileSizeLimit full (10);
        // The problem argument is left out here: a failing write must cope without a place for its
        // message.
        EXPECT_FALSE (writeFileAtomically (folder / "new.rvkit", big));
    }
    EXPECT_EQ (folder.names(), juce::StringArray ("motion.rvmotion"));
}

TEST (FileWriting, RefusesPlacesThatAreNoFile)
{
    const ScratchFolder folder;
    const auto fifo = folder / "pipe.rvlpreset";
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    (folder / "sub").createDirectory();

    struct Case
    {
        juce::File target;
        const char* what;
    };
    const Case cases[] = {
        { fifo, "a pipe (would have been replaced)" },
        { folder / "sub", "a folder" },
        { (folder / "missing").getChildFile ("x.rvkit"), "a file in a folder that does not exist" },
        { juce::File ("~no-such-user-brindlex/x.rvkit"), "a path that is not rooted" },
        { juce::File(), "no path" },
    };
    for (const auto& c : cases)
    {
        juce::String problem;
        EXPECT_FALSE (writeFileAtomically (c.target, "text", &problem)) << c.what;
        EXPECT_TRUE (problem.isNotEmpty()) << c.what;
    }
    struct stat info {};
    // A replaced pipe would still carry the same name, so its type has to be checked as well as
    // the folder listing.
    ASSERT_EQ (::stat (fifo.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    // The list also shows that the "missing" folder was not created along the way.
    EXPECT_EQ (folder.names(), juce::StringArray ({ "pipe.rvlpreset", "sub" }));
}
} // namespace
