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

// The faces live until JUCE shuts down (the last plug-in instance or the app goes), not until
// static destruction, so they never outlive the font engine and its caches.
class EmbeddedTypefaces : private juce::DeletedAtShutdown
{
public:
    EmbeddedTypefaces()
        : regular (loadTypeface ("RobotoCondensedRegular_ttf")),
          semiBold (loadTypeface ("RobotoCondensedSemiBold_ttf")),
          bold (loadTypeface ("RobotoCondensedBold_ttf"))
    {
    }

    ~EmbeddedTypefaces() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr regular, semiBold, bold;

    JUCE_DECLARE_SINGLETON (EmbeddedTypefaces, false)
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaces)

namespace theme::fonts
{
const juce::Typeface::Ptr& regular() { return EmbeddedTypefaces::getInstance()->regular; }
const juce::Typeface::Ptr& semiBold() { return EmbeddedTypefaces::getInstance()->semiBold; }
const juce::Typeface::Ptr& bold() { return EmbeddedTypefaces::getInstance()->bold; }
} // namespace theme::fonts

juce::Font makeRegularFont (float height) { return fontFor (theme::fonts::regular(), height); }
juce::Font makeSemiBoldFont (float height) { return fontFor (theme::fonts::semiBold(), height); }
juce::Font makeBoldFont (float height) { return fontFor (theme::fonts::bold(), height); }
} // namespace grovik
