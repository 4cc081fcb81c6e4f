#pragma once

// Test programs that open windows, read the screen or send XTest input each get an X server of
// their own: a private Xvfb on a free display, so that programs running side by side never see one
// another's windows, pointer or keyboard. The program's children (the built programs it starts)
// inherit it through DISPLAY.
#include <string>

namespace testx
{
    // Called before main by a program that wants its own server (see OwnDisplay.cpp).
    void wantOwnDisplay();
    bool ownDisplayWanted();

    // Starts the server, points DISPLAY at it and interns the window-manager atoms; false (with the
    // reason on stderr) when it cannot. The server ends when the program exits, and when it dies.
    bool startOwnDisplay();
    void stopOwnDisplay();

    // The process id of the program's own server; -1 when it has none.
    int ownDisplayServer();

    // One more Xvfb for a test that needs a screen of another kind ("1024x768x16": another
    // depth); it ends with this. Nothing points DISPLAY at it: name() is for the test to use.
    class ExtraServer
    {
    public:
        explicit ExtraServer (const char* screen);
        ~ExtraServer();
        ExtraServer (const ExtraServer&) = delete;
        ExtraServer& operator= (const ExtraServer&) = delete;

        bool running() const { return pid > 0 && number >= 0; }
        std::string name() const; // ":N", empty when not running

    private:
        int pid = -1, number = -1;
    };
} // namespace testx
