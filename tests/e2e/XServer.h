#pragma once

// A private X server (Xvfb) for end-to-end runs in a real X11 window: it
// picks a free display number itself and is stopped when the object goes.
//
//   e2e::XServer x;
//   if (!x.Start())
//       GTEST_SKIP() << x.Why();
//   game.env = x.Environment(); // SDL's x11 driver on that display

#include <string>
#include <utility>
#include <vector>

namespace e2e {

class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer();

    // Starts the server with one screen of that size; false, with the
    // reason in Why, when it is not installed or does not come up within
    // the time limit.
    bool Start(int width = 1280, int height = 1024, int timeoutMs = 20000);
    const std::string& Why() const { return why_; }
    // ":N" once started.
    const std::string& Display() const { return display_; }
    // SDL_VIDEODRIVER=x11 and DISPLAY for the game's child process.
    std::vector<std::pair<std::string, std::string>> Environment() const;

private:
    int pid_ = -1;
    std::string display_;
    std::string why_;
};

} // namespace e2e
