// Names typed by a user (or a fuzzer) for presets, kits and motions: each is saved as a file
// directly inside its own folder, where the lists find it again, or refused with a reason.
// Nothing ever lands in the working folder or anywhere else.

#include "library/KitFiles.h"
#include "library/MotionFiles.h"
#include "library/PresetService.h"
#include "model/BuiltInMotions.h"
#include "model/MotionTemplates.h"
#include "model/ProgramFolders.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;

// Runs awkward names through the saving of presets, kits and motions, and checks that each result
// is a file directly in its own folder or a refusal. The fixture supplies a PresetService over a
// minimal project tree, with a listener that does nothing. The first test also moves the process
// into a scratch working folder before its first save, so that a path resolved relative to it
// leaves a visible trace. The second pins the refusal messages and the case of two names sharing
// one file name.
struct NoPresetListener : PresetServiceListener
{
    void onDidLoadPreset (juce::String, bool) override {}
    void onWillSavePreset (const juce::String&, juce::ValueTree&) override {}
};

// The working folder of the process is a fresh folder for the test, so anything written
// relative to it shows up there.
struct ScopedWorkingFolder
{
    // Initialised before the constructor body changes the working folder, so it holds the one to
    // go back to.
    juce::File previous = juce::File::getCurrentWorkingDirectory();
    brindlex::test::ScratchFolder folder;
    ScopedWorkingFolder() { folder.get().setAsCurrentWorkingDirectory(); }
    // The destructor body runs before the members are destroyed, so the process has left the
    // scratch folder by the time that folder's own destructor runs.
    ~ScopedWorkingFolder() { previous.setAsCurrentWorkingDirectory(); }
};

// Mixes home folder shortcuts, dot segments, both separators, control characters, Windows device
// names with and without an extension, blanks, a leading dash, wildcards and non-ASCII text.
const char* const hostileNames[] = {
    "~", "~beat", "~root", "~/beat", "~nosuchuser/beat", "~~", ".", "..", "...", "../beat", "../../etc/passwd", "./beat",
    "/", "/tmp/beat", "a/b", "a\\b", "beat/..", "\t", "tab\there", "line\nbreak", "\x01\x02\x7f", "CON", "com1", "Com1.drums",
    "lpt9.x", "aux.rvkit", "", "   ", " . ", "-beat", "*?<>|:\"", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac",
};

juce::StringArray hostileNameTable()
{
    juce::StringArray names;
    for (const auto* n : hostileNames)
        names.add (juce::String::fromUTF8 (n));
    // 800 and 301 bytes, both beyond the 255 that common file systems allow for one name.
    names.add (juce::String::repeatedString ("long", 200));
    names.add ("~" + juce::String::repeatedString ("x", 300));
    return names;
}

// Quotes and a byte count make blank names and control characters recognisable in a failure.
juce::String shown (const juce::String& name) { return name.quoted() + " (" + juce::String ((int) name.getNumBytesAsUTF8()) + " bytes)"; }

// A preset service over a project of its own, with an empty Presets folder.
struct HostileNames : ::testing::Test
{
    juce::ValueTree state { "State" };
    NoPresetListener listener;
    // Declared after the tree and the listener it is built on, so it is destroyed before them.
    std::unique_ptr<PresetService> presets;

    HostileNames()
    {
        juce::ValueTree project ("ProjectState");
        project.setProperty ("ProjectVersion", 2, nullptr);
        state.appendChild (project, nullptr);
        presets = std::make_unique<PresetService> (state, &listener, nullptr);
        // Files left by an earlier run could share a name with a new preset and turn a save into a
        // refusal.
        presets->presetFolder.deleteRecursively();
        presets->presetFolder.createDirectory();
    }
    ~HostileNames() override { presets->presetFolder.deleteRecursively(); }
};

TEST_F (HostileNames, PresetsKitsAndMotionsStayInsideTheirFoldersOrAreRefused)
{
    const ScopedWorkingFolder working;
    const auto kitsFolder = kit::getUserKitsFolder();
    const auto motionsFolder = motion::getMotionsFolder();
    kitsFolder.deleteRecursively();
    motionsFolder.deleteRecursively();

    for (const auto& name : hostileNameTable())
    {
        SCOPED_TRACE (shown (name).toStdString());

        juce::String problem;
        // Saved presets stay in place between rounds, unlike kits and motions, so a later name may
        // also be refused because an earlier one holds its file.
        if (presets->savePreset (name, &problem))
        {
            const auto file = presets->getUserPresetFile (name);
            EXPECT_EQ (file.getParentDirectory(), presets->presetFolder);
            EXPECT_TRUE (file.existsAsFile());
            // The file name can differ from the typed name, so the list is searched for the name
            // the file really got.
            EXPECT_TRUE (presets->getUserPresetNames().contains (file.getFileNameWithoutExtension()));
        }
        else
        {
            // Only the empty name may be refused without a message.
            EXPECT_TRUE (problem.isNotEmpty() || name.isEmpty()) << "a refusal says why";
        }

        auto body = std::make_unique<juce::XmlElement> ("BrindlexKit");
        body->setAttribute ("version", "1");
        const auto kitFile = kit::saveKit (std::move (body), name);
        ASSERT_NE (kitFile, juce::File()) << "every kit name finds a file (\"Kit\" when nothing is left)";
        EXPECT_EQ (kitFile.getParentDirectory(), kitsFolder);
        bool listed = false;
        // The file name may be altered, but the list must still show the name as typed, apart from
        // blanks at its ends.
        for (const auto& entry : kit::listKits())
            listed = listed || (entry.file == kitFile && entry.name == name.trim());
        EXPECT_TRUE (listed);
        // Removed so that the next name starts without a kit to collide with.
        kitFile.deleteFile();

        const motion::Template t (name.toStdString(), "USER", 1, { motion::makeHoldCurve (4, false, { { 0, 0.5f } }) });
        // Without this, a message left by a refused preset would satisfy the check on a refused
        // motion.
        problem.clear();
        const auto motionFile = motion::saveUserMotion (t, motionsFolder, &problem);
        if (motionFile != juce::File())
        {
            EXPECT_EQ (motionFile.getParentDirectory(), motionsFolder);
            const auto saved = motion::loadUserMotions (motionsFolder);
            EXPECT_TRUE (std::any_of (saved.begin(), saved.end(), [&] (const auto& m) { return m.file == motionFile; }));
            motionFile.deleteFile();
        }
        else
        {
            EXPECT_TRUE (problem.isNotEmpty());
        }
    }

    EXPECT_EQ (working.folder.names(), juce::StringArray()) << "nothing was written into the working folder";
    // The search is recursive, so a file that ended up in a subfolder shows a different parent and
    // fails.
    for (const auto& folder : { presets->presetFolder, kitsFolder, motionsFolder })
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            EXPECT_EQ (f.getParentDirectory(), folder) << f.getFullPathName();
    kitsFolder.deleteRecursively();
    motionsFolder.deleteRecursively();
}

// The names that cannot become a file name are refused, each with a message for the user; a
// name that comes out as the file name of another item never replaces that item.
TEST_F (HostileNames, RefusalsSayWhyAndNeverReplaceAnotherItem)
{
    // Nothing usable remains of these once blanks and dots are discounted, and presets and motions
    // must both say so in the same words.
    for (const char* unusable : { "...", " . ", "  ", "..", "." })
    {
        juce::String problem;
        EXPECT_FALSE (presets->savePreset (juce::String::fromUTF8 (unusable), &problem)) << unusable;
        EXPECT_TRUE (problem.contains ("cannot be used as a file name")) << problem;
        problem.clear();
        const motion::Template t (unusable, "USER", 1, { motion::makeHoldCurve (4, false, { { 0, 0.5f } }) });
        EXPECT_EQ (motion::saveUserMotion (t, motion::getMotionsFolder(), &problem), juce::File()) << unusable;
        EXPECT_TRUE (problem.contains ("cannot be used as a file name")) << problem;
    }

    ASSERT_TRUE (presets->savePreset ("~beat"));
    const auto first = presets->getUserPresetFile ("~beat");
    // The tilde becomes an underscore, which is what makes "~beat" and "_beat" meet in one file.
    EXPECT_EQ (first.getFileName(), "_beat.rvlpreset");
    const auto before = first.loadFileAsString();
    juce::String problem;
    EXPECT_FALSE (presets->savePreset ("_beat", &problem)) << "the file of \"~beat\" is not replaced";
    EXPECT_EQ (problem, "The file \"_beat.rvlpreset\" already holds the preset \"~beat\".");
    // Comparing the content shows that the refusal came before anything was written over the first
    // preset.
    EXPECT_EQ (first.loadFileAsString(), before);
}
} // namespace
