/*
 * Fetches the shared motion list, turns it into submenus by group and makes the lock operation for
 * a motion. An entry's id carries the motion's index in the vector the menu was built from, so the
 * id has to be resolved against that same list. Highlight reports start in an entry's paint and
 * reach the callback later, through the message queue.
 */
#include "ui/beats/MotionMenus.h"

#include "engine/GrovikAudioProcessor.h"
#include "library/MotionFiles.h"
#include "model/ProjectStateService.h"

#include <algorithm>

namespace grovik
{
juce::String leftOutMotionsMessage (const std::vector<LeftOutFile>& leftOut)
{
    const auto count = (int) leftOut.size();
    return juce::String (count) + (count == 1 ? " motion file" : " motion files") + " left out: "
           + motion::motionfolder::boundReason() + ".";
}

std::shared_ptr<const MotionList> loadMotionList (const juce::File& folder, ProjectStateService* reportTo)
{
    auto list = motion::sharedMotionList (folder);
    if (reportTo != nullptr)
    {
        juce::StringArray names;
        for (const auto& file : list->leftOut)
            names.add (file.name);
        // Called even when nothing was left out, with an empty text, since that call is what lets
        // the service clear an earlier notice.
        reportTo->reportLeftOutFiles (names, names.isEmpty() ? juce::String() : leftOutMotionsMessage (list->leftOut));
    }
    return list;
}

std::shared_ptr<const MotionList> loadMotionList (ProjectStateService* reportTo)
{
    return loadMotionList (motion::getMotionsFolder(), reportTo);
}

juce::String motionLabel (const motion::Template& t)
{
    return juce::String::fromUTF8 (t.name.c_str()) + "  (" + juce::String (t.bars) + (t.bars == 1 ? " bar)" : " bars)");
}

void buildMotionsSubmenu (juce::PopupMenu& menu, const std::vector<motion::Template>& templates, int barsWanted,
                          int firstItemId, bool enabled, std::function<void (int, bool)> onHighlight, std::uint32_t laneMask)
{
    // Groups keep the order in which they first appear in the templates, so the submenus follow
    // the list's own order.
    std::vector<std::string> groups;
    for (const auto& t : templates)
        if (std::find (groups.begin(), groups.end(), t.group) == groups.end())
            groups.push_back (t.group);

    const auto touchesMask = [laneMask] (const motion::Template& t) {
        if (laneMask == 0)
            return true;
        // The range test has to come before the shift, as shifting a 32-bit value by a negative
        // count or by 32 and more is undefined. Lane 3 is tested against the mask bit 8.
        return std::any_of (t.curves.begin(), t.curves.end(), [laneMask] (const motion::Curve& c) {
            return c.lane >= 0 && c.lane < 32 && (laneMask & (1u << (unsigned) c.lane)) != 0;
        });
    };

    for (const auto& group : groups)
    {
        juce::PopupMenu sub;
        // The first pass takes the motions of barsWanted bars and the second the rest, each in
        // list order. With barsWanted 2 and motions of 1, 2 and 4 bars, the entries come out as 2,
        // separator, 1, 4. A group without a fitting motion gets no separator.
        for (int pass = 0; pass < 2; ++pass)
        {
            if (pass == 1 && sub.getNumItems() > 0)
                sub.addSeparator();
            for (size_t i = 0; i < templates.size(); ++i)
            {
                const auto& t = templates[i];
                if (t.group != group || (t.bars == barsWanted) != (pass == 0))
                    continue;
                juce::PopupMenu::Item item (motionLabel (t));
                // The index counts over all the templates, not within the group: with firstItemId
                // 100, the motion at index 3 gets 103 wherever it is shown.
                item.itemID = firstItemId + (int) i;
                item.isEnabled = enabled && touchesMask (t);
                if (onHighlight)
                {
                    const int index = (int) i;
                    item.customComponent = new MotionMenuItem (item.text, [onHighlight, index] (bool on) { onHighlight (index, on); });
                }
                sub.addItem (std::move (item));
            }
        }
        menu.addSubMenu (juce::String::fromUTF8 (group.c_str()), sub, true);
    }
}

MotionMenuItem::MotionMenuItem (juce::String labelText, std::function<void (bool)> onHighlightChange)
    : juce::PopupMenu::CustomComponent (true), label (std::move (labelText)), onHighlight (std::move (onHighlightChange))
{
}

void MotionMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    getLookAndFeel().getIdealPopupMenuItemSize (label, false, -1, idealWidth, idealHeight);
}

void MotionMenuItem::paint (juce::Graphics& g)
{
    const bool highlighted = isItemHighlighted();
    // Only a change is reported, so repainting an entry in the same state posts nothing.
    if (highlighted != lastHighlighted)
    {
        lastHighlighted = highlighted;
        // The message copies the callback instead of capturing this, because the menu and its
        // entries may be gone when it runs.
        if (onHighlight)
            juce::MessageManager::callAsync ([report = onHighlight, highlighted] { report (highlighted); });
    }
    const auto* shownItem = getItem();
    getLookAndFeel().drawPopupMenuItem (g, getLocalBounds(), false, shownItem == nullptr || shownItem->isEnabled, highlighted, false,
                                        false, label, {}, nullptr, nullptr);
}

LockLaneOp makeMotionLockOp (const motion::Template& t, int startStep, GrovikAudioProcessor& processor)
{
    // The values are copied for every track now, so the returned operation needs no processor when
    // it runs and later sound changes don't alter its result.
    std::array<TrackLockValues, (size_t) numTracks> bases;
    for (int track = 0; track < numTracks; ++track)
        bases[(size_t) track] = processor.getParameters().trackLockValues (track);
    return [templ = t, startStep, bases] (locks::Lane& lane, int track, const std::vector<int>& steps) {
        // Each call makes its own applier from a copy of the template. The clamp only keeps the
        // index into bases in range; the applier gets the track as it came.
        const auto applier = motion::makeApplier (motion::Template (templ), startStep, bases[(size_t) juce::jlimit (0, numTracks - 1, track)]);
        applier (lane, track, steps);
    };
}
} // namespace grovik
