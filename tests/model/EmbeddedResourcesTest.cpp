/*
 * Checks two ways of reading content built into the program: finding a resource by name in the
 * generated index, and turning a sealed blob back into its bytes or text. The index tests walk
 * namedResourceList and hold its names, order and sizes to fixed expectations. The loader tests
 * make their own blobs: sealText compresses text through zlibOf, puts the length in front and
 * seals the result with buildKey, and the loaders must undo those steps in reverse. Short, null or
 * damaged blobs must come back as ok == false or as an empty block.
 */
#include "model/EmbeddedResources.h"
#include "model/SealFormat.h"
#include "SealKey.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

namespace
{
using grovik::getNamedResource;
using grovik::loadSealedResource;
using grovik::loadSealedResourceAsString;
using grovik::namedResourceList;
using grovik::namedResourceListSize;
using grovik::unsealResource;

std::vector<std::uint8_t> zlibOf (const std::string& text)
{
    // The stream must outlive the compressor, which writes into it by reference.
    juce::MemoryOutputStream packed;
    {
        // The inner scope matters: the compressor writes out its last data when it is destroyed,
        // so reading packed before the closing brace would give a cut-off stream.
        juce::GZIPCompressorOutputStream zip (packed, 9); // default window bits: a zlib stream
        zip.write (text.data(), text.size());
    }
    const auto* p = static_cast<const std::uint8_t*> (packed.getData());
    return { p, p + packed.getDataSize() };
}

// Builds a blob the loaders accept: a four-byte length, then the zlib stream, all sealed together.
// For "hello" the plain part begins 5, 0, 0, 0, and that 5 is what unsealResource reports as
// value.
std::vector<std::uint8_t> sealText (const std::string& text)
{
    std::vector<std::uint8_t> plain { 0, 0, 0, 0 };
    const auto len = static_cast<std::uint32_t> (text.size());
    // Lowest byte first, whatever the byte order of the machine: a length of 300 (0x12c) is stored
    // as 0x2c, 0x01, 0, 0.
    for (int i = 0; i < 4; ++i)
        plain[static_cast<size_t> (i)] = static_cast<std::uint8_t> (len >> (8 * i));
    const auto z = zlibOf (text);
    plain.insert (plain.end(), z.begin(), z.end());
    return grovik::seal::sealBody (grovik::seal::buildKey, plain);
}

// The lookup hash the resource index is generated with.
unsigned int nameHash (const char* name)
{
    // Unsigned arithmetic wraps on overflow, and the signed char cast gives bytes above 127 the
    // same value on platforms where plain char is unsigned. "ab" hashes to 31 * 97 + 98 = 3105.
    unsigned int h = 0;
    for (; *name != 0; ++name)
        h = 31u * h + static_cast<unsigned int> (static_cast<signed char> (*name));
    return h;
}

TEST (ResourceIndex, FindsEveryListedResourceByName)
{
    // Without this an empty index would pass, since the loop below would have nothing to check.
    ASSERT_GT (namedResourceListSize, 0);
    for (int i = 0; i < namedResourceListSize; ++i)
    {
        // Starts at a value no resource can have, so a lookup that leaves size untouched fails the
        // check below.
        int size = -1;
        const auto* data = getNamedResource (namedResourceList[i], size);
        EXPECT_NE (data, nullptr) << namedResourceList[i];
        EXPECT_GT (size, 0) << namedResourceList[i];
    }
}

TEST (ResourceIndex, UnknownEmptyAndNullNamesGiveNothing)
{
    // The cast gives all three list elements the type const char*; a bare nullptr has its own type
    // and the list would not compile.
    for (const char* name : { "no_such_resource", "", static_cast<const char*> (nullptr) })
    {
        // A non-zero start shows that a failed lookup sets size to 0 and does not merely leave it
        // alone.
        int size = 123;
        EXPECT_EQ (getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

TEST (ResourceIndex, NamesFollowTheFileNamesAndStayUniqueByHash)
{
    std::set<unsigned int> hashes;
    for (int i = 0; i < namedResourceListSize; ++i)
    {
        const std::string name = namedResourceList[i];
        // isalnum is undefined for negative values other than EOF, hence the cast to unsigned
        // char.
        for (char c : name)
            EXPECT_TRUE (std::isalnum (static_cast<unsigned char> (c)) || c == '_') << name;
        // insert reports false when the hash is already in the set, so a name listed twice fails
        // here as well as two names that collide.
        EXPECT_TRUE (hashes.insert (nameHash (name.c_str())).second) << "hash collision for " << name;
    }
}

// The index lists every resource in one fixed order; the kit and preset lists walk it, and the
// images and fonts sit at their places among the sealed content.
TEST (ResourceIndex, ListsEveryResourceInTheIndexOrder)
{
    // Compared as a whole, so count, spelling and position all matter: a resource that is added,
    // renamed or moved needs the same change here.
    const std::vector<std::string> expected {
        "Default_rvlpreset_sealed", "DrumnBass_Beats_rvlpreset_sealed", "HipHop_Beats_rvlpreset_sealed",
        "Techno_Beats_rvlpreset_sealed", "HipHop_Song_1_rvlpreset_sealed", "HipHop_Song_2_rvlpreset_sealed",
        "HipHop_Song_3_rvlpreset_sealed", "Techno_Song_1_rvlpreset_sealed", "Techno_Song_2_rvlpreset_sealed",
        "Techno_Song_3_rvlpreset_sealed", "DrumnBass_Song_1_rvlpreset_sealed", "DrumnBass_Song_2_rvlpreset_sealed",
        "DrumnBass_Song_3_rvlpreset_sealed", "LowMass_rvkit_sealed", "TightCircuit_rvkit_sealed",
        "Gremlin_rvkit_sealed", "normalize_csd_sealed", "transition_lpsweep_csd_sealed",
        "transition_hpsweep_csd_sealed", "delay_hp8_csd_sealed", "delay_lp8_csd_sealed", "delay_hp_csd_sealed",
        "delay_lp_csd_sealed", "rearranger_fx_csd_sealed", "rearranger_csd_sealed", "bounce_csd_sealed",
        "bitcrush_csd_sealed", "reverb_2_csd_sealed", "filter_csd_sealed", "pan_csd_sealed", "delay_csd_sealed",
        "reverb_csd_sealed", "fadein_csd_sealed", "fadeout_csd_sealed", "volume_csd_sealed", "pitch_csd_sealed",
        "combo_buildup_0_csd_sealed", "audioexportviewselected_png", "audioexportview_png", "reverse_csd_sealed",
        "groviklogoiconv2_svg", "groviklogov2_svg", "arrowleft_png", "arrowright_png", "grovikapplogo_png",
        "clear_png", "play_png", "reload_png", "settings_png", "score_csd_sealed", "beat_library_txt_sealed",
        "messagelabelbackground_png", "stop_png", "sync_png", "settingsv2_svg", "volumedecrease_png",
        "volumeincrease_png", "beatthumbnailbackground_png", "beatthumbnailbackgroundselected_png", "redo_png",
        "undo_png", "plusiconv2_png", "RobotoCondensedRegular_ttf", "RobotoCondensedSemiBold_ttf",
        "RobotoCondensedBold_ttf", "groviklogo_png", "stopv2_png", "generatebuttonbackgroundv2_png",
        "generatebuttonbackgroundhoverv2_png", "densityselectorviewbackgroundv2_png",
        "varianceselectorviewbackground_png", "clear_svg", "nudgemodev2_svg", "lock_svg", "rachetmodev2_svg",
        "velocitymodev2_svg", "playicon_png", "resetpitchbutton_png", "presetselectorbackgroundviewselected_png",
        "exporticon_png"
    };
    std::vector<std::string> listed;
    for (int i = 0; i < namedResourceListSize; ++i)
        listed.emplace_back (namedResourceList[i]);
    EXPECT_EQ (listed, expected);
}

TEST (ResourceIndex, FontsAreEmbeddedPlainInTheirOrder)
{
    const std::vector<std::string> fonts { "RobotoCondensedRegular_ttf", "RobotoCondensedSemiBold_ttf", "RobotoCondensedBold_ttf" };
    std::vector<std::string> listed;
    // rfind with start position 0 can match only at the beginning of the name, which makes it a
    // prefix test.
    for (int i = 0; i < namedResourceListSize; ++i)
        if (std::string (namedResourceList[i]).rfind ("RobotoCondensed", 0) == 0)
            listed.push_back (namedResourceList[i]);
    EXPECT_EQ (listed, fonts);

    for (const auto& font : fonts)
    {
        int size = 0;
        const auto* data = getNamedResource (font.c_str(), size);
        ASSERT_NE (data, nullptr);
        // Guards the four-byte comparison below against reading past the data. memcmp is used
        // because the signature contains zero bytes, at which a string comparison would stop.
        ASSERT_GT (size, 4);
        // TrueType files begin with the sfnt version 0x00010000.
        EXPECT_EQ (0, std::memcmp (data, "\x00\x01\x00\x00", 4)) << font;
    }
}

TEST (SealedLoader, RoundTripsTextIncludingMultiByteUtf8)
{
    // The e after \x9F is spelled \x65 because a hex escape takes in every hex digit that follows,
    // and a plain e would become part of it.
    const std::string text = "<CsoundSynthesizer>\nGr\xC3\xBC\xC3\x9F\x65 \xE2\x80\x94 tr\xC3\xA8s\n";
    const auto sealed = sealText (text);

    const auto block = loadSealedResource (sealed.data(), static_cast<int> (sealed.size()));
    // Sizes here are bytes, while the length() check further down counts characters; the two-byte
    // and three-byte sequences make the byte count larger by five.
    ASSERT_EQ (block.getSize(), text.size());
    EXPECT_EQ (0, std::memcmp (block.getData(), text.data(), text.size()));

    const auto asString = loadSealedResourceAsString (sealed.data(), static_cast<int> (sealed.size()));
    EXPECT_EQ (asString, juce::String::fromUTF8 (text.c_str()));
    EXPECT_TRUE (asString.contains (juce::String::fromUTF8 ("Gr\xC3\xBC\xC3\x9F\x65")));
    EXPECT_EQ (asString.length(), juce::String::fromUTF8 (text.c_str()).length());
}

TEST (SealedLoader, UnsealsValueAndBody)
{
    const auto sealed = sealText ("hello");
    const auto unsealed = unsealResource (sealed.data(), static_cast<int> (sealed.size()));
    ASSERT_TRUE (unsealed.ok);
    EXPECT_EQ (unsealed.value, 5u);
    EXPECT_FALSE (unsealed.bytes.empty());
    // The stored bytes must not show the zlib header in the clear.
    EXPECT_NE (std::vector<std::uint8_t> (sealed.begin() + 12, sealed.end()), unsealed.bytes);
}

TEST (SealedLoader, ShortNullAndExactMinimumBlobs)
{
    // One byte less than the smallest blob: sealing adds 8 bytes and the value takes 4, so 12 is
    // the minimum.
    const std::vector<std::uint8_t> elevenBytes (11, 0x5a);
    EXPECT_FALSE (unsealResource (elevenBytes.data(), 11).ok);
    EXPECT_EQ (loadSealedResource (elevenBytes.data(), 11).getSize(), 0u);
    EXPECT_EQ (loadSealedResource (nullptr, 100).getSize(), 0u);
    EXPECT_TRUE (loadSealedResourceAsString (nullptr, 0).isEmpty());

    // Exactly 12 bytes: a 4-byte value and an empty body, which inflates to nothing.
    const auto twelve = grovik::seal::sealBody (grovik::seal::buildKey, { 7, 0, 0, 0 });
    ASSERT_EQ (twelve.size(), 12u);
    const auto unsealed = unsealResource (twelve.data(), 12);
    EXPECT_TRUE (unsealed.ok);
    EXPECT_EQ (unsealed.value, 7u);
    EXPECT_TRUE (unsealed.bytes.empty());
    EXPECT_EQ (loadSealedResource (twelve.data(), 12).getSize(), 0u);
}

TEST (SealedLoader, CorruptedOrForeignBlobsUnsealAsNotOk)
{
    const auto good = sealText ("kick snare hat");
    // One offset for each part of the blob: the first 8 bytes hold magic and check, bytes 8 to 11
    // the value, and the body follows.
    struct Case { const char* what; size_t offset; };
    for (const auto& c : { Case { "magic", 0 }, Case { "check", 5 }, Case { "value", 9 }, Case { "body", good.size() - 2 } })
    {
        // A fresh copy per case keeps each blob wrong in a single bit, so a failure points at the
        // part named in what.
        auto bad = good;
        bad[c.offset] ^= 0x40;
        EXPECT_FALSE (unsealResource (bad.data(), static_cast<int> (bad.size())).ok) << c.what;
        EXPECT_EQ (loadSealedResource (bad.data(), static_cast<int> (bad.size())).getSize(), 0u) << c.what;
    }

    // The contents are well formed and only the key differs, so the refusal has to come from the
    // key.
    const auto otherKey = grovik::seal::sealBody ("another key", { 1, 0, 0, 0, 0x78, 0x9c });
    EXPECT_FALSE (unsealResource (otherKey.data(), static_cast<int> (otherKey.size())).ok);
}

TEST (SealedLoader, BrokenZlibStreamYieldsWhatInflatedBeforeTheBreak)
{
    // The seal is intact and the zlib header valid, but the first deflate byte, 0xff, selects the
    // reserved block type. Inflating stops before any output, so the block is empty even though
    // unsealing succeeds.
    std::vector<std::uint8_t> plain { 0, 0, 0, 0, 0x78, 0x9c, 0xff, 0xff, 0xff };
    const auto sealed = grovik::seal::sealBody (grovik::seal::buildKey, plain);
    const auto block = loadSealedResource (sealed.data(), static_cast<int> (sealed.size()));
    EXPECT_EQ (block.getSize(), 0u);
}
} // namespace
