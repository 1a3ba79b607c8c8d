#include "model/Fonts.h"
#include "model/ProgramFolders.h"
#include "model/UserSettingsStore.h"

#include <gtest/gtest.h>

namespace
{
using grovik::UserSettingsStore;

juce::File settingsFile() { return grovik::getUserDataFolder().getChildFile ("Brindlex.settings"); }

class UserSettings : public ::testing::Test
{
protected:
    void SetUp() override { settingsFile().deleteFile(); }
    void TearDown() override { settingsFile().deleteFile(); }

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
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (UserSettings, ThemePreferenceTable)
{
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
        auto xml = juce::parseXML (settingsFile());
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->toString().contains (juce::String ("\"") + theme + "\"")) << theme;
    }
}

TEST (EmbeddedFonts, TypefacesLoadOnceAndMakeFontsOfTheGivenHeight)
{
    using namespace grovik::theme;
    for (const auto* face : { &fonts::regular(), &fonts::semiBold(), &fonts::bold() })
        ASSERT_NE (*face, nullptr);

    EXPECT_EQ (fonts::regular().get(), fonts::regular().get());
    EXPECT_NE (fonts::regular().get(), fonts::bold().get());

    const auto f = grovik::makeSemiBoldFont (17.0f);
    EXPECT_FLOAT_EQ (f.getHeight(), 17.0f);
    EXPECT_EQ (f.getTypefacePtr().get(), fonts::semiBold().get());
    EXPECT_TRUE (fonts::regular()->getName().containsIgnoreCase ("Roboto"));
    EXPECT_GT (grovik::makeBoldFont (20.0f).getStringWidthFloat ("KICK"), 0.0f);
}
} // namespace
