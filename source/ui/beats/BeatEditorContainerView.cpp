#include "ui/beats/BeatEditorContainerView.h"

#include "ui/theme/DrawingHelpers.h"

namespace grovik
{
namespace
{
constexpr const char* exportIcon =
    R"(<path d="M12 4v11M7.5 10.5L12 15l4.5-4.5M5 19h14" fill="none" stroke="currentColor" stroke-width="1.75" stroke-linecap="round" stroke-linejoin="round"/>)";
}

BeatEditorContainerView::BeatEditorContainerView (GrovikAudioProcessor& p, ProjectStateService& s, UserSettingsStore& u,
                                                  BeatEditorContainerViewDelegate* d)
    : GrovikComponent (p, s, u), exportButton ("exportButton", exportIcon), delegate (d)
{
    exportButton.onClick = [this] {
        if (delegate != nullptr)
            delegate->onDidTapExport();
    };
}

int BeatEditorContainerView::getSelectedFxPreset (int row) const
{
    return row >= 0 && row < 4 ? selectedFxPresets[(size_t) row] : 0;
}

void BeatEditorContainerView::setSelectedFxPreset (int row, int preset)
{
    if (row >= 0 && row < 4)
        selectedFxPresets[(size_t) row] = preset;
}

void BeatEditorContainerView::paint (juce::Graphics& g)
{
    theme::drawPanel (g, getLocalBounds(), 12.0f);
}
} // namespace grovik
