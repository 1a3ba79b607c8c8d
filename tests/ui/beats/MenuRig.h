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

    void showLanes (int track, LockSlots lanes)
    {
        for (int lane = 0; lane < 4; ++lane)
            service.setLockLane (track, lane, lanes[(size_t) lane]);
    }
    void lock (int track, int param, std::vector<int> steps, std::uint8_t value)
    {
        std::vector<LockEdit> edits;
        for (int s : steps)
            edits.push_back ({ track, param, s, value });
        service.applyLockEdits (pad(), edits, "Lock", true);
    }
    int lockAt (int track, int param, int step) const
    {
        return getStepLock (service.getStepLocks (service.getSelectedBeatSlot()), track, param, step);
    }

    void renderPad()
    {
        ASSERT_TRUE (renderedFile.getFile().replaceWithText ("RIFF"));
        service.setRenderedBeatFile (pad(), renderedFile.getFile().getFullPathName());
        ASSERT_TRUE (service.hasRenderedBeatFile (pad()));
    }

    std::vector<std::string> outline() { return outlineMenu (editor->_buildSelectionMenu().menu); }

    // The top level of the menu only, without the pattern submenus' entries.
    std::vector<std::string> topLevel() { return outlineTopLevel (editor->_buildSelectionMenu().menu); }

    // A motion's index in a list by its name and length; -1 when the list lacks it.
    static int motionIndex (const std::vector<motion::Template>& list, const std::string& name, int bars)
    {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == name && list[i].bars == bars)
                return (int) i;
        return -1;
    }

    juce::String lastUndo() const { return service.getUndoManager().getUndoDescription(); }
    int undoCount() const { return service.getUndoManager().getUndoDescriptions().size(); }

    MenuModel openWithSeed (std::uint32_t seed, std::shared_ptr<SelectionMenu>* keep = nullptr)
    {
        auto context = std::make_shared<SelectionMenu> (*processor, service, editor->overview.hasSelectedStepRange(),
                                                        editor->overview.getSelectedStepRange(), seed);
        if (keep != nullptr)
            *keep = context;
        return SelectionMenu::build (context, *editor);
    }
};
} // namespace brindlex::test
