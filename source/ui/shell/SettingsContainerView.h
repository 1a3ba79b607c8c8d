#pragma once

#include "ui/shell/AboutComponent.h"

#include <memory>

namespace grovik
{
// The dimmed layer over the editor that holds the settings card in its middle and takes itself
// out of its parent on a click outside the card. Its owner keeps it until it opens the next one.
class SettingsContainerView : public juce::Component
{
public:
    SettingsContainerView (ProjectStateService&, GrovikAudioProcessor&, UserSettingsStore&);
    ~SettingsContainerView() override;

    AboutComponent& getCard() noexcept { return *card; }
    // Still showing in its parent: the editor opens a fresh panel after a theme change then.
    bool isOpen() const noexcept { return getParentComponent() != nullptr && isVisible(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    std::unique_ptr<AboutComponent> card;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsContainerView)
};
} // namespace grovik
