#pragma once

// A step editor over a real processor and project, with the helpers the menu tests share: notes,
// track selection, the step range, a rendered pad, the undo history and the STEP tab's menu.

#include "../StepEditorRig.h"
#include "MenuOutline.h"

#include "ui/beats/SelectionMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace brindlex::test
{
using namespace grovik;

struct MenuRig : StepEditorRig
{
    juce::TemporaryFile renderedFile { ".wav" };

    int pad() const { return service.getSelectedBeatSlot(); }

    void selectTracks (std::vector<int> tracks)
    {
        service.exitTrackSelectionMode();
        for (int t : tracks)
            service.setTrackSelected (t, true);
    }

    void addNotes (int track, std::vector<int> steps)
    {
        for (int s : steps)
            service.setStepActive (track, s, true, true);
    }

    void setRange (int start, int end)
    {
        editor->setRegionMode (true);
        editor->overview.setSelectedStepRange (start, end);
    }

    void renderPad()
    {
        ASSERT_TRUE (renderedFile.getFile().replaceWithText ("RIFF"));
        service.renderedBeatFiles[pad()] = renderedFile.getFile().getFullPathName();
        ASSERT_TRUE (service.hasRenderedBeatFile (pad()));
    }

    std::vector<std::string> outline() { return outlineMenu (editor->_buildSelectionMenu().menu); }

    // The top level of the menu only, without the pattern submenus' entries.
    std::vector<std::string> topLevel()
    {
        std::vector<std::string> top;
        for (const auto& line : outline())
            if (line.rfind ("  ", 0) != 0)
                top.push_back (line);
        return top;
    }

    juce::String lastUndo() const { return service.undoManager->getUndoDescription(); }
    int undoCount() const { return service.undoManager->getUndoDescriptions().size(); }

    BeatEditorMenu openWithSeed (std::uint32_t seed, std::shared_ptr<SelectionMenu>* keep = nullptr)
    {
        auto context = std::make_shared<SelectionMenu> (*processor, service, editor->overview.hasSelectedStepRange(),
                                                        editor->overview.getSelectedStepRange(), seed);
        if (keep != nullptr)
            *keep = context;
        return SelectionMenu::build (context, *editor);
    }
};
} // namespace brindlex::test
