#pragma once

// The editor's windows and the window system's protocol. Message thread.
namespace palix::platform
{
// On X11: makes sure the window manager atoms the framework refers to exist on the server, and
// has the framework's table of them read again where it holds none for one. The framework looks
// these atoms up without creating them; on a server that no window manager has announced itself
// to (a virtual server, a bare X session) they are missing, and the framework then sends
// requests naming no atom at all: one on every window it opens (a menu, a tooltip, an alert) and
// one on every question of whether a window is minimised. Each comes back as an error, and an
// error that reaches the editor's OpenGL render thread while the message thread holds the
// display lock stops both threads for good (libX11 hands errors to the handler under that lock).
// Interning an atom creates nothing but its name, which a window manager interns anyway.
// Returns the number of the framework's atoms that were missing (0 where the window system is
// not X11, has no connection yet, or knew every atom already).
int completeWindowManagerAtoms();
} // namespace palix::platform
