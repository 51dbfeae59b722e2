// The launcher's algorithm over a registry and a desktop of our own, which record every call:
// the same cases run natively and, cross-built, under Wine.
#include "system_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace velabrin {
namespace {

using namespace std::string_literals;

// The fake registry compares these names byte for byte, so a launcher that spells a key or value
// differently finds nothing and fails its cases. MSINFO is a subkey in the first pair and a value
// name in the second.
const std::string kFirstKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const std::string kFirstValue = "PATH";
const std::string kSecondKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
const std::string kSecondValue = "MSINFO";

// HKEY_LOCAL_MACHINE as <winreg.h> has it: (HKEY)(ULONG_PTR)(LONG)0x80000002.
const RegistryKey kLocalMachine =
    sizeof(RegistryKey) == 8 ? static_cast<RegistryKey>(0xFFFFFFFF80000002ull) : 0x80000002u;

// A stored value, or how a registry misbehaves when asked for it.
struct FakeValue {
    std::uint32_t type = kRegSz;
    // Kept exactly as given: no NUL is added, so a case decides for itself whether the terminator
    // is part of the data.
    std::string bytes;
    // What QueryValue answers instead of copying the bytes, and the length it gives back.
    std::optional<long> result;
    // Changes the reported length alone. The copy still follows the size of the bytes, so
    // Answer(kErrorSuccess, 6, "abc") copies 3 bytes and reports 6.
    std::optional<std::uint32_t> length;
};

FakeValue Sz(const std::string &bytes) {
    return FakeValue{kRegSz, bytes, {}, {}};
}
FakeValue Typed(std::uint32_t type, const std::string &bytes) {
    return FakeValue{type, bytes, {}, {}};
}
// Lays the number out lowest byte first, as Windows keeps a REG_DWORD: 0x12345678 is stored as 78
// 56 34 12.
FakeValue Dword(std::uint32_t value) {
    std::string bytes;
    // The product binds before the shift and the shift before the mask, so round i takes byte i:
    // for i = 1, 0x12345678 shifted by 8 and masked is 0x56.
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> 8 * i & 0xFF);
    return Typed(kRegDword, bytes);
}
// A fixed result switches off QueryValue's own check for too much data, so a row can pair a result
// with a length that does not fit it, such as success with 1025 for a buffer of 1024.
FakeValue Answer(long result, std::uint32_t length, const std::string &bytes = "") {
    return FakeValue{kRegSz, bytes, result, length};
}

// Keys are found by their exact name below HKEY_LOCAL_MACHINE only, so that a launcher asking
// for any other spelling or root finds nothing.
class FakeRegistry final : public Registry {
public:
    // Makes the key with no values; a key that is already there keeps what it holds.
    void AddKey(const std::string &name) { m_keys[name]; }
    // Creates the key if it is missing, so a case that stores a value need not call AddKey first.
    void Set(const std::string &key, const std::string &value, FakeValue stored) {
        m_keys[key][value] = std::move(stored);
    }

    // The name is recorded before it is looked up, so m_opened also shows the attempts that
    // failed.
    long OpenKey(RegistryKey root, const std::string &keyName, RegistryKey &key) override {
        m_opened.push_back(keyName);
        if (root != kLocalMachine || m_keys.count(keyName) == 0)
            return kErrorFileNotFound;
        // A handle is 100 plus its index in m_handles: the first open gives 100, the second 101.
        // Opening the same key twice gives two handles, so each open needs a close of its own.
        key = 100 + m_handles.size();
        m_handles.push_back(keyName);
        // An entry here marks the handle as given out, and a count of 0 marks it as still open;
        // QueryValue relies on both.
        m_closes[key] = 0;
        return kErrorSuccess;
    }

    // As with RegQueryValueExA, length is the room in the buffer on entry and the size of the data
    // on return. The checks run in the order handle, value name, size, and only then are bytes
    // copied.
    long QueryValue(RegistryKey key, const std::string &valueName, std::uint32_t &type,
                    unsigned char *buffer, std::uint32_t &length) override {
        m_offeredLengths.push_back(length);
        bool zeroed = true;
        // Reads as many bytes as the caller offers, so the buffer must really be that long. One
        // byte that is not zero makes the record false.
        for (std::uint32_t i = 0; i < length; ++i)
            zeroed = zeroed && buffer[i] == 0;
        m_offeredZeroed.push_back(zeroed);
        // The lookup with count comes first because operator[] would add an unknown handle with 0
        // closes, which would then pass for an open one.
        if (m_closes.count(key) == 0 || m_closes[key] != 0)
            return kErrorInvalidHandle;
        // Neither at() can throw here: the handle was given out by OpenKey, and keys are not
        // removed from the fake.
        const auto &values = m_keys.at(m_handles.at(key - 100));
        const auto found = values.find(valueName);
        if (found == values.end())
            return kErrorFileNotFound;
        const FakeValue &value = found->second;
        type = value.type;
        const auto size = static_cast<std::uint32_t>(value.bytes.size());
        // Data that does not fit is not copied at all, and the needed size is given back: 1025
        // stored bytes against a buffer of 1024 return kErrorMoreData with length 1025. The type
        // has been set by then.
        if (!value.result && size > length) {
            length = size;
            return kErrorMoreData;
        }
        // Must come before length is overwritten, as length still holds the room in the buffer.
        // The minimum keeps a fixed answer with more bytes than that from running past its end.
        std::copy(value.bytes.begin(), value.bytes.begin() + std::min(size, length), buffer);
        length = value.length.value_or(size);
        return value.result.value_or(kErrorSuccess);
    }

    // Succeeds even for a handle that was not given out or is already closed. The mistake is
    // counted instead and shows up in ExpectEachKeyClosedOnce.
    long CloseKey(RegistryKey key) override {
        if (m_closes.count(key) == 0)
            m_unknownCloses.push_back(key);
        else
            ++m_closes[key];
        return kErrorSuccess;
    }

    // Every key opened was closed, once; nothing else was.
    void ExpectEachKeyClosedOnce() const {
        // Handles that were opened but not closed stand at 0 and those closed twice at 2, and both
        // fail. A failed open leaves no entry, so it must not be followed by a close.
        for (const auto &entry : m_closes)
            EXPECT_EQ(entry.second, 1) << "key " << m_handles.at(entry.first - 100);
        EXPECT_TRUE(m_unknownCloses.empty()) << m_unknownCloses.size() << " unknown keys closed";
    }

    // Names in the order they were asked for, which lets a case check that the first key is tried
    // before the second.
    std::vector<std::string> m_opened;
    // One entry for each query, including those that fail, so the size of the list is also the
    // number of queries.
    std::vector<std::uint32_t> m_offeredLengths;
    std::vector<bool> m_offeredZeroed;

private:
    std::map<std::string, std::map<std::string, FakeValue>> m_keys;
    // Position in this list gives the handle, so entries may be added at the end but not removed
    // or reordered.
    std::vector<std::string> m_handles;
    std::map<RegistryKey, int> m_closes;
    std::vector<RegistryKey> m_unknownCloses;
};

// What exists and what starts are two separate sets, so a case can have a file that fails to
// start, or a program that starts without being listed as a file.
class FakeDesktop final : public SystemInfoDesktop {
public:
    FakeDesktop(std::set<std::string> files, std::set<std::string> startable)
        : m_files(std::move(files)), m_startable(std::move(startable)) {}

    bool FileExists(const std::string &path) override {
        m_asked.push_back(path);
        return m_files.count(path) != 0;
    }
    bool StartProgram(const std::string &path) override {
        m_started.push_back(path);
        return m_startable.count(path) != 0;
    }
    void ShowMessage(const std::string &text) override { m_messages.push_back(text); }

    // Calls are noted before they are answered and compared as whole lists, so order and repeats
    // count, and an empty list proves that no call was made.
    std::vector<std::string> m_asked;
    std::vector<std::string> m_started;
    std::vector<std::string> m_messages;

private:
    std::set<std::string> m_files;
    std::set<std::string> m_startable;
};

// ---------------------------------------------------------------------------------------------

struct ValueCase {
    // Also becomes part of the test's name, for which GoogleTest takes letters, digits and
    // underscores and needs each to be unique.
    const char *name;
    std::optional<FakeValue> value; // absent: the key exists without the value
    // Kept apart from the text because a value of an unsupported type counts as read and still
    // gives an empty text.
    bool read;
    std::string text;
};

// Failures name the row, not its bytes.
void PrintTo(const ValueCase &c, std::ostream *out) {
    *out << c.name;
}

class GetKeyValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(GetKeyValueTest, ReadsTheValueAsTheRegistryKeepsIt) {
    const ValueCase &c = GetParam();
    FakeRegistry registry;
    registry.AddKey("Key");
    if (c.value)
        registry.Set("Key", "Value", *c.value);
    // Filled beforehand so that a row expecting "" also shows that the old text was cleared, after
    // a failed read too.
    std::string text = "left from before";

    EXPECT_EQ(GetKeyValue(registry, kLocalMachine, "Key", "Value", text), c.read);
    EXPECT_EQ(text, c.text);
    // One query of 1024 bytes, so a value that is too long is not asked for again with a larger
    // buffer. It has to be an ASSERT: the at(0) below would throw on an empty list.
    ASSERT_EQ(registry.m_offeredLengths, std::vector<std::uint32_t>{1024});
    EXPECT_TRUE(registry.m_offeredZeroed.at(0)) << "the buffer was not all zero";
    registry.ExpectEachKeyClosedOnce();
}

// The two sides of the limit: 1023 characters and a NUL make exactly 1024 bytes, while 1024
// characters fit only without their NUL.
const std::string k1023(1023, 'x');
const std::string k1024(1024, 'y');

// The s suffix keeps the NULs inside a literal: "abc\0\0"s has 5 bytes, where the plain literal
// would turn into 3. One final NUL is dropped from it, which leaves 4.
INSTANTIATE_TEST_SUITE_P(
    Values, GetKeyValueTest,
    ::testing::Values(
        ValueCase{"string_with_nul", Sz("C:\\Tools\\msinfo32.exe\0"s), true,
                  "C:\\Tools\\msinfo32.exe"},
        ValueCase{"string_without_nul_keeps_last_byte", Sz("C:\\a.exe"), true, "C:\\a.exe"},
        ValueCase{"only_the_last_nul_goes", Sz("abc\0\0"s), true, "abc\0"s},
        ValueCase{"inner_nul_stays", Sz("ab\0cd\0"s), true, "ab\0cd"s},
        ValueCase{"empty_string_is_its_nul", Sz("\0"s), true, ""},
        ValueCase{"1023_characters_and_nul_fill_the_buffer", Sz(k1023 + '\0'), true, k1023},
        ValueCase{"1024_characters_without_nul_fill_the_buffer", Sz(k1024), true, k1024},
        ValueCase{"1024_characters_and_nul_are_more_data", Sz(k1024 + '\0'), false, ""},
        // The length counts bytes the registry did not write: the rest of the buffer is zero.
        ValueCase{"length_past_written_bytes_reads_zeros", Answer(kErrorSuccess, 6, "abc"), true,
                  "abc\0\0"s},
        ValueCase{"length_zero_is_missing", Answer(kErrorSuccess, 0), false, ""},
        ValueCase{"length_over_buffer_is_missing", Answer(kErrorSuccess, 1025, "abc"), false, ""},
        ValueCase{"more_data_is_missing", Answer(kErrorMoreData, 1024, k1024), false, ""},
        ValueCase{"access_denied_is_missing", Answer(5, 4, "abc"), false, ""},
        ValueCase{"value_absent", std::nullopt, false, ""},
        ValueCase{"dword", Dword(0x12345678), true, "&h12345678"},
        ValueCase{"dword_top_byte_set", Dword(0x01000000), true, "&h1000000"},
        ValueCase{"dword_without_leading_zeros", Dword(5), true, "&h5"},
        ValueCase{"dword_zero", Dword(0), true, "&h0"},
        ValueCase{"dword_all_ones", Dword(0xFFFFFFFF), true, "&hFFFFFFFF"},
        ValueCase{"expandable_string_gives_no_text", Typed(kRegExpandSz, "%WINDIR%\\a.exe\0"s),
                  true, ""},
        ValueCase{"binary_gives_no_text", Typed(kRegBinary, "C:\\a.exe"), true, ""},
        ValueCase{"string_list_gives_no_text", Typed(kRegMultiSz, "C:\\a.exe\0\0"s), true, ""},
        ValueCase{"untyped_gives_no_text", Typed(kRegNone, "C:\\a.exe"), true, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GetKeyValueKeyTest, MissingKeyIsNeitherQueriedNorClosed) {
    FakeRegistry registry;
    std::string text = "left from before";

    EXPECT_FALSE(GetKeyValue(registry, kLocalMachine, "Key", "Value", text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(registry.m_opened, std::vector<std::string>{"Key"});
    EXPECT_TRUE(registry.m_offeredLengths.empty());
    // No handle was given out, so a close of any kind would count as unknown and fail here.
    registry.ExpectEachKeyClosedOnce();
}

TEST(GetKeyValueKeyTest, KeyIsLookedForBelowTheRootGiven) {
    FakeRegistry registry;
    registry.Set("Key", "Value", Sz("text\0"s));
    // One less than kLocalMachine and widened the same way, so the two calls below differ in
    // nothing but the root.
    const RegistryKey currentUser =
        sizeof(RegistryKey) == 8 ? static_cast<RegistryKey>(0xFFFFFFFF80000001ull) : 0x80000001u;
    std::string text;

    EXPECT_FALSE(GetKeyValue(registry, currentUser, "Key", "Value", text));
    // Finding the value now shows that the call before failed because of its root, not because the
    // value was missing.
    EXPECT_TRUE(GetKeyValue(registry, kLocalMachine, "Key", "Value", text));
    EXPECT_EQ(text, "text");
}

// In a 64-bit build a constant widened with zeros, 0x0000000080000002, would be a different handle
// and fail here.
TEST(LocalMachineTest, RootIsSignExtendedAsWindowsDefinesIt) {
    EXPECT_EQ(kHkeyLocalMachine, kLocalMachine);
}

// ---------------------------------------------------------------------------------------------

// A key as a case leaves it: absent, there without the value, or holding it.
struct Key {
    bool exists;
    std::optional<FakeValue> value;
};
// With kAbsent the open itself fails; with kNoValue the open succeeds and the query fails, so
// there is a handle left to close.
const Key kAbsent{false, std::nullopt};
const Key kNoValue{true, std::nullopt};
Key Holding(FakeValue value) {
    return Key{true, std::move(value)};
}

// The files there are, and the programs that start when asked.
struct Desktop {
    std::set<std::string> files;
    std::set<std::string> startable;
};

struct StartCase {
    const char *name;
    Key first;
    Key second;
    Desktop desktop;
    // Shows whether the launcher went on to the second key, which it should do when the first
    // value could not be read, but not when its program failed to start.
    std::vector<std::string> opened;
    // Empty in the rows settled by the first value: its program is started without asking whether
    // the file exists. The path built from the second value is asked for first.
    std::vector<std::string> asked;
    std::vector<std::string> started;
    bool message;
};

void PrintTo(const StartCase &c, std::ostream *out) {
    *out << c.name;
}

class StartSysInfoTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartSysInfoTest, StartsTheRecordedProgramOrSaysItIsUnavailable) {
    const StartCase &c = GetParam();
    FakeRegistry registry;
    if (c.first.exists)
        registry.AddKey(kFirstKey);
    if (c.first.value)
        registry.Set(kFirstKey, kFirstValue, *c.first.value);
    if (c.second.exists)
        registry.AddKey(kSecondKey);
    if (c.second.value)
        registry.Set(kSecondKey, kSecondValue, *c.second.value);
    FakeDesktop desktop(c.desktop.files, c.desktop.startable);

    StartSysInfo(registry, desktop);

    EXPECT_EQ(registry.m_opened, c.opened);
    EXPECT_EQ(desktop.m_asked, c.asked);
    EXPECT_EQ(desktop.m_started, c.started);
    // The whole list is compared, so a message shown twice fails as well as one that is missing.
    EXPECT_EQ(desktop.m_messages,
              c.message ? std::vector<std::string>{"System Information Is Unavailable At This Time"}
                        : std::vector<std::string>{});
    registry.ExpectEachKeyClosedOnce();
}

// The file name is in small letters here and in capitals in kFolderProgram. The fake desktop
// compares exactly, so the recorded path tells which of the two values was used.
const std::string kProgram =
    "C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo\\msinfo32.exe";
const std::string kFolder = "C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo";
const std::string kFolderProgram = kFolder + "\\MSINFO32.EXE";
const Key kProgramValue = Holding(Sz(kProgram + '\0'));
const Key kFolderValue = Holding(Sz(kFolder + '\0'));
// Both programs are there and start: what runs is what the launcher chose.
const Desktop kBothStart{{kFolderProgram}, {kProgram, kFolderProgram}};
const std::vector<std::string> kFirstOnly = {kFirstKey};
const std::vector<std::string> kBoth = {kFirstKey, kSecondKey};
// The path a launcher would build if it used the first 1024 bytes of a value that is too long. The
// row second_more_data lets this file exist and start, so such a launcher would be caught.
const std::string kLongFolderProgram = k1024 + "\\MSINFO32.EXE";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Registry, StartSysInfoTest,
    ::testing::Values(
        StartCase{"first_value_starts_its_program", kProgramValue, kFolderValue, kBothStart,
                  kFirstOnly, {}, {kProgram}, false},
        StartCase{"first_value_without_nul", Holding(Sz(kProgram)), kAbsent, kBothStart,
                  kFirstOnly, {}, {kProgram}, false},
        // Read, so the second value is not tried instead.
        StartCase{"first_program_that_fails_to_start", kProgramValue, kFolderValue,
                  {{kFolderProgram}, {kFolderProgram}},
                  kFirstOnly, {}, {kProgram}, true},
        StartCase{"only_second_value_with_its_program", kAbsent, kFolderValue, kBothStart,
                  kBoth, {kFolderProgram}, {kFolderProgram}, false},
        StartCase{"second_value_without_nul", kAbsent, Holding(Sz(kFolder)), kBothStart,
                  kBoth, {kFolderProgram}, {kFolderProgram}, false},
        StartCase{"only_second_value_without_its_program", kAbsent, kFolderValue,
                  {{kFolder}, {kFolderProgram}},
                  kBoth, {kFolderProgram}, {}, true},
        StartCase{"second_program_that_fails_to_start", kAbsent, kFolderValue,
                  {{kFolderProgram}, {}},
                  kBoth, {kFolderProgram}, {kFolderProgram}, true},
        StartCase{"first_key_without_its_value", kNoValue, kFolderValue, kBothStart,
                  kBoth, {kFolderProgram}, {kFolderProgram}, false},
        StartCase{"neither_key", kAbsent, kAbsent, kBothStart,
                  kBoth, {}, {}, true},
        StartCase{"both_keys_without_values", kNoValue, kNoValue, kBothStart,
                  kBoth, {}, {}, true},
        StartCase{"first_length_zero_falls_to_second", Holding(Answer(kErrorSuccess, 0)),
                  kFolderValue, kBothStart,
                  kBoth, {kFolderProgram}, {kFolderProgram}, false},
        StartCase{"first_length_over_buffer_falls_to_second",
                  Holding(Answer(kErrorSuccess, 4096, kProgram)), kFolderValue, kBothStart,
                  kBoth, {kFolderProgram}, {kFolderProgram}, false},
        StartCase{"first_more_data_falls_to_second", Holding(Sz(k1024 + '\0')), kFolderValue,
                  kBothStart,
                  kBoth, {kFolderProgram}, {kFolderProgram}, false},
        StartCase{"second_more_data", kAbsent, Holding(Sz(k1024 + '\0')),
                  {{kLongFolderProgram}, {kLongFolderProgram}},
                  kBoth, {}, {}, true},
        // Read, so the second value is not tried: the start of its text fails.
        StartCase{"first_dword_is_started_as_text", Holding(Dword(0x12345678)), kFolderValue,
                  kBothStart,
                  kFirstOnly, {}, {"&h12345678"}, true},
        StartCase{"first_expandable_string_starts_nothing",
                  Holding(Typed(kRegExpandSz, "%CommonProgramFiles%\\msinfo32.exe\0"s)),
                  kFolderValue, kBothStart,
                  kFirstOnly, {}, {""}, true},
        StartCase{"first_binary_starts_nothing", Holding(Typed(kRegBinary, kProgram)),
                  kFolderValue, kBothStart,
                  kFirstOnly, {}, {""}, true},
        StartCase{"second_expandable_string_names_a_root_file", kAbsent,
                  Holding(Typed(kRegExpandSz, kFolder + '\0')), kBothStart,
                  kBoth, {"\\MSINFO32.EXE"}, {}, true}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

} // namespace
} // namespace velabrin
