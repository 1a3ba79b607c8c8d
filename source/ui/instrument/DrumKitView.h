#pragma once

#include "library/KitFiles.h"
#include "ui/theme/IconButtons.h"
#include "ui/theme/ListBoxes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace grovik
{
class GrovikAudioProcessor;

// The kit browser: the factory and user kits on the left (select, load, save, save as, rename,
// delete), the twelve tracks' samples with their locks and re-rolls on the right, the sound
// folder and the sources a generated kit draws from, and one status line along the bottom.
// Everything it shows comes from the processor; it follows kit changes through the processor's
// kit broadcaster and checks the edited mark four times a second. Its layout is fixed at
// 640 x 458 design pixels.
class DrumKitView : public juce::Component, public juce::Timer, public juce::ChangeListener
{
public:
    static constexpr int viewWidth = 640;
    static constexpr int viewHeight = 458;
    static constexpr int rowHeight = 22;
    static constexpr int headerCheckMs = 250;

    enum class RowKind
    {
        header = 0,
        kit = 1,
        placeholder = 2
    };
    struct Row
    {
        RowKind kind = RowKind::header;
        juce::String text;
        int entryIndex = -1;
        juce::String tooltip;
    };
    enum class NamingMode
    {
        none = 0,
        saveAs = 1,
        rename = 2
    };

    // One track's sample, with its lock and re-roll buttons.
    class TrackRow : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit TrackRow (int track);
        void update (juce::String name, bool missing, bool locked);
        void paint (juce::Graphics&) override;
        void resized() override;

        // The text the sample column shows ("No sample" when the track has none).
        juce::String sampleText() const;

        const int track;
        std::function<void()> onDidToggleLock, onDidRequestReroll;
        juce::String sampleName;
        bool missing = false;
        bool locked = false;
        theme::IconButton lockButton, rerollButton;
    };

    class ListModel : public juce::ListBoxModel
    {
    public:
        explicit ListModel (DrumKitView& view) : owner (view) {}
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        juce::String getTooltipForRow (int row) override;

        DrumKitView& owner;
        HoverableListBox* listBox = nullptr;
    };

    DrumKitView (GrovikAudioProcessor& processor, std::function<void()> onDidRequestClose);
    ~DrumKitView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // ---- The list, selection, loading and the header ------------------------------------------
    void refreshList();
    bool isCurrentKit (const kit::Entry&) const;
    bool isSelected (const kit::Entry&) const;
    void selectEntry (const kit::Entry&);
    // Pointers into `entries`, valid until the next refreshList.
    const kit::Entry* getSelectedUserKit() const;
    const kit::Entry* getCurrentUserKit() const;
    void loadEntry (const kit::Entry&);
    void refreshAll();
    void updateHeader();
    // The entry a list row stands for, or null for headers, the placeholder and bad rows.
    const kit::Entry* entryForRow (int row) const;

    // ---- Saving, naming and deleting ---------------------------------------------------------
    void saveCurrentKit();
    void beginNaming (NamingMode);
    void cancelNaming();
    void commitName();
    void deleteSelectedKit();
    void updateNamingControls();
    NamingMode getNamingMode() const noexcept { return namingMode; }

    // ---- Sources, generation and track rows -------------------------------------------------
    void refreshTrackRows();
    void rerollTrack (int track);
    void generateKit();
    void chooseSoundFolder();
    // Takes a folder as the sound folder (what the chooser's result does).
    void useSoundFolder (const juce::File& folder);
    void showScanStatus();
    void handleKitRequestDone (int soundsFound);
    void toggleFactory();
    void toggleExternal();
    void toggleOnePack();

    // ---- The status line ----------------------------------------------------------------------
    void showNote (const juce::String&);
    void showWarning (const juce::String&);
    void clearStatus();
    bool isStatusWarning() const;

    GrovikAudioProcessor& processor;
    std::function<void()> onDidRequestClose;

    std::vector<kit::Entry> entries;
    std::vector<Row> rows;
    ListModel listModel { *this };
    HoverableListBox list { "kitList" };

    bool hasSelection = false;
    bool selectedIsFactory = false;
    juce::String selectedName;

    juce::Label titleLabel, kitNameLabel, tracksCaption, folderCaption, folderLabel, statusLabel, hintLabel;
    KnobStyleButton saveButton { "Save" }, saveAsButton { "Save as..." }, renameButton { "Rename..." }, deleteButton { "Delete" };
    juce::TextEditor nameEditor;
    KnobStyleButton confirmButton { "Save" }, cancelButton { "Cancel" };
    KnobStyleButton chooseButton { "Choose..." }, generateButton { "Generate" };
    KnobStyleButton doneButton { "Done" };
    juce::ToggleButton factoryToggle { "Factory" }, externalToggle { "External" }, onePackToggle { "From one pack" };
    std::array<std::unique_ptr<TrackRow>, 12> trackRows;
    std::unique_ptr<juce::FileChooser> folderChooser;

private:
    // The onDone of a kit request: holds only a weak reference to the view.
    std::function<void (int)> makeRequestDone();
    // Runs a generate or re-roll request past the sources guard and shows the scan note while
    // the request waits for a scan.
    void runKitRequest (const std::function<void (std::function<void (int)>)>& request);
    // The factory or the folder switch clicked; the last source left on stays on.
    void toggleSource (bool factory);

    NamingMode namingMode = NamingMode::none;

    JUCE_DECLARE_NON_COPYABLE (DrumKitView)
};

// The layer over the whole editor that dims it and holds the kit browser in its middle. A press
// outside the browser asks to close; the close reaches the owner through a posted call, so the
// owner may destroy the layer there.
class DrumKitContainerView : public juce::Component
{
public:
    DrumKitContainerView (GrovikAudioProcessor& processor, std::function<void()> onDidClose);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void requestClose();

    std::function<void()> onDidClose;
    DrumKitView kitView;

private:
    JUCE_DECLARE_NON_COPYABLE (DrumKitContainerView)
};
} // namespace grovik
