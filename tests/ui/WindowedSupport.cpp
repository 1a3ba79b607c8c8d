/*
 * Keeps the test process alive when Xlib reports an error, and finds, reads and answers modal
 * alerts by their button texts. The alert is found first, then answered; answering drains the
 * message loop, so the result has arrived on return.
 */
#include "WindowedSupport.h"

#include <dlfcn.h>

namespace brindlex::test
{
bool installHostXErrorHandler()
{
    // The static initialiser runs once per process; later calls return that first result, a
    // failure included.
    static const bool installed = [] {
        using Handler = int (*) (void*, void*);
        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (x11 == nullptr)
            return false;
        // Both pointer parameters are declared void*, so no X11 header is needed for the handler's
        // type.
        auto setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler"));
        if (setHandler == nullptr)
            return false;
        setHandler ([] (void*, void*) { return 0; });
        return true;
    }();
    return installed;
}

juce::AlertWindow* frontAlert()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    // A modal component in front that is no alert window also gives null, through the cast.
    return manager->getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (0)) : nullptr;
}

namespace
{
std::vector<juce::TextButton*> alertButtons (juce::AlertWindow& alert)
{
    std::vector<juce::TextButton*> buttons;
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (button);
    return buttons;
}
} // namespace

juce::StringArray alertButtonTexts (juce::AlertWindow& alert)
{
    juce::StringArray texts;
    for (auto* button : alertButtons (alert))
        texts.add (button->getButtonText());
    return texts;
}

bool answerAlert (juce::AlertWindow& alert, const juce::String& buttonText)
{
    for (auto* button : alertButtons (alert))
        if (button->getButtonText() == buttonText)
        {
            button->triggerClick();
            // The click, then the answer the modal manager posts when the alert leaves.
            drainMessages ("the alert button's click");
            drainMessages ("the alert's answer");
            return true;
        }
    return false;
}
} // namespace brindlex::test
