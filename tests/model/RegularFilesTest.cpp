/*
 * These tests check how files are listed and read from a folder that may hold awkward entries, and
 * how names and path texts become files. Real pipes, sparse files, dangling links and badly
 * encoded names are created in a scratch folder, then passed to the listing and reading functions.
 * A refused entry must come with an exact reason, and the listing must log that reason once
 * however often it runs. The last test works on path text alone.
 */
#include "model/RegularFiles.h"

#include "FifoGuard.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
using namespace grovik;
using brindlex::test::ScratchFolder;

// Collects log lines while it is in scope by taking the place of JUCE's current logger. It must be
// destroyed before any logger installed earlier, since it puts that one back.
struct ListingLogCapture : juce::Logger
{
    juce::StringArray lines;
    // Initialised before the constructor body runs, so it still sees the old logger and not this
    // object.
    juce::Logger* previous = juce::Logger::getCurrentLogger();
    ListingLogCapture() { juce::Logger::setCurrentLogger (this); }
    ~ListingLogCapture() override { juce::Logger::setCurrentLogger (previous); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    // Counts matching lines, not matches within a line.
    int count (const juce::String& part) const
    {
        int n = 0;
        for (const auto& l : lines)
            n += l.contains (part) ? 1 : 0;
        return n;
    }
};

// A file whose name is the raw bytes given (they need not be UTF-8).
void createRawNamedFile (const juce::File& folder, const std::string& name, const std::string& content)
{
    // The path is built as a std::string and given to open() directly, because a juce::String
    // holds Unicode text and could not carry an invalid byte unchanged.
    const auto path = folder.getFullPathName().toStdString() + "/" + name;
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The ASSERT macros leave the function with a plain return, so a helper that uses them has to
    // return void.
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::write (fd, content.data(), content.size()), (ssize_t) content.size());
    ::close (fd);
}

// A file that claims `bytes` bytes without taking them on the disk.
void createSparseFile (const juce::File& file, juce::int64 bytes)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE (fd, 0);
    // Extending an empty file sets its size without writing data, so 300 MB costs almost no disk
    // space or time.
    ASSERT_EQ (::ftruncate (fd, (off_t) bytes), 0);
    ::close (fd);
}

TEST (FolderListing, ListsReadableFilesAndLeavesTheRestOutWithAReasonLoggedOnce)
{
    const ScratchFolder folder;
    (folder / "a.rvkit").replaceWithText ("a");
    (folder / "B.RVKIT").replaceWithText ("b");
    (folder / "~home.rvkit").replaceWithText ("home");
    (folder / "notes.txt").replaceWithText ("not a kit");
    (folder / "folder.rvkit").createDirectory();
    brindlex::test::makeFifo (folder / "pipe.rvkit");
    createSparseFile (folder / "huge.rvkit", 300 << 20);
    // The byte f6 followed by a letter is not valid UTF-8. The hex escape ends there because t is
    // not a hex digit.
    createRawNamedFile (folder.get(), "Kr\xf6te.rvkit", "latin-1 name");
    // The link is the argument and its target is the object called on. The target does not exist,
    // so opening the link fails with the system's own message.
    ASSERT_TRUE ((folder / "nowhere").createSymbolicLink (folder / "missing.rvkit", true));

    // Installed after the files are made and before the first listing, so it sees the first report
    // of each reason.
    ListingLogCapture log;
    const auto listing = listFolderFiles (folder.get(), ".rvkit", 1 << 20);
    juce::StringArray names;
    for (const auto& f : listing.files)
    {
        EXPECT_EQ (f.getParentDirectory(), folder.get()) << f.getFullPathName();
        names.add (f.getFileName());
    }
    // The suffix matches without regard to case, and names sort by character code: capitals, small
    // letters, then ~. The text file and the folder named like a kit appear neither here nor among
    // the entries left out.
    EXPECT_EQ (names, juce::StringArray ({ "B.RVKIT", "a.rvkit", "~home.rvkit" }));
    EXPECT_EQ (listing.files[2].loadFileAsString(), "home") << "a name beginning with ~ still names the file in the folder";

    struct Expected
    {
        juce::String name, reason;
    };
    // In name order like the files. The bad byte is shown as the replacement character, whose
    // UTF-8 bytes are ef bf bd.
    const Expected expected[] = {
        { juce::String::fromUTF8 ("Kr\xef\xbf\xbdte.rvkit"), "its name is not valid UTF-8; rename the file to list it" },
        { "huge.rvkit", "it is larger than 1 MB" },
        { "missing.rvkit", "it cannot be read (No such file or directory)" },
        { "pipe.rvkit", "it is not a regular file" },
    };
    // An assertion, because the loop below indexes expected by the size of leftOut.
    ASSERT_EQ (listing.leftOut.size(), std::size (expected));
    for (size_t i = 0; i < listing.leftOut.size(); ++i)
    {
        EXPECT_EQ (listing.leftOut[i].name, expected[i].name);
        EXPECT_EQ (listing.leftOut[i].reason, expected[i].reason);
        EXPECT_EQ (log.count ((folder / expected[i].name).getFullPathName() + ": " + expected[i].reason), 1) << expected[i].name;
    }

    // Listed again and again (the kit browser does at every change): reported once only.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (listFolderFiles (folder.get(), ".rvkit", 1 << 20).leftOut.size(), std::size (expected));
    // The total is still one line per refused entry after four listings, so nothing else was
    // logged either.
    EXPECT_EQ (log.lines.size(), (int) std::size (expected));

    EXPECT_TRUE (listFolderFiles (folder / "absent", ".rvkit", 1 << 20).files.empty());
}

TEST (FolderListing, ReadingTakesOnlyARegularFileOfItsSize)
{
    const ScratchFolder folder;
    const auto fifo = brindlex::test::makeFifo (folder / "pipe.rvmotion");
    (folder / "small").replaceWithText ("12345");
    createSparseFile (folder / "big", 2048);

    juce::MemoryBlock bytes;
    juce::String problem;
    // Opening a FIFO for reading normally waits for a writer, so the call runs under a guard that
    // keeps a mistake from hanging the test run.
    brindlex::test::runWithoutWaitingOnFifos ([&] { EXPECT_FALSE (readFileWithin (fifo, 1 << 20, bytes, &problem)); }, { fifo },
                                              "reading a FIFO");
    EXPECT_EQ (problem, "it is not a regular file");

    // The limit is inclusive: five bytes fit a limit of 5, and the next call refuses them at 4.
    ASSERT_TRUE (readFileWithin (folder / "small", 5, bytes, &problem));
    EXPECT_EQ (bytes.toString(), "12345");
    EXPECT_FALSE (readFileWithin (folder / "small", 4, bytes, &problem));
    EXPECT_EQ (problem, "it is larger than 4 bytes");
    // The block still held "12345" from the successful read, so a refusal must also empty it.
    EXPECT_EQ (bytes.getSize(), 0u);
    EXPECT_FALSE (readFileWithin (folder / "big", 1024, bytes, &problem));
    EXPECT_EQ (problem, "it is larger than 1 KB");
    EXPECT_FALSE (readFileWithin (folder.get(), 1024, bytes, &problem)) << "a folder";
    EXPECT_FALSE (readFileWithin (juce::File ("~nosuchuser-brindlex/x"), 1024, bytes, &problem));
    EXPECT_EQ (problem, "the path \"~nosuchuser-brindlex/x\" is not absolute");
}

TEST (FolderListing, NamesStayInsideTheirFolderAndPathsMustBeRooted)
{
    const juce::File folder ("/home/u/Presets");
    struct Case
    {
        const char* name;
        const char* expected; // empty: refused
    };
    // A refused name gives an empty juce::File, whose full path is "", so one comparison serves
    // both outcomes. A leading ~ is an ordinary character here and is not expanded to a home
    // folder.
    const Case cases[] = {
        { "Beat.rvlpreset", "/home/u/Presets/Beat.rvlpreset" },
        { "~Beat.rvlpreset", "/home/u/Presets/~Beat.rvlpreset" },
        { "~", "/home/u/Presets/~" },
        { "..", "" },
        { ".", "" },
        { "", "" },
        { "a/b", "" },
        { "/etc/passwd", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (childFileInside (folder, c.name).getFullPathName(), c.expected) << c.name;
    EXPECT_EQ (childFileInside (juce::File(), "x"), juce::File());

    EXPECT_EQ (fileForAbsolutePath ("/a/b.wav").getFullPathName(), "/a/b.wav");
    // Unlike a name inside a folder, a path beginning with ~/ is expanded to the user's home.
    EXPECT_EQ (fileForAbsolutePath ("~/b.wav"), juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("b.wav"));
    for (const char* notRooted : { "", "b.wav", "./b.wav", "~nosuchuser-brindlex/b.wav" })
        EXPECT_EQ (fileForAbsolutePath (notRooted), juce::File()) << notRooted;
}
} // namespace
