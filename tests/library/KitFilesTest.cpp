/*
 * Checks kit files from name to disk: how a display name becomes a file name, which XML counts as
 * a kit, and how kits are listed, saved, saved over and renamed. The fixture deletes the user kits
 * folder around its tests, so each starts with no user kits and can count files exactly. Tests put
 * files there raw or through saveKit, fetch entries again through listKits, and read the result
 * back with JUCE's parser. A refusal shows as juce::File() or nullptr, and where a file was at
 * stake its old content is checked too.
 */
#include "library/KitFiles.h"

#include "FifoGuard.h"
#include "FileSizeLimit.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;

// Works in the folder that the kit functions themselves use, not in a folder passed to them, so
// tests built on it share one place on disk and must not run at the same time in the same
// environment.
struct KitFilesFixture : ::testing::Test
{
    juce::File folder = kit::getUserKitsFolder();

    void SetUp() override
    {
        // An empty path ends SetUp here, before the recursive delete on the next line.
        ASSERT_NE (folder, juce::File());
        // Removes the folder itself, not just its contents. Tests may therefore start by asserting
        // that it does not exist, and the first save has to create it.
        folder.deleteRecursively();
    }
    void TearDown() override { folder.deleteRecursively(); }

    // Writes text past saveKit, so a test can place files that saveKit would not produce: another
    // root element, cut-off XML, a file name unrelated to the kit's name. The folder is created
    // here because SetUp removed it.
    juce::File writeFile (const juce::String& fileName, const juce::String& text)
    {
        folder.createDirectory();
        auto f = folder.getChildFile (fileName);
        f.replaceWithText (text);
        return f;
    }

    // The smallest body the save tests need. It carries no name, since saving sets that, and the
    // marker on its Track tells which of several bodies ended up in a file.
    static std::unique_ptr<juce::XmlElement> kitBody (const juce::String& marker = "a")
    {
        auto xml = std::make_unique<juce::XmlElement> ("BrindlexKit");
        xml->setAttribute ("version", "1");
        xml->createNewChildElement ("Track")->setAttribute ("marker", marker);
        return xml;
    }

    // Lists the folder anew at each call and keeps the order of listKits, so it shows the state on
    // disk after the latest save or rename.
    std::vector<kit::Entry> userKits() const
    {
        std::vector<kit::Entry> users;
        for (auto& e : kit::listKits())
            if (! e.isFactory)
                users.push_back (e);
        return users;
    }

    // Compares the name exactly, case included, so "Beat" and "beat" are different here. Without a
    // match it returns a default Entry; some callers check the entry's file before going on.
    kit::Entry userKitNamed (const juce::String& name) const
    {
        for (auto& e : userKits())
            if (e.name == name)
                return e;
        return {};
    }
};

// The cases fix how the rules combine. "  My:Kit?  " loses its outer spaces and has ':' and '?'
// replaced, giving "My_Kit_". A name with nothing left becomes "Kit". A device name is recognised
// by the part before the first dot, so "Com1.drums" gets its underscore there, while "COM10" is no
// device name and stays.
TEST (KitFileNames, AreMadeByTheOneSanitiserAndAvoidDeviceNames)
{
    const struct
    {
        juce::String name, expected;
    } cases[] = {
        { "  My:Kit?  ", "My_Kit_" },
        { "a/b\\c", "a_b_c" },
        { "tab\there", "tab_here" },
        { "...", "Kit" },
        { "   ", "Kit" },
        { "", "Kit" },
        { ". hidden .", "hidden" },
        { "con", "con_" },
        { "LPT9", "LPT9_" },
        { "Com1.drums", "Com1_.drums" },
        { "COM10", "COM10" },
        { "Console", "Console" },
        { "Deep Kit 2", "Deep Kit 2" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (kit::makeFileName (c.name), c.expected) << c.name;

    // 150 characters are cut to the first 100. In the next case character 100 is the dot, which is
    // then trimmed, leaving 99.
    const auto longName = juce::String::repeatedString ("k", 150);
    EXPECT_EQ (kit::makeFileName (longName), longName.substring (0, 100));
    // A cut that ends on a dot or space does not leave it at the end of the file name.
    EXPECT_EQ (kit::makeFileName (juce::String::repeatedString ("k", 99) + ". tail"), juce::String::repeatedString ("k", 99));

    // Windows reserves CON, PRN, AUX and NUL plus COM1 to COM9 and LPT1 to LPT9: 4 + 9 + 9 = 22.
    // Each is tried in lower case, as the reservation ignores case.
    EXPECT_EQ (kit::deviceFileNames().size(), 22);
    for (const auto& device : kit::deviceFileNames())
        EXPECT_EQ (kit::makeFileName (device.toLowerCase()), device.toLowerCase() + "_");
}

TEST (KitXml, OnlyXmlWithTheKitRootIsAKit)
{
    EXPECT_NE (kit::parseKitXml ("<BrindlexKit version=\"1\"/>"), nullptr);
    // The root tag is matched without regard to case, and the version attribute is not required.
    EXPECT_NE (kit::parseKitXml ("<brindlexkit/>"), nullptr);
    EXPECT_EQ (kit::parseKitXml ("<ProjectState/>"), nullptr);
    EXPECT_EQ (kit::parseKitXml ("not xml at all"), nullptr);
    EXPECT_EQ (kit::parseKitXml (""), nullptr);
    // Cut off part-way or unbalanced: refused, though a lenient parser makes an element of it.
    EXPECT_EQ (kit::parseKitXml ("<BrindlexKit name="), nullptr);
    // Complete tags are not enough: here the root is never closed, and in the next case the Track
    // is not closed before its parent ends.
    EXPECT_EQ (kit::parseKitXml ("<BrindlexKit><Track index=\"0\"/>"), nullptr);
    EXPECT_EQ (kit::parseKitXml ("<BrindlexKit><Track></BrindlexKit>"), nullptr);

}

TEST_F (KitFilesFixture, FactoryKitsComeFirstInTheirOrderAndAreNeverSavedWithIt)
{
    const auto entries = kit::listKits();
    // The user folder is empty at this point, so these are the built-in kits. The assertion stops
    // the test before entries[0] to entries[2] are indexed.
    ASSERT_GE (entries.size(), 3u);
    EXPECT_EQ (entries[0].name, "LowMass");
    EXPECT_EQ (entries[1].name, "TightCircuit");
    EXPECT_EQ (entries[2].name, "Gremlin");
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (entries[(size_t) i].isFactory);
        // A factory entry has a resource name and no file. For a user kit it is the other way
        // round, as the listing test below checks.
        EXPECT_EQ (entries[(size_t) i].file, juce::File());
        ASSERT_NE (entries[(size_t) i].resourceName, nullptr);
        EXPECT_TRUE (juce::String (entries[(size_t) i].resourceName).endsWith ("_rvkit_sealed"));
    }

    // A saved kit carries version 1 and no order, even when it came from a factory kit.
    auto factory = kit::loadKitXml (entries[0]);
    ASSERT_NE (factory, nullptr);
    // Establishes that there is an order to lose; without this, its absence from the saved file
    // would prove nothing.
    EXPECT_TRUE (factory->hasAttribute ("order"));
    // saveKit takes over the element, so factory is empty afterwards. The name is trimmed both for
    // the file name and for the name attribute.
    const auto file = kit::saveKit (std::move (factory), "  My Low  ");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileName(), "My Low.rvkit");
    const auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("name"), "My Low");
    EXPECT_EQ (saved->getStringAttribute ("version"), "1");
    EXPECT_FALSE (saved->hasAttribute ("order"));

    // JUCE's default text form: declaration, CR LF line ends.
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // Once the CR LF pairs are removed, a line feed that stood alone anywhere in the file would
    // still be there.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
}

TEST_F (KitFilesFixture, UserKitsListInNaturalOrderUnderTheirNameOrFileName)
{
    // The file names run against the display names: a.rvkit and b.rvkit hold "Kit 9" and "kit 10".
    // Natural order puts 9 before 10, where a plain text comparison would put '1' before '9'.
    writeFile ("b.rvkit", "<BrindlexKit name=\"kit 10\"/>");
    writeFile ("a.rvkit", "<BrindlexKit name=\"Kit 9\"/>");
    writeFile ("Nameless One.rvkit", "<BrindlexKit version=\"1\"/>");
    // Neither the extension nor the root tag needs a particular case to be listed.
    writeFile ("upper.RVKIT", "<brindlexkit name=\"alpha\"/>");
    // From here on come the files that must stay out: another root element, XML cut off part-way,
    // another extension, and a kit in a subfolder, which shows that the listing does not descend.
    writeFile ("foreign.rvkit", "<ProjectState/>");
    writeFile ("broken.rvkit", "<BrindlexKit name=\"cut off\"><Track index=\"0\"");
    writeFile ("notes.txt", "<BrindlexKit name=\"text file\"/>");
    folder.getChildFile ("sub").createDirectory();
    folder.getChildFile ("sub").getChildFile ("deep.rvkit").replaceWithText ("<BrindlexKit name=\"deep\"/>");

    juce::StringArray names;
    for (const auto& e : userKits())
        names.add (e.name);
    EXPECT_EQ (names.joinIntoString ("|"), "alpha|Kit 9|kit 10|Nameless One");

    const auto nameless = userKitNamed ("Nameless One");
    EXPECT_EQ (nameless.file.getFileName(), "Nameless One.rvkit");
    EXPECT_EQ (nameless.resourceName, nullptr);
    EXPECT_NE (kit::loadKitXml (nameless), nullptr);
}

// A name is taken when it matches a display name, or when the file name made from it matches an
// existing file. "boom:room" is free because it becomes "boom_room", which differs from "Boom
// Room".
TEST_F (KitFilesFixture, NamesAreTakenByDisplayNameOrFileNameIgnoringCase)
{
    writeFile ("Boom Room.rvkit", "<BrindlexKit name=\"Basement\"/>");
    writeFile ("Com1_.drums.rvkit", "<BrindlexKit name=\"Device\"/>");
    const auto entries = kit::listKits();
    const auto basement = userKitNamed ("Basement");
    const auto lowMass = entries[0];

    const struct
    {
        juce::String name;
        // The entry being edited, which does not block its own name. The cases pass copies rather
        // than elements of entries, so it has to be recognised by its content and not by its
        // address.
        const kit::Entry* ignore;
        bool taken;
    } cases[] = {
        { "  basement ", nullptr, true },      // display name, case and spaces aside
        { "BOOM ROOM", nullptr, true },        // the file of another kit, whatever its display name
        { "boom:room", nullptr, false },
        { "com1.drums", nullptr, true },       // the same safe file name
        { "lowmass", nullptr, true },          // factory display name
        { "Basement", &basement, false },      // the edited kit itself
        { "Boom Room", &basement, false },
        { "LowMass", &lowMass, false },
        { "LowMass", &basement, true },
        { "Fresh", nullptr, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (kit::isNameTaken (c.name, entries, c.ignore), c.taken) << c.name;
}

TEST_F (KitFilesFixture, SavingReplacesOnlyTheSameKitsFile)
{
    ASSERT_EQ (kit::getUserKitsFolder().exists(), false);
    const auto first = kit::saveKit (kitBody ("1"), "Deep");
    ASSERT_TRUE (first.existsAsFile());

    // The same kit again (any case of its name) replaces its own file.
    const auto again = kit::saveKit (kitBody ("2"), "deep");
    // The file keeps the path from the first save; only the name attribute inside changes to
    // "deep".
    EXPECT_EQ (again, first);
    EXPECT_EQ (juce::parseXML (first)->getChildByName ("Track")->getStringAttribute ("marker"), "2");
    EXPECT_EQ (juce::parseXML (first)->getStringAttribute ("name"), "deep");

    // Two names that come out as one file name never replace each other.
    ASSERT_TRUE (kit::saveKit (kitBody ("3"), "a/b").existsAsFile());
    // Both names give a_b.rvkit, but the kit already there is called "a/b", so this save is
    // refused and that file stays.
    EXPECT_EQ (kit::saveKit (kitBody ("4"), "a_b"), juce::File());
    EXPECT_EQ (juce::parseXML (folder.getChildFile ("a_b.rvkit"))->getStringAttribute ("name"), "a/b");

    // Nor does a kit save replace a file that is not a kit.
    writeFile ("Other.rvkit", "plain text");
    EXPECT_EQ (kit::saveKit (kitBody(), "Other"), juce::File());
    EXPECT_EQ (folder.getChildFile ("Other.rvkit").loadFileAsString(), "plain text");

    EXPECT_EQ (kit::saveKit (nullptr, "Nothing"), juce::File());
}

TEST_F (KitFilesFixture, AFullDiskKeepsTheKitFileItWouldReplace)
{
    // A kit saved while there is room is the one that the three failing operations below must
    // leave untouched.
    const auto file = kit::saveKit (kitBody ("kept"), "Deep");
    ASSERT_TRUE (file.existsAsFile());
    const auto before = file.loadFileAsString();
    const auto entry = userKitNamed ("Deep");
    // The entry has to belong to this file, or the failures below would say nothing about it.
    ASSERT_EQ (entry.file, file);

    // With 0 bytes nothing can be written. With 100 a write can begin but a whole kit does not
    // fit, which is the case that could leave half a file behind.
    for (const rlim_t room : { (rlim_t) 0, (rlim_t) 100 })
    {
        const brindlex::test::ScopedFileSizeLimit full (room);
        // If the limit were not in force, the calls below would succeed and the failure would
        // point at the kit code instead of the setup.
        ASSERT_TRUE (full.isActive());
        EXPECT_EQ (kit::saveKit (kitBody ("lost"), "Deep"), juce::File()) << "room for " << room << " bytes";
        EXPECT_EQ (kit::saveKitOver (entry, kitBody ("lost")), juce::File()) << "room for " << room << " bytes";
        EXPECT_EQ (kit::renameKit (entry, "Deeper"), juce::File()) << "room for " << room << " bytes";
    }
    EXPECT_EQ (file.loadFileAsString(), before) << "never a cut-off kit";
    // One file means that no partial or temporary file stayed behind and that the rename created
    // no Deeper.rvkit.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

// A FIFO once froze the kit list for ever, and a 300 MB file cost seconds and hundreds of
// megabytes at every listing. Only regular files of a kit's size are read; the rest are left out
// with their reason, and the list returns at once.
TEST_F (KitFilesFixture, PipesHugeFilesAndUnreadableNamesAreLeftOutWithTheirReason)
{
    writeFile ("Good.rvkit", R"(<BrindlexKit name="Good" version="1"/>)");
    writeFile ("junk.rvkit", "plain text");
    const auto pipe = brindlex::test::makeFifo (folder.getChildFile ("pipe.rvkit"));
    {
        // Seeks to 300 << 20 = 314,572,800 and writes one byte, so the file has its full length
        // without 300 MB being written. The block closes the stream before the folder is listed.
        juce::FileOutputStream huge (folder.getChildFile ("huge.rvkit"));
        ASSERT_TRUE (huge.setPosition (300 << 20) && huge.writeByte (0));
    }
    // The byte F6 on its own is not valid UTF-8, and juce::String holds Unicode text, so the path
    // is built as a std::string and the file gets its name through rename().
    const auto raw = folder.getFullPathName().toStdString() + "/Kr\xf6te.rvkit";
    ASSERT_TRUE (folder.getChildFile ("Good.rvkit").copyFileTo (folder.getChildFile ("copy")));
    ASSERT_EQ (::rename (folder.getChildFile ("copy").getFullPathName().toRawUTF8(), raw.c_str()), 0);

    std::vector<kit::Entry> entries;
    std::vector<LeftOutFile> leftOut;
    brindlex::test::runWithoutWaitingOnFifos ([&] { entries = kit::listKits (&leftOut); }, { pipe }, "the kit list");
    juce::StringArray users;
    for (const auto& e : entries)
        if (! e.isFactory)
            users.add (e.name);
    EXPECT_EQ (users, juce::StringArray ("Good"));

    juce::StringArray reasons;
    for (const auto& f : leftOut)
        reasons.add (f.name + ": " + f.reason);
    // The invalid byte is shown as U+FFFD, whose UTF-8 form is EF BF BD. The comparison also fixes
    // the order in which the files are reported.
    EXPECT_EQ (reasons, juce::StringArray (juce::String::fromUTF8 ("Kr\xef\xbf\xbdte.rvkit: its name is not valid UTF-8; rename the file to list it"),
                                           "huge.rvkit: it is larger than 1 MB", "junk.rvkit: it is not a kit",
                                           "pipe.rvkit: it is not a regular file"));

    // Saving under a name whose file is a pipe neither blocks nor replaces it.
    brindlex::test::runWithoutWaitingOnFifos ([&] { EXPECT_EQ (kit::saveKit (kitBody(), "pipe"), juce::File()); }, { pipe },
                                              "saving over a pipe");
}

// Saving over a listed kit writes the file the entry came from, whatever its file name.
TEST_F (KitFilesFixture, SavingOverAnEntryWritesItsOwnFileOnly)
{
    // The two names are crossed on purpose: the kit "Groove" lives in another file, while
    // Groove.rvkit holds a different kit. A save that derived its file from the entry's name would
    // hit the wrong one.
    writeFile ("from a friend.rvkit", R"(<BrindlexKit name="Groove" order="4"><Track marker="old"/></BrindlexKit>)");
    writeFile ("Groove.rvkit", R"(<BrindlexKit name="Other groove"><Track marker="other"/></BrindlexKit>)");
    const auto entry = userKitNamed ("Groove");
    ASSERT_EQ (entry.file.getFileName(), "from a friend.rvkit");

    EXPECT_EQ (kit::saveKitOver (entry, kitBody ("new")), entry.file);
    const auto saved = juce::parseXML (entry.file);
    // kitBody has no name, so this one comes from the entry. The order of the old file is gone
    // with the rest of its content.
    EXPECT_EQ (saved->getStringAttribute ("name"), "Groove");
    EXPECT_EQ (saved->getStringAttribute ("version"), "1");
    EXPECT_FALSE (saved->hasAttribute ("order"));
    EXPECT_EQ (saved->getChildByName ("Track")->getStringAttribute ("marker"), "new");
    EXPECT_EQ (juce::parseXML (folder.getChildFile ("Groove.rvkit"))->getStringAttribute ("name"), "Other groove");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2);

    // Shares its name with a listed user kit, so it is the factory flag that has to cause the
    // refusal.
    kit::Entry factory;
    factory.isFactory = true;
    factory.name = "Groove";
    EXPECT_EQ (kit::saveKitOver (factory, kitBody()), juce::File());
    EXPECT_EQ (kit::saveKitOver (entry, nullptr), juce::File());
}

// Entries are fetched again by name before each rename, because a successful rename changes both
// the name and the file that an earlier entry holds.
TEST_F (KitFilesFixture, RenamingMovesTheFileAndNeverOverwritesAnotherKit)
{
    const auto beat = kit::saveKit (kitBody ("beat"), "Beat");
    const auto other = kit::saveKit (kitBody ("other"), "Other");
    ASSERT_TRUE (beat.existsAsFile() && other.existsAsFile());

    // Onto another kit's file: refused, both files as they were.
    EXPECT_EQ (kit::renameKit (userKitNamed ("Beat"), "other"), juce::File());
    EXPECT_EQ (juce::parseXML (beat)->getStringAttribute ("name"), "Beat");
    EXPECT_EQ (juce::parseXML (other)->getStringAttribute ("name"), "Other");

    // Only the case: one file, under the new case, with the new name.
    const auto lower = kit::renameKit (userKitNamed ("Beat"), "beat");
    EXPECT_EQ (lower, folder.getChildFile ("beat.rvkit"));
    EXPECT_TRUE (lower.existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Beat.rvkit").exists());
    // Counts files of whatever name: two means that the change of case left neither a second copy
    // nor a temporary file next to Other.rvkit.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 2);
    EXPECT_EQ (juce::parseXML (lower)->getStringAttribute ("name"), "beat");

    // The same file name: only the display name changes.
    EXPECT_EQ (kit::renameKit (userKitNamed ("beat"), " beat "), lower);

    // A new name: the file moves.
    const auto moved = kit::renameKit (userKitNamed ("beat"), "Night Drive");
    EXPECT_EQ (moved, folder.getChildFile ("Night Drive.rvkit"));
    EXPECT_FALSE (lower.exists());
    // The marker shows that the body moved along with the new name.
    EXPECT_EQ (juce::parseXML (moved)->getChildByName ("Track")->getStringAttribute ("marker"), "beat");

    // Factory kits and unreadable files are not renamed.
    EXPECT_EQ (kit::renameKit (kit::listKits()[0], "Mine"), juce::File());
    // Not a factory kit, but its file does not exist, so there is nothing to read and rename.
    kit::Entry missing;
    missing.file = folder.getChildFile ("gone.rvkit");
    EXPECT_EQ (kit::renameKit (missing, "Mine"), juce::File());
}
} // namespace
