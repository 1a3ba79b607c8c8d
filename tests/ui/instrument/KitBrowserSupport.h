#pragma once

// What the kit browser's tests share: the real processor, user kit files written by the test in
// the per-user Kits folder, a trash folder under the test's home, a sound folder of WAV files,
// and clicks on the browser's real list rows.

#include "InstrumentTestSupport.h"

#include "library/KitFiles.h"
#include "ui/instrument/DrumKitView.h"
#include "ui/theme/TooltipCatalogue.h"

namespace brindlex::test
{
struct KitBrowserFixture : ProcessorFixture
{
    juce::File kitsFolder = grovik::kit::getUserKitsFolder();
    juce::File trashFolder = juce::File (juce::String (privateRoot())).getChildFile (".local/share/Trash/files");

    KitBrowserFixture()
    {
        kitsFolder.deleteRecursively();
        kitsFolder.createDirectory();
        trashFolder.deleteRecursively();
        trashFolder.createDirectory();
        juce::File (juce::String (privateRoot())).getChildFile (".Trash").deleteRecursively();
    }

    // A user kit file with the current sounds under a kit name (and a file name of its own).
    juce::File writeUserKit (const juce::String& kitName, const juce::String& fileName = {})
    {
        auto xml = processor->writeKitXml();
        xml->setAttribute ("name", kitName);
        const auto file = kitsFolder.getChildFile ((fileName.isEmpty() ? kitName : fileName) + ".rvkit");
        EXPECT_TRUE (xml->writeTo (file));
        return file;
    }

    grovik::KitFolderService& folder() { return processor->getKitFolderService(); }

    std::unique_ptr<grovik::DrumKitView> makeView()
    {
        auto view = std::make_unique<grovik::DrumKitView> (*processor, [this] { ++closeRequests; });
        view->setVisible (true);
        return view;
    }

    static juce::StringArray rowTexts (const grovik::DrumKitView& view)
    {
        juce::StringArray texts;
        for (const auto& row : view.rows)
            texts.add (row.text);
        return texts;
    }

    // The row of a kit by kind and name, -1 when it is not listed.
    static int rowOf (const grovik::DrumKitView& view, const juce::String& name, bool factory)
    {
        for (int r = 0; r < (int) view.rows.size(); ++r)
            if (const auto* e = view.entryForRow (r); e != nullptr && e->isFactory == factory && e->name == name)
                return r;
        return -1;
    }

    // A press and release on a row of the real list; a second click within the double-click time
    // counts as a double click.
    static void clickRow (grovik::DrumKitView& view, int row, int clicks = 1)
    {
        // The list's own row component under the row (the list starts at its top).
        view.list.updateContent();
        auto* rowComponent = view.list.getComponentAt (40, row * grovik::DrumKitView::rowHeight + 10);
        ASSERT_NE (rowComponent, nullptr) << "row " << row;
        ASSERT_EQ (view.list.getRowNumberOfComponent (rowComponent), row);
        const juce::Point<float> at (40.0f, 10.0f);
        rowComponent->mouseDown (leftAt (*rowComponent, at, 1));
        rowComponent->mouseUp (leftAt (*rowComponent, at, 1));
        if (clicks >= 2)
        {
            rowComponent->mouseDown (leftAt (*rowComponent, at, 2));
            rowComponent->mouseUp (leftAt (*rowComponent, at, 2));
            rowComponent->mouseDoubleClick (leftAt (*rowComponent, at, 2));
        }
    }

    // A press and release in the middle of a button, through its own mouse handling (a disabled
    // or hidden button does nothing).
    static void click (juce::Button& button)
    {
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        auto& component = static_cast<juce::Component&> (button);
        component.mouseDown (leftAt (button, centre));
        component.mouseUp (leftAt (button, centre));
    }

    static juce::String status (const grovik::DrumKitView& view) { return view.statusLabel.getText(); }

    // Waits for the kit-folder scan to end and its report to arrive.
    void waitForScan()
    {
        pumpUntil ([this] { return ! processor->getKitFolderService().isScanning(); }, "the kit-folder scan's end");
        drainMessages ("the scan's report");
    }

    // A folder of drum sounds named by their roles.
    juce::File makeSoundFolder (const juce::String& name, const juce::StringArray& files)
    {
        const auto folder = freshFolder (name);
        for (const auto& f : files)
            writeSample (folder.getChildFile (f));
        return folder;
    }

    int closeRequests = 0;
};
} // namespace brindlex::test
