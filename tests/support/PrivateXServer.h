#pragma once

// An X server of a test program's own (Xvfb) on a free display number, for tests of real
// windows. It never takes display 0: a framework program without DISPLAY falls back to
// ":0.0", so other programs running at the same time would connect to it and lose their
// connection when it stops. The server is stopped and collected when the object goes, and
// ends by itself should the test program die first.
//
// Plain POSIX and the standard library only, so that programs with and without the
// in-process test support can both use it.
#include <string>

#include <sys/types.h>

namespace varn::test
{
class PrivateXServer
{
public:
    PrivateXServer() = default;
    ~PrivateXServer();
    PrivateXServer (const PrivateXServer&) = delete;
    PrivateXServer& operator= (const PrivateXServer&) = delete;

    // The Xvfb on PATH (or in /usr/bin), empty when it is not installed.
    static std::string findXvfb();

    // Starts a server with one screen of the given size on the first free display number
    // from a per-process start; true once it accepts connections. False when Xvfb is
    // missing or no number could be had.
    bool start (int screenWidth, int screenHeight);
    void stop();

    bool running() const noexcept { return pid > 0; }
    // ":N" while running, empty otherwise.
    const std::string& display() const noexcept { return name; }

private:
    bool startOn (const std::string& xvfb, int number, const std::string& screen);

    pid_t pid = -1;
    std::string name;
};
} // namespace varn::test
