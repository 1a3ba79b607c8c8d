// Built on its own with -fsanitize=thread (see tests/CMakeLists.txt): the queue under a real
// two-thread load, so the sanitizer can see every cross-thread access.
#include "../engine/SpscQueueStress.h"

#include <cstdio>

int main()
{
    const auto faults = brindlex::test::runQueueStress (300000);
    std::printf ("spsc queue stress: %llu faults\n", static_cast<unsigned long long> (faults));
    return faults == 0 ? 0 : 1;
}
