/*
 * Checks that user settings pass through the settings file in the per-user folder, that missing,
 * invalid or unreadable contents give the defaults, and that the embedded typefaces load. The
 * settings tests share one path, which the fixture clears before and after each of them, so they
 * must not run at the same time against the same folder. Values usually go in through one store,
 * whose destruction writes the file, and come back through a second store built afterwards, so
 * what is compared has been on disk. The lock is taken after the store is built and released
 * before it is destroyed.
 */
#include "model/Fonts.h"
#include "model/ProgramFolders.h"
#include "model/UserSettingsStore.h"

#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using grovik::UserSettingsStore;

juce::File settingsFile() { return grovik::getUserDataFolder().getChildFile ("Brindlex.settings"); }

class UserSettings : public ::testing::Test
{
protected:
    void SetUp() override { settingsFile().deleteFile(); }
    void TearDown() override { settingsFile().deleteFile(); }

    // Adds one value through a store that lives only for this call. The lock is declared after the
    // store, so it is released first, and the store's destructor then writes the file for the next
    // store to read.
    static void store (const juce::String& key, const juce::var& value)
    {
        UserSettingsStore s;
        const juce::ScopedLock sl (s.lock);
        s.getUserSettings().setValue (key, value);
    }
};

TEST_F (UserSettings, MissingFileGivesDefaults)
{
    UserSettingsStore s;
    EXPECT_FALSE (grovik::isLightTheme (s));
    EXPECT_EQ (grovik::storedEditorSize (s), juce::Rectangle<int> (1074, 563));
    // The store is still alive here, so this shows that opening it and reading defaults creates no
    // file.
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (UserSettings, ThemePreferenceTable)
{
    // The match is exact: another case, a trailing space or an empty value all give the dark
    // theme.
    struct Case { const char* stored; bool light; };
    for (const auto& c : { Case { "light", true }, Case { "dark", false }, Case { "Light", false },
                           Case { "LIGHT", false }, Case { "light ", false }, Case { "", false } })
    {
        store ("uiTheme", c.stored);
        UserSettingsStore s;
        EXPECT_EQ (grovik::isLightTheme (s), c.light) << '"' << c.stored << '"';
    }
}

TEST_F (UserSettings, ValuesSurviveTheStoreAndLandInThePerUserFolder)
{
    {
        UserSettingsStore s;
        const juce::ScopedLock sl (s.lock);
        s.getUserSettings().setValue ("uiTheme", "light");
        s.getUserSettings().setValue ("editorWidthV2", 1300);
        s.getUserSettings().setValue ("editorHeightV2", 700);
    } // destroying the store writes the file

    ASSERT_TRUE (settingsFile().existsAsFile());
    auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);

    UserSettingsStore s;
    EXPECT_TRUE (grovik::isLightTheme (s));
    EXPECT_EQ (grovik::storedEditorSize (s), juce::Rectangle<int> (1300, 700));
}

TEST_F (UserSettings, EditorSizeWithAZeroOrNegativeSideFallsBackToDefault)
{
    // One bad side discards the good one too: 1200 by 0 gives 1074 by 563, not 1200 by 563.
    struct Case { int w, h; };
    for (const auto& c : { Case { 1200, 0 }, Case { 0, 800 }, Case { -5, 600 } })
    {
        store ("editorWidthV2", c.w);
        store ("editorHeightV2", c.h);
        UserSettingsStore s;
        EXPECT_EQ (grovik::storedEditorSize (s), juce::Rectangle<int> (1074, 563)) << c.w << "x" << c.h;
    }
}

TEST_F (UserSettings, ImmediateSavesWriteEveryChange)
{
    UserSettingsStore s;
    for (const char* theme : { "light", "dark" })
    {
        const juce::ScopedLock sl (s.lock);
        s.getUserSettings().setValue ("uiTheme", theme);
        ASSERT_TRUE (s.getUserSettings().saveIfNeeded());
        // The file is read while the store is still open, so the explicit save must have written
        // it, not the destructor. The second pass shows that a change made after a save is saved
        // as well.
        auto xml = juce::parseXML (settingsFile());
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->toString().contains (juce::String ("\"") + theme + "\"")) << theme;
    }
}

TEST_F (UserSettings, AFullDiskKeepsTheSavedSettingsAndTheChangeStaysUnsaved)
{
    // A complete file has to be on disk first, so that the failed save below has something to
    // lose.
    store ("uiTheme", "light");
    const auto before = settingsFile().loadFileAsString();
    ASSERT_TRUE (before.contains ("light"));

    UserSettingsStore s;
    const juce::ScopedLock sl (s.lock);
    auto& settings = s.getUserSettings();
    settings.setValue ("uiTheme", "dark");
    {
        // The limit is too small for the settings text, so the save has to fail. It lasts only for
        // this inner scope, which lets the later save succeed.
        const brindlex::test::ScopedFileSizeLimit full (16);
        ASSERT_TRUE (full.isActive());
        EXPECT_FALSE (settings.saveIfNeeded());
    }
    EXPECT_EQ (settingsFile().loadFileAsString(), before) << "never an empty or cut-off file";
    EXPECT_TRUE (settings.needsToBeSaved());
    EXPECT_TRUE (settings.saveIfNeeded()) << "written once there is room again";
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("\"dark\""));
}

// Installs itself as JUCE's process-wide logger for its lifetime. JUCE does not own the logger, so
// it can live on the stack. The destructor leaves no logger set rather than restoring an earlier
// one, so two captures must not overlap.
struct LogCapture : juce::Logger
{
    juce::StringArray lines;
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
};

TEST_F (UserSettings, AFileThatDoesNotReadIsSetAsideAndTheSettingsStartFromTheDefaults)
{
    // 90,000 characters of opening tags, none closed: a parser that recurses for each element
    // would need 30,000 levels of stack.
    juce::String nested;
    for (int i = 0; i < 30000; ++i)
        nested << "<a>";
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const auto text = [] (const juce::String& t) { return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8()); };
    // The raw blocks give their lengths because they are not plain text: 12 characters of tag and
    // one stray byte make 13, and the binary one has zero bytes inside it. The case with another
    // root is well-formed and holds "light", yet the dark default is expected, so values under a
    // foreign root must not be picked up.
    const Case cases[] {
        // JUCE's own parser spins for ever on this one, 31 bytes.
        { "instruction then text", text ("<PROPERTIES><?x?>a</PROPERTIES>") },
        { "cut off after one byte", juce::MemoryBlock ("<PROPERTIES>\xff", 13) },
        { "30,000 nested elements", text ("<PROPERTIES>" + nested) },
        { "another root", text ("<SETTINGS><VALUE name=\"uiTheme\" val=\"light\"/></SETTINGS>") },
        { "binary", juce::MemoryBlock ("CPRP\x10\x00\x00\x00\x1f\x8b", 10) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto aside = settingsFile().getSiblingFile ("Brindlex.settings.unreadable");
        // A file left here by an earlier case or run could pass for the one this case sets aside.
        // The fixture clears only the settings file itself.
        aside.deleteFile();
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        // Built before the store so that it catches what the store logs on opening.
        LogCapture log;
        {
            UserSettingsStore s;
            EXPECT_FALSE (grovik::isLightTheme (s));
            EXPECT_EQ (grovik::storedEditorSize (s), juce::Rectangle<int> (1074, 563));
            EXPECT_EQ (s.getUserSettings().getSetAsideFile(), aside);
            // Setting the file aside leaves its place empty until a changed value is written at
            // the end of this scope.
            EXPECT_FALSE (settingsFile().exists());
            const juce::ScopedLock sl (s.lock);
            s.getUserSettings().setValue ("uiTheme", "light");
        }
        juce::MemoryBlock kept;
        ASSERT_TRUE (aside.loadFileAsData (kept));
        EXPECT_EQ (kept, c.bytes) << "the user's file is kept as it was";
        ASSERT_EQ (log.lines.size(), 1);
        EXPECT_TRUE (log.lines[0].contains (aside.getFullPathName())) << log.lines[0];

        UserSettingsStore again;
        EXPECT_TRUE (grovik::isLightTheme (again)) << "the new file is written and read";
        aside.deleteFile();
    }
}

// Opening a FIFO to read blocks until a writer appears, so a store that opened it would hang here.
// It is moved aside like an unreadable file, and the test deletes it there because the fixture
// does not.
TEST_F (UserSettings, AFifoInPlaceOfTheFileIsNeverOpened)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_EQ (::mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0600), 0);
    UserSettingsStore s;
    EXPECT_FALSE (grovik::isLightTheme (s));
    EXPECT_TRUE (s.getUserSettings().getSetAsideFile().exists());
    s.getUserSettings().getSetAsideFile().deleteFile();
}

TEST_F (UserSettings, ValuesThatLookLikeXmlAreKeptAsText)
{
    // An earlier writer stored such a value as a child element: it still reads.
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().replaceWithText ("<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"uiTheme\" val=\"light\"/>"
                                                 "<VALUE name=\"old\"><A b=\"1\"/></VALUE></PROPERTIES>"));
    // The same text makes JUCE's parser spin when it is a file's content, so as a value it has to
    // come back without being parsed as XML.
    const juce::String looksLikeXml = "<PROPERTIES><?x?>a</PROPERTIES>";
    {
        UserSettingsStore s;
        EXPECT_TRUE (grovik::isLightTheme (s));
        const juce::ScopedLock sl (s.lock);
        EXPECT_EQ (s.getUserSettings().getValue ("old"), "<A b=\"1\"/>");
        s.getUserSettings().setValue ("note", looksLikeXml);
        EXPECT_TRUE (s.getUserSettings().saveIfNeeded());
    }
    UserSettingsStore s;
    const juce::ScopedLock sl (s.lock);
    EXPECT_EQ (s.getUserSettings().getValue ("note"), looksLikeXml);
    EXPECT_TRUE (grovik::isLightTheme (s));
}

TEST (EmbeddedFonts, TypefacesLoadOnceAndMakeFontsOfTheGivenHeight)
{
    using namespace grovik::theme;
    // Pointers to the returned references let the loop check the shared typeface pointers
    // themselves without copying them.
    for (const auto* face : { &fonts::regular(), &fonts::semiBold(), &fonts::bold() })
        ASSERT_NE (*face, nullptr);

    EXPECT_EQ (fonts::regular().get(), fonts::regular().get());
    EXPECT_NE (fonts::regular().get(), fonts::bold().get());

    const auto f = grovik::makeSemiBoldFont (17.0f);
    EXPECT_FLOAT_EQ (f.getHeight(), 17.0f);
    // The font must use the embedded typeface object itself, not one that merely matches it by
    // name.
    EXPECT_EQ (f.getTypefacePtr().get(), fonts::semiBold().get());
    EXPECT_TRUE (fonts::regular()->getName().containsIgnoreCase ("Roboto"));
    EXPECT_GT (grovik::makeBoldFont (20.0f).getStringWidthFloat ("KICK"), 0.0f);
}
} // namespace
