/*
 * Draws one pad and turns the mouse, drag and rename gestures on it into delegate calls, leaving
 * their effect to the delegate. zoneAt splits the pad into lock, badge and body, and its answer
 * steers clicks, the hover look and the tooltip alike. The display fields are plain values that
 * paint reads as they stand, so code that writes one must also ask for a repaint, and call
 * updateTooltip after a change of name or lock. A rename runs from beginRename through
 * finishRename to a later message that removes the editor and hands over the text.
 */
#include "ui/beats/BeatThumbnailViewV2.h"

#include "model/Fonts.h"
#include "ui/common/TextFieldFocus.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

#include <cmath>

namespace grovik
{
namespace
{
constexpr const char* padlockIcon =
    R"(<rect x="5" y="11" width="14" height="10" rx="2" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round"/>)"
    R"(<path d="M8 11V8a4 4 0 0 1 8 0v3" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round"/>)";

constexpr float cornerRadius = 6.0f;

int roundedWidth (const juce::Font& font, const juce::String& text)
{
    return juce::roundToInt (font.getStringWidthFloat (text));
}

// getIntValue alone would accept too much: it reads "3 files" as 3 and plain words as 0, which
// would pass for the first pad.
bool isDecimal (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}
} // namespace

BeatThumbnailViewV2::BeatThumbnailViewV2 (int index, BeatThumbnailViewV2Delegate* d)
    : padIndex (index), delegate (d)
{
    lockIcon.drawable = theme::makeSvgIcon (padlockIcon);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // paint asks isMouseOver for the outline and the lock icon, so entering and leaving must
    // repaint even when the hover zone stays the same.
    setRepaintsOnMouseActivity (true);
    // A pad shows its body tooltip from the start, not only after the mouse first moved.
    updateTooltip();
}

BeatThumbnailViewV2::~BeatThumbnailViewV2() = default;

// ---- Areas ---------------------------------------------------------------------------------

juce::Rectangle<int> BeatThumbnailViewV2::numberArea() const { return { 9, 5, getWidth() - 18, 20 }; }

// The name starts 6 pixels after the number, whose left margin is 9, and ends 9 pixels before the
// right edge. With a pad 100 wide and a number 10 wide, it gets x 25 and width 66, ending at 91.
juce::Rectangle<int> BeatThumbnailViewV2::nameArea() const
{
    const int n = roundedWidth (makeBoldFont (17.0f), juce::String (padIndex + 1));
    return { n + 15, 5, std::max (0, getWidth() - n - 24), 20 };
}

// The badge grows with its text, 5 pixels of padding on each side, but is at least 28 wide: a 12
// pixel text gives 28, a 30 pixel text gives 40.
juce::Rectangle<int> BeatThumbnailViewV2::badgeArea() const
{
    const int b = roundedWidth (makeSemiBoldFont (12.0f), noteName);
    return { 8, getHeight() - 24, std::max (28, b + 10), 17 };
}

juce::Rectangle<int> BeatThumbnailViewV2::lockHoverArea() const { return { getWidth() - 26, getHeight() - 24, 18, 18 }; }
juce::Rectangle<int> BeatThumbnailViewV2::lockIconArea() const { return { getWidth() - 24, getHeight() - 22, 14, 14 }; }
juce::Rectangle<int> BeatThumbnailViewV2::playMarkArea() const { return { getWidth() - 38, getHeight() - 21, 10, 12 }; }

int BeatThumbnailViewV2::zoneAt (juce::Point<int> p) const
{
    const int W = getWidth(), H = getHeight();
    // The bounds are strict, so on a pad of 100 by 59 the lock takes x 73 to 93 and y 34 to 54,
    // slightly more than the plate drawn for it. It is tested first and wins where a wide badge
    // reaches into it.
    if (p.x > W - 28 && p.x < W - 6 && p.y > H - 26 && p.y < H - 4)
        return lockZone;
    if (showsNoteBadge && badgeArea().expanded (2).contains (p))
        return badgeZone;
    return bodyZone;
}

// ---- Tooltip and rename --------------------------------------------------------------------

void BeatThumbnailViewV2::updateTooltip()
{
    // The result depends on the hover zone, lock state, name and pad width at the time of the
    // call. A name too wide for its area is cut off by paint, so the tooltip then gives it in full
    // above the usual text.
    if (hoverZone == lockZone)
        setTooltip (tooltipText (isLocked ? "pad.lock.on" : "pad.lock"));
    else if (hoverZone == badgeZone)
        setTooltip (tooltipText ("pad.note"));
    else if (padName.isNotEmpty() && makeSemiBoldFont (13.0f).getStringWidthFloat (padName) > (float) nameArea().getWidth())
        setTooltip (padName + "\n" + tooltipText ("pad.body"));
    else
        setTooltip (tooltipText ("pad.body"));
}

void BeatThumbnailViewV2::beginRename (std::function<void (const juce::String&)> onCommit)
{
    // The callback is kept until finishRename moves it out, and clearing the flag lets this new
    // rename be finished.
    renameCallback = std::move (onCommit);
    renameFinishing = false;

    renameEditor = std::make_unique<juce::TextEditor> ("padName");
    auto& editor = *renameEditor;
    editor.setFont (makeSemiBoldFont (13.0f));
    editor.setColour (juce::TextEditor::backgroundColourId, theme::colours::widgetBackground);
    editor.setColour (juce::TextEditor::textColourId, theme::colours::text);
    editor.setColour (juce::TextEditor::outlineColourId, theme::colours::outline);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, theme::colours::accent);
    editor.setIndents (4, 1);
    editor.setInputRestrictions (maxNameLength);
    editor.setTextToShowWhenEmpty ("Name", theme::colours::secondaryText);
    editor.setText (padName, false);
    editor.applyFontToAllText (makeSemiBoldFont (13.0f));
    editor.selectAll();
    editor.onReturnKey = [this] { finishRename (true); };
    editor.onFocusLost = [this] { finishRename (true); };
    editor.onEscapeKey = [this] { finishRename (false); };

    const auto area = nameArea();
    // The box starts 4 pixels left of the name area to make up for the 4 pixel indent, which keeps
    // the text about where paint draws the name. The right edge stays that of the name area.
    editor.setBounds (area.getX() - 4, area.getY() + (area.getHeight() - 19) / 2, area.getWidth() + 4, 19);
    addAndMakeVisible (editor);
    // Keyboard focus can only go to a component that is on screen.
    if (editor.isShowing())
        textfield::focus (editor);
    repaint();
}

void BeatThumbnailViewV2::finishRename (bool commit)
{
    // One finish can trigger another, as when the editor loses focus after Escape. The flag drops
    // the second call, so a cancel can't turn into a commit before the editor is gone.
    if (renameEditor == nullptr || renameFinishing)
        return;

    renameFinishing = true;
    // The text is copied now because the editor no longer exists when the callback runs.
    const auto text = renameEditor->getText();
    auto callback = std::move (renameCallback);
    renameCallback = nullptr;
    // The editor calls us from inside its own key or focus handling: it is destroyed later.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<BeatThumbnailViewV2> (this), commit, text,
                                      callback = std::move (callback)] {
        // The pad may be deleted before the message arrives; the rename is then dropped without a
        // callback.
        if (safe == nullptr)
            return;
        safe->renameEditor.reset();
        safe->renameFinishing = false;
        safe->repaint();
        // The callback comes last, when the editor is gone and the state is reset, so it may start
        // another rename. The text is passed on as typed, even when empty; padName is not changed
        // here.
        if (commit && callback)
            callback (text);
    });
}

// ---- Mouse ---------------------------------------------------------------------------------

void BeatThumbnailViewV2::mouseMove (const juce::MouseEvent& e)
{
    const int zone = zoneAt (e.getPosition());
    // The mouse moves far more often than it changes zone, so tooltip and repaint are left for a
    // real change.
    if (zone == hoverZone)
        return;
    hoverZone = zone;
    updateTooltip();
    repaint();
}

void BeatThumbnailViewV2::mouseExit (const juce::MouseEvent&)
{
    if (hoverZone == bodyZone)
        return;
    hoverZone = bodyZone;
    updateTooltip();
    repaint();
}

void BeatThumbnailViewV2::mouseDown (const juce::MouseEvent& e)
{
    // Reset on every press, before any return, because mouseDrag reports a drag once per press.
    dragStarted = false;
    mouseDownPosition = e.getPosition();
    if (delegate == nullptr)
        return;
    // The right button asks for the menu wherever it lands, even on the lock or the badge. The
    // other actions also fire on the press, not on the release.
    if (e.mods.isRightButtonDown())
    {
        delegate->onDidRequestPadMenu (padIndex);
        return;
    }
    switch (zoneAt (e.getPosition()))
    {
        case lockZone: delegate->onDidToggleLock (padIndex); break;
        case badgeZone: delegate->onDidTapNote (padIndex); break;
        default: delegate->onDidSelectPad (padIndex); break;
    }
}

void BeatThumbnailViewV2::mouseDrag (const juce::MouseEvent& e)
{
    // The distance is cut to whole pixels before the comparison: 12.9 counts as 12 and does
    // nothing, while a move of 12 across and 5 down is 13 and starts the drag.
    if ((int) e.position.getDistanceFrom (mouseDownPosition.toFloat()) < dragThreshold)
        return;
    if (dragStarted)
        return;
    dragStarted = true;
    if (delegate != nullptr)
        delegate->onDidStartDrag (padIndex);
}

// ---- Drop target ---------------------------------------------------------------------------

std::optional<int> BeatThumbnailViewV2::draggedPad (const SourceDetails& details) const
{
    const auto* source = dynamic_cast<const BeatThumbnailViewV2*> (details.sourceComponent.get());
    // The null test on the parent matters because two pads without a parent would otherwise
    // compare as being in the same bank.
    if (source == nullptr || source->getParentComponent() != getParentComponent() || getParentComponent() == nullptr)
        return std::nullopt;
    const auto text = details.description.toString();
    if (! isDecimal (text) || text.getIntValue() != source->padIndex)
        return std::nullopt;
    return source->padIndex;
}

bool BeatThumbnailViewV2::isInterestedInDragSource (const SourceDetails& details)
{
    // A pad refuses itself as a target, so dropping a pad back where it came from does nothing.
    const auto from = draggedPad (details);
    return from.has_value() && *from != padIndex;
}

void BeatThumbnailViewV2::itemDragEnter (const SourceDetails&)
{
    isDragOver = true;
    repaint();
}

void BeatThumbnailViewV2::itemDragExit (const SourceDetails&)
{
    isDragOver = false;
    repaint();
}

void BeatThumbnailViewV2::itemDropped (const SourceDetails& details)
{
    // The highlight is cleared before the source is checked, so it goes away whether or not the
    // drop is accepted.
    isDragOver = false;
    repaint();
    const auto from = draggedPad (details);
    if (from.has_value() && *from != padIndex && delegate != nullptr)
        delegate->onDidDropPad (*from, padIndex);
}

// ---- Painting ------------------------------------------------------------------------------

void BeatThumbnailViewV2::paint (juce::Graphics& g)
{
    using namespace theme;
    const int W = getWidth(), H = getHeight();
    // The rectangles are inset by half their stroke so that the outlines stay inside the pad. On a
    // width of 100, the 1 pixel stroke on r0 covers 0 to 1 at the left, and the 2 pixel stroke on
    // r1 covers 0 to 2.
    const juce::Rectangle<float> r0 (0.5f, 0.5f, (float) std::max (0, W - 1), (float) std::max (0, H - 1));
    const juce::Rectangle<float> r1 (1.0f, 1.0f, (float) std::max (0, W - 2), (float) std::max (0, H - 2));
    const bool flash = isQueued && isBeatFlash;
    // Passing true counts children too, so the pad keeps its hover look while the pointer is over
    // the rename editor.
    const bool mouseOver = isMouseOver (true);

    g.setColour (isEmpty ? colours::panelBackground : colours::widgetBackground);
    g.fillRoundedRectangle (r0, cornerRadius);
    if (isDragOver)
    {
        g.setColour (colours::hoverFill);
        g.fillRoundedRectangle (r0, cornerRadius);
    }
    if (flash)
    {
        g.setColour (colours::accentSoft);
        g.fillRoundedRectangle (r0, cornerRadius);
    }

    // Selection and flash share the thick accent outline. Without them the outline is thin, and
    // being queued outranks hovering when its colour is chosen.
    if (isSelected || flash)
    {
        g.setColour (colours::accent);
        g.drawRoundedRectangle (r1, cornerRadius, 2.0f);
    }
    else
    {
        g.setColour (isQueued ? colours::accent : (mouseOver || isDragOver) ? colours::secondaryText : colours::outline);
        g.drawRoundedRectangle (r0, cornerRadius, 1.0f);
    }

    g.setFont (makeBoldFont (17.0f));
    g.setColour (flash ? colours::accentStrong
                       : (isSelected || isQueued) ? colours::accent
                       : isEmpty ? colours::secondaryText : colours::text);
    g.drawText (juce::String (padIndex + 1), numberArea(), juce::Justification::centredLeft, false);

    if (isQueued && countdown > 0)
    {
        // The digit takes half the pad's height up to 30: a pad 59 high gives 29.5.
        g.setFont (makeBoldFont (std::min ((float) H * 0.5f, 30.0f)));
        g.setColour (flash ? colours::accentStrong : colours::accent);
        g.drawText (juce::String (countdown), getLocalBounds(), juce::Justification::centred, false);
    }

    if (padName.isNotEmpty() && renameEditor == nullptr)
    {
        g.setFont (makeSemiBoldFont (13.0f));
        g.setColour (isEmpty ? colours::secondaryText : colours::controlText);
        g.drawText (padName, nameArea(), juce::Justification::centredLeft, true);
    }

    if (showsNoteBadge)
    {
        const auto badge = badgeArea().toFloat();
        const bool hoverBadge = hoverZone == badgeZone;
        // The first match wins: a badge waiting to learn its note keeps the accent fill even under
        // the pointer.
        g.setColour (isNoteLearnTarget ? colours::accent
                     : hoverBadge      ? colours::outline
                     : isEmpty         ? colours::widgetBackground
                                       : colours::hoverFill);
        g.fillRoundedRectangle (badge, 3.0f);
        g.setFont (makeSemiBoldFont (12.0f));
        g.setColour (isNoteLearnTarget ? colours::textOnAccent : hoverBadge ? colours::text : colours::controlText);
        g.drawText (noteName, badge, juce::Justification::centred, false);
    }

    if (isPlaying)
    {
        const auto mark = playMarkArea().toFloat();
        juce::Path triangle;
        triangle.addTriangle (mark.getTopLeft(), mark.getBottomLeft(), { mark.getRight(), mark.getCentreY() });
        g.setColour (colours::accent);
        g.fillPath (triangle);
    }

    if (hoverZone == lockZone)
    {
        g.setColour (colours::hoverFill);
        g.fillRoundedRectangle (lockHoverArea().toFloat(), 3.0f);
    }
    // An unlocked pad shows its lock only under the mouse, in the weaker colour; a locked one
    // shows it all the time.
    if (isLocked || mouseOver)
        lockIcon.draw (g, lockIconArea().toFloat(), isLocked ? colours::text : colours::secondaryText, 0.0f);
}
} // namespace grovik
