/*
 * Keeps one process-wide string behind a getter and a setter; it is empty until set.
 */
#include "TestEnvironment.h"

namespace brindlex::test
{
namespace
{
std::string& rootStorage()
{
    static std::string root;
    return root;
}
} // namespace

const std::string& privateRoot() { return rootStorage(); }
void setPrivateRoot (std::string root) { rootStorage() = std::move (root); }
} // namespace brindlex::test
