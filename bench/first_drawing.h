#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

// An X client of its own that watches the server for the first drawing a newly started program's
// windows receive, with the DAMAGE extension: the moment the server has the first frame, which is
// what a user sees, whatever the program believes it has painted.
class FirstDrawingWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Connects to the display DISPLAY names; nothing, with the reason in `error`, when there is
    // none or it lacks the DAMAGE extension.
    static std::unique_ptr<FirstDrawingWatch> Connect(std::string &error);
    ~FirstDrawingWatch();
    FirstDrawingWatch(const FirstDrawingWatch &) = delete;
    FirstDrawingWatch &operator=(const FirstDrawingWatch &) = delete;

    // From now on, only windows created after this call count: call it just before starting the
    // program to watch.
    void watchNewWindows();

    // The moment this client learnt that one of the new windows was drawn into, or nothing when
    // the deadline passed first or `stillRunning` said the program had ended.
    std::optional<Clock::time_point> waitForFirstDrawing(Clock::time_point deadline,
                                                         const std::function<bool()> &stillRunning,
                                                         std::string &error);

    // Waits until the server has taken down every new window, so that the next program does not
    // start while the server is still busy with the last one.
    bool waitUntilWindowsGone(Clock::time_point deadline);

private:
    FirstDrawingWatch(xcb_connection_t *connection, xcb_window_t root, std::uint8_t damageEvent);
    // Handles one event; true when it tells of a new window's first drawing.
    bool handle(const xcb_generic_event_t &event);
    // Waits for the connection to be readable until the deadline; false when it is not.
    bool waitReadable(Clock::time_point deadline, std::string &error);

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    std::uint8_t m_damageEvent;
    std::set<xcb_window_t> m_newWindows;
    std::set<std::uint32_t> m_damages;
};
