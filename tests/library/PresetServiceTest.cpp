/*
 * Runs the preset service on a small hand-built project tree and real files, without the rest of
 * the program. The fixture puts one project under a state tree and then builds the service on that
 * tree, a recording listener and an undo manager. Tests save, load, list and delete presets, then
 * compare the file, the live tree, the undo history, the listener's records and the log. A
 * recorded undo step often serves as a probe: a successful load empties the history, so a step
 * that is still there means nothing was loaded. The last test checks the built-in presets without
 * the fixture.
 */
#include "library/PresetService.h"

#include "model/EmbeddedResources.h"
#include "model/ProgramFolders.h"

#include "FifoGuard.h"
#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using grovik::PresetService;

// Captures the service's diagnostic lines.
struct CapturingLogger : juce::Logger
{
    juce::StringArray lines;
    void logMessage (const juce::String& message) override { lines.add (message); }
};

// Swaps in its own logger for the length of a scope. JUCE keeps just a pointer to the current
// logger, so the destructor has to put the old one back before the logger member is destroyed.
struct ScopedLogCapture
{
    CapturingLogger logger;
    // Member initialisers run before the constructor body, so this reads the old logger before it
    // is replaced.
    juce::Logger* previous = juce::Logger::getCurrentLogger();
    ScopedLogCapture() { juce::Logger::setCurrentLogger (&logger); }
    ~ScopedLogCapture() { juce::Logger::setCurrentLogger (previous); }
    // Matches a complete line, case included; a part of a line does not count.
    bool saw (const juce::String& text) const { return logger.lines.contains (text); }
};

// Records loads and saves in the order they arrive, and leaves a mark on the tree it is handed at
// a save.
struct RecordingPresetListener : grovik::PresetServiceListener
{
    std::vector<std::pair<juce::String, bool>> loads;
    juce::StringArray saves;
    void onDidLoadPreset (juce::String name, bool isUser) override { loads.emplace_back (name, isUser); }
    void onWillSavePreset (const juce::String& name, juce::ValueTree& project) override
    {
        saves.add (name);
        // The mark shows which tree the service passes here: it has to turn up in the file but not
        // in the live project.
        project.setProperty ("WrittenAtSave", 1, nullptr);
    }
};

// A small project that can be saved and loaded back. Version 2 is the one that loads;
// BadFilesAreRefusedAndChangeNothing changes it to 3 and is refused. The marker lets a test tell
// one state of the project from another.
juce::ValueTree makeProject (const juce::String& presetName, int marker)
{
    juce::ValueTree project ("ProjectState");
    project.setProperty ("ProjectVersion", 2, nullptr);
    project.setProperty ("presetName", presetName, nullptr);
    project.setProperty ("Marker", marker, nullptr);
    project.appendChild (juce::ValueTree ("Beats"), nullptr);
    return project;
}

// The service is declared last and so destroyed first, while the listener and undo manager it has
// pointers to still exist.
struct PresetFixture : ::testing::Test
{
    juce::ValueTree state { "State" };
    juce::UndoManager undo;
    RecordingPresetListener listener;
    std::unique_ptr<PresetService> service;

    void SetUp() override
    {
        // The folder has to be gone before the service is built, so that the construction test
        // sees the service make it.
        grovik::getUserDataFolder().getChildFile ("Presets").deleteRecursively();
        // The project must be in the state tree before the service is built, as the shown name is
        // expected to be "Default" straight after construction.
        state.appendChild (makeProject ("Default", 1), nullptr);
        service = std::make_unique<PresetService> (state, &listener, &undo);
    }

    void TearDown() override { service->presetFolder.deleteRecursively(); }

    // Looks the project up anew at each call, because a load puts another tree in its place and a
    // kept handle would still show the old one.
    juce::ValueTree project() const { return state.getChildWithName ("ProjectState"); }

    // Raises the marker by one as an undoable step named "Edit"; on a fresh fixture it goes from 1
    // to 2.
    void recordUndoStep()
    {
        undo.beginNewTransaction ("Edit");
        project().setProperty ("Marker", (int) project()["Marker"] + 1, &undo);
    }

    juce::File writeFile (const juce::String& fileName, const juce::String& text)
    {
        auto f = service->presetFolder.getChildFile (fileName);
        f.replaceWithText (text);
        return f;
    }
};

TEST_F (PresetFixture, ConstructionMakesTheUserFolderAndBindsThePresetName)
{
    EXPECT_TRUE (service->presetFolder.isDirectory());
    EXPECT_EQ (service->presetFolder, grovik::getUserDataFolder().getChildFile ("Presets"));
    EXPECT_EQ (service->presetNameValue.toString(), "Default");

    // A second service finds the folder there.
    ScopedLogCapture log;
    // This constructor call also shows that a service can be built without a listener.
    PresetService second (state, nullptr, &undo);
    EXPECT_TRUE (log.saw ("Directory exists: " + second.presetFolder.getFullPathName()));
}

TEST_F (PresetFixture, SaveWritesACompletedCopyAndLeavesTheLiveProjectAlone)
{
    recordUndoStep();
    ASSERT_TRUE (service->savePreset ("Night Drive"));

    const auto file = service->presetFolder.getChildFile ("Night Drive.rvlpreset");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // JUCE's XML writer ends lines with \r\n by default, whatever the platform.
    EXPECT_TRUE (text.contains ("\r\n"));

    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Night Drive");
    EXPECT_EQ (xml->getIntAttribute ("WrittenAtSave"), 1);
    EXPECT_EQ (listener.saves, juce::StringArray ("Night Drive"));

    // The live project got only the new name; its undo history is as it was.
    EXPECT_FALSE (project().hasProperty ("WrittenAtSave"));
    EXPECT_EQ (project()["presetName"].toString(), "Night Drive");
    EXPECT_TRUE (undo.canUndo());
    // The name change made by the save is no undo step of its own, or "Edit" would no longer be
    // the latest one.
    EXPECT_EQ (undo.getUndoDescription(), "Edit");
}

TEST_F (PresetFixture, SaveHookSeesTheXmlBeforeItIsWritten)
{
    // This hook gets the finished XML element, whereas the listener's onWillSavePreset gets the
    // project tree. An element added here must reach the file.
    service->onWillWritePresetXml = [] (juce::XmlElement& xml) { xml.createNewChildElement ("ProcessorOwn"); };
    ASSERT_TRUE (service->savePreset ("Hooked"));
    auto xml = juce::parseXML (service->presetFolder.getChildFile ("Hooked.rvlpreset"));
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (xml->getChildByName ("ProcessorOwn"), nullptr);
}

TEST_F (PresetFixture, EmptyNameSavesNothingAndCallsNobody)
{
    EXPECT_FALSE (service->savePreset (""));
    // The name is checked before the listener is asked to complete the project, so a refused save
    // leaves no record.
    EXPECT_TRUE (listener.saves.isEmpty());
    EXPECT_TRUE (service->getUserPresetNames().isEmpty());
}

TEST_F (PresetFixture, SavingUnderAnExistingNameReplacesItsFile)
{
    ASSERT_TRUE (service->savePreset ("Same"));
    project().setProperty ("Marker", 42, nullptr);
    ASSERT_TRUE (service->savePreset ("Same"));
    auto xml = juce::parseXML (service->presetFolder.getChildFile ("Same.rvlpreset"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("Marker"), 42);
    EXPECT_EQ (service->getUserPresetNames(), juce::StringArray ("Same"));
}

TEST_F (PresetFixture, NamesBecomeSafeFileNamesAndNeverTakeAnotherPresetsFile)
{
    // The slash must not act as a path separator: the file lands in the presets folder as
    // "_Escape", and the parent folder gets nothing.
    ASSERT_TRUE (service->savePreset ("../Escape"));
    EXPECT_TRUE (service->presetFolder.getChildFile ("_Escape.rvlpreset").existsAsFile());
    EXPECT_FALSE (service->presetFolder.getParentDirectory().getChildFile ("Escape.rvlpreset").exists());

    ASSERT_TRUE (service->savePreset ("a/b"));
    // "a:b" comes out as the same file name as "a/b": refused, and the shown name stays.
    EXPECT_FALSE (service->savePreset ("a:b"));
    EXPECT_EQ (service->presetNameValue.toString(), "a/b");
    // Saving "a/b" again replaces its own file.
    EXPECT_TRUE (service->savePreset ("a/b"));

    // Com1 is a reserved device name on Windows, even with an extension, so the file name gets an
    // underscore at its end.
    ASSERT_TRUE (service->savePreset ("Com1"));
    EXPECT_TRUE (service->presetFolder.getChildFile ("Com1_.rvlpreset").existsAsFile());

    // A name made of dots alone is refused, just as an empty one is.
    EXPECT_FALSE (service->savePreset ("..."));
}

TEST_F (PresetFixture, FailedWriteIsReportedAndTheShownNameStays)
{
    // A folder (not empty) where the file should go makes the write fail.
    service->presetFolder.getChildFile ("Blocked.rvlpreset").getChildFile ("inside").create();
    ScopedLogCapture log;
    EXPECT_FALSE (service->savePreset ("Blocked"));
    EXPECT_TRUE (log.saw ("Could not create preset file: "
                          + service->presetFolder.getChildFile ("Blocked.rvlpreset").getFullPathName()));
    // The shown name and the project's property may change only once the file is written, so both
    // are still "Default".
    EXPECT_EQ (service->presetNameValue.toString(), "Default");
    EXPECT_EQ (project()["presetName"].toString(), "Default");
}

TEST_F (PresetFixture, AFullDiskKeepsThePresetItWouldReplace)
{
    ASSERT_TRUE (service->savePreset ("Full"));
    const auto file = service->presetFolder.getChildFile ("Full.rvlpreset");
    const auto before = file.loadFileAsString();
    project().setProperty ("Marker", 99, nullptr);
    // The first save set the shown name to "Full". Without this reset, the check in the loop could
    // not tell a failed save that still changed the name from one that left it alone.
    service->presetNameValue = "Default";

    // With room for 0 bytes nothing can be written at all. With 100 the write begins and breaks
    // off part way, since the XML is longer than that.
    for (const rlim_t room : { (rlim_t) 0, (rlim_t) 100 })
    {
        bool saved = true;
        {
            // The limit ends with this inner scope, so the expectations after it read files and
            // print messages without it.
            const brindlex::test::ScopedFileSizeLimit full (room);
            ASSERT_TRUE (full.isActive());
            saved = service->savePreset ("Full");
        }
        EXPECT_FALSE (saved) << "room for " << room << " bytes";
        EXPECT_EQ (file.loadFileAsString(), before) << "never a cut-off preset";
        EXPECT_EQ (service->presetNameValue.toString(), "Default");
        // A count of one means the failed save left no half-written helper file beside the preset.
        EXPECT_EQ (service->presetFolder.getNumberOfChildFiles (juce::File::findFiles), 1);
    }
}

// A FIFO in the Presets folder once froze the preset load; it is neither listed nor opened.
TEST_F (PresetFixture, PipesAndHugeFilesAreNeitherListedNorLoaded)
{
    ASSERT_TRUE (service->savePreset ("Kept"));
    const auto pipe = brindlex::test::makeFifo (service->presetFolder.getChildFile ("Pipe.rvlpreset"));
    {
        juce::FileOutputStream huge (service->presetFolder.getChildFile ("Huge.rvlpreset"));
        // Seeking to 20 << 20 (20,971,520) and writing one byte gives a file of 20,971,521 bytes
        // without writing the rest. The stream closes at the end of the block, so the full size is
        // on disk before the service looks.
        ASSERT_TRUE (huge.setPosition (20 << 20) && huge.writeByte (0));
    }
    recordUndoStep();

    // Opening a FIFO to read waits until something opens it to write, so the calls that could
    // touch the pipe run inside this guard instead of hanging the whole run.
    brindlex::test::runWithoutWaitingOnFifos (
        [&] {
            EXPECT_EQ (service->getUserPresetNames(), juce::StringArray ("Kept"));
            EXPECT_FALSE (service->loadUserPreset ("Pipe"));
            EXPECT_FALSE (service->loadUserPreset ("Huge"));
            EXPECT_FALSE (service->savePreset ("Pipe")) << "a pipe is never replaced";
        },
        { pipe }, "the preset list and load");
    EXPECT_TRUE (undo.canUndo()) << "nothing was loaded";
    EXPECT_EQ (listener.loads.size(), 0u);
}

TEST_F (PresetFixture, UserPresetLoadsBackUnderItsFileName)
{
    project().setProperty ("Marker", 7, nullptr);
    ASSERT_TRUE (service->savePreset ("Round Trip"));
    const auto saved = project().createCopy();

    project().setProperty ("Marker", 8, nullptr);
    // The live marker is now 9 and the file has 7, so the load must change the project and also
    // has a history to empty.
    recordUndoStep();
    // The file stores another name; loading uses the file's base name.
    auto xml = juce::parseXML (service->presetFolder.getChildFile ("Round Trip.rvlpreset"));
    xml->setAttribute ("presetName", "Stored Elsewhere");
    xml->writeTo (service->presetFolder.getChildFile ("Round Trip.rvlpreset"));

    ASSERT_TRUE (service->loadUserPreset ("Round Trip"));
    // Values read from XML come back as strings, hence the comparison with "7" and not with a
    // number.
    EXPECT_EQ (project()["Marker"].toString(), "7");
    EXPECT_EQ (project()["presetName"].toString(), "Round Trip");
    EXPECT_EQ (service->presetNameValue.toString(), "Round Trip");
    EXPECT_FALSE (undo.canUndo());
    // One child means the loaded project took the old one's place and was not added beside it.
    EXPECT_EQ (state.getNumChildren(), 1);
    ASSERT_EQ (listener.loads.size(), 1u);
    EXPECT_EQ (listener.loads[0], std::make_pair (juce::String ("Round Trip"), true));

    // The name now follows the new project tree.
    project().setProperty ("presetName", "Renamed", nullptr);
    EXPECT_EQ (service->presetNameValue.toString(), "Renamed");
}

TEST_F (PresetFixture, LoadHookRunsOnTheParsedXmlBeforeTheProjectIsReplaced)
{
    ASSERT_TRUE (service->savePreset ("Hooked"));
    // No project here has the marker -1, so a value of 99 afterwards proves that the hook ran.
    int markerSeenByHook = -1;
    service->onDidReadPresetXml = [&] (juce::XmlElement& xml)
    {
        markerSeenByHook = (int) project()["Marker"];
        xml.setAttribute ("FromHook", 1);
    };
    project().setProperty ("Marker", 99, nullptr);
    ASSERT_TRUE (service->loadUserPreset ("Hooked"));
    // The file stores 1. Seeing 99 means the old project was still in place while the hook ran;
    // FromHook arriving in the project shows that the tree is built from the XML after the hook.
    EXPECT_EQ (markerSeenByHook, 99);
    EXPECT_EQ ((int) project()["FromHook"], 1);
}

TEST_F (PresetFixture, BadFilesAreRefusedAndChangeNothing)
{
    ASSERT_TRUE (service->savePreset ("Good"));
    const auto goodText = service->presetFolder.getChildFile ("Good.rvlpreset").loadFileAsString();

    struct Case
    {
        const char* name;
        juce::String text;
    };
    // Apart from the plain text and the empty file, each case is the good preset with one thing
    // changed. "Cut In Closing Tag" keeps five characters of the last tag, "</Pro". 4294967298 is
    // 2^32 + 2, which becomes the accepted 2 if it is cut to 32 bits. "Too Deep" nests 5000
    // elements, which would cost a recursive reader as many nested calls.
    const Case cases[] = {
        { "Corrupt", "this is not xml at all <<<" },
        { "Truncated", goodText.substring (0, goodText.length() / 2) },
        { "Cut In Closing Tag", goodText.substring (0, goodText.lastIndexOf ("</ProjectState>") + 5) },
        { "Mismatched Tags", goodText.replace ("</ProjectState>", "</Other>") },
        { "Two Roots", goodText + "<ProjectState ProjectVersion=\"2\"/>" },
        { "Wrong Root", goodText.replace ("<ProjectState", "<KitState").replace ("</ProjectState>", "</KitState>") },
        { "No Version", goodText.replace ("ProjectVersion=\"2\"", "") },
        { "Other Version", goodText.replace ("ProjectVersion=\"2\"", "ProjectVersion=\"3\"") },
        { "Version Past 32 Bits", goodText.replace ("ProjectVersion=\"2\"", "ProjectVersion=\"4294967298\"") },
        { "Processing Instruction Then Text", goodText.replace ("</ProjectState>", "<?x?>a</ProjectState>") },
        { "Too Deep", goodText.replace ("</ProjectState>", juce::String::repeatedString ("<a>", 5000)
                                                               + juce::String::repeatedString ("</a>", 5000) + "</ProjectState>") },
        { "Empty", "" },
    };

    for (const auto& c : cases)
    {
        writeFile (juce::String (c.name) + ".rvlpreset", c.text);
        // Each round starts at 5 and the undo step makes it 6, while the good file stores 1, so a
        // load that went through would show in the comparison.
        project().setProperty ("Marker", 5, nullptr);
        recordUndoStep();
        const auto before = project().createCopy();
        const auto loadsBefore = listener.loads.size();

        ScopedLogCapture log;
        EXPECT_FALSE (service->loadUserPreset (c.name)) << c.name;
        EXPECT_TRUE (project().isEquivalentTo (before)) << c.name;
        EXPECT_TRUE (undo.canUndo()) << c.name;
        EXPECT_EQ (listener.loads.size(), loadsBefore) << c.name;
        EXPECT_EQ (service->presetNameValue.toString(), "Good") << c.name;
        // The capture is new in each round, so this asks for exactly one log line per refused
        // file.
        EXPECT_EQ (log.logger.lines.size(), 1) << c.name;
    }
}

TEST_F (PresetFixture, MissingPresetsLoadNothingAndNotifyNobody)
{
    recordUndoStep();
    ScopedLogCapture log;
    // An index beyond the factory presets is looked up by its name among the user's files. As that
    // file is missing, the listener hears nothing, unlike with the negative index in the next
    // test.
    service->loadPreset (1000, "Nowhere");
    EXPECT_TRUE (listener.loads.empty());
    EXPECT_TRUE (undo.canUndo());
    EXPECT_TRUE (log.saw ("Preset file " + service->presetFolder.getChildFile ("Nowhere.rvlpreset").getFullPathName()
                          + " does not exist"));
    EXPECT_FALSE (service->loadUserPreset (""));
}

TEST_F (PresetFixture, NegativeIndexLoadsNothingButStillNotifies)
{
    recordUndoStep();
    service->loadPreset (-1, "Whatever");
    EXPECT_TRUE (undo.canUndo());
    // 2 is the starting 1 plus the recorded step, so the project is unchanged although the
    // listener is called, with false for a user preset.
    EXPECT_EQ ((int) project()["Marker"], 2);
    ASSERT_EQ (listener.loads.size(), 1u);
    EXPECT_EQ (listener.loads[0], std::make_pair (juce::String ("Whatever"), false));
}

TEST_F (PresetFixture, UserPresetIndexGoesPastTheFactoryPresets)
{
    ASSERT_TRUE (service->savePreset ("Mine"));
    project().setProperty ("Marker", 77, nullptr);
    const auto names = service->getPresetNames();
    const int index = names.indexOf ("Mine");
    // User presets follow the factory ones in the combined list. With n factory presets they have
    // the indexes 0 to n - 1, so the only user preset is at n.
    ASSERT_EQ (index, service->getFactoryPresetNames().size());
    service->loadPreset (index, "Mine");
    // The save stored 1 before the marker was set to 77, so getting 1 back proves the file was
    // read.
    EXPECT_EQ ((int) project()["Marker"], 1);
    ASSERT_EQ (listener.loads.size(), 1u);
    EXPECT_TRUE (listener.loads[0].second);
}

TEST_F (PresetFixture, UserListingFindsOnlyPresetFilesDirectlyInTheFolder)
{
    // Only the last extension is taken off, which leaves "a.b". The content "x" is no preset, yet
    // the file is listed: listing does not check what a file holds.
    writeFile ("a.b.rvlpreset", "x");
    writeFile ("Upper.RVLPRESET", "x");
    writeFile ("notes.txt", "x");
    service->presetFolder.getChildFile ("Sub").createDirectory();
    service->presetFolder.getChildFile ("Sub").getChildFile ("deep.rvlpreset").replaceWithText ("x");
    service->presetFolder.getChildFile ("Folder.rvlpreset").createDirectory();

    auto names = service->getUserPresetNames();
    // Sorting makes the result independent of the order in which the folder is read. Ignoring case
    // puts "a.b" before "Upper"; a case-sensitive sort would put the capital first.
    names.sort (true);
    EXPECT_EQ (names, juce::StringArray ({ "a.b", "Upper" }));
    // The lookup has to return the file as it is spelled on disk, with its capital extension, and
    // not a path put together from the name.
    EXPECT_EQ (service->getUserPresetFile ("Upper"), service->presetFolder.getChildFile ("Upper.RVLPRESET"));
}

TEST_F (PresetFixture, FactoryNamesComeFirstAndWinOverUserFilesOfTheSameName)
{
    const auto factory = service->getFactoryPresetNames();
    ASSERT_EQ (factory.size(), (int) grovik::getFactoryPresetTable().size());
    for (int i = 0; i < factory.size(); ++i)
        EXPECT_EQ (factory[i], juce::String (grovik::getFactoryPresetTable()[(size_t) i].name));

    // This user file has a name that can also belong to a factory preset. The combined list must
    // still begin with the factory names in table order.
    writeFile ("Default.rvlpreset", "x");
    writeFile ("Mine.rvlpreset", "x");
    auto all = service->getPresetNames();
    for (int i = 0; i < factory.size(); ++i)
        EXPECT_EQ (all[i], factory[i]);
    EXPECT_TRUE (service->isUserPreset ("Mine"));
    EXPECT_FALSE (service->isUserPreset ("Unknown"));
    // Preset names are compared with case, so "mine" is not "Mine".
    EXPECT_FALSE (service->isUserPreset ("mine"));
    // "Default" counts as the factory preset whenever that preset is built in.
    EXPECT_EQ (service->isUserPreset ("Default"), ! factory.contains ("Default"));
}

TEST_F (PresetFixture, DeleteMovesToTheTrashAndClearsTheNameOnlyForTheCurrentPreset)
{
    // The trash folder under the user's home on Linux. It is made first because JUCE does not
    // create it when moving a file there, and the deletion would fail.
    const auto trash = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash/files");
    ASSERT_TRUE (trash.createDirectory().wasOk());

    ASSERT_TRUE (service->savePreset ("Other"));
    ASSERT_TRUE (service->savePreset ("Current"));
    // The last preset saved is the current one, so deleting "Other" first tests the case where the
    // name must stay.
    ASSERT_EQ (service->presetNameValue.toString(), "Current");

    EXPECT_TRUE (service->deletePreset ("Other"));
    EXPECT_EQ (service->presetNameValue.toString(), "Current");
    EXPECT_FALSE (service->presetFolder.getChildFile ("Other.rvlpreset").exists());
    // At least one, not exactly one, as the trash may hold files from earlier runs.
    EXPECT_GE (trash.getNumberOfChildFiles (juce::File::findFiles), 1);

    EXPECT_TRUE (service->deletePreset ("Current"));
    // The shown name and the project's property are cleared together.
    EXPECT_EQ (service->presetNameValue.toString(), "");
    EXPECT_EQ (project()["presetName"].toString(), "");

    ScopedLogCapture log;
    EXPECT_FALSE (service->deletePreset ("Missing"));
    EXPECT_TRUE (log.saw ("Preset file " + service->presetFolder.getChildFile ("Missing.rvlpreset").getFullPathName()
                          + " does not exist"));
    EXPECT_FALSE (service->deletePreset (""));
    EXPECT_TRUE (log.saw ("Preset name is empty"));
    EXPECT_TRUE (service->getUserPresetNames().isEmpty());
}

TEST (FactoryPresets, EveryBuiltInPresetIsListedAndIsAValidPresetStoringItsRowName)
{
    // A preset resource the table does not pick up would be unreachable.
    int embedded = 0;
    // Counts the embedded files by their original names, independently of the table, so a preset
    // the table leaves out makes the two numbers differ.
    for (int i = 0; i < grovik::namedResourceListSize; ++i)
        embedded += juce::String (BinaryData::getNamedResourceOriginalFilename (grovik::namedResourceList[i]))
                        .endsWith (".rvlpreset.sealed") ? 1 : 0;
    EXPECT_EQ ((int) grovik::getFactoryPresetTable().size(), embedded);
    EXPECT_LE (embedded, 13);

    for (const auto& row : grovik::getFactoryPresetTable())
    {
        auto xml = juce::parseXML (grovik::loadSealedResourceAsString (row.sealedData, row.size));
        ASSERT_NE (xml, nullptr) << row.name;
        // checkPresetXml answers with a text that is empty when the preset is valid, so a failure
        // here prints what it objected to.
        EXPECT_EQ (PresetService::checkPresetXml (*xml), "") << row.name;
        EXPECT_EQ (xml->getStringAttribute ("presetName"), juce::String (row.name));
    }
}
} // namespace
