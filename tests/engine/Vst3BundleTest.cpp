// Loads the built VST3 module the way a host's module loader does, before any full host test
// exists: the shared object must load with all its symbols resolved and hand out a factory.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <dlfcn.h>

namespace
{
TEST (Vst3Bundle, LoadsAndHandsOutItsFactory)
{
    const juce::File binary (BRINDLEX_VST3_BINARY);
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();
    EXPECT_EQ (binary.getFileName(), "Brindlex.so");
    EXPECT_EQ (binary.getParentDirectory().getFileName(), "x86_64-linux");
    EXPECT_EQ (binary.getParentDirectory().getParentDirectory().getParentDirectory().getFileName(), "Brindlex.vst3");

    void* module = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();

    using EntryFn = bool (*) (void*);
    using ExitFn = bool (*)();
    using FactoryFn = void* (*)();
    auto entry = reinterpret_cast<EntryFn> (dlsym (module, "ModuleEntry"));
    auto exitFn = reinterpret_cast<ExitFn> (dlsym (module, "ModuleExit"));
    auto factory = reinterpret_cast<FactoryFn> (dlsym (module, "GetPluginFactory"));
    ASSERT_NE (entry, nullptr);
    ASSERT_NE (exitFn, nullptr);
    ASSERT_NE (factory, nullptr);

    EXPECT_TRUE (entry (module));
    EXPECT_NE (factory(), nullptr);
    EXPECT_TRUE (exitFn());
    dlclose (module);
}
} // namespace
