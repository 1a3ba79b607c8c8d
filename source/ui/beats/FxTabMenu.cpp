/*
 * Builds the menu for the selected FX rows and carries out the choice. The constructor records the
 * rows, the step range, whether the pad can be edited and how many rows are held. The build step
 * turns these into captions and enabled items, asking the service about the clipboard and effect
 * names, and the chosen id then goes to the service with the recorded rows and range.
 */
#include "ui/beats/FxTabMenu.h"

#include "ui/beats/MenuCaptions.h"

#include <algorithm>

namespace grovik
{
FxTabMenu::FxTabMenu (ProjectStateService& s, std::vector<int> selectedRows, bool hasRegion, std::pair<int, int> selectedRange)
    : service (s)
{
    rows = std::move (selectedRows);
    // Out-of-range rows must go before they index the held flags below, and sorting must precede
    // unique, which removes only adjacent duplicates: 2, 0, 2, 7 becomes 0, 2.
    rows.erase (std::remove_if (rows.begin(), rows.end(), [] (int r) { return r < 0 || r >= numFxRows; }), rows.end());
    std::sort (rows.begin(), rows.end());
    rows.erase (std::unique (rows.begin(), rows.end()), rows.end());

    range = MenuRange::capture (hasRegion, selectedRange);
    editable = ! service.hasRenderedBeatFile (service.getSelectedBeatSlot());
    const auto held = service.getHeldFxRows();
    heldCount = (int) std::count_if (rows.begin(), rows.end(), [&] (int r) { return held[(size_t) r]; });
}

juce::String FxTabMenu::headerCaption() const
{
    juce::String noun;
    // Comparing sizes is enough because the rows are distinct and in range.
    if ((int) rows.size() == numFxRows)
    {
        noun = "All FX rows";
    }
    else
    {
        const auto rack = service.getFxRack();
        juce::StringArray names;
        for (int r : rows)
            names.add (fxTypeName (rack.rowFx[(size_t) r])); // empty for an unknown effect
        noun = names.joinIntoString (", ");
    }

    auto text = range.headerPrefix() + noun;
    if (heldCount > 0)
        text << " (" << heldCount << " held)";
    return text;
}

juce::String FxTabMenu::pasteCaption() const
{
    const auto* clip = service.getFxRowClipboard();
    if (clip == nullptr || clip->rows.empty())
        return "Paste";
    const int count = (int) clip->rows.size();
    return "Paste " + juce::String (count) + (count == 1 ? " row (" : " rows (") + formatStepCount (clip->length) + ")";
}

MenuModel FxTabMenu::build (std::shared_ptr<FxTabMenu> context, juce::Component& owner)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (context->headerCaption());
    if (! context->editable)
        menu.addItem (renderedPadNoticeId, renderedPadNotice, false, false);
    menu.addItem (copyId, "Copy", true, false);
    menu.addItem (pasteId, context->pasteCaption(),
                  context->editable && ! context->service.getPastableFxRows (context->rows).empty(), false);
    // One row that is not held is enough to enable Clear. With all rows held, or none selected, it
    // stays disabled.
    menu.addItem (clearId, "Clear", context->editable && context->heldCount < (int) context->rows.size(), false);
    // The callback's shared pointer keeps the context alive until the choice is made.
    return makeMenuModel (std::move (menu), owner, [context] (int id) { context->apply (id); });
}

void FxTabMenu::apply (int id)
{
    switch (id)
    {
        case copyId: service.copyFxRows (rows, range.start, range.end); break;
        case pasteId: service.pasteFx (rows, range.pastePosition); break;
        case clearId: service.clearFx (rows, range.start, range.end); break;
        default: break;
    }
}
} // namespace grovik
