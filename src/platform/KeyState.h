#pragma once

// Whether a key is physically down right now, asked of the system itself rather than of the
// key events a window received: a key released while another window had the focus still
// reads as up. Message thread.
namespace palix::platform
{
// The space bar: on Windows the asynchronous key state of the layout's space key (VK_SPACE
// when the layout has none); elsewhere the framework's view of the keyboard.
bool isSpaceKeyDown() noexcept;
} // namespace palix::platform
