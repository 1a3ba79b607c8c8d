#pragma once

#include "model/ProjectStateService.h"
#include "ui/beats/MenuContext.h"

#include <memory>
#include <vector>

namespace grovik
{
// The FX tab's menu over the selected FX rows of the selected pad: copy, paste and clear their
// steps in the selected range (or the whole pattern). The copy lives in the project service, so
// it survives the menu.
class FxTabMenu
{
public:
    static constexpr int copyId = 1, pasteId = 2, clearId = 3;

    FxTabMenu (ProjectStateService&, std::vector<int> selectedRows, bool hasRegion, std::pair<int, int> range);

    static MenuModel build (std::shared_ptr<FxTabMenu> context, juce::Component& owner);
    void apply (int id);

    juce::String headerCaption() const;
    juce::String pasteCaption() const;

    std::vector<int> rows; // ascending, each 0..3
    MenuRange range;
    bool editable = true;
    int heldCount = 0;

private:
    ProjectStateService& service;
};
} // namespace grovik
