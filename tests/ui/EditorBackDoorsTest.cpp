// The editor changes the project only through the project service's operations and the
// processor's: no view reaches the undo history, the service's trees or its per-pad arrays.
// A view that needs more gets an operation, not a back door.

#include "TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
// Every line of the editor's sources that names one of the words, as "file:line: text".
juce::StringArray findEditorLinesNaming (const juce::File& uiRoot, const juce::StringArray& words)
{
    juce::StringArray found;
    for (const auto& file : uiRoot.findChildFiles (juce::File::findFiles, true, "*.h;*.cpp"))
    {
        juce::StringArray lines;
        file.readLines (lines);
        for (int i = 0; i < lines.size(); ++i)
            for (const auto& word : words)
                if (lines[i].contains (word))
                    found.add (file.getRelativePathFrom (uiRoot) + ":" + juce::String (i + 1) + ": " + lines[i].trim());
    }
    return found;
}

// The calls that change a value tree. A name counts only as a call of its own (not the end of a
// longer name, and followed by its argument list), so a component's removeChildComponent or a
// helper named like one is not a tree write.
juce::StringArray findTreeWrites (const juce::File& uiRoot)
{
    static const juce::StringArray writers { "setProperty",     "setPropertyExcludingListener", "removeProperty",
                                             "removeAllProperties", "appendChild",               "addChild",
                                             "removeChild",     "removeAllChildren",            "moveChild",
                                             "copyPropertiesFrom", "copyPropertiesAndChildrenFrom" };
    const auto isNameChar = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_'; };
    juce::StringArray found;
    for (const auto& file : uiRoot.findChildFiles (juce::File::findFiles, true, "*.h;*.cpp"))
    {
        juce::StringArray lines;
        file.readLines (lines);
        for (int i = 0; i < lines.size(); ++i)
        {
            const auto& line = lines[i];
            bool writes = false;
            for (const auto& name : writers)
                for (int at = line.indexOf (name); at >= 0 && ! writes; at = line.indexOf (at + 1, name))
                {
                    int next = at + name.length();
                    while (next < line.length() && juce::CharacterFunctions::isWhitespace (line[next]))
                        ++next;
                    writes = (at == 0 || ! isNameChar (line[at - 1])) && next < line.length() && line[next] == '(';
                }
            if (writes)
                found.add (file.getRelativePathFrom (uiRoot) + ":" + juce::String (i + 1) + ": " + line.trim());
        }
    }
    return found;
}
} // namespace

TEST (EditorBackDoors, NoViewTouchesTheUndoHistoryTheServiceTreesOrItsPadArrays)
{
    const auto uiRoot = juce::File (BRINDLEX_SOURCE_DIR).getChildFile ("source/ui");
    ASSERT_TRUE (uiRoot.getChildFile ("shell/RootViewV2.cpp").existsAsFile());
    const juce::StringArray words { "undoManager",  "UndoManager", "temporaryState",    "TemporaryStateTree",
                                    "getStateTree", "padTrims[",   "renderedBeatFiles[" };
    EXPECT_EQ (findEditorLinesNaming (uiRoot, words).joinIntoString ("\n"), juce::String());
}

// Views write no value tree of the project: not its "ProjectState", not the track states, not the
// temporary trees. A setting without an undo step is an operation of the service too.
TEST (EditorBackDoors, NoViewWritesAProjectTree)
{
    const auto uiRoot = juce::File (BRINDLEX_SOURCE_DIR).getChildFile ("source/ui");
    ASSERT_TRUE (uiRoot.getChildFile ("shell/RootViewV2.cpp").existsAsFile());
    EXPECT_EQ (findTreeWrites (uiRoot).joinIntoString ("\n"), juce::String());
}

TEST (EditorBackDoors, TreeWritesAreFoundInEveryFormAndComponentCallsAreNot)
{
    const auto root = juce::File (brindlex::test::privateRoot()).getChildFile ("ui-tree-writes").getNonexistentSibling();
    const auto write = [&root] (const char* path, const char* text) {
        const auto file = root.getChildFile (path);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text));
    };
    write ("shell/Root.cpp", "    service.getProjectStateTree().setProperty (keys::padLayers, 3, nullptr);\n"
                             "    removeChildComponent (&panel);\n"
                             "    addChildComponent (panel);\n");
    write ("beats/Rows.cpp", "    state->removeProperty(\"IsTrackSelected\", nullptr);\n"
                             "    knob.getProperties().set (\"bipolar\", true);\n"
                             "    void _setPropertyOfRow (int row);\n");
    write ("instrument/Page.h", "    parent.appendChild (child, nullptr);\n"
                                "    if (tree.isValid()) tree.removeChild (0, nullptr);\n"
                                "    parent->removeChildComponent (this);\n");

    auto found = findTreeWrites (root);
    found.sort (false);
    EXPECT_EQ (found.joinIntoString ("\n"),
               juce::StringArray ({ "beats/Rows.cpp:1: state->removeProperty(\"IsTrackSelected\", nullptr);",
                                    "instrument/Page.h:1: parent.appendChild (child, nullptr);",
                                    "instrument/Page.h:2: if (tree.isValid()) tree.removeChild (0, nullptr);",
                                    "shell/Root.cpp:1: service.getProjectStateTree().setProperty (keys::padLayers, 3, nullptr);" })
                   .joinIntoString ("\n"));
    root.deleteRecursively();
}

// Views store into no atomic of the processor, its sequencer, its engines or its services: each
// such write is an operation of the processor (a bar jump, the EQ analyser's track, the own
// transport...). The one exception is MIDI learning, where the learning view arms the shared word
// with a store and disarms only its own value with a compare-and-swap, so that views never clear
// each other's learning.
TEST (EditorBackDoors, ViewsWriteTheAudioSideOnlyThroughOperationsExceptTheMidiLearnPair)
{
    const auto uiRoot = juce::File (BRINDLEX_SOURCE_DIR).getChildFile ("source/ui");
    juce::StringArray writes;
    for (const auto& line : findEditorLinesNaming (uiRoot, { ".store (", ".exchange (", "compare_exchange", ".fetch_", "getMutable" }))
        if (! line.contains ("midiLearnTarget") && ! line.contains ("lastNoteOn"))
            writes.add (line);
    EXPECT_EQ (writes.joinIntoString ("\n"), juce::String());
}

// Every menu of the editor is a menu model (its items and its handler) shown through
// showMenuModel: no view shows a menu its own way, so tests reach every menu's items and handler.
TEST (EditorBackDoors, EveryMenuIsShownThroughTheMenuModel)
{
    const auto uiRoot = juce::File (BRINDLEX_SOURCE_DIR).getChildFile ("source/ui");
    juce::StringArray elsewhere;
    for (const auto& line : findEditorLinesNaming (uiRoot, { "showMenuAsync", ".show (", ".showAt (" }))
        if (! line.startsWith ("theme/ControlLookAndFeels.") && ! line.startsWith ("common/MenuModel."))
            elsewhere.add (line);
    EXPECT_EQ (elsewhere.joinIntoString ("\n"), juce::String());
}
