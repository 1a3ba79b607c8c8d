// The editor changes the project only through the project service's operations and the
// processor's: no view reaches the undo history, the service's trees or its per-pad arrays.
// A view that needs more gets an operation, not a back door.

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
} // namespace

TEST (EditorBackDoors, NoViewTouchesTheUndoHistoryTheServiceTreesOrItsPadArrays)
{
    const auto uiRoot = juce::File (BRINDLEX_SOURCE_DIR).getChildFile ("source/ui");
    ASSERT_TRUE (uiRoot.getChildFile ("shell/RootViewV2.cpp").existsAsFile());
    const juce::StringArray words { "undoManager",  "UndoManager", "temporaryState",    "TemporaryStateTree",
                                    "getStateTree", "padTrims[",   "renderedBeatFiles[" };
    EXPECT_EQ (findEditorLinesNaming (uiRoot, words).joinIntoString ("\n"), juce::String());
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
