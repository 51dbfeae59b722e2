#include "first_drawing.h"

#include <xcb/damage.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

struct FreeDeleter {
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

// Bit 7 of an event's type marks one that another client sent.
constexpr std::uint8_t kEventTypeMask = 0x7f;

// Between checks that the program is still running while no event comes.
constexpr std::chrono::milliseconds kLivenessInterval(50);

} // namespace

std::unique_ptr<FirstDrawingWatch> FirstDrawingWatch::Connect(std::string &error) {
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        error = "no X server to connect to (DISPLAY): run under xvfb-run, as make bench does";
        return nullptr;
    }
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(connection, &xcb_damage_id);
    XcbReply<xcb_damage_query_version_reply_t> version;
    // The server must be told which version this client speaks before any other request.
    if (damage && damage->present)
        version.reset(xcb_damage_query_version_reply(
            connection,
            xcb_damage_query_version(connection, XCB_DAMAGE_MAJOR_VERSION,
                                     XCB_DAMAGE_MINOR_VERSION),
            nullptr));
    if (!version) {
        xcb_disconnect(connection);
        error = "the X server has no DAMAGE extension";
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    // Any number of clients may watch the root's children being created; only redirecting them is
    // one client's, a window manager's.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    XcbReply<xcb_generic_error_t> failed(xcb_request_check(
        connection,
        xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask)));
    if (failed) {
        xcb_disconnect(connection);
        error = "the X server would not report new windows";
        return nullptr;
    }
    return std::unique_ptr<FirstDrawingWatch>(
        new FirstDrawingWatch(connection, root, damage->first_event));
}

FirstDrawingWatch::FirstDrawingWatch(xcb_connection_t *connection, xcb_window_t root,
                                     std::uint8_t damageEvent)
    : m_connection(connection), m_root(root), m_damageEvent(damageEvent) {}

FirstDrawingWatch::~FirstDrawingWatch() {
    xcb_disconnect(m_connection);
}

void FirstDrawingWatch::watchNewWindows() {
    m_newWindows.clear();
    m_damages.clear();
}

bool FirstDrawingWatch::handle(const xcb_generic_event_t &event) {
    const std::uint8_t type = event.response_type & kEventTypeMask;
    if (type == XCB_CREATE_NOTIFY) {
        const auto &created = reinterpret_cast<const xcb_create_notify_event_t &>(event);
        if (created.parent != m_root)
            return false;
        m_newWindows.insert(created.window);
        // Watched from its creation, before the program can map it, let alone draw into it. Qt's
        // windows have no background for the server to paint, so the first drawing is the
        // program's own frame. A window that takes no drawing (input only) or is gone already
        // answers with an error, which is of no interest.
        const std::uint32_t damage = xcb_generate_id(m_connection);
        xcb_damage_create(m_connection, damage, created.window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(m_connection);
        m_damages.insert(damage);
        return false;
    }
    if (type == XCB_DESTROY_NOTIFY) {
        m_newWindows.erase(reinterpret_cast<const xcb_destroy_notify_event_t &>(event).window);
        return false;
    }
    if (type == m_damageEvent + XCB_DAMAGE_NOTIFY)
        return m_damages.count(reinterpret_cast<const xcb_damage_notify_event_t &>(event).damage) !=
               0;
    return false;
}

bool FirstDrawingWatch::waitReadable(Clock::time_point deadline, std::string &error) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd readable{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(std::max<long>(0, left.count())));
    if (ready < 0 && errno != EINTR) {
        error = "could not wait for the X server";
        return false;
    }
    return true;
}

std::optional<FirstDrawingWatch::Clock::time_point> FirstDrawingWatch::waitForFirstDrawing(
    Clock::time_point deadline, const std::function<bool()> &stillRunning, std::string &error) {
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            const bool drawn = handle(*event);
            std::free(event);
            if (drawn)
                return Clock::now();
        }
        if (xcb_connection_has_error(m_connection)) {
            error = "lost the connection to the X server";
            return std::nullopt;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            error = "no window of the program was drawn";
            return std::nullopt;
        }
        if (!stillRunning()) {
            error = "the program ended before its window was drawn";
            return std::nullopt;
        }
        if (!waitReadable(std::min(deadline, now + kLivenessInterval), error))
            return std::nullopt;
    }
}

bool FirstDrawingWatch::waitUntilWindowsGone(Clock::time_point deadline) {
    std::string error;
    while (!m_newWindows.empty() && Clock::now() < deadline &&
           !xcb_connection_has_error(m_connection)) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            handle(*event);
            std::free(event);
        }
        if (m_newWindows.empty() || !waitReadable(deadline, error))
            break;
    }
    return m_newWindows.empty();
}
