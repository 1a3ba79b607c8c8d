// The editor's folders stack: the theme at the bottom, the widgets the screens share above it,
// the beat and the instrument screens above those (neither reaching into the other), and the
// root view on top. A source file may include its own folder and the folders below it only.

#include "TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <map>

namespace
{
// Each folder of source/ui with its level; folders of one level may not include each other.
const std::map<juce::String, int>& uiFolderLevels()
{
    static const std::map<juce::String, int> levels { { "theme", 0 },
                                                      { "common", 1 },
                                                      { "beats", 2 },
                                                      { "instrument", 2 },
                                                      { "shell", 3 } };
    return levels;
}

// Every include of a ui folder that breaks the order, as "file: line"; a folder missing from the
// table is reported too, so a new folder gets its place before anything includes it.
juce::StringArray findUiIncludesAgainstOrder (const juce::File& uiRoot)
{
    juce::StringArray faults;
    const auto& levels = uiFolderLevels();
    for (const auto& folder : uiRoot.findChildFiles (juce::File::findDirectories, false))
    {
        const auto own = levels.find (folder.getFileName());
        if (own == levels.end())
        {
            faults.add (folder.getFileName() + ": folder without a level");
            continue;
        }
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*.h;*.cpp"))
        {
            juce::StringArray lines;
            file.readLines (lines);
            for (const auto& line : lines)
            {
                const auto text = line.trim();
                if (! text.startsWith ("#include"))
                    continue;
                const auto target = text.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
                const auto where = file.getRelativePathFrom (uiRoot) + ": " + text;
                if (target.contains (".."))
                {
                    faults.add (where);
                    continue;
                }
                if (! target.startsWith ("ui/"))
                    continue;
                const auto targetFolder = target.fromFirstOccurrenceOf ("ui/", false, false).upToFirstOccurrenceOf ("/", false, false);
                if (targetFolder == own->first)
                    continue;
                const auto other = levels.find (targetFolder);
                if (other == levels.end() || other->second >= own->second)
                    faults.add (where);
            }
        }
    }
    return faults;
}

juce::File brindlexUiSourceRoot()
{
    return juce::File (BRINDLEX_SOURCE_DIR).getChildFile ("source/ui");
}
} // namespace

TEST (UiFolderOrder, EveryEditorSourceIncludesOnlyItsOwnFolderAndTheFoldersBelow)
{
    const auto uiRoot = brindlexUiSourceRoot();
    ASSERT_TRUE (uiRoot.getChildFile ("shell/RootViewV2.h").existsAsFile());
    EXPECT_EQ (findUiIncludesAgainstOrder (uiRoot).joinIntoString ("\n"), juce::String());
}

TEST (UiFolderOrder, ReportsUpwardSidewaysRelativeAndUnplacedIncludes)
{
    const auto root = juce::File (brindlex::test::privateRoot()).getChildFile ("ui-order").getNonexistentSibling();
    const auto write = [&root] (const char* path, const char* text) {
        const auto file = root.getChildFile (path);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text));
    };
    write ("theme/Palette.h", "#include \"model/Fonts.h\"\n");
    write ("common/Widget.h", "#include \"ui/theme/Palette.h\"\n");
    write ("beats/Pads.cpp", "#include \"ui/common/Widget.h\"\n#include \"ui/shell/RootViewV2.h\"\n");
    write ("instrument/Sound.cpp", "#include \"ui/beats/Pads.h\"\n#include \"../shell/Root.h\"\n");
    write ("shell/Root.cpp", "#include \"ui/beats/Pads.h\"\n#include \"ui/instrument/Sound.h\"\n");
    write ("extra/Thing.h", "\n");
    write ("theme/Look.cpp", "#include \"ui/common/Widget.h\"\n");

    auto faults = findUiIncludesAgainstOrder (root);
    faults.sort (false);
    EXPECT_EQ (faults.joinIntoString ("\n"),
               juce::StringArray ({ "beats/Pads.cpp: #include \"ui/shell/RootViewV2.h\"",
                                    "extra: folder without a level",
                                    "instrument/Sound.cpp: #include \"../shell/Root.h\"",
                                    "instrument/Sound.cpp: #include \"ui/beats/Pads.h\"",
                                    "theme/Look.cpp: #include \"ui/common/Widget.h\"" })
                   .joinIntoString ("\n"));
    root.deleteRecursively();
}
