// The launcher against the real registry: each case writes the two values with Windows' own
// reg.exe, then reads them through advapi32's RegQueryValueExA as the button does. They change
// HKEY_LOCAL_MACHINE, so they run only under Wine, in the prefix of the build folder.
#include "advapi_registry.h"
#include "system_info.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;

// The HKLM prefix is reg.exe's way of naming the root. The Registry calls take the root as a
// handle, so the tests spell the same key without it.
const char *const kMsinfoKey = "HKLM\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const char *const kLocationKey = "HKLM\\SOFTWARE\\Microsoft\\Shared Tools Location";

// Wine's ntdll exports wine_get_version and the one of Windows does not. GetModuleHandleA takes no
// reference on the library, so there is nothing to free.
bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// One argument of a command line as the C runtime splits it again.
std::string Quoted(const std::string &argument) {
    // An empty argument must be quoted too, or it would vanish from the command line: the row with
    // an empty string passes one after /d.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    // A run of backslashes is held back until the next character is known, since it has a special
    // meaning only in front of a quote.
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n + 1: the pairs stand for the n themselves and
        // the odd one escapes the quote. One backslash and a quote thus turn into three
        // backslashes and a quote. Before another character the run is copied as it is.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows, so a run at the end is doubled: left single, the last backslash
    // would escape that quote and the argument would run on into the next.
    quoted.append(backslashes * 2, '\\');
    return quoted + '"';
}

// reg.exe of the Windows in use; its exit code. What it prints on success is dropped.
DWORD Reg(const std::vector<std::string> &arguments) {
    char system[MAX_PATH];
    const UINT length = GetSystemDirectoryA(system, sizeof system);
    // When the buffer is too small the function returns the size it needs, so a length that
    // reaches sizeof system is a failure and the text must not be used.
    if (length == 0 || length >= sizeof system)
        return ~0u;
    const std::string program = std::string(system) + "\\reg.exe";
    std::string commandLine = Quoted(program);
    for (const std::string &argument : arguments)
        commandLine += ' ' + Quoted(argument);
    // CreateProcessA takes the command line as a pointer to non-const characters, so it gets a
    // copy of its own. The range of a std::string leaves out the terminator, which has to be
    // added.
    std::vector<char> writable(commandLine.begin(), commandLine.end());
    writable.push_back('\0');

    // The TRUE makes the handle inheritable; without it reg.exe could not write to the NUL device
    // through it.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // The flag makes all three handles count, so input and error output are passed on as well.
    // What reg.exe reports as an error therefore still appears in the test's output.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = nul;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL created = CreateProcessA(program.c_str(), writable.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    // The child has inherited its own handle, so ours can go as soon as the process exists, and it
    // must go when the start failed too.
    if (nul != INVALID_HANDLE_VALUE)
        CloseHandle(nul);
    if (!created)
        return ~0u;
    // Stays at this value when the wait does not end within 60 seconds, so the caller sees a
    // failure and not a success.
    DWORD code = ~0u;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    // CreateProcessA hands over two handles, and both belong to the caller.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// How a case leaves one of the two values: written with a type and data, or absent with its
// key there or gone.
struct Stored {
    // The enumerator belongs to Stored, so it does not clash with the function Value below.
    enum Kind { Value, NoValue, NoKey } kind;
    // Type and data count for the kind Value alone. The type is the name reg.exe knows it by, such
    // as REG_SZ.
    const char *type = nullptr;
    std::string data;
};

Stored Value(const char *type, std::string data) {
    return Stored{Stored::Value, type, data};
}
const Stored kNoValue{Stored::NoValue, nullptr, ""};
const Stored kNoKey{Stored::NoKey, nullptr, ""};

::testing::AssertionResult Store(const char *key, const char *value, const Stored &stored) {
    // Deleting what is not there fails, and is what was wanted.
    Reg({"delete", key, "/f"});
    // Stays 0 for NoKey, where the deletion above was all there was to do.
    DWORD code = 0;
    // Without /v the command creates just the key. The key was deleted before, so nothing from an
    // earlier case is left in it. The /f keeps reg.exe from asking for confirmation and waiting
    // for an answer.
    if (stored.kind == Stored::NoValue)
        code = Reg({"add", key, "/f"});
    else if (stored.kind == Stored::Value)
        code = Reg({"add", key, "/v", value, "/t", stored.type, "/d", stored.data, "/f"});
    if (code != 0)
        return ::testing::AssertionFailure() << "reg add " << key << " " << value << ": " << code;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult StoreBoth(const Stored &path, const Stored &location) {
    // Stops at the first write that fails, so the failure names the key concerned.
    if (auto stored = Store(kMsinfoKey, "PATH", path); !stored)
        return stored;
    return Store(kLocationKey, "MSINFO", location);
}

// Every case writes HKEY_LOCAL_MACHINE: on a real Windows that would be the machine's own.
class RealRegistryTest : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp keeps the test body from running at all, so the registry is not touched.
    // Tests that write to the registry must therefore derive from this fixture.
    void SetUp() override {
        if (!UnderWine())
            GTEST_SKIP() << "writes HKEY_LOCAL_MACHINE: runs only under Wine";
    }
};

// ---------------------------------------------------------------------------------------------

TEST(LocalMachineTest, RootIsWindowsHkeyLocalMachine) {
    // The cast gives the handle as <windows.h> defines it, so the launcher's constant is checked
    // against the platform's own.
    EXPECT_EQ(kHkeyLocalMachine, reinterpret_cast<RegistryKey>(HKEY_LOCAL_MACHINE));
}

// Each row holds two expectations for one stored value: what RegQueryValueExA answers to the raw
// query, and what GetKeyValue makes of that answer.
struct ValueCase {
    const char *name;
    Stored path;
    long query;           // RegQueryValueExA into 1024 bytes
    std::uint32_t type;   // when read
    // In bytes and with the NUL: 1025 for a string of 1024 characters, although the buffer has
    // room for 1024.
    std::uint32_t length; // as RegQueryValueExA gives it back
    bool read;            // GetKeyValue
    std::string text;
};

void PrintTo(const ValueCase &c, std::ostream *out) {
    *out << c.name;
}

// WithParamInterface adds the parameter to a fixture that already derives from ::testing::Test;
// TestWithParam would bring in that base a second time.
class RealValueTest : public RealRegistryTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(RealValueTest, LengthAndTextAsRegQueryValueExAGivesThem) {
    const ValueCase &c = GetParam();
    // Checked first, as a value that could not be stored would make each later expectation
    // meaningless.
    ASSERT_TRUE(Store(kMsinfoKey, "PATH", c.path));
    const std::unique_ptr<Registry> registry = SystemRegistry();

    RegistryKey key = 0;
    const long opened =
        registry->OpenKey(kHkeyLocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", key);
    // The open failed and gave no handle, so there is nothing to query or close.
    if (c.path.kind == Stored::NoKey) {
        EXPECT_EQ(opened, kErrorFileNotFound);
    } else {
        ASSERT_EQ(opened, kErrorSuccess);
        std::vector<unsigned char> buffer(1024, 0);
        // The same 1024 bytes that GetKeyValue offers, so that both halves of the test meet the
        // limit at the same length.
        std::uint32_t length = 1024;
        std::uint32_t type = kRegNone;
        EXPECT_EQ(registry->QueryValue(key, "PATH", type, buffer.data(), length), c.query);
        // For a missing value there is no type or length worth comparing, so that row's zeros are
        // placeholders.
        if (c.query == kErrorSuccess || c.query == kErrorMoreData) {
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(length, c.length);
        }
        EXPECT_EQ(registry->CloseKey(key), kErrorSuccess);
    }

    std::string text = "left from before";
    // Opens the key again by itself; the handle used above is closed by now.
    EXPECT_EQ(GetKeyValue(*registry, kHkeyLocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO",
                          "PATH", text),
              c.read);
    EXPECT_EQ(text, c.text);
}

// Here reg.exe adds the NUL, so these are stored as 1024 and 1025 bytes, one that just fits and
// one that is a byte too long.
const std::string k1023(1023, 'x');
const std::string k1024(1024, 'y');

// The lengths can be counted by hand: C:\Tools\msinfo32.exe has 21 characters and its NUL makes
// 22; the expandable string has 25 and comes to 26, as it is stored and counted unexpanded.
INSTANTIATE_TEST_SUITE_P(
    Values, RealValueTest,
    ::testing::Values(
        ValueCase{"string_length_counts_its_nul", Value("REG_SZ", "C:\\Tools\\msinfo32.exe"),
                  kErrorSuccess, kRegSz, 22, true, "C:\\Tools\\msinfo32.exe"},
        ValueCase{"1023_characters_fit", Value("REG_SZ", k1023), kErrorSuccess, kRegSz, 1024, true,
                  k1023},
        ValueCase{"1024_characters_are_more_data", Value("REG_SZ", k1024), kErrorMoreData, kRegSz,
                  1025, false, ""},
        ValueCase{"empty_string_is_its_nul", Value("REG_SZ", ""), kErrorSuccess, kRegSz, 1, true,
                  ""},
        ValueCase{"dword", Value("REG_DWORD", "0x12345678"), kErrorSuccess, kRegDword, 4, true,
                  "&h12345678"},
        ValueCase{"small_dword", Value("REG_DWORD", "5"), kErrorSuccess, kRegDword, 4, true, "&h5"},
        ValueCase{"expandable_string", Value("REG_EXPAND_SZ", "%SystemRoot%\\msinfo32.exe"),
                  kErrorSuccess, kRegExpandSz, 26, true, ""},
        ValueCase{"value_absent", kNoValue, kErrorFileNotFound, 0, 0, false, ""},
        ValueCase{"key_absent", kNoKey, kErrorFileNotFound, 0, 0, false, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

// This system's desktop, with the message recorded instead of shown and the starts noted.
class RecordingDesktop final : public SystemInfoDesktop {
public:
    bool FileExists(const std::string &path) override { return m_system.FileExists(path); }
    // Noted before the attempt, so a start that fails is in the list too.
    bool StartProgram(const std::string &path) override {
        m_started.push_back(path);
        return m_system.StartProgram(path);
    }
    // Passed to the real desktop, which hands the text to the callback given to m_system below,
    // and from there it reaches m_messages.
    void ShowMessage(const std::string &text) override { m_system.ShowMessage(text); }

    std::vector<std::string> m_started;
    std::vector<std::string> m_messages;

private:
    // The callback holds a pointer to this object and writes into m_messages, which is declared
    // earlier and so is built before m_system and destroyed after it.
    SystemDesktop m_system{[this](const std::string &text) { m_messages.push_back(text); }};
};

// A folder of its own, with a space in its name, holding copies of our marker program: one
// under a name of its own for the PATH value, one as MSINFO32.EXE in a folder for the other.
class Programs {
public:
    Programs() {
        char self[MAX_PATH];
        const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
        // The marker program is expected in the same folder as the test's own executable.
        m_marker = fs::path(std::string(self, length)).parent_path() / "sysinfo_marker.exe";
        // The process ID keeps runs at the same time apart, and the tick count keeps apart the
        // folders that one process makes for successive cases.
        m_root = fs::temp_directory_path() /
                 ("velabrin sysinfo " + std::to_string(GetCurrentProcessId()) + "-" +
                  std::to_string(GetTickCount64()));
        fs::create_directories(m_root / "first");
        fs::create_directories(m_root / "MSInfo");
    }
    ~Programs() {
        std::error_code ignored;
        // The overload with an error code is used because a destructor must not throw, and removal
        // can fail, for instance while a started copy is still running.
        fs::remove_all(m_root, ignored);
    }
    // A copy would remove the folder in its destructor while the original still uses it.
    Programs(const Programs &) = delete;
    Programs &operator=(const Programs &) = delete;

    std::string first() const { return (m_root / "first" / "system info.exe").string(); }
    std::string folder() const { return (m_root / "MSInfo").string(); }
    // Joined by hand exactly as the launcher joins it, since the path it started is compared with
    // this one as a string.
    std::string second() const { return folder() + "\\MSINFO32.EXE"; }

    void Install(const std::string &path) const {
        fs::copy_file(m_marker, path, fs::copy_options::overwrite_existing);
    }

    // What the copy at `path` wrote when it ran: how it was asked to show its window.
    static std::optional<std::string> Started(const std::string &path) {
        const std::string marker = path + ".started";
        // The copy runs as a process of its own and may write its file after StartSysInfo has
        // returned, so this waits up to 30 seconds before it takes the program as not run.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // That the file exists is enough to read it: the marker program gives it this name after
        // it has written and closed it.
        while (!fs::exists(marker)) {
            if (std::chrono::steady_clock::now() > end)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream file(marker);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    fs::path m_marker;
    fs::path m_root;
};

// Nothing means that the message is expected instead of a running program.
enum class Ran { Nothing, First, Second };

struct StartCase {
    const char *name;
    // A placeholder is needed because the folder gets its name when the test runs, long after this
    // table is written.
    Stored path;        // "{first}" in its data stands for the first program's path
    Stored location;    // "{folder}" for the folder that may hold MSINFO32.EXE
    bool secondProgram; // whether MSINFO32.EXE is there
    Ran ran;
};

void PrintTo(const StartCase &c, std::ostream *out) {
    *out << c.name;
}

class RealStartTest : public RealRegistryTest, public ::testing::WithParamInterface<StartCase> {};

std::string Filled(std::string text, const std::string &field, const std::string &value) {
    // Each search starts again at the beginning, so the value must not contain the field itself,
    // or the loop would not end.
    for (std::size_t at; (at = text.find(field)) != std::string::npos;)
        text.replace(at, field.size(), value);
    return text;
}

// Works on a copy, so the row in the table keeps its placeholders. Data without one passes through
// unchanged.
Stored Filled(Stored stored, const Programs &programs) {
    stored.data = Filled(stored.data, "{first}", programs.first());
    stored.data = Filled(stored.data, "{folder}", programs.folder());
    return stored;
}

TEST_P(RealStartTest, StartsWhatTheRegistryNamesOrShowsTheMessage) {
    const StartCase &c = GetParam();
    const Programs programs;
    // Installed in each case, so where the PATH value leads to nothing, the reason lies in the
    // registry and not in a missing first program.
    programs.Install(programs.first());
    if (c.secondProgram)
        programs.Install(programs.second());
    ASSERT_TRUE(StoreBoth(Filled(c.path, programs), Filled(c.location, programs)));
    RecordingDesktop desktop;

    // The temporary registry lives until the end of this full expression, and so for the whole
    // call.
    StartSysInfo(*SystemRegistry(), desktop);

    switch (c.ran) {
    // The list of starts is not compared here, because some of these rows do try a start that
    // fails, such as the path of 1023 characters.
    case Ran::Nothing:
        EXPECT_EQ(desktop.m_messages,
                  std::vector<std::string>{"System Information Is Unavailable At This Time"});
        break;
    case Ran::First:
    case Ran::Second: {
        const std::string program = c.ran == Ran::First ? programs.first() : programs.second();
        EXPECT_TRUE(desktop.m_messages.empty());
        // Exactly one start, so the launcher neither tried the other program nor the same one
        // twice.
        EXPECT_EQ(desktop.m_started, std::vector<std::string>{program});
        // STARTF_USESHOWWINDOW and SW_SHOWNORMAL: a normal window with the focus.
        EXPECT_EQ(Programs::Started(program), std::optional<std::string>("flags=1 show=1"))
            << "the program did not run, or not as asked";
        break;
    }
    }
}

// The limit decides between two outcomes: 1024 characters need 1025 bytes, count as unread and
// lead to the second program, while 1023 are read, fail to start and end in the message.
// MSINFO32.EXE is there in both rows, so the difference comes from the PATH value.
INSTANTIATE_TEST_SUITE_P(
    Registry, RealStartTest,
    ::testing::Values(
        // The folder of the other value holds a program too, and is not looked at.
        StartCase{"path_value_starts_its_program", Value("REG_SZ", "{first}"),
                  Value("REG_SZ", "{folder}"), true, Ran::First},
        StartCase{"location_folder_starts_msinfo32", kNoValue, Value("REG_SZ", "{folder}"), true,
                  Ran::Second},
        StartCase{"location_without_path_key", kNoKey, Value("REG_SZ", "{folder}"), true,
                  Ran::Second},
        StartCase{"location_folder_without_msinfo32", kNoValue, Value("REG_SZ", "{folder}"), false,
                  Ran::Nothing},
        StartCase{"neither_value", kNoKey, kNoKey, true, Ran::Nothing},
        StartCase{"both_keys_without_values", kNoValue, kNoValue, true, Ran::Nothing},
        StartCase{"path_of_1024_characters_counts_as_missing", Value("REG_SZ", k1024),
                  Value("REG_SZ", "{folder}"), true, Ran::Second},
        StartCase{"path_of_1023_characters_is_read_and_fails", Value("REG_SZ", k1023),
                  Value("REG_SZ", "{folder}"), true, Ran::Nothing},
        StartCase{"path_dword_is_read_and_fails", Value("REG_DWORD", "0x12345678"),
                  Value("REG_SZ", "{folder}"), true, Ran::Nothing},
        StartCase{"path_expandable_is_read_and_fails", Value("REG_EXPAND_SZ", "{first}"),
                  Value("REG_SZ", "{folder}"), true, Ran::Nothing},
        StartCase{"path_empty_is_read_and_fails", Value("REG_SZ", ""), Value("REG_SZ", "{folder}"),
                  true, Ran::Nothing},
        StartCase{"path_to_a_missing_program", Value("REG_SZ", "{folder}\\missing.exe"),
                  Value("REG_SZ", "{folder}"), true, Ran::Nothing},
        StartCase{"path_to_a_folder", Value("REG_SZ", "{folder}"), Value("REG_SZ", "{folder}"),
                  true, Ran::Nothing},
        StartCase{"location_expandable_names_no_folder", kNoValue,
                  Value("REG_EXPAND_SZ", "{folder}"), true, Ran::Nothing}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

// Without the registry functions every call fails, and the button says so instead of failing.
TEST_F(RealRegistryTest, WithoutTheRegistryFunctionsTheMessageIsShown) {
    const Programs programs;
    programs.Install(programs.first());
    // With advapi32 this PATH value would start the first program, so the message in the loop can
    // come from the library alone. The other key is removed to leave no second way.
    ASSERT_TRUE(StoreBoth(Value("REG_SZ", programs.first()), kNoKey));
    const struct {
        const char *name;
        const char *library;
        // Expected from OpenKey itself: the reason why the functions could not be had is passed on
        // as the result of the call. The first library cannot be loaded, the second loads but
        // lacks the registry functions.
        long error;
    } cases[] = {
        {"library_missing", "velabrin-no-such-library.dll", ERROR_MOD_NOT_FOUND},
        {"functions_missing", "ntdll.dll", ERROR_PROC_NOT_FOUND},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Registry> registry = AdvapiRegistry(c.library);
        RegistryKey key = 0;
        EXPECT_EQ(
            registry->OpenKey(kHkeyLocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", key),
            c.error);
        // A new one for each round, so the message of the first does not count towards the second.
        RecordingDesktop desktop;
        StartSysInfo(*registry, desktop);
        EXPECT_TRUE(desktop.m_started.empty());
        EXPECT_EQ(desktop.m_messages,
                  std::vector<std::string>{"System Information Is Unavailable At This Time"});
    }
    // The same values through advapi32 start the program: the message above was the lookup's.
    RecordingDesktop desktop;
    StartSysInfo(*AdvapiRegistry("advapi32.dll"), desktop);
    EXPECT_EQ(desktop.m_started, std::vector<std::string>{programs.first()});
    // Checks that the program ran at all; how its window was to be shown is compared in
    // RealStartTest.
    EXPECT_TRUE(Programs::Started(programs.first()));
}

// Touches a temporary folder and not the registry, so it does without the fixture and also runs on
// a real Windows.
TEST(WindowsDesktopTest, FileExistsForFilesOnly) {
    const Programs programs;
    programs.Install(programs.second());
    SystemDesktop desktop([](const std::string &) {});
    EXPECT_TRUE(desktop.FileExists(programs.second()));
    // A folder is there under this name, but it is not something that can be started, so it must
    // not count.
    EXPECT_FALSE(desktop.FileExists(programs.folder()));
    EXPECT_FALSE(desktop.FileExists(programs.folder() + "\\missing.exe"));
    EXPECT_FALSE(desktop.FileExists(""));
    // The length 5 keeps the NUL in front of ".txt". A call that takes a C string would stop at
    // the NUL and find MSINFO32.EXE, so a path with a NUL inside has to be turned down before
    // that.
    EXPECT_FALSE(desktop.FileExists(programs.second() + std::string("\0.txt", 5)));
}

} // namespace
} // namespace velabrin
