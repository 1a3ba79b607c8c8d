#include "ui/shell/GVMachineAudioProcessorEditor.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/ProjectStateService.h"
#include "model/ProjectTree.h"
#include "model/UserSettingsStore.h"
#include "ui/shell/OwnXErrors.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"

namespace grovik
{
// The processor's editor factory: the editor shell is the only place that knows the window.
juce::AudioProcessorEditor* createProcessorEditor (GrovikAudioProcessor& processor)
{
    // The palette of the saved theme, and the editor's half of a theme switch: the processor
    // stores the choice, the open editors repaint from the palette it applies here.
    theme::applyPalette (isLightTheme (processor.getUserSettings()) ? 1 : 0);
    processor.onUiThemeChanged = [] (bool light) {
        theme::applyPalette (light ? 1 : 0);
        theme::getSharedModeChanges()->sendChangeMessage();
    };
    return new GVMachineAudioProcessorEditor (processor, processor.getProjectStateService(), processor.getUserSettings());
}
} // namespace grovik

using namespace grovik;

GVMachineAudioProcessorEditor::Layout GVMachineAudioProcessorEditor::computeLayout (int w, int h)
{
    Layout layout;
    const float r = (float) w / (float) h;
    if (std::abs (r - aspectRatio) > aspectTolerance)
    {
        // Single precision, as the window has always computed it (1080 x 563 gives 1074).
        int targetW = w, targetH = h;
        if (r > aspectRatio)
            targetW = (int) ((float) h * aspectRatio);
        else
            targetH = (int) ((float) w / aspectRatio);
        targetW = juce::jlimit (537, 3222, targetW);
        targetH = juce::jlimit (281, 1689, targetH);
        if (targetW != w || targetH != h)
        {
            layout.resize = true;
            layout.width = targetW;
            layout.height = targetH;
            return layout;
        }
    }
    layout.width = w;
    layout.height = h;
    layout.scale = std::min ((float) h / (float) RootViewV2::designHeight, (float) w / (float) RootViewV2::designWidth);
    return layout;
}

juce::Rectangle<int> GVMachineAudioProcessorEditor::fitStoredSize (juce::Rectangle<int> stored, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return stored;
    // The window the stored size opens at, after the layout's correction of its ratio and limits.
    const auto layout = computeLayout (stored.getWidth(), stored.getHeight());
    if (layout.width <= area.getWidth() && layout.height <= area.getHeight())
        return stored;
    // Truncated as the layout truncates, so the layout keeps this size as it is.
    const int height = std::max (281, std::min ({ layout.height, area.getHeight(), (int) ((float) area.getWidth() / aspectRatio) }));
    const int width = std::max (537, (int) ((float) height * aspectRatio));
    return { width, height };
}

namespace
{
// The free area of the display under the pointer (where the window is about to open), else of the
// main display; empty without a display.
juce::Rectangle<int> screenAreaAtOpening()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (displays.getPrimaryDisplay() == nullptr)
        return {};
    const auto* display = displays.getDisplayForPoint (juce::Desktop::getMousePosition());
    return (display != nullptr ? display : displays.getPrimaryDisplay())->userArea;
}
} // namespace

GVMachineAudioProcessorEditor::GVMachineAudioProcessorEditor (GrovikAudioProcessor& p, ProjectStateService& s, UserSettingsStore& u)
    : juce::AudioProcessorEditor (p),
      lookAndFeel (theme::getSharedAppLookAndFeel()),
      modeChanges (theme::getSharedModeChanges()),
      processor (p),
      settings (u),
      projectService (s)
{
    // Before the editor has a window: an error of the plug-in's own requests never reaches the
    // host's X error handler.
    keepOwnXErrorsFromHost();

    constrainer.setMinimumSize (RootViewV2::designWidth, RootViewV2::designHeight);
    constrainer.setMaximumSize (3222, 1689);
    constrainer.setFixedAspectRatio (constrainerAspectRatio);
    // Hosts resize the window from their own frame within the same limits as the corner; a
    // smaller stored size still opens as it was stored (see computeLayout).
    setResizable (true, false);
    setConstrainer (&constrainer);

    storedSize = storedEditorSize (settings);
    fitWithin (screenAreaAtOpening());

    rootView = std::make_unique<RootViewV2> (processor, projectService, settings);
    addAndMakeVisible (*rootView);
    addAndMakeVisible (resizeCorner);
    resizeCorner.setAlwaysOnTop (true);
    resized();

    setLookAndFeel (lookAndFeel.get());
    tooltipWindow.setLookAndFeel (lookAndFeel.get());

    projectService.addTemporaryStateListener (this);
    projectService.addSuperTemporaryStateListener (this);
    modeChanges->addChangeListener (this);
    applyTooltipSetting();
}

GVMachineAudioProcessorEditor::~GVMachineAudioProcessorEditor()
{
    modeChanges->removeChangeListener (this);
    theme::clearLookAndFeelRecursively (*this);
    tooltipWindow.setLookAndFeel (nullptr);
    juce::PopupMenu::dismissAllActiveMenus();
    {
        // The size the window was last shown at (a window opened below half the design size has
        // only its current one). A window still at the size a smaller screen made it open at, up
        // to a host's rounding, keeps the stored size.
        const auto closedAt = shownSize.isEmpty() ? getLocalBounds() : shownSize;
        const bool keepStored = fittedSize.has_value() && std::abs (closedAt.getWidth() - fittedSize->getWidth()) <= fittedSizeSlack
                                && std::abs (closedAt.getHeight() - fittedSize->getHeight()) <= fittedSizeSlack;
        const juce::ScopedLock sl (settings.lock);
        auto& file = settings.getUserSettings();
        if (! keepStored)
        {
            file.setValue (UserSettingsStore::editorWidthKey, closedAt.getWidth());
            file.setValue (UserSettingsStore::editorHeightKey, closedAt.getHeight());
        }
        file.saveIfNeeded();
    }
    projectService.removeSuperTemporaryStateListener (this);
    projectService.removeTemporaryStateListener (this);
}

void GVMachineAudioProcessorEditor::fitWithin (juce::Rectangle<int> area)
{
    const auto size = fitStoredSize (storedSize, area);
    if (size == storedSize)
        fittedSize.reset();
    else
        fittedSize = size;
    setSize (size.getWidth(), size.getHeight());
}

// A host puts the editor into its window on its message thread. One that runs a message loop of
// its own hands that loop to its thread just before (JUCE's VST3 wrapper on Linux does so as the
// host attaches the editor's view): the processor notes the thread here, so an edit made at once
// is told to the host.
void GVMachineAudioProcessorEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();
    processor.noteMessageThread();
}

void GVMachineAudioProcessorEditor::resized()
{
    // A side below half the design size is a window collapsed, as a host collapses its own
    // (1 x 1, then 0 x 0) when it takes it away before it closes the editor: neither that size
    // nor the layout's enlargement of it is a size the window was shown at.
    const bool collapsed = getWidth() < RootViewV2::designWidth / 2 || getHeight() < RootViewV2::designHeight / 2;
    if (! collapsed && ! enlargingCollapsed)
        shownSize = getLocalBounds();
    if (rootView == nullptr)
        return;
    const auto layout = computeLayout (getWidth(), getHeight());
    if (layout.resize)
    {
        const juce::ScopedValueSetter<bool> enlarging (enlargingCollapsed, enlargingCollapsed || collapsed);
        setSize (layout.width, layout.height);
        return;
    }
    rootView->setBounds (0, 0, RootViewV2::designWidth, RootViewV2::designHeight);
    rootView->setTransform (juce::AffineTransform::scale (layout.scale));
    resizeCorner.setBounds (getWidth() - 16, getHeight() - 16, 16, 16);
}

void GVMachineAudioProcessorEditor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        handleTreeChange (tree.getType().toString(), property.toString());
        return;
    }
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<GVMachineAudioProcessorEditor> (this),
                                      type = tree.getType().toString(), name = property.toString()] {
        if (safe != nullptr)
            safe->handleTreeChange (type, name);
    });
}

void GVMachineAudioProcessorEditor::handleTreeChange (const juce::String& treeType, const juce::String& property)
{
    if (treeType == nodes::temporaryProjectState && property == keys::isTooltipEnabled)
        applyTooltipSetting();
}

void GVMachineAudioProcessorEditor::applyTooltipSetting()
{
    tooltipDelay = projectService.isTooltipEnabled() ? tooltipDelayOn : tooltipDelayOff;
    tooltipWindow.setMillisecondsBeforeTipAppears (tooltipDelay);
}

void GVMachineAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    juce::PopupMenu::dismissAllActiveMenus();
    lookAndFeel->applyPalette();
    const bool settingsShowing = rootView != nullptr && rootView->isSettingsPanelShowing();
    const bool kitsShowing = rootView != nullptr && rootView->isKitBrowserShowing();
    if (rootView != nullptr)
    {
        theme::clearLookAndFeelRecursively (*rootView);
        removeChildComponent (rootView.get());
        rootView.reset();
    }
    rootView = std::make_unique<RootViewV2> (processor, projectService, settings);
    addAndMakeVisible (*rootView);
    resizeCorner.toFront (false);
    resized();
    sendLookAndFeelChange();
    if (settingsShowing)
        rootView->openSettingsPanel();
    if (kitsShowing)
        rootView->openKitBrowser();
    repaint();
}
