#include "library/SafeFileName.h"

#include <gtest/gtest.h>

namespace
{
using grovik::makeSafeFileName;

TEST (SafeFileName, TurnsNamesIntoFileNamesThatStayInTheirFolder)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        { "My Beat", "My Beat" },
        { "a.b", "a.b" },
        { "../../etc/passwd", "_.._etc_passwd" },
        { "a/b", "a_b" },
        { "a\\b", "a_b" },
        { "what?*<>|:\"", "what_______" },
        { "tab\there", "tab_here" },
        { "  spaced  ", "spaced" },
        { "...hidden", "hidden" },
        { "ends with dots...", "ends with dots" },
        { ".", "" },
        { "..", "" },
        { "   ", "" },
        { "", "" },
        { "Com1.drums", "Com1_.drums" },
        { "com1", "com1_" },
        { "NUL", "NUL_" },
        { "lpt9.x.y", "lpt9_.x.y" },
        { "COM0", "COM0" },
        { "CONSOLE", "CONSOLE" },
        { "Aux Beats", "Aux Beats" },
        { "Drum'n'Bass Song 1", "Drum'n'Bass Song 1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (makeSafeFileName (juce::String::fromUTF8 (c.name)), juce::String::fromUTF8 (c.expected)) << c.name;
}

TEST (SafeFileName, AddsTheExtensionAndAppliesTheDeviceRuleToTheWholeName)
{
    EXPECT_EQ (makeSafeFileName ("Beat", "rvlpreset"), "Beat.rvlpreset");
    EXPECT_EQ (makeSafeFileName ("Com1", "rvlpreset"), "Com1_.rvlpreset");
    EXPECT_EQ (makeSafeFileName ("a/b", "rvlpreset"), "a_b.rvlpreset");
    EXPECT_EQ (makeSafeFileName ("..", "rvlpreset"), "");
    EXPECT_EQ (makeSafeFileName ("", "rvlpreset"), "");
}

TEST (SafeFileName, LongNamesKeepTheirExtensionAndWholeCharacters)
{
    const auto longName = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 300); // two bytes each
    const auto plain = makeSafeFileName (longName);
    EXPECT_LE ((int) plain.getNumBytesAsUTF8(), 200);
    EXPECT_TRUE (plain.startsWith (juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9")));
    EXPECT_EQ (plain, juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), plain.length()));

    const auto withExtension = makeSafeFileName (longName, "rvlpreset");
    EXPECT_LE ((int) withExtension.getNumBytesAsUTF8(), 200);
    EXPECT_TRUE (withExtension.endsWith (".rvlpreset"));
}
TEST (SafeFileName, AHugeNameIsCutInTimeProportionalToItsLength)
{
    // A 600 KB motion file can carry a name this long. Cutting it one character at a time and
    // recounting the rest never finishes; the suite's time-out catches a return to that.
    const auto huge = "  " + juce::String::repeatedString ("ab/", 200000) + "  ...";
    ASSERT_EQ (huge.length(), 600007);

    EXPECT_EQ (makeSafeFileName (huge), juce::String::repeatedString ("ab_", 67).substring (0, 200));
    // 190 bytes of name leave room for ".rvmotion" and a device-name "_".
    EXPECT_EQ (makeSafeFileName (huge, "rvmotion"), juce::String::repeatedString ("ab_", 64).substring (0, 190) + ".rvmotion");
    // Cut at the limit, then the dots and blanks the cut left at the end are dropped too.
    EXPECT_EQ (makeSafeFileName (juce::String::repeatedString ("x", 198) + " ." + juce::String::repeatedString ("y", 600000)),
               juce::String::repeatedString ("x", 198));
}
} // namespace
