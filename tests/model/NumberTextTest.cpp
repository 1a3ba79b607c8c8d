// Numbers in saved files: JUCE's own text for a double, but the same in every locale.

#include "DecimalCommaLocale.h"

#include "model/NumberText.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace
{
using namespace grovik;

// The generator is seeded anew on each call, so every call in one run returns the same list. The
// drawn values may differ between standard libraries, which is why the tests compare them with
// texts made in the same run.
std::vector<double> sampleValues()
{
    std::vector<double> values { 0.0, -0.0, 1.0, -7.0, 0.5, -7.5, 0.1, 1.0 / 3.0, 2586.177490234375, 99999.5, 123456.789,
                                 999999.0, 1.0e6, -2.5e7, 1.0e-5, 1.5e-7, 2.0e-5, 0.00012, 0.0099, 44100.0, -52.43999862670898,
                                 0.073699951171875, 1.0e300, 4.9e-324 };
    std::mt19937 random (18);
    std::uniform_real_distribution<double> mantissa (-10.0, 10.0);
    std::uniform_int_distribution<int> exponent (-9, 9);
    for (int i = 0; i < 3000; ++i)
        values.push_back (mantissa (random) * std::pow (10.0, exponent (random)));
    for (int i = 0; i < 500; ++i)
        values.push_back ((double) (float) mantissa (random)); // parameters are floats
    return values;
}

TEST (NumberText, IsJucesOwnTextForEveryDouble)
{
    // Files written before stay byte for byte what they were.
    for (double v : sampleValues())
        ASSERT_EQ (doubleToText (v), juce::var (v).toString()) << v;
    EXPECT_EQ (doubleToText (std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ (doubleToText (-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ (doubleToText (std::numeric_limits<double>::quiet_NaN()), "nan");
    // The second argument is the number of decimals, and trailing zeros are kept.
    EXPECT_EQ (doubleToFixedText (0.125, 6), "0.125000");
    EXPECT_EQ (doubleToFixedText (-1.0, 4), "-1.0000");
}

TEST (NumberText, DoesNotFollowADecimalCommaLocale)
{
    // The reference texts must be made before the comma locale is set, or both sides of the
    // comparison would come from the same locale.
    const auto values = sampleValues();
    std::vector<juce::String> inClassic;
    for (double v : values)
        inClassic.push_back (doubleToText (v));

    const brindlex::test::DecimalCommaLocale comma;
    // JUCE's own conversion now writes a comma: what the host state would have said.
    ASSERT_TRUE (juce::var (0.5).toString().startsWith ("0,5"));
    // This proves something only because the assertion above has shown that the comma is really in
    // force.
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ (doubleToText (values[i]), inClassic[i]) << values[i];
    EXPECT_EQ (doubleToFixedText (2586.125, 6), "2586.125000");

    juce::XmlElement element ("E");
    setDoubleAttribute (element, "v", -7.5);
    EXPECT_EQ (element.getStringAttribute ("v"), "-7.5");

    juce::ValueTree tree ("Root");
    // Only the doubles are to change form: the integer and the string must come out as they went
    // in.
    tree.setProperty ("d", 0.25, nullptr).setProperty ("i", 3, nullptr).setProperty ("s", "0.5 1", nullptr);
    juce::ValueTree child ("Child");
    child.setProperty ("d", -1250.5, nullptr);
    tree.appendChild (child, nullptr);
    // Works in place and reaches child nodes too. It has to run before createXml(), which would
    // otherwise convert the doubles itself and write "0,25".
    writeDoublesAsText (tree);
    EXPECT_EQ (tree.createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<Root d=\"0.25\" i=\"3\" s=\"0.5 1\"><Child d=\"-1250.5\"/></Root>");
}
} // namespace
