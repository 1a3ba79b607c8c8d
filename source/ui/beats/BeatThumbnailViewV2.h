#pragma once

#include "ui/theme/IconButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace grovik
{
// What a pad asks of its bank. Each call carries the pad's index.
class BeatThumbnailViewV2Delegate
{
public:
    virtual ~BeatThumbnailViewV2Delegate() = default;
    virtual void onDidSelectPad (int pad) = 0;
    virtual void onDidToggleLock (int pad) = 0;
    virtual void onDidTapNote (int pad) = 0;
    virtual void onDidStartDrag (int pad) = 0;
    virtual void onDidRequestPadMenu (int pad) = 0;
    virtual void onDidDropPad (int fromPad, int toPad) = 0;
};

// One of the sixteen beat pads: number, name, selection, queued countdown, the mark of the pad
// that sounds, empty and locked looks, and in MIDI mode the badge of the note that triggers it. It turns mouse gestures into
// delegate calls and hosts the inline rename editor; the bank writes its display fields.
class BeatThumbnailViewV2 : public juce::Component,
                            public juce::DragAndDropTarget,
                            public juce::SettableTooltipClient
{
public:
    enum Zone
    {
        bodyZone = 0,
        badgeZone = 1,
        lockZone = 2
    };

    static constexpr int dragThreshold = 13;
    static constexpr int maxNameLength = 24;

    BeatThumbnailViewV2 (int padIndex, BeatThumbnailViewV2Delegate* delegate);
    ~BeatThumbnailViewV2() override;

    // The pad a drag comes from, when it is a pad of the same bank as this one whose decimal
    // description names it; anything else (text, files, other components) is no pad at all.
    std::optional<int> draggedPad (const SourceDetails&) const;

    // Areas in the pad's own pixels.
    juce::Rectangle<int> numberArea() const;
    juce::Rectangle<int> nameArea() const;
    juce::Rectangle<int> badgeArea() const;
    juce::Rectangle<int> lockHoverArea() const;
    juce::Rectangle<int> lockIconArea() const;
    // The play mark, left of the lock.
    juce::Rectangle<int> playMarkArea() const;
    int zoneAt (juce::Point<int> p) const;

    void updateTooltip();
    void beginRename (std::function<void (const juce::String&)> onCommit);
    juce::TextEditor* getRenameEditor() const noexcept { return renameEditor.get(); }
    // Return or a lost focus commit, Escape cancels; a second finish before the first one ran
    // does nothing.
    void finishRename (bool commit);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    const int padIndex;
    BeatThumbnailViewV2Delegate* delegate;
    theme::SvgIcon lockIcon;
    juce::String noteName;
    juce::String padName;
    std::unique_ptr<juce::TextEditor> renameEditor;
    std::function<void (const juce::String&)> renameCallback;
    bool renameFinishing = false;
    juce::Point<int> mouseDownPosition;
    int hoverZone = bodyZone;
    bool dragStarted = false;
    bool isDragOver = false;
    bool isSelected = false;
    bool isQueued = false;
    bool isBeatFlash = false;
    int countdown = 0;
    // The sequencer plays this pad now (the transport runs). While another pad counts down to
    // start, this is the one still heard.
    bool isPlaying = false;
    bool isEmpty = true;
    bool isLocked = false;
    bool showsNoteBadge = false;
    bool isNoteLearnTarget = false;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (BeatThumbnailViewV2)
    JUCE_DECLARE_NON_COPYABLE (BeatThumbnailViewV2)
};
} // namespace grovik
