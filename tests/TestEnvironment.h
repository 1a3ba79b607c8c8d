#pragma once

#include <string>

namespace brindlex::test
{
// The private folder this test process runs in (HOME, XDG_* and BRINDLEX_DATA_DIR point into it).
const std::string& privateRoot();
void setPrivateRoot (std::string root);
} // namespace brindlex::test
