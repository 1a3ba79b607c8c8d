// A track's pitch card opens from the track name's menu: the row has no room for a button of its
// own. The root view shows the card beside the name; the name stays outlined until it closes.

#include "ui/beats/BeatEditorContainerView.h"

namespace grovik
{
MenuModel BeatEditorContainerView::_buildTrackNameMenu (int track)
{
    auto selection = _buildSelectionMenu();
    MenuModel model;
    model.menu.addItem (pitchItemId, "Pitch...");
    model.menu.addSeparator();
    for (juce::PopupMenu::MenuItemIterator it (selection.menu); it.next();)
        model.menu.addItem (it.getItem());
    model.onResult = [safe = juce::Component::SafePointer<BeatEditorContainerView> (this), track,
                      forward = std::move (selection.onResult)] (int result) {
        if (result != pitchItemId)
        {
            if (forward)
                forward (result);
        }
        else if (auto* editor = safe.getComponent())
            editor->openTrackPitch (track);
    };
    return model;
}

void BeatEditorContainerView::openTrackPitch (int track)
{
    SingleTrackView* row = nullptr;
    for (auto& r : rows)
        if (r->getTrack() == track)
            row = r.get();
    if (row == nullptr || delegate == nullptr)
        return;
    // A card still open tells the requester while the new one opens; the name it outlines is
    // the old track's until then.
    delegate->onDidSelectTrackPitch (track, &row->nameButton, &pitchRequester);
    pitchRequester.track = track;
    row->setPitchCardOpen (true);
}

void BeatEditorContainerView::TrackPitchRequester::onDidDismissPitchSelector()
{
    for (auto& row : owner.rows)
        if (row->getTrack() == track)
            row->setPitchCardOpen (false);
    track = -1;
}
} // namespace grovik
