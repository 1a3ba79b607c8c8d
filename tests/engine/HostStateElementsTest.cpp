// The processor's own part of the host state: every parameter, sample choice, region, kit record
// and kit-folder setting through a save and a restore into a second processor, the exact text
// form, missing and older elements, refused states, and a state written by hand that plays.

#include "DecimalCommaLocale.h"
#include "ProcessorTestSupport.h"

#include "engine/GrovikAudioProcessor.h"
#include "library/KitFiles.h"
#include "TestEnvironment.h"
#include "UnknownElements.h"
#include "WavFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace
{
using namespace grovik;
using namespace brindlex::test;

// The text is cut by the block's size and not by a terminating zero, because the state holds no
// such byte; TheTextIsJucesDefaultXmlFormWithTheProcessorsElementsLast checks that.
juce::String processorStateText (GrovikAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return juce::String::fromUTF8 ((const char*) block.getData(), (int) block.getSize());
}

// The length passed on is in UTF-8 bytes, without the terminating zero. A count of characters
// would cut off the end of a state that holds a non-ASCII path.
void restore (GrovikAudioProcessor& p, const juce::String& text)
{
    p.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}

// The pad parameter is told by its type, not its ID. A further AudioParameterInt would therefore
// be skipped by setEveryParameterAwayFromDefault as well.
bool isPadParameter (const juce::RangedAudioParameter* parameter)
{
    return dynamic_cast<const juce::AudioParameterInt*> (parameter) != nullptr;
}

// Moves every parameter but "Pad" (which follows the selected pad) away from its default.
void setEveryParameterAwayFromDefault (GrovikAudioProcessor& p)
{
    for (int i = 0; i < ProcessorParameters::numParameters; ++i)
    {
        auto* parameter = p.getParameters().parameterAt (i);
        // A failed ASSERT leaves this helper but not the test that called it, which then runs on
        // with the parameters set so far.
        ASSERT_NE (parameter, nullptr);
        if (isPadParameter (parameter))
            continue;
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        {
            // Moves on by one entry for an even i and by two for an odd one, wrapping at the end
            // of the list. With five choices, index 4 at i = 3 becomes (4 + 1 + 1) % 5 = 1.
            setChoiceIndex (*choice, (choice->getIndex() + 1 + i % 2) % choice->choices.size());
            continue;
        }
        // The offset runs from 0.31 to about 0.844 and differs between neighbours, so two swapped
        // parameters show up. As it is above 0 and below 1, wrapping cannot lead back to the
        // default: a default of 0.5 at i = 10 gives 0.947, a default of 1.0 at i = 0 gives 0.31.
        const float normalised = std::fmod (parameter->getDefaultValue() + 0.31f + 0.0137f * (float) (i % 40), 1.0f);
        parameter->setValueNotifyingHost (normalised);
        // Read back from the parameter, because it may snap the value to a step of its range, and
        // a coarse step could be the default again.
        ASSERT_NE (parameter->getValue(), parameter->getDefaultValue()) << parameter->getParameterID();
    }
}

// Byte for byte, reporting the first line that differs.
void expectSameText (const juce::String& actual, const juce::String& expected)
{
    // Both texts are split into lines so that a failure names one line instead of printing two
    // whole states. The loop ends with the shorter text.
    const auto a = juce::StringArray::fromLines (actual), e = juce::StringArray::fromLines (expected);
    for (int i = 0; i < juce::jmin (a.size(), e.size()); ++i)
        if (a[i] != e[i])
        {
            ADD_FAILURE() << "line " << i + 1 << ":\n" << a[i] << "\ninstead of\n" << e[i];
            return;
        }
    // Catches what the loop cannot see: one text going on after the other has ended, or different
    // line endings, which fromLines drops.
    EXPECT_TRUE (actual == expected) << "the texts differ in length";
}

struct HostState : ::testing::Test
{
    // A fatal failure here keeps the test body from running, so no test goes on without the
    // factory samples that the kits and sample options refer to.
    void SetUp() override { ASSERT_TRUE (installFactorySamples()); }

    // Writes a mono sine that fades to zero, 2205 samples or about 46 ms at 48 kHz, below the
    // private test folder and returns its file. The caller hands the full path to a track.
    static juce::File customSample (const juce::String& name)
    {
        juce::AudioBuffer<float> audio (1, 2205);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, (float) std::sin (i * 0.1) * (1.0f - (float) i / 2205.0f));
        const auto file = juce::File (privateRoot()).getChildFile ("my sounds").getChildFile (name);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE (writeWavFile (file, audio, 48000.0));
        return file;
    }

    // A processor whose every saved value differs from a fresh one's.
    static std::unique_ptr<GrovikAudioProcessor> makeEverythingSet()
    {
        auto p = std::make_unique<GrovikAudioProcessor>();
        setEveryParameterAwayFromDefault (*p);

        auto& service = p->getProjectStateService();
        // Slots count from 0 and the "Pad" parameter from 1, so slot 5 has to come back as pad 6.
        service.setSelectedBeatSlot (5);
        service.setStepActive (2, 8, true, true);
        // Gives every third track a region with its own start, for example 0.125 + 0.15 = 0.275
        // for track 3. The two flags also vary: the first is set on even tracks, the second on
        // track 6 alone, so regions that change places are noticed.
        for (int t = 0; t < numTracks; t += 3)
            service.setSampleRegion (t, { 0.125f + 0.05f * (float) t, 0.875f, t % 2 == 0, t == 6 }, true);
        // The selection is set so that the round-trip test can show that it stays in the live
        // project and out of the saved text.
        service.setTrackSelected (3, true);
        p->setSlotParameter (5);

        p->selectTrackSampleOption (0, 3);
        // The quotes in the file name have to be escaped in the XML attribute and turned back on
        // reading.
        p->setTrackCustomSample (1, customSample ("Rim \"Take\" 2.wav").getFullPathName());
        p->setTrackCustomSample (2, customSample ("Snare.wav").getFullPathName());
        p->selectTrackSampleOption (4, 5);
        p->getSampleStore().sampleOption[7] = 42; // beyond the list: kept, plays nothing
        // Written straight into the store, as no such file exists. The path must still survive a
        // save, so that a file that is missing for the moment does not cost the track its choice.
        p->getSampleStore().customPath[8] = "/nowhere/Tom.wav";

        auto& folder = p->getKitFolderService();
        folder.setFolder (juce::File (privateRoot()).getChildFile ("my sounds").getFullPathName());
        // Tracks 2 and 11 stand for a lock in the middle and one at the far end of the "locks"
        // text, which becomes "001000000001".
        folder.setLocked (2, true);
        folder.setLocked (11, true);
        // useFactory is switched off while useExternal is left on. With both off, the restore
        // would turn the factory source on again, as OddValuesAreClampedAndOlderFormsConverted
        // shows.
        folder.useFactory.store (false);
        folder.onePack.store (true);

        // A real kit serves as the saved content, so the "KitInfo" element gets a whole
        // "BrindlexKit" child and the tests can look inside it.
        auto lowMass = kit::loadKitXml (kit::listKits()[0]);
        p->setKitInfo ({ "Night Kit", true, kitContentText (*lowMass) });
        p->setOwnTempo (133.0);
        return p;
    }
};

TEST_F (HostState, EverySavedValueComesBackAndTheSecondSaveIsByteIdentical)
{
    auto first = makeEverythingSet();
    const auto text = processorStateText (*first);

    auto second = std::make_unique<GrovikAudioProcessor>();
    restore (*second, text);

    for (int i = 0; i < ProcessorParameters::numParameters; ++i)
    {
        const auto* a = first->getParameters().parameterAt (i);
        const auto* b = second->getParameters().parameterAt (i);
        // Compared exactly and not within a tolerance: the text must carry enough of each number
        // to give back the same float.
        EXPECT_EQ (a->getValue(), b->getValue()) << a->getParameterID();
    }
    EXPECT_EQ (second->getParameters().pad->get(), 6);
    const auto& s1 = first->getSampleStore();
    const auto& s2 = second->getSampleStore();
    for (int t = 0; t < numTracks; ++t)
    {
        EXPECT_EQ (s1.sampleOption[(size_t) t], s2.sampleOption[(size_t) t]) << t;
        EXPECT_EQ (s1.customPath[(size_t) t], s2.customPath[(size_t) t]) << t;
        EXPECT_EQ (first->getProjectStateService().getSampleRegion (t), second->getProjectStateService().getSampleRegion (t));
    }
    EXPECT_EQ (second->getKitInfo(), first->getKitInfo());
    auto& f2 = second->getKitFolderService();
    EXPECT_EQ (f2.getFolder(), first->getKitFolderService().getFolder());
    // Track 0 is looked at too, so that a restore which locks all tracks would fail.
    EXPECT_TRUE (f2.isLocked (2) && f2.isLocked (11) && ! f2.isLocked (0));
    EXPECT_FALSE (f2.useFactory.load());
    EXPECT_TRUE (f2.useExternal.load() && f2.onePack.load());

    // A fresh project has no "IsMidiPlaybackEnabled" until its first restore writes it, so the
    // first save differs from the restored one by that attribute alone; from then on a save of
    // the restored state is a fixed point, byte for byte.
    const auto again = processorStateText (*second);
    auto againWithoutFlag = juce::parseXML (again);
    ASSERT_NE (againWithoutFlag, nullptr);
    auto* temporary = againWithoutFlag->getChildByName ("TemporaryProjectState");
    ASSERT_NE (temporary, nullptr);
    EXPECT_EQ (temporary->getStringAttribute ("IsMidiPlaybackEnabled"), "0");
    temporary->removeAttribute ("IsMidiPlaybackEnabled");
    // Both sides are parsed and written anew, so this compares elements, attributes and their
    // order but not the layout. The byte-for-byte check of the layout follows with the third
    // processor.
    EXPECT_TRUE (againWithoutFlag->toString() == juce::parseXML (text)->toString());

    auto third = std::make_unique<GrovikAudioProcessor>();
    restore (*third, again);
    // The text in "again" already holds the flag, so here no attribute needs to be taken out
    // before comparing.
    expectSameText (processorStateText (*third), again);

    // The live project keeps its track selection; the saved text never has one.
    EXPECT_TRUE (first->getProjectStateService().isTrackSelected (3));
    EXPECT_FALSE (text.contains ("IsTrackSelected"));
}

TEST_F (HostState, NumbersAreWrittenAndReadAlikeInADecimalCommaLocale)
{
    auto p = makeEverythingSet();
    // Both reference texts have to be taken before the locale object exists, otherwise a comma in
    // them would match the same comma later and prove nothing.
    const auto stateInC = processorStateText (*p);
    const auto kitInC = p->writeKitXml()->toString();

    const DecimalCommaLocale comma;
    {
        // A new stream takes over the global C++ locale when it is built. The number is above a
        // thousand, so the grouping dot shows as well as the decimal comma.
        std::ostringstream probe;
        probe << 2586.5;
        ASSERT_EQ (probe.str(), "2.586,5"); // the locale is really in force
    }
    // std::to_string goes by the C locale, which is set apart from the C++ one, so it needs a
    // probe of its own. Without that locale the test goes on with the C++ half.
    if (comma.cLocaleToo)
    {
        ASSERT_EQ (std::to_string (0.5), "0,500000");
    }
    else
    {
        std::printf ("No German C locale here: the C++ global locale alone uses a decimal comma\n");
    }

    expectSameText (processorStateText (*p), stateInC);
    EXPECT_EQ (p->writeKitXml()->toString(), kitInC);

    // Read back in the same locale, "-7.5" is -7.5 and not -7.
    GrovikAudioProcessor restored;
    // The text was written with decimal points and is read while the comma is in force. A reader
    // that follows the locale would stop at the point and lose the fraction.
    restore (restored, stateInC);
    for (int i = 0; i < ProcessorParameters::numParameters; ++i)
    {
        const auto* a = p->getParameters().parameterAt (i);
        EXPECT_EQ (a->getValue(), restored.getParameters().parameterAt (i)->getValue()) << a->getParameterID();
    }
    for (int t = 0; t < numTracks; ++t)
        EXPECT_EQ (restored.getProjectStateService().getSampleRegion (t), p->getProjectStateService().getSampleRegion (t)) << t;

    // A kit read in that locale gives back every sound setting, region and send-bus value.
    const auto kit = juce::parseXML (kitInC);
    GrovikAudioProcessor kitTaker;
    // The kit goes through a fresh processor and is written out again, all in the comma locale, so
    // one comparison covers both the reading and the writing of kit numbers.
    kitTaker.readKitXml (*kit, false, true);
    const auto taken = kitTaker.writeKitXml();
    // With equal counts the loop below can use the same index in both trees.
    ASSERT_EQ (taken->getNumChildElements(), kit->getNumChildElements());
    for (int c = 0; c < kit->getNumChildElements(); ++c)
    {
        const auto* wanted = kit->getChildElement (c);
        const auto* got = taken->getChildElement (c);
        for (int a = 0; a < wanted->getNumAttributes(); ++a)
        {
            const auto name = wanted->getAttributeName (a);
            if (name == "sample" || name == "path")
                continue; // which file a track plays is not a number
            // Looked up by name, so the order of the attributes does not matter here.
            EXPECT_EQ (got->getStringAttribute (name), wanted->getAttributeValue (a)) << wanted->getTagName() << c << " " << name;
        }
    }
}

TEST_F (HostState, TheTextIsJucesDefaultXmlFormWithTheProcessorsElementsLast)
{
    auto p = makeEverythingSet();
    juce::MemoryBlock block;
    p->getStateInformation (block);
    ASSERT_GT (block.getSize(), 0u);
    // The last byte belongs to the text: the block's size does not count a terminating zero.
    EXPECT_NE (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);
    const auto text = juce::String::fromUTF8 ((const char*) block.getData(), (int) block.getSize());

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ProjectState "));
    EXPECT_TRUE (text.endsWith ("</ProjectState>\r\n"));
    // Once each CR LF pair is gone, no single CR or LF may be left over.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));

    // Start tags wrap their attributes once a line passes 60 characters.
    const auto lines = juce::StringArray::fromLines (text);
    int wrapped = 0;
    for (const auto& line : lines)
    {
        const auto trimmed = line.trimStart();
        // A line that does not open with a tag holds attributes carried over from the start tag
        // above it. These are counted to show that wrapping takes place at all.
        if (trimmed.isNotEmpty() && ! trimmed.startsWithChar ('<'))
            ++wrapped;
        // A continued line only goes past 60 characters with the attribute that crossed the mark.
        if (trimmed.isNotEmpty() && ! trimmed.startsWithChar ('<') && trimmed.length() > 60)
        {
            // Measures up to and including the quote and space before the last attribute. Sixty
            // characters and that space make 61, so the last attribute alone may stand beyond the
            // mark. Indentation is trimmed off and does not count.
            EXPECT_LE (trimmed.upToLastOccurrenceOf ("\" ", true, false).length(), 61) << line;
        }
    }
    // Without enough wrapped lines the length check in the loop would pass with nothing to
    // measure.
    EXPECT_GT (wrapped, 100);

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    const juce::StringArray processorElements { "InstrumentSnapshots", "CustomKit", "GlobalFX", "KitInfo", "KitFolder", "LFOs" };
    const int n = xml->getNumChildElements();
    // Counts back from the end: with six names, i = 0 looks at child n - 6 and i = 5 at the last
    // child. Elements of the project itself may thus change in number without breaking this.
    for (int i = 0; i < processorElements.size(); ++i)
        EXPECT_EQ (xml->getChildElement (n - processorElements.size() + i)->getTagName(), processorElements[i]);

    juce::StringArray rootTail;
    // The processor's attributes on the root are the last eight, in this order, so a new one
    // written after "ownTempo" needs a change here.
    for (int i = xml->getNumAttributes() - 8; i < xml->getNumAttributes(); ++i)
        rootTail.add (xml->getAttributeName (i));
    EXPECT_EQ (rootTail, juce::StringArray ({ "midiPlayback", "masterVolume", "masterPunch", "swing", "masterLow", "masterMid",
                                              "masterHigh", "ownTempo" }));

    const auto* kitInfo = xml->getChildByName ("KitInfo");
    EXPECT_EQ (kitInfo->getStringAttribute ("name"), "Night Kit");
    EXPECT_EQ (kitInfo->getStringAttribute ("user"), "1");
    ASSERT_NE (kitInfo->getChildByName ("BrindlexKit"), nullptr);
    EXPECT_EQ (xml->getChildByName ("KitFolder")->getStringAttribute ("locks"), "001000000001");
    // The two counts fix the number of attributes in these elements; a new LFO or effect setting
    // in the saved form has to change them.
    EXPECT_EQ (xml->getChildByName ("LFOs")->getNumAttributes(), 40);
    EXPECT_EQ (xml->getChildByName ("GlobalFX")->getNumAttributes(), 30);
    // Child 7 is the track whose option was set to 42 in the store: the number is written as it
    // stands and not clamped to the list.
    EXPECT_EQ (xml->getChildByName ("CustomKit")->getChildElement (7)->getStringAttribute ("selectedOption"), "42");
}

TEST_F (HostState, UnknownElementsAnywhereAreNotCarriedIntoTheNextSave)
{
    auto first = makeEverythingSet();
    const auto clean = processorStateText (*first);

    // Chains of unknown elements under the root, under each of the processor's own elements,
    // inside the kit record's kit body and inside one of its tracks.
    auto xml = juce::parseXML (clean);
    ASSERT_NE (xml, nullptr);
    const auto chains = addUnknownChains;
    chains (*xml, 20);
    for (const char* name : { "InstrumentSnapshots", "CustomKit", "GlobalFX", "KitInfo", "KitFolder", "LFOs" })
    {
        auto* element = xml->getChildByName (name);
        ASSERT_NE (element, nullptr) << name;
        chains (*element, 20);
    }
    auto* kitBody = xml->getChildByName ("KitInfo")->getChildByName ("BrindlexKit");
    ASSERT_NE (kitBody, nullptr);
    chains (*kitBody, 20);
    chains (*kitBody->getChildByName ("Track"), 20);
    const auto bloated = xml->toString (juce::XmlElement::TextFormat().singleLine());
    // Shows that the chains really got into the text. The bloated form has no line breaks or
    // indentation, so the extra length comes from elements.
    ASSERT_GT (bloated.length(), 3 * clean.length());

    // The comparison is with a processor restored from the clean text and not with the clean text
    // itself, because the first restore adds "IsMidiPlaybackEnabled" to the next save.
    auto fromClean = std::make_unique<GrovikAudioProcessor>();
    restore (*fromClean, clean);
    auto fromBloated = std::make_unique<GrovikAudioProcessor>();
    restore (*fromBloated, bloated);
    // The kit body is kept as text inside the kit record, so unknown elements could hide there;
    // equal records show that they were dropped on reading.
    EXPECT_EQ (fromBloated->getKitInfo(), fromClean->getKitInfo());
    expectSameText (processorStateText (*fromBloated), processorStateText (*fromClean));
}

TEST_F (HostState, MissingElementsKeepOrResetWhatTheyCarry)
{
    const auto base = processorStateText (*makeEverythingSet());

    // Each case takes one element or root attribute out of a full state. "InstrumentSnapshots",
    // "CustomKit" and "masterVolume" leave the processor's present values alone when missing,
    // while "GlobalFX", "LFOs", "KitFolder", "KitInfo" and "swing" go back to their defaults.
    const struct
    {
        const char* removed;
        bool isAttribute;
        std::function<void (GrovikAudioProcessor&)> check;
    } cases[] = {
        { "InstrumentSnapshots", false, [] (GrovikAudioProcessor& p) { EXPECT_EQ (p.getParameters().volume[0]->get(), -5.0f); } },
        { "CustomKit", false, [] (GrovikAudioProcessor& p) { EXPECT_EQ (p.getSampleStore().sampleOption[0], 4); } },
        { "GlobalFX", false, [] (GrovikAudioProcessor& p)
          {
              EXPECT_EQ (p.getParameters().sendEffect[0]->getIndex(), 0);
              EXPECT_EQ (p.getParameters().sendSlotEffect[2]->getIndex(), 0);
          } },
        { "LFOs", false, [] (GrovikAudioProcessor& p)
          {
              const auto lfo = p.getParameters().lfoSlotSettings (0);
              EXPECT_EQ (lfo.shape, 0);
              EXPECT_EQ (lfo.rateIndex, 4);
              EXPECT_EQ (lfo.depth, 0.5f);
              EXPECT_EQ (lfo.track, -1);
              EXPECT_EQ (lfo.target, 1);
          } },
        { "KitFolder", false, [] (GrovikAudioProcessor& p)
          {
              auto& f = p.getKitFolderService();
              EXPECT_EQ (f.getFolder(), "");
              EXPECT_FALSE (f.isLocked (1));
              EXPECT_TRUE (f.useFactory.load() && f.useExternal.load());
          } },
        { "KitInfo", false, [] (GrovikAudioProcessor& p) { EXPECT_EQ (p.getKitInfo(), KitInfo {}); } },
        { "masterVolume", true, [] (GrovikAudioProcessor& p) { EXPECT_FLOAT_EQ (p.getParameters().masterVolume->get(), -10.0f); } },
        { "swing", true, [] (GrovikAudioProcessor& p) { EXPECT_EQ (p.getParameters().swing->get(), 0.0f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.removed);
        // Parsed afresh for each case, so that one removal does not carry over into the next.
        auto xml = juce::parseXML (base);
        if (c.isAttribute)
            xml->removeAttribute (c.removed);
        else
            xml->deleteAllChildElementsWithTagName (c.removed);

        GrovikAudioProcessor p;
        // These values must be set before the restore, and they differ from what a reset leaves:
        // volume -5 against 0, send effect 9 against 0, swing 0.5 against 0. Only so can a kept
        // value be told from a reset one.
        setParameterPlainValue (*p.getParameters().volume[0], -5.0f);
        p.selectTrackSampleOption (0, 4);
        setChoiceIndex (*p.getParameters().sendEffect[0], 9);
        setChoiceIndex (*p.getParameters().lfoShape[0], 3);
        setParameterPlainValue (*p.getParameters().masterVolume, -10.0f);
        setParameterPlainValue (*p.getParameters().swing, 0.5f);
        p.getKitFolderService().setLocked (1, true);
        p.setKitInfo ({ "Before", false, "<BrindlexKit/>" });

        restore (p, xml->toString());
        c.check (p);
    }
}

TEST_F (HostState, ARefusedProjectStillTakesTheProcessorsElementsAndKeepsTheUndoHistory)
{
    const auto base = processorStateText (*makeEverythingSet());

    GrovikAudioProcessor p;
    auto& service = p.getProjectStateService();
    // This one step gives the project content of its own and an entry in the undo history, and
    // both must outlive the refused restores.
    service.setStepActive (0, 0, true, true);
    ASSERT_TRUE (service.getUndoManager().canUndo());

    // An older and a newer version number are refused alike. Both rounds use the same processor,
    // so the second also shows that a repeated refusal leaves the project as it was.
    for (const char* version : { "1", "3" })
    {
        SCOPED_TRACE (version);
        auto xml = juce::parseXML (base);
        xml->setAttribute ("ProjectVersion", version);
        restore (p, xml->toString());

        EXPECT_EQ (service.getMessageLabel(), "Error - incompatible version");
        // The refused state has slot 5 selected and a step on track 2, so slot 0 and the single
        // step on track 0 show that nothing of its project came in.
        EXPECT_EQ (service.getSelectedBeatSlot(), 0);
        ASSERT_NE (service.getBeatSlot (0), nullptr);
        EXPECT_EQ (service.getBeatSlot (0)->events[0].size(), 1u);
        EXPECT_TRUE (service.getUndoManager().canUndo());

        // Applied before the version check, as the saved-state order has it.
        EXPECT_EQ (p.getKitInfo().name, "Night Kit");
        // Option 3 comes from the refused state. A refusal is therefore not all or nothing:
        // sounds, kit record and folder settings change while the beat stays.
        EXPECT_EQ (p.getSampleStore().sampleOption[0], 3);
        EXPECT_TRUE (p.getKitFolderService().isLocked (11));
        EXPECT_NE (p.getParameters().sendEffect[0]->getIndex(), 0);
    }
}

TEST_F (HostState, OddValuesAreClampedAndOlderFormsConverted)
{
    GrovikAudioProcessor p;
    auto xml = juce::parseXML (R"(<ProjectState ProjectVersion="2" midiPlayback="abc" swing="x">
  <InstrumentSnapshots selectedInstrument="5">
    <Instrument index="12" volume="-20.0"/>
    <Instrument volume="-20.0"/>
    <Instrument index="3" volume="-4.0"/>
  </InstrumentSnapshots>
  <SampleRegions Region0="0.2 0.9 1 0 25" Region1="0 1 0 0 25" Region2="0.2 0.9 1 0 0" Region3="0.2 0.9 1 0"
                 Region4="1.5 0.2 0 1 600" Region5="junk"/>
  <LFOs lfo1Track="-1" lfo2Track="11" lfo3Track="40" lfo4Shape="-3" lfo5Shape="99" lfo6Target="99" lfo7Depth="2.5"/>
  <GlobalFX send1Effect="40"/>
  <KitInfo name="Old" user="1"><brindlexkit name="Old" order="4" version="1"/></KitInfo>
  <KitInfo name="Newer"/>
  <KitFolder path="relative/folder" locks="1" factory="0" external="0"/>
</ProjectState>)");
    ASSERT_NE (xml, nullptr);
    // The state names instrument 5 and the processor has 7 selected, so the 0 expected below can
    // come from neither of them.
    p.setSelectedInstrumentTrack (7);
    // Called directly and not through setStateInformation, because it changes the tree it is
    // given: it converts the regions and takes out the processor's elements, and both are checked
    // on xml afterwards.
    p.readProcessorExtras (*xml);

    const auto& params = p.getParameters();
    EXPECT_EQ (params.volume[3]->get(), -4.0f);
    // Track 11 would show an index of 12 clamped to the last track, track 0 a missing index read
    // as 0. Such entries are skipped instead.
    for (int t : { 0, 1, 2, 4, 11 })
        EXPECT_EQ (params.volume[(size_t) t]->get(), 0.0f) << t;
    EXPECT_EQ (p.getSelectedInstrumentTrack(), 0);
    EXPECT_FALSE (p.getProjectStateService().isLegacyMidiPlaybackRequested());
    EXPECT_EQ (params.swing->get(), 0.0f);

    const auto* regions = xml->getChildByName ("SampleRegions");
    // A region with a fifth number above 0 is in the older form and is rewritten with four.
    // Region0 loses its 25, and Region1, which then covers the whole sample with no flag set, is
    // removed. With a fifth number of 0, with four numbers or with junk, the text is left as it
    // was.
    EXPECT_EQ (regions->getStringAttribute ("Region0"), "0.200000 0.900000 1 0");
    EXPECT_FALSE (regions->hasAttribute ("Region1"));
    EXPECT_EQ (regions->getStringAttribute ("Region2"), "0.2 0.9 1 0 0");
    EXPECT_EQ (regions->getStringAttribute ("Region3"), "0.2 0.9 1 0");
    // The start of 1.5 is clamped to 0.995 and the end of 0.2, which lies before it, is moved to
    // 1.0, so a stretch of 0.005 remains.
    EXPECT_EQ (regions->getStringAttribute ("Region4"), "0.995000 1.000000 0 1");
    EXPECT_EQ (regions->getStringAttribute ("Region5"), "junk");

    // The choice index is the saved track plus one: -1 gives 0 and 11 gives 12. The 40 is clamped
    // to the last track first and so gives 12 too.
    const int expectedTracks[] = { 0, 12, 12 };
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ (params.lfoTrack[(size_t) slot]->getIndex(), expectedTracks[slot]) << slot;
    // Numbers outside a list go to its nearest end: shape -3 to 0 and 99 to 4, target 99 to 10,
    // send effect 40 to 15. The depth of 2.5 is cut to 1.
    EXPECT_EQ (params.lfoShape[3]->getIndex(), 0);
    EXPECT_EQ (params.lfoShape[4]->getIndex(), 4);
    EXPECT_EQ (params.lfoTarget[5]->getIndex(), 10);
    EXPECT_EQ (params.lfoDepth[6]->get(), 1.0f);
    EXPECT_EQ (params.sendEffect[0]->getIndex(), 15);

    // The first "KitInfo" counts; its kit content drops the name and order.
    const auto info = p.getKitInfo();
    EXPECT_EQ (info.name, "Old");
    EXPECT_TRUE (info.isUser);
    EXPECT_EQ (info.savedContent, "<brindlexkit version=\"1\"/>");

    auto& folder = p.getKitFolderService();
    // A relative path is not taken over; the folder stays empty.
    EXPECT_EQ (folder.getFolder(), "");
    // The "locks" text may be shorter than the number of tracks: its one digit locks track 0 and
    // the others stay open.
    EXPECT_TRUE (folder.isLocked (0));
    EXPECT_FALSE (folder.isLocked (1));
    // With both sources off there would be no samples to pick from, so the factory source is
    // switched on again and the external one stays off.
    EXPECT_TRUE (folder.useFactory.load());
    EXPECT_FALSE (folder.useExternal.load());

    // What remains is the project's own tree.
    for (const char* gone : { "InstrumentSnapshots", "CustomKit", "GlobalFX", "LFOs", "KitFolder", "KitInfo" })
        EXPECT_EQ (xml->getChildByName (gone), nullptr) << gone;
    EXPECT_NE (xml->getChildByName ("SampleRegions"), nullptr);
}

TEST_F (HostState, AStateWrittenByHandRestoresAndPlays)
{
    const auto fixture = juce::File (BRINDLEX_SOURCE_DIR).getChildFile ("tests/engine/fixtures/handwritten-state.xml");
    ASSERT_TRUE (fixture.existsAsFile());

    GrovikAudioProcessor p;
    auto& service = p.getProjectStateService();
    // A marker text: a refused state would replace it with an error message, so finding it
    // unchanged shows that the state was accepted.
    service.setMessageLabel ("before");
    restore (p, fixture.loadFileAsString());

    EXPECT_EQ (service.getMessageLabel(), "before");
    ASSERT_NE (service.getBeatSlot (0), nullptr);
    EXPECT_EQ (service.getBeatSlot (0)->events[0].size(), 4u);
    EXPECT_EQ (service.getBeatSlot (0)->events[2].size(), 2u);

    const auto& store = p.getSampleStore();
    EXPECT_EQ (juce::File (store.factoryOptionPath (0, store.sampleOption[0])).getFileName(), "KICK_02_Boom.wav");
    EXPECT_FLOAT_EQ (p.getParameters().pitch[0]->get(), -0.2f);
    EXPECT_FLOAT_EQ (p.getParameters().masterVolume->get(), -3.0f);
    EXPECT_EQ (p.getParameters().sendEffect[1]->getIndex(), 13);
    EXPECT_EQ (p.getParameters().lfoSlotSettings (1).track, 2);
    EXPECT_EQ (p.getKitInfo().name, "LowMass");
    EXPECT_EQ (p.getKitFolderService().isLocked (4), true);
    EXPECT_EQ (service.getSampleRegion (2).toString(), "0.000000 0.500000 0 0");

    TestPlayHead head;
    head.sampleRate = 48000.0;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 480);
    std::vector<float> mono;
    juce::AudioBuffer<float> buffer (2, 480);
    // A moment with the transport stopped first, as in a host before the user presses play.
    head.playing = false;
    // Fifty blocks of 480 samples, half a second, with the position standing still. Their output
    // is not collected, so index 0 of mono is the moment the transport starts.
    for (int done = 0; done < 24000; done += 480)
    {
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }
    head.playing = true;
    // 96000 samples are two seconds at 48 kHz, which is one bar of four quarter notes at 120 BPM.
    for (int done = 0; done < 96000; done += 480)
    {
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int i = 0; i < 480; ++i)
            mono.push_back (0.5f * (buffer.getSample (0, i) + buffer.getSample (1, i)));
        // Moved on after the block, since processBlock has to see the position at which its block
        // starts.
        head.samplePosition += 480;
    }
    p.releaseResources();
    // The play head is declared after the processor and so is destroyed before it; the pointer
    // must not outlive it.
    p.setPlayHead (nullptr);

    // Kicks on the quarter notes of the first bar at 120 BPM, snares on two and four.
    const auto onsets = findOnsets (mono, 48000.0);
    ASSERT_GE (onsets.size(), 4u);
    for (int beat = 0; beat < 4; ++beat)
    {
        // A quarter note lasts 24000 samples, and the output comes later by the processor's
        // latency: beat 2 is expected at 48000 plus that latency.
        const auto expected = (juce::int64) (beat * 24000 + p.getLatencySamples());
        bool found = false;
        for (auto at : onsets)
            found = found || std::abs (at - expected) < 480;
        EXPECT_TRUE (found) << beat;
    }
}
// The own transport's tempo belongs to where the plug-in runs (the Standalone app's own state):
// it comes back with the host state, and a preset neither keeps nor changes it.
TEST_F (HostState, TheOwnTempoComesBackWithTheHostStateButNeverWithAPreset)
{
    auto saved = std::make_unique<GrovikAudioProcessor>();
    saved->setOwnTempo (140.0);
    const auto text = processorStateText (*saved);

    struct Case
    {
        const char* what;
        juce::String state;
        double expected;
    };
    // Tempos are held between 40 and 300, so 999 becomes 300 and 12.5 becomes 40. Zero is not
    // raised to 40 but treated like text that is no number: the present tempo stays.
    const Case cases[] = {
        { "as saved", text, 140.0 },
        { "an older state without it", text.replace ("ownTempo=\"140.0\"", ""), 150.0 },
        { "too fast", text.replace ("ownTempo=\"140.0\"", "ownTempo=\"999\""), 300.0 },
        { "too slow", text.replace ("ownTempo=\"140.0\"", "ownTempo=\"12.5\""), 40.0 },
        { "no number", text.replace ("ownTempo=\"140.0\"", "ownTempo=\"fast\""), 150.0 },
        { "zero", text.replace ("ownTempo=\"140.0\"", "ownTempo=\"0\""), 150.0 },
    };
    // If the attribute were written in another form, the replacements above would change nothing
    // and each case would quietly restore 140.
    ASSERT_TRUE (text.contains ("ownTempo=\"140.0\""));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GrovikAudioProcessor restored;
        // 150 is neither the saved tempo nor one of the limits, so finding it again means that the
        // restore left the tempo alone.
        restored.setOwnTempo (150.0);
        restore (restored, c.state);
        EXPECT_EQ (restored.tempoBpm.load(), c.expected);
    }

    // A preset saved at 140 holds no tempo; loading it leaves the tempo the plug-in plays at, and
    // a preset file that does hold one (written by hand) changes it neither, nor carries it on.
    auto& presets = saved->getProjectStateService().getPresetService();
    ASSERT_TRUE (presets.savePreset ("At 140"));
    const auto presetFile = presets.getUserPresetFile ("At 140");
    EXPECT_FALSE (presetFile.loadFileAsString().contains ("ownTempo"));
    presetFile.replaceWithText (presetFile.loadFileAsString().replace ("<ProjectState ", "<ProjectState ownTempo=\"90\" "));
    // Differs from the 140 at which the preset was saved and from the 90 put into its file, so
    // either of them would show after loading.
    saved->setOwnTempo (100.0);
    ASSERT_TRUE (presets.loadUserPreset ("At 140"));
    EXPECT_EQ (saved->tempoBpm.load(), 100.0);
    const auto next = processorStateText (*saved);
    // Equal first and last positions mean that the name does not occur twice. They would also be
    // equal if it were absent, which the next check rules out.
    EXPECT_EQ (next.indexOf ("ownTempo"), next.lastIndexOf ("ownTempo"));
    EXPECT_TRUE (next.contains ("ownTempo=\"100.0\""));
}

// Following a host is where the plug-in runs, not the beat: the Standalone app (no host) starts
// with SYNC off and keeps it through its own restored state; a preset never switches it either way.
TEST_F (HostState, SyncBelongsToWhereThePluginRunsNotToTheProject)
{
    const auto makeProcessor = [] (bool standalone) {
        // The wrapper type is a static setting that the AudioProcessor constructor reads, so it
        // must be set before the processor is made. It is put back afterwards, or later processors
        // would count as Standalone too.
        juce::AudioProcessor::setTypeOfNextNewPlugin (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                 : juce::AudioProcessor::wrapperType_Undefined);
        auto p = std::make_unique<GrovikAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return p;
    };
    // Builds a whole host state from a beat that differs in the sync switch alone.
    const auto stateWithSync = [] (bool on) {
        BeatSpec wanted;
        wanted.syncEnabled = on;
        const auto block = makeHostState (wanted);
        return juce::String::fromUTF8 ((const char*) block.getData(), (int) block.getSize());
    };

    struct Case
    {
        bool standalone;
        bool atStart;
        bool restoredFromSyncOn, restoredFromSyncOff;
    };
    // In a host the switch starts on and follows the restored state both ways. The Standalone app
    // starts with it off and keeps it off even when the state says on.
    for (const auto& c : { Case { false, true, true, false }, Case { true, false, false, false } })
    {
        SCOPED_TRACE (c.standalone ? "the Standalone app" : "a plug-in in a host");
        auto p = makeProcessor (c.standalone);
        EXPECT_EQ (p->getProjectStateService().isSyncEnabled(), c.atStart);
        // The processor holds a sync flag of its own beside the project's, and the two have to
        // agree.
        EXPECT_EQ (p->syncEnabled.load(), c.atStart);
        restore (*p, stateWithSync (true));
        EXPECT_EQ (p->getProjectStateService().isSyncEnabled(), c.restoredFromSyncOn);
        restore (*p, stateWithSync (false));
        EXPECT_EQ (p->getProjectStateService().isSyncEnabled(), c.restoredFromSyncOff);
        EXPECT_EQ (p->syncEnabled.load(), c.restoredFromSyncOff);
    }

    // A factory preset (saved with SYNC on) and a user preset saved with SYNC off, each loaded
    // with the switch the other way.
    auto p = makeProcessor (false);
    auto& project = p->getProjectStateService();
    auto& presets = project.getPresetService();
    project.setSyncEnabled (false);
    ASSERT_TRUE (presets.savePreset ("No sync"));
    // The preset file does record the switch, so an unchanged switch after loading shows that the
    // value is passed over and not merely absent.
    ASSERT_TRUE (presets.getUserPresetFile ("No sync").loadFileAsString().contains ("IsSyncEnabled=\"0\""));
    for (const bool on : { false, true })
    {
        // Set against the preset about to be loaded: off before the factory preset, on before "No
        // sync". A preset that took effect would flip it.
        project.setSyncEnabled (on);
        const auto name = on ? juce::String ("No sync") : presets.getFactoryPresetNames()[2];
        presets.loadPreset (presets.getPresetNames().indexOf (name), name);
        // If the preset failed to load, the switch would stay as it was and the checks below would
        // pass for the wrong reason.
        ASSERT_EQ (presets.presetNameValue.toString(), name);
        EXPECT_EQ (project.isSyncEnabled(), on) << name;
        EXPECT_EQ (p->syncEnabled.load(), on) << name;
    }
}

} // namespace
