#pragma once

namespace brindlex::test
{
// The amounts the lock and FX-lane generators take for the levels low, mid and high.
inline constexpr float levelAmounts[] { 0.0f, 0.5f, 1.0f };
} // namespace brindlex::test
