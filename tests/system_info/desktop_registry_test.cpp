// The registry layer of systems without one, and this system's file test and program start, on
// real folders and programs made for each test.
#include "desktop_registry.h"
#include "system_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velabrin {
namespace {

using namespace std::string_literals;

// Both AskForPath and the layer tests open this key. One test also spells it in lower case and
// appends a subkey to it, to mark the bounds of what the layer answers to.
const std::string kMsinfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";

// A folder of its own for each test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the unique name over the six X's in place, so it needs a string of our
        // own to write to. A constructor cannot leave through ASSERT, so a failure is only
        // recorded here.
        std::string pattern = ::testing::TempDir() + "velabrin-system-info-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        m_path = pattern;
    }
    ~TempFolder() {
        // The overload with an error code reports instead of throwing, since an exception that
        // left a destructor would end the whole test program.
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
        if (error)
            ADD_FAILURE() << "could not remove " << m_path << ": " << error.message();
    }
    // A copy would give two destructors the same folder to remove, one of them while the other
    // object is still in use.
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &path() const { return m_path; }
    // `/` binds tighter than `+`, so root / "bin/hardinfo" + '\0' is the whole path with a NUL
    // after it, which is how the tests below spell an expected PATH value.
    std::string operator/(const std::string &name) const { return m_path + '/' + name; }

private:
    std::string m_path;
};

void MakeFolders(const std::string &path) {
    // Makes each leading part of an absolute path in turn: "/tmp/a/b" gives "/tmp", "/tmp/a" and,
    // once find returns npos, the whole path. The results of mkdir are ignored because the upper
    // folders usually exist already; a real failure shows when a file is opened below them.
    for (std::string::size_type at = 1; at != std::string::npos;) {
        at = path.find('/', at + 1);
        mkdir(path.substr(0, at).c_str(), 0755);
    }
}

void WriteFile(const std::string &path, const std::string &text, mode_t mode) {
    // The ASSERTs below return from this helper only, not from the test that called it. They are
    // also why it returns void.
    MakeFolders(path.substr(0, path.rfind('/')));
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << text;
        ASSERT_TRUE(file.good()) << path;
    }
    // The stream creates files with a mode cut by the umask, so the wanted mode is set explicitly,
    // once the inner block has closed the file. This also resets the mode of a file that was there
    // before.
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

std::string ReadFile(const std::string &path) {
    // A file that cannot be opened reads as an empty string, with no failure of its own.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Exists(const std::string &path) {
    struct stat status {};
    // lstat looks at the name itself, so a link whose target is gone still counts as present here,
    // unlike in SystemDesktop::FileExists.
    return lstat(path.c_str(), &status) == 0;
}

// Started programs run on their own; the test waits for what they leave behind.
bool WaitFor(const std::string &path, std::chrono::seconds limit = std::chrono::seconds(20)) {
    // A steady clock keeps the limit true if the system time is changed meanwhile. The path is
    // looked at before the clock, so a file that is already there is found even with a limit of
    // zero.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!Exists(path)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The launcher's view of the layer: whether the value is there, and what it holds.
struct Answer {
    long open;
    // Keeps this value when the key does not open, so an answer that was not asked for cannot pass
    // for a success.
    long query = kErrorFileNotFound;
    std::uint32_t type = kRegNone;
    std::string bytes;
};

// Goes through the layer's whole sequence of open, query and close, and returns early when the
// open fails, as there is then no key to close.
Answer AskForPath(Registry &registry) {
    Answer answer{};
    RegistryKey key = 0;
    answer.open = registry.OpenKey(kHkeyLocalMachine, kMsinfoKey, key);
    if (answer.open != kErrorSuccess)
        return answer;
    unsigned char buffer[1024] = {};
    // Goes in as the room in the buffer and comes out as the size of the value. The bytes kept
    // below therefore include the terminating NUL.
    std::uint32_t length = sizeof buffer;
    answer.query = registry.QueryValue(key, "PATH", answer.type, buffer, length);
    if (answer.query == kErrorSuccess)
        answer.bytes.assign(reinterpret_cast<const char *>(buffer), length);
    EXPECT_EQ(registry.CloseKey(key), kErrorSuccess);
    return answer;
}

// ---------------------------------------------------------------------------------------------

enum class Kind { Program, PlainFile, Folder, LinkToProgram };

struct Entry {
    std::string path; // below the test's folder
    Kind kind;
};

struct LayoutCase {
    // Also becomes the last part of the GoogleTest name, so it must be unique among the rows and
    // hold only letters, digits and underscores.
    const char *name;
    std::vector<Entry> entries;
    // PATH with "@" standing for the test's folder; searched from inside that folder, so that
    // an entry taken as the working directory would find what is there.
    std::string pathVariable;
    // Takes the form of XDG_CURRENT_DESKTOP: names separated by colons, in order of preference, or
    // empty for no desktop.
    std::string desktop;
    std::string found; // below the test's folder; empty: no program
};

// Failures name the row, not its bytes.
void PrintTo(const LayoutCase &c, std::ostream *out) {
    *out << c.name;
}

class ProgramSearchTest : public ::testing::TestWithParam<LayoutCase> {};

// Builds the row's files in a fresh folder, asks the layer for PATH from inside that folder, and
// compares the answer with the one program expected.
TEST_P(ProgramSearchTest, PathValueNamesTheProgramFound) {
    const LayoutCase &c = GetParam();
    TempFolder root;
    for (const Entry &entry : c.entries) {
        const std::string path = root / entry.path;
        switch (entry.kind) {
        case Kind::Program:
            WriteFile(path, "#!/bin/sh\n", 0755);
            break;
        case Kind::PlainFile:
            WriteFile(path, "#!/bin/sh\n", 0644);
            break;
        case Kind::Folder:
            MakeFolders(path);
            break;
        case Kind::LinkToProgram:
            // The target lies in a folder that the row does not search. The expected path is the
            // link's own, so a layer that resolved links would answer elsewhere/program and fail.
            WriteFile(root / "elsewhere/program", "#!/bin/sh\n", 0755);
            // Writing the target made only its own folder; the link's folder has to be made
            // separately.
            MakeFolders(path.substr(0, path.rfind('/')));
            ASSERT_EQ(symlink((root / "elsewhere/program").c_str(), path.c_str()), 0);
            break;
        }
    }
    // With the test's folder at /tmp/t, "@/a:@/b" becomes "/tmp/t/a:/tmp/t/b". Entries without "@"
    // stay as written, which is how a row gets empty and relative ones.
    std::string pathVariable = c.pathVariable;
    for (std::string::size_type at; (at = pathVariable.find('@')) != std::string::npos;)
        pathVariable.replace(at, 1, root.path());
    // The working directory belongs to the whole process. It is put back before the answer is
    // checked, because a failed ASSERT returns at once and would leave later tests in a folder
    // that has been removed.
    char previous[4096];
    ASSERT_TRUE(getcwd(previous, sizeof previous));
    ASSERT_EQ(chdir(root.path().c_str()), 0);
    DesktopRegistry registry(pathVariable, c.desktop);
    const Answer answer = AskForPath(registry);
    ASSERT_EQ(chdir(previous), 0);

    // A missing program must show when the key is opened, as if the key did not exist, and not
    // only when its value is queried.
    if (c.found.empty()) {
        EXPECT_EQ(answer.open, kErrorFileNotFound);
        return;
    }
    const std::string expected = root / c.found;
    ASSERT_EQ(answer.open, kErrorSuccess);
    EXPECT_EQ(answer.query, kErrorSuccess);
    EXPECT_EQ(answer.type, static_cast<std::uint32_t>(kRegSz));
    // The length counts the NUL, as a REG_SZ's does.
    EXPECT_EQ(answer.bytes, expected + '\0');
}

// These six share one folder, so a row that lists several of them tests the preference between
// names and not the order of the folders in PATH.
const Entry kKinfocenter{"bin/kinfocenter", Kind::Program};
const Entry kGnomeMonitor{"bin/gnome-system-monitor", Kind::Program};
const Entry kXfceAbout{"bin/xfce4-about", Kind::Program};
const Entry kMateMonitor{"bin/mate-system-monitor", Kind::Program};
const Entry kHardinfo{"bin/hardinfo", Kind::Program};
const Entry kHardinfo2{"bin/hardinfo2", Kind::Program};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Layouts, ProgramSearchTest,
    ::testing::Values(
        LayoutCase{"program_present", {kHardinfo}, "@/bin", "", "bin/hardinfo"},
        LayoutCase{"program_absent", {{"bin/other", Kind::Program}}, "@/bin", "", ""},
        LayoutCase{"no_path_at_all", {kHardinfo}, "", "", ""},
        LayoutCase{"not_executable", {{"bin/hardinfo", Kind::PlainFile}}, "@/bin", "", ""},
        LayoutCase{"folder_of_that_name", {{"bin/hardinfo", Kind::Folder}}, "@/bin", "", ""},
        LayoutCase{"link_to_a_program_keeps_its_name", {{"bin/hardinfo", Kind::LinkToProgram}},
                   "@/bin", "", "bin/hardinfo"},
        LayoutCase{"later_folder_has_it",
                   {{"a/other", Kind::Program}, {"b/hardinfo", Kind::Program}},
                   "@/a:@/b", "", "b/hardinfo"},
        LayoutCase{"first_folder_wins",
                   {{"a/hardinfo", Kind::Program}, {"b/hardinfo", Kind::Program}},
                   "@/a:@/b", "", "a/hardinfo"},
        LayoutCase{"not_executable_first_is_passed_over",
                   {{"a/hardinfo", Kind::PlainFile}, {"b/hardinfo", Kind::Program}},
                   "@/a:@/b", "", "b/hardinfo"},
        LayoutCase{"folder_first_is_passed_over",
                   {{"a/hardinfo", Kind::Folder}, {"b/hardinfo", Kind::Program}},
                   "@/a:@/b", "", "b/hardinfo"},
        LayoutCase{"empty_entries_are_passed_over", {kHardinfo}, "::@/bin:", "", "bin/hardinfo"},
        LayoutCase{"empty_entry_is_not_the_working_directory", {{"hardinfo", Kind::Program}},
                   ":", "", ""},
        LayoutCase{"relative_entry_is_not_searched", {kHardinfo}, "bin:./bin", "", ""},
        LayoutCase{"folder_with_trailing_slash", {kHardinfo}, "@/bin/", "", "bin/hardinfo"},
        LayoutCase{"kde_prefers_kinfocenter", {kHardinfo2, kHardinfo, kGnomeMonitor, kKinfocenter},
                   "@/bin", "KDE", "bin/kinfocenter"},
        LayoutCase{"gnome_prefers_its_monitor", {kHardinfo2, kKinfocenter, kGnomeMonitor},
                   "@/bin", "GNOME", "bin/gnome-system-monitor"},
        LayoutCase{"desktop_named_second_in_the_list", {kHardinfo2, kKinfocenter, kGnomeMonitor},
                   "@/bin", "ubuntu:GNOME", "bin/gnome-system-monitor"},
        LayoutCase{"first_desktop_of_the_list_wins", {kKinfocenter, kGnomeMonitor},
                   "@/bin", "GNOME:KDE", "bin/gnome-system-monitor"},
        LayoutCase{"xfce_prefers_its_about_window", {kHardinfo, kMateMonitor, kXfceAbout},
                   "@/bin", "XFCE", "bin/xfce4-about"},
        LayoutCase{"mate_prefers_its_monitor", {kHardinfo, kGnomeMonitor, kMateMonitor},
                   "@/bin", "MATE", "bin/mate-system-monitor"},
        LayoutCase{"desktop_choice_beats_folder_order",
                   {{"a/hardinfo", Kind::Program}, {"b/kinfocenter", Kind::Program}},
                   "@/a:@/b", "KDE", "b/kinfocenter"},
        LayoutCase{"own_program_missing_takes_a_profiler", {kHardinfo, kGnomeMonitor},
                   "@/bin", "KDE", "bin/hardinfo"},
        LayoutCase{"unknown_desktop_takes_a_profiler_first", {kKinfocenter, kHardinfo},
                   "@/bin", "X-Cinnamon", "bin/hardinfo"},
        LayoutCase{"hardinfo2_before_hardinfo", {kHardinfo, kHardinfo2},
                   "@/bin", "", "bin/hardinfo2"},
        LayoutCase{"another_desktops_program_is_the_last_resort", {kMateMonitor},
                   "@/bin", "X-Cinnamon", "bin/mate-system-monitor"}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------------------------

// A layer that finds a program, for the tests of its answers.
class LayerTest : public ::testing::Test {
protected:
    // Runs after m_registry is constructed, so the program does not exist yet when the layer is
    // made; the tests rely on the search taking place in OpenKey. Should the write fail fatally,
    // GoogleTest skips the test body.
    void SetUp() override { WriteFile(m_root / "bin/hardinfo", "#!/bin/sh\n", 0755); }

    // Must stay declared before m_registry, whose initializer uses its path: members are
    // initialized in order of declaration.
    TempFolder m_root;
    DesktopRegistry m_registry{m_root.path() + "/bin", ""};
};

TEST_F(LayerTest, BufferSizeIsHonouredAsTheRegistryDoes) {
    const std::string value = m_root / "bin/hardinfo" + '\0';
    // Includes the NUL: a path of 40 characters needs 41 bytes, so the row that is too small by
    // one offers 40, enough for the text but not for its end.
    const auto needed = static_cast<std::uint32_t>(value.size());
    const struct {
        const char *name;
        bool buffer;
        std::uint32_t offered;
        long result;
        bool written;
    } cases[] = {
        {"size_asked_without_buffer", false, 0, kErrorSuccess, false},
        {"too_small_by_one", true, needed - 1, kErrorMoreData, false},
        {"no_room_at_all", true, 0, kErrorMoreData, false},
        {"exactly_the_size", true, needed, kErrorSuccess, true},
        {"larger", true, 1024, kErrorSuccess, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RegistryKey key = 0;
        ASSERT_EQ(m_registry.OpenKey(kHkeyLocalMachine, kMsinfoKey, key), kErrorSuccess);
        // The real buffer is 1024 bytes whatever size the row offers, so a layer that writes
        // beyond the offer changes a '#' instead of memory that is not ours.
        std::vector<unsigned char> buffer(1024, '#');
        std::uint32_t length = c.offered;
        std::uint32_t type = kRegNone;
        EXPECT_EQ(
            m_registry.QueryValue(key, "PATH", type, c.buffer ? buffer.data() : nullptr, length),
            c.result);
        // The needed size comes back in each row, whether the value was copied, did not fit or was
        // only asked about. A caller can thus ask first and allocate afterwards.
        EXPECT_EQ(length, needed);
        EXPECT_EQ(type, static_cast<std::uint32_t>(kRegSz));
        const std::string held(buffer.begin(), buffer.begin() + needed);
        // A value that does not fit must leave the buffer untouched, not partly filled. In the row
        // without a buffer the '#' are trivially still there.
        EXPECT_EQ(held, c.written ? value : std::string(needed, '#'));
        EXPECT_EQ(m_registry.CloseKey(key), kErrorSuccess);
    }
}

TEST_F(LayerTest, OnlyTheMsinfoKeyAndItsPathValueExist) {
    // On Windows the predefined roots are 32-bit numbers sign-extended to the width of a handle,
    // so a 64-bit key has its upper half all ones.
    const RegistryKey currentUser =
        sizeof(RegistryKey) == 8 ? static_cast<RegistryKey>(0xFFFFFFFF80000001ull) : 0x80000001u;
    const struct {
        const char *name;
        RegistryKey root;
        std::string key;
        std::string value;
        long open;
        // Not looked at when `open` is an error, hence the 0 in those rows.
        long query;
    } cases[] = {
        {"msinfo_path", kHkeyLocalMachine, kMsinfoKey, "PATH", kErrorSuccess, kErrorSuccess},
        // Registry names are compared without regard to case.
        {"names_in_other_case", kHkeyLocalMachine, "software\\microsoft\\shared tools\\msinfo",
         "Path", kErrorSuccess, kErrorSuccess},
        {"location_key", kHkeyLocalMachine, "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO",
         kErrorFileNotFound, 0},
        {"other_value", kHkeyLocalMachine, kMsinfoKey, "MSINFO", kErrorSuccess, kErrorFileNotFound},
        {"other_root", currentUser, kMsinfoKey, "PATH", kErrorFileNotFound, 0},
        {"key_below_msinfo", kHkeyLocalMachine, kMsinfoKey + "\\PATH", "PATH", kErrorFileNotFound,
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RegistryKey key = 0;
        ASSERT_EQ(m_registry.OpenKey(c.root, c.key, key), c.open);
        // A key that did not open can be neither queried nor closed.
        if (c.open != kErrorSuccess)
            continue;
        unsigned char buffer[1024] = {};
        std::uint32_t length = sizeof buffer;
        std::uint32_t type = kRegNone;
        EXPECT_EQ(m_registry.QueryValue(key, c.value, type, buffer, length), c.query);
        EXPECT_EQ(m_registry.CloseKey(key), kErrorSuccess);
    }
}

TEST_F(LayerTest, ClosedKeyIsNoLongerValid) {
    RegistryKey first = 0;
    RegistryKey second = 0;
    ASSERT_EQ(m_registry.OpenKey(kHkeyLocalMachine, kMsinfoKey, first), kErrorSuccess);
    ASSERT_EQ(m_registry.OpenKey(kHkeyLocalMachine, kMsinfoKey, second), kErrorSuccess);
    // Two openings of the same key need separate handles; otherwise closing the first would also
    // end the second, which is still queried below.
    EXPECT_NE(first, second);
    EXPECT_EQ(m_registry.CloseKey(first), kErrorSuccess);
    // The second close must be refused, so the layer has to remember which handles are open and
    // not just accept its own numbers.
    EXPECT_EQ(m_registry.CloseKey(first), kErrorInvalidHandle);

    unsigned char buffer[1024] = {};
    std::uint32_t length = sizeof buffer;
    std::uint32_t type = kRegNone;
    EXPECT_EQ(m_registry.QueryValue(first, "PATH", type, buffer, length), kErrorInvalidHandle);
    // Each query may overwrite the length, so the full room is offered again.
    length = sizeof buffer;
    EXPECT_EQ(m_registry.QueryValue(second, "PATH", type, buffer, length), kErrorSuccess);
    EXPECT_EQ(m_registry.CloseKey(second), kErrorSuccess);
}

// A program installed while the window is open is found on the next click.
TEST_F(LayerTest, EachOpeningSearchesAgain) {
    WriteFile(m_root / "later/kinfocenter", "#!/bin/sh\n", 0755);
    DesktopRegistry registry(m_root / "later", "KDE");
    // The program exists while the layer is constructed and is gone before the first opening, so a
    // result remembered from construction would show as a wrong find. Writing it again then
    // catches a remembered miss.
    ASSERT_EQ(unlink((m_root / "later/kinfocenter").c_str()), 0);
    EXPECT_EQ(AskForPath(registry).open, kErrorFileNotFound);
    WriteFile(m_root / "later/kinfocenter", "#!/bin/sh\n", 0755);
    EXPECT_EQ(AskForPath(registry).bytes, m_root / "later/kinfocenter" + '\0');
}

// ---------------------------------------------------------------------------------------------

class RecordingDesktop final : public SystemInfoDesktop {
public:
    // Says no to each path, yet the test below expects a program to start: the launcher must act
    // on the registry's PATH value without this file test.
    bool FileExists(const std::string &) override { return false; }
    // Reports success without running anything, so the launcher has no failure to tell the user
    // about.
    bool StartProgram(const std::string &path) override {
        m_started.push_back(path);
        return true;
    }
    void ShowMessage(const std::string &text) override { m_messages.push_back(text); }

    std::vector<std::string> m_started;
    std::vector<std::string> m_messages;
};

TEST(LayerLauncherTest, StartSysInfoStartsTheProgramFound) {
    TempFolder root;
    WriteFile(root / "bin/kinfocenter", "#!/bin/sh\n", 0755);
    DesktopRegistry registry(root / "bin", "KDE");
    RecordingDesktop desktop;
    StartSysInfo(registry, desktop);
    // Comparing whole vectors demands exactly one start. The expected path has no NUL, so the
    // launcher must have dropped the one that the registry value ends with.
    EXPECT_EQ(desktop.m_started, std::vector<std::string>{root / "bin/kinfocenter"});
    EXPECT_TRUE(desktop.m_messages.empty());
}

TEST(LayerLauncherTest, StartSysInfoWithoutProgramShowsTheMessage) {
    TempFolder root;
    // The bin folder is not created, so the search meets a PATH entry that does not exist and must
    // end as a plain miss.
    DesktopRegistry registry(root / "bin", "KDE");
    RecordingDesktop desktop;
    StartSysInfo(registry, desktop);
    EXPECT_TRUE(desktop.m_started.empty());
    EXPECT_EQ(desktop.m_messages,
              std::vector<std::string>{"System Information Is Unavailable At This Time"});
}

// SystemRegistry() is the layer over this process's PATH and XDG_CURRENT_DESKTOP.
class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        Save("PATH", m_path);
        Save("XDG_CURRENT_DESKTOP", m_desktop);
    }
    // GoogleTest calls this even when the test body returns early on a failed ASSERT, so changed
    // variables do not reach later tests.
    void TearDown() override {
        Restore("PATH", m_path);
        Restore("XDG_CURRENT_DESKTOP", m_desktop);
    }

private:
    static void Save(const char *name, std::optional<std::string> &saved) {
        // The text is copied, since a later setenv may invalidate the pointer from getenv. An
        // unset variable leaves `saved` empty, which differs from one set to an empty string.
        if (const char *value = std::getenv(name))
            saved = value;
    }
    static void Restore(const char *name, const std::optional<std::string> &saved) {
        // A variable that was unset is removed again and not set to "", because the two can mean
        // different things to whatever reads it.
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> m_path;
    std::optional<std::string> m_desktop;
};

TEST_F(EnvironmentTest, SystemRegistryReadsPathAndDesktop) {
    TempFolder root;
    WriteFile(root / "bin/hardinfo", "#!/bin/sh\n", 0755);
    WriteFile(root / "bin/xfce4-about", "#!/bin/sh\n", 0755);
    // Replaces PATH entirely, so programs installed on the machine cannot be found. Its first
    // folder does not exist, and the search has to go on past it.
    setenv("PATH", (root.path() + "/nothing:" + root.path() + "/bin").c_str(), 1);

    setenv("XDG_CURRENT_DESKTOP", "XFCE", 1);
    // SystemRegistry() is called anew after each change, so the test holds whether the variables
    // are read when the layer is made or when the key is opened. With both programs present, only
    // the desktop's name decides between them.
    EXPECT_EQ(AskForPath(*SystemRegistry()).bytes, root / "bin/xfce4-about" + '\0');
    unsetenv("XDG_CURRENT_DESKTOP");
    EXPECT_EQ(AskForPath(*SystemRegistry()).bytes, root / "bin/hardinfo" + '\0');
}

// ---------------------------------------------------------------------------------------------

TEST(SystemDesktopTest, FileExistsForRegularFilesOnly) {
    TempFolder root;
    WriteFile(root / "file", "x", 0644);
    MakeFolders(root / "folder");
    ASSERT_EQ(symlink((root / "file").c_str(), (root / "link").c_str()), 0);
    // "gone" is not created: the link itself exists, but following it leads nowhere.
    ASSERT_EQ(symlink((root / "gone").c_str(), (root / "dangling").c_str()), 0);
    SystemDesktop desktop([](const std::string &) {});
    const struct {
        const char *name;
        // A std::string can carry a NUL in its middle. The last row needs the `s` suffix for that,
        // as a plain "\0more" would append nothing and name the existing file.
        std::string path;
        bool exists;
    } cases[] = {
        {"regular_file", root / "file", true},
        {"link_to_file", root / "link", true},
        {"folder", root / "folder", false},
        {"missing", root / "missing", false},
        {"dangling_link", root / "dangling", false},
        {"empty", "", false},
        {"cut_at_a_nul", root / "file" + "\0more"s, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(desktop.FileExists(c.path), c.exists) << c.name;
}

TEST(SystemDesktopTest, ShowMessageGoesToTheFunctionGiven) {
    // Declared before `desktop`, whose function holds a reference to it, and so destroyed after
    // it.
    std::vector<std::string> shown;
    SystemDesktop desktop([&shown](const std::string &text) { shown.push_back(text); });
    desktop.ShowMessage("text");
    EXPECT_EQ(shown, std::vector<std::string>{"text"});
}

// Nothing that StartProgram forks may be left for the caller to reap.
void ExpectNoChildLeft() {
    // With WNOHANG, waitpid returns 0 for a child still running and its id for one that has ended.
    // Only -1 with ECHILD means there is none, and clearing errno first rules out a stale value.
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child of the caller is left";
    EXPECT_EQ(errno, ECHILD);
}

// The program started is a script of ours: the kernel runs it through its #! line, as it
// would any program. It closes the test's output at once, so that the test runner does not
// wait for it, and says which descriptors it was given.
TEST(StartProgramTest, StartsTheProgramDetachedWithStdioOnly) {
    TempFolder root;
    const std::string marker = root / "started";
    const std::string script = root / "program with spaces";
    // The script lists its descriptors into a .tmp file and then renames it, so the marker appears
    // only once the list is complete. The spaces in its name would split it if the path went
    // through a shell unquoted.
    WriteFile(script,
              "#!/bin/sh\n"
              "exec >/dev/null 2>&1 </dev/null\n"
              "ls /proc/$$/fd > '" +
                  marker +
                  ".tmp' 2>/dev/null\n"
                  "mv '" +
                  marker + ".tmp' '" + marker +
                  "'\n"
                  "sleep 5\n"
                  "touch '" +
                  root.path() + "/finished'\n",
              0755);
    // Descriptors the caller has open without close-on-exec, as a toolkit may have.
    const int low = open("/dev/null", O_RDONLY);
    ASSERT_GE(low, 0);
    // dup2 leaves close-on-exec off on the copy, so both descriptors would pass to the program
    // unless StartProgram closes them. 100 is there to catch a loop that stops after the low
    // numbers.
    ASSERT_EQ(dup2(low, 7), 7);
    ASSERT_EQ(dup2(low, 100), 100);
    close(low);
    SystemDesktop desktop([](const std::string &) {});

    const bool started = desktop.StartProgram(script);
    // Looked at before any waiting. The script makes this file only after sleeping five seconds,
    // so finding it here means that StartProgram returned late.
    const bool finished = Exists(root / "finished");
    close(7);
    close(100);

    EXPECT_TRUE(started);
    EXPECT_FALSE(finished) << "the caller waited for the program to end";
    // The script is normally still asleep at this point, so the running program itself must not be
    // a child of the caller either.
    ExpectNoChildLeft();
    ASSERT_TRUE(WaitFor(marker)) << "the program did not run";
    // Without /proc the listing is empty, so the descriptors are checked only where the system
    // offers them.
    if (Exists("/proc/self/fd")) {
        std::istringstream listing(ReadFile(marker));
        std::vector<int> fds;
        for (int fd; listing >> fd;)
            fds.push_back(fd);
        // The script opened 0 itself, so a listing without it is empty or broken, and the checks
        // for absent descriptors would then pass without proof.
        EXPECT_NE(std::find(fds.begin(), fds.end(), 0), fds.end());
        for (int fd : {7, 100})
            EXPECT_EQ(std::find(fds.begin(), fds.end(), fd), fds.end()) << "fd " << fd;
        // The shell itself keeps the script open, at 10 or above; 3 to 9 are the caller's.
        for (int fd : fds)
            EXPECT_FALSE(fd >= 3 && fd <= 9) << "fd " << fd << " was given to the program";
    }
}

TEST(StartProgramTest, FailsWhenThePathCannotRun) {
    TempFolder root;
    const std::string marker = root / "started";
    // Whichever copy of this body runs leaves the marker, so one look at the end covers the rows
    // that use it.
    const std::string body = "#!/bin/sh\ntouch '" + marker + "'\n";
    WriteFile(root / "program", body, 0755);
    WriteFile(root / "not-executable", body, 0644);
    // This file exists and is executable, so only the kernel's attempt to run it fails. That
    // failure has to come back from the new process to the caller, which a check of the file
    // beforehand could not give.
    WriteFile(root / "no-interpreter", "#!/nonexistent/velabrin-sh\n", 0755);
    MakeFolders(root / "folder");
    SystemDesktop desktop([](const std::string &) {});
    const struct {
        const char *name;
        std::string path;
    } cases[] = {
        {"missing", root / "missing"},
        {"not_executable", root / "not-executable"},
        {"folder", root / "folder"},
        {"interpreter_missing", root / "no-interpreter"},
        {"empty", ""},
        {"registry_dword_text", "&h12345678"},
        // Cut at its NUL it would name a program that runs.
        {"cut_at_a_nul", root / "program" + "\0more"s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(desktop.StartProgram(c.path));
        // Checked in each row, since a process forked for a start that failed must be reaped just
        // like one that succeeded.
        ExpectNoChildLeft();
    }
    EXPECT_FALSE(Exists(marker));
}

} // namespace
} // namespace velabrin
