#pragma once

#include "export/AudioExportService.h"
#include "ui/shell/GrovikComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace grovik
{
class BeatThumbnailContainerViewDelegate
{
public:
    virtual ~BeatThumbnailContainerViewDelegate() = default;
    // A pad holding rendered audio became the selected or playing pad.
    virtual void onDidSelectPadSlot (int pad) = 0;
    virtual void onDidSelectPad (int pad) = 0;
};

// The pad bank's place in the root view. Until the pad bank itself is built this lays out
// sixteen empty pad places and draws an empty panel; what it does is what the root view and the
// export service rely on: selecting a pad in the project, and dropping a pad's rendered audio
// when the export service says it is stale.
class BeatThumbnailContainerView : public GrovikComponent,
                                   public juce::Component,
                                   public AudioExportService::Listener
{
public:
    static constexpr int padAreaHeight = 264;

    BeatThumbnailContainerView (GrovikAudioProcessor&, ProjectStateService&, UserSettingsStore&,
                                BeatThumbnailContainerViewDelegate*, AudioExportService*);
    ~BeatThumbnailContainerView() override;

    std::vector<juce::Component*> getPadViews();
    int getPadAreaHeight() const noexcept { return std::min (padAreaHeight, getHeight()); }
    // Makes the pad the project's selected pad (pads outside 0..15 are ignored).
    void onDidSelectPad (int pad);

    void onDidClearRenderedBeat (int pad) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    BeatThumbnailContainerViewDelegate* delegate;
    AudioExportService* exportService;
    std::array<juce::Component, 16> padViews;
};
} // namespace grovik
