/*
 * Builds the popup menu for one track's notes and applies the chosen entry to the project. The
 * constructor fixes the pad, the range, the lanes and the step lists. _buildMenu() then fills
 * items alongside the menu, so that an entry's id is its position in items plus one, and apply()
 * looks the id up there. The menu's callback shares ownership of the context, which keeps items
 * alive until a choice is made.
 */
#include "ui/beats/ParamTabMenu.h"

#include <algorithm>

namespace grovik
{
namespace
{
constexpr int resetVelocity = 100;
constexpr int velocityLane = 0, timingLane = 1;
} // namespace

ParamTabMenu::ParamTabMenu (ProjectStateService& s, int trackToUse, std::vector<int> selectedLanes, bool hasRegion,
                            std::pair<int, int> selectedRange, std::uint32_t seedToUse)
    : service (s)
{
    // Later code indexes arrays by track without a test of its own, so it has to be in range from
    // here on.
    track = juce::jlimit (0, numTracks - 1, trackToUse);
    lanes = std::move (selectedLanes);
    // Sorting first lets unique() drop every repeat: {2, 0, 2} becomes {0, 2}. A size of 1 then
    // really means a single lane.
    std::sort (lanes.begin(), lanes.end());
    lanes.erase (std::unique (lanes.begin(), lanes.end()), lanes.end());
    range = MenuRange::capture (hasRegion, selectedRange);
    // Kept for apply(), so a choice still acts on this pad if another is selected in the meantime.
    pad = service.getSelectedBeatSlot();
    editable = ! service.hasRenderedBeatFile (pad);
    stepLists = buildTrackStepLists ({ track }, range.start, range.end);
    seed = seedToUse;
}

juce::String ParamTabMenu::laneName (int lane)
{
    static const char* names[] = { "Velocity", "Timing", "Ratchet" };
    return names[juce::jlimit (0, 2, lane)];
}

juce::String ParamTabMenu::headerCaption() const
{
    juce::StringArray names;
    for (int lane : lanes)
        names.add (laneName (lane).toLowerCase());
    return range.headerPrefix() + juce::String (makeTrackDisplayNames()[(size_t) track]) + " " + names.joinIntoString (", ");
}

std::vector<MenuOperation> ParamTabMenu::_laneOperations (int lane) const
{
    if (lane == velocityLane)
    {
        auto list = velocityMenuOperations (seed, true);
        list.push_back ({});
        list.push_back ({ "Reset (100)", makeSetVelocityOp (resetVelocity) });
        return list;
    }
    if (lane == timingLane)
        return timingMenuOperations (seed, "Quantize (on the grid)");
    // Any lane but 0 and 1 gets the ratchet list, in line with laneName(), which clamps higher
    // numbers to "Ratchet".
    return ratchetMenuOperations();
}

StepEditOp ParamTabMenu::_setAllOperation() const
{
    // Needs one lane, a range of exactly one step and an editable pad. An empty result makes
    // _buildMenu() leave the entry out.
    if (lanes.size() != 1 || range.end - range.start != 1 || ! editable)
        return {};
    const auto* beat = service.getBeatSlot (pad);
    if (beat == nullptr)
        return {};
    const auto& notes = beat->events[(size_t) track];
    const auto note = std::find_if (notes.begin(), notes.end(), [this] (const BeatEventV3& e) { return e.step == range.start; });
    if (note == notes.end())
        return {};

    // The note's own value becomes the value for all. A ratcheted note offers no timing to copy,
    // and a note without a ratchet makes the operation remove the others' ratchets.
    switch (lanes.front())
    {
        case velocityLane: return makeSetVelocityOp (note->velocity);
        case timingLane: return note->hasRatchet ? StepEditOp() : makeSetNudgeOp (note->nudge);
        default: return note->hasRatchet ? makeRatchetOp (note->ratchetCount) : makeRemoveRatchetsOp();
    }
}

juce::PopupMenu ParamTabMenu::_buildMenu()
{
    items.clear();
    juce::PopupMenu menu;
    menu.addSectionHeader (headerCaption());
    if (! editable)
        menu.addItem (renderedPadNoticeId, renderedPadNotice, false, false);

    if (auto setAll = _setAllOperation())
    {
        // The undo step gets the longer name, such as "Set all velocity", while the menu shows
        // only "Set all".
        items.push_back ({ "Set all " + laneName (lanes.front()).toLowerCase(), std::move (setAll), true });
        menu.addItem ((int) items.size(), "Set all", true, false);
        menu.addSeparator();
    }

    for (int lane : lanes)
    {
        juce::PopupMenu laneMenu;
        // A single lane puts its entries straight into the menu; several lanes get a submenu each.
        auto& target = lanes.size() == 1 ? menu : laneMenu;
        for (auto& entry : _laneOperations (lane))
        {
            if (! entry.operation)
            {
                target.addSeparator();
                continue;
            }
            // Stored before the menu entry is added, so the new size is its id. Separators take no
            // id, and disabled entries are numbered too.
            items.push_back ({ entry.text, std::move (entry.operation), false });
            target.addItem ((int) items.size(), entry.text, editable, false);
        }
        if (lanes.size() > 1)
            menu.addSubMenu (laneName (lane), laneMenu, editable);
    }
    return menu;
}

MenuModel ParamTabMenu::build (std::shared_ptr<ParamTabMenu> context, juce::Component& owner)
{
    auto menu = context->_buildMenu();
    return makeMenuModel (std::move (menu), owner, [context] (int id) { context->apply (id); });
}

void ParamTabMenu::apply (int id)
{
    // Also turns away 0, which JUCE gives for a dismissed menu, and the notice's id of -1.
    if (id < 1 || id > (int) items.size())
        return;
    const auto& item = items[(size_t) id - 1];
    // "Set all" collects the track's steps when it is chosen; the other entries use the lists
    // captured at opening.
    const auto steps = item.allNoteSteps ? buildNoteStepLists (service, pad, track) : stepLists;
    service.applyStepOperation (item.text, steps, item.operation, true, pad);
}
} // namespace grovik
