#include "model/Fonts.h"

#include "model/EmbeddedResources.h"

namespace grovik
{
namespace
{
juce::Typeface::Ptr loadTypeface (const char* resourceName)
{
    int size = 0;
    const auto* data = getNamedResource (resourceName, size);
    if (data == nullptr || size <= 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}

juce::Font fontFor (const juce::Typeface::Ptr& face, float height)
{
    if (face == nullptr)
        return juce::Font (height);
    return juce::Font (face).withHeight (height);
}
} // namespace

namespace theme::fonts
{
const juce::Typeface::Ptr& regular()
{
    static const juce::Typeface::Ptr face = loadTypeface ("RobotoCondensedRegular_ttf");
    return face;
}

const juce::Typeface::Ptr& semiBold()
{
    static const juce::Typeface::Ptr face = loadTypeface ("RobotoCondensedSemiBold_ttf");
    return face;
}

const juce::Typeface::Ptr& bold()
{
    static const juce::Typeface::Ptr face = loadTypeface ("RobotoCondensedBold_ttf");
    return face;
}
} // namespace theme::fonts

juce::Font makeRegularFont (float height) { return fontFor (theme::fonts::regular(), height); }
juce::Font makeSemiBoldFont (float height) { return fontFor (theme::fonts::semiBold(), height); }
juce::Font makeBoldFont (float height) { return fontFor (theme::fonts::bold(), height); }
} // namespace grovik
