// What the user's Motions folder costs the message thread. Two cases:
// - the editor opened again and again as a host opens it, with the folder at its bound (four
//   motions of 1 MB: 4 MB) and, for comparison, with an empty folder;
// - the selection menu opened three times after each change of the folder while the editor is
//   open (160 motions of 22.5 KB: 3.6 MB; and 450 small ones).
// Each prints the files of the folder opened (as the kernel reports them) and the wall time, the
// first time and the median and worst of the others. Run it in a fresh process.

#include "engine/GrovikAudioProcessor.h"
#include "library/MotionFiles.h"
#include "ui/beats/SelectionMenu.h"

#include "FileOpens.h"
#include "MotionFolderFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
struct Samples
{
    std::vector<double> millis;
    std::vector<int> opens;

    void print (const char* what) const
    {
        if (millis.empty())
            return;
        std::vector<double> later (millis.begin() + 1, millis.end());
        std::sort (later.begin(), later.end());
        const auto laterOpens = opens.size() > 1 ? *std::max_element (opens.begin() + 1, opens.end()) : 0;
        std::printf ("%-46s first %7.1f ms %5d opens | later (%zu) median %7.1f ms worst %7.1f ms, at most %d opens\n", what,
                     millis.front(), opens.front(), later.size(), later.empty() ? 0.0 : later[later.size() / 2],
                     later.empty() ? 0.0 : later.back(), laterOpens);
    }
};

template <typename Action>
void measure (Samples& samples, brindlex::test::FolderFileOpens& counter, Action&& action)
{
    counter.take();
    const auto start = std::chrono::steady_clock::now();
    action();
    const auto end = std::chrono::steady_clock::now();
    samples.millis.push_back (std::chrono::duration<double, std::milli> (end - start).count());
    samples.opens.push_back (counter.take());
}

void fill (const juce::File& folder, int files, size_t bytes)
{
    folder.deleteRecursively();
    folder.createDirectory();
    for (int i = 0; i < files; ++i)
    {
        const auto name = "Motion " + juce::String (i).paddedLeft ('0', 3);
        brindlex::test::writeInPlace (folder.getChildFile (name + ".rvmotion"), brindlex::test::largeMotionText (name.toStdString(), bytes));
    }
}

void editorOpens (grovik::GrovikAudioProcessor& processor, const char* what, int rounds)
{
    brindlex::test::FolderFileOpens counter (grovik::motion::getMotionsFolder());
    Samples samples;
    for (int i = 0; i < rounds; ++i)
    {
        measure (samples, counter, [&] { std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor()); });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    samples.print (what);
}

// With the editor open (its lanes hold the list they read), a motion file is added each round and
// the selection menu opened three times, as three right-clicks do.
void menusAfterChanges (grovik::GrovikAudioProcessor& processor, const char* what, int rounds)
{
    const auto folder = grovik::motion::getMotionsFolder();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    brindlex::test::FolderFileOpens counter (folder);
    auto& service = processor.getProjectStateService();
    Samples first, next;
    int totalOpens = 0;
    for (int round = 0; round < rounds; ++round)
    {
        brindlex::test::writeInPlace (folder.getChildFile ("Added " + juce::String (round) + ".rvmotion"),
                                      brindlex::test::largeMotionText ("Added", 200));
        for (int click = 0; click < 3; ++click)
        {
            measure (click == 0 ? first : next, counter, [&] { grovik::SelectionMenu menu (processor, service, false, { 0, 128 }, 1u); });
            totalOpens += (click == 0 ? first : next).opens.back();
        }
    }
    std::printf ("%s: %d rounds of a change and three selection menus, %d file opens in all\n", what, rounds, totalOpens);
    first.print ("  first menu after the change");
    next.print ("  second and third menu");
    editor.reset();
}

int run()
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<grovik::GrovikAudioProcessor>();
    const auto folder = grovik::motion::getMotionsFolder();

    fill (folder, 0, 0);
    editorOpens (*processor, "editor open, empty Motions folder", 10);
    fill (folder, 4, 1 << 20);
    editorOpens (*processor, "editor open, 4 motions of 1 MB (the bound)", 10);

    fill (folder, 160, 22500);
    menusAfterChanges (*processor, "160 motions of 22.5 KB", 10);
    fill (folder, 450, 200);
    menusAfterChanges (*processor, "450 small motions", 10);

    processor.reset();
    return 0;
}
} // namespace

int main()
{
    // Keep the benchmark away from the user's own settings and motions.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brindlex-bench", "");
    root.createDirectory();
    setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    setenv ("BRINDLEX_DATA_DIR", root.getChildFile ("shared").getFullPathName().toRawUTF8(), 1);
    const int result = run();
    root.deleteRecursively();
    return result;
}
