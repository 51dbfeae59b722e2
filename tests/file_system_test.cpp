/*
 * Checks how files are written, opened, read and told apart, against real entries made in a
 * scratch folder: files, links, pipes and devices. The fixture builds two sibling folders before a
 * test and removes them after it, and the helper functions prepare entries and read back their
 * text and modes. Writing and refused opens are driven by tables: a case makes its situation, one
 * shared test body runs the call, and the result is held against the case's expectation. After a
 * write, the folders are also listed, so that a leftover file fails the test even when the text is
 * right. Some tests and cases skip themselves where root or the machine's devices would make the
 * outcome meaningless.
 */
#include "input_file.h"
#include "output_file.h"
#include "path_kind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velabrin {
namespace {

namespace fs = std::filesystem;

// What the write tests hand over. It differs from the "velho\n" that old files hold, so a target
// left untouched cannot pass for a written one.
const std::string kText = "const char imagem[] = {0x00};\n";

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed at the
// end of the statement and the text is on disk before the caller goes on.
void WriteText(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Reads up to the end of the file; on a pipe that means until the writer closes its end. A file
// that does not open gives an empty string.
std::string ReadText(const fs::path &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Follows links, so a link gives the mode of the file it leads to. The mask is 0777: set-user-ID,
// set-group-ID and sticky bits are left out of the comparison.
fs::perms Permissions(const fs::path &path) {
    return fs::status(path).permissions() & fs::perms::all;
}

// The mode a newly created file gets: 0666 under a umask of 022 gives 0644. The umask can only be
// read by setting it, so it is set to 0 and put back at once; a file created by another thread in
// between would miss the mask.
fs::perms ModeAfterUmask(mode_t mode) {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<fs::perms>(mode & ~mask);
}

// Entries other than `expected`: a temporary file left behind shows up here.
std::vector<std::string> Strays(const fs::path &folder, const std::vector<std::string> &expected) {
    std::vector<std::string> strays;
    // symlink_status does not follow links, so a missing folder or a link in its place gives an
    // empty list instead of an exception from the iterator.
    if (!fs::is_directory(fs::symlink_status(folder)))
        return strays;
    // Looks one level deep and in one direction only: a name in `expected` that is absent is not
    // reported, so a case that needs a file to exist must check that itself.
    for (const auto &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
            strays.push_back(name);
    }
    return strays;
}

// A folder of the test's own, with a second one beside it for link targets.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test, so tests running side by side do not share
        // one.
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterised tests have a '/' in their suite and test names, as in
        // "Targets/OutputFileTest"; left in, it would split the name into nested folders.
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        m_root = fs::path(::testing::TempDir()) / ("velabrin_fs_" + name);
        // A run that was stopped before TearDown may have left its folder behind; its files would
        // show up as strays or as existing targets.
        fs::remove_all(m_root);
        fs::create_directories(m_root / "saida");
        fs::create_directories(m_root / "outra");
    }
    void TearDown() override {
        // A read-only folder must be writable again before it can be removed.
        std::error_code error;
        // The error_code overloads keep a failure here from throwing out of the teardown. The
        // owner's bits are added, not set, so the others stay as they were.
        fs::permissions(m_root / "saida", fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(m_root, error);
    }

    // Holds the two folders and nothing else, so removing it clears everything a test made inside
    // them.
    fs::path m_root;

public:
    // Public because the cases' functions are not members: they get the fixture as a plain const
    // reference and reach its folders through these two.
    fs::path folder() const { return m_root / "saida"; }
    fs::path other() const { return m_root / "outra"; }
};

// ---------------------------------------------------------------------------------------------

struct OutputCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    // Makes the situation in the fixture and gives the path to write to.
    std::function<fs::path(const FileSystemTest &)> setUp;
    const char *refusal; // a part of the reason; nullptr when the write succeeds
    // What must hold afterwards, besides the reason and the absence of temporary files.
    std::function<void(const FileSystemTest &, const fs::path &target)> check;
    // The names each folder may hold afterwards.
    std::vector<std::string> inFolder;
    // Defaulted, as is the device below, so that a case which leaves the second folder empty can
    // end its list early.
    std::vector<std::string> inOther = {};
    // A device the case writes to. Containers may lack one, and writing to the missing name
    // would create a file in /dev, so the case is skipped there. Root could replace the
    // system's own device if the writing went wrong, so as root the case writes to a twin of
    // it made in the case's folder.
    const char *device = nullptr;
};

// Joins the folders of the fixture with one row of the table, which the test body gets from
// GetParam().
class OutputFileTest : public FileSystemTest, public ::testing::WithParamInterface<OutputCase> {};

// The target comes either from the case's device or from its setUp, never from both. Then come the
// write, the comparison of the reason, the case's own check and the search for strays, in that
// order, because the last two look at what the write left.
TEST_P(OutputFileTest, WritesOrRefusesLeavingNothingBehind) {
    const OutputCase &c = GetParam();
    fs::path target;
    // A copy, since the parameter is const and the device's twin may have to be added to the names
    // allowed.
    std::vector<std::string> inFolder = c.inFolder;
    if (c.device) {
        struct stat system {};
        // The name existing is not enough: an ordinary file under /dev would be written to like
        // any other and prove nothing about devices.
        if (stat(c.device, &system) != 0 || !S_ISCHR(system.st_mode))
            GTEST_SKIP() << c.device << " is no device on this machine";
        target = c.device;
        // An ordinary user normally cannot make a device node, and cannot replace one in /dev
        // either, so the system's own device is used then.
        if (geteuid() == 0) {
            target = folder() / fs::path(c.device).filename();
            // The same device number leads to the same driver, so the twin of /dev/full reports a
            // full disk just as the original does.
            ASSERT_EQ(mknod(target.c_str(), S_IFCHR | 0666, system.st_rdev), 0)
                << target << ": " << std::strerror(errno);
            // A folder on a file system mounted nodev keeps the node but will not open it.
            const int twin = open(target.c_str(), O_WRONLY | O_CLOEXEC);
            // Opened once beforehand, so that a file system which refuses devices leads to a skip
            // and not to a failure blamed on the write.
            if (twin < 0)
                GTEST_SKIP() << "devices do not open in " << folder();
            close(twin);
            // The twin lies in the folder that is searched for strays below, so it has to be among
            // the expected names.
            inFolder.push_back(target.filename().string());
        }
    } else {
        // Device cases leave setUp null; calling an empty std::function would throw.
        target = c.setUp(*this);
    }
    // An empty result means the text was written; otherwise it holds the reason for the refusal.
    const auto failure = WriteOutputFile(target, kText);
    if (c.refusal) {
        ASSERT_TRUE(failure) << "written to " << target;
        // Only a part of the reason is looked for, so the text around it may change without
        // touching the table.
        EXPECT_NE(failure->reason.find(c.refusal), std::string::npos) << failure->reason;
    } else {
        // The message after << is evaluated only when the expectation fails, that is, when there
        // is a failure to take the reason from.
        EXPECT_FALSE(failure) << failure->reason;
    }
    if (c.check)
        c.check(*this, target);
    // Searched after refusals as well: a write that fails halfway must not leave its temporary
    // file either.
    EXPECT_EQ(Strays(folder(), inFolder), std::vector<std::string>{});
    EXPECT_EQ(Strays(other(), c.inOther), std::vector<std::string>{});
}

// Had the write put a new file in the device's place, the name would now lead to a regular file.
void StaysADevice(const FileSystemTest &, const fs::path &target) {
    EXPECT_TRUE(fs::is_character_file(target));
}

// Returns the path it was given, so that a case can use the call as its whole setUp.
fs::path ExistingFile(const fs::path &path, fs::perms perms) {
    WriteText(path, "velho\n");
    // Set after the text is written: with 0444 in place first, an ordinary user could not open the
    // file to fill it.
    fs::permissions(path, perms);
    return path;
}

// The values are given by position, in the order of OutputCase's fields. The function at the end
// takes the name of each test from its case, so a failure is listed under "new_name" and not under
// a number.
INSTANTIATE_TEST_SUITE_P(Targets, OutputFileTest,
                         ::testing::Values(
                             OutputCase{
                                 "new_name",
                                 [](const FileSystemTest &t) { return t.folder() / "imagem.c"; },
                                 nullptr,
                                 [](const FileSystemTest &, const fs::path &target) {
                                     EXPECT_EQ(ReadText(target), kText);
                                     // A temporary file is commonly created as 0600; if it were
                                     // only renamed into place, the new file would keep that mode
                                     // and fail here.
                                     EXPECT_EQ(Permissions(target), ModeAfterUmask(0666));
                                 },
                                 {"imagem.c"}},
                             OutputCase{"existing_file_keeps_its_permissions",
                                        [](const FileSystemTest &t) {
                                            // Under a umask of 022 a new file would be 0644, so
                                            // finding 0640 afterwards shows that the old file's
                                            // mode was carried over.
                                            return ExistingFile(t.folder() / "imagem.c",
                                                                static_cast<fs::perms>(0640));
                                        },
                                        nullptr,
                                        [](const FileSystemTest &, const fs::path &target) {
                                            EXPECT_EQ(ReadText(target), kText);
                                            EXPECT_EQ(Permissions(target),
                                                      static_cast<fs::perms>(0640));
                                        },
                                        {"imagem.c"}},
                             // Replacing needs the folder's permission, not the file's, as for a
                             // compiler's output.
                             OutputCase{"read_only_file_is_replaced",
                                        [](const FileSystemTest &t) {
                                            return ExistingFile(t.folder() / "imagem.c",
                                                                static_cast<fs::perms>(0444));
                                        },
                                        nullptr,
                                        [](const FileSystemTest &, const fs::path &target) {
                                            EXPECT_EQ(ReadText(target), kText);
                                            // The text is new but the mode is still without a
                                            // write bit, so replacing a read-only file does not
                                            // make it writable.
                                            EXPECT_EQ(Permissions(target),
                                                      static_cast<fs::perms>(0444));
                                        },
                                        {"imagem.c"}},
                             OutputCase{"link_to_a_file_in_another_folder",
                                        [](const FileSystemTest &t) {
                                            ExistingFile(t.other() / "real.c",
                                                         static_cast<fs::perms>(0640));
                                            // A relative link is resolved from the folder that
                                            // holds it: from saida, "../outra/real.c" leads to
                                            // real.c in the second folder. Resolved from the
                                            // working directory it would miss the file.
                                            fs::create_symlink("../outra/real.c",
                                                               t.folder() / "imagem.c");
                                            return t.folder() / "imagem.c";
                                        },
                                        nullptr,
                                        [](const FileSystemTest &t, const fs::path &target) {
                                            // Renaming a new file onto the link itself would leave
                                            // the right text under imagem.c but destroy the link,
                                            // so the link and the file it leads to are checked
                                            // apart.
                                            ASSERT_TRUE(fs::is_symlink(target));
                                            EXPECT_EQ(fs::read_symlink(target), "../outra/real.c");
                                            EXPECT_EQ(ReadText(t.other() / "real.c"), kText);
                                            EXPECT_EQ(Permissions(t.other() / "real.c"),
                                                      static_cast<fs::perms>(0640));
                                        },
                                        {"imagem.c"},
                                        {"real.c"}},
                             OutputCase{"chain_of_links",
                                        [](const FileSystemTest &t) {
                                            ExistingFile(t.other() / "real.c",
                                                         static_cast<fs::perms>(0600));
                                            // One link is absolute and the other relative, and
                                            // they lie in different folders, so each step has to
                                            // be resolved from where its own link is.
                                            fs::create_symlink(t.other() / "real.c",
                                                               t.other() / "meio.c");
                                            fs::create_symlink("../outra/meio.c",
                                                               t.folder() / "imagem.c");
                                            return t.folder() / "imagem.c";
                                        },
                                        nullptr,
                                        [](const FileSystemTest &t, const fs::path &) {
                                            EXPECT_TRUE(fs::is_symlink(t.other() / "meio.c"));
                                            EXPECT_EQ(ReadText(t.other() / "real.c"), kText);
                                        },
                                        {"imagem.c"},
                                        {"real.c", "meio.c"}},
                             OutputCase{"dangling_link_into_an_existing_folder_creates_its_file",
                                        [](const FileSystemTest &t) {
                                            // The link's target does not exist yet but its folder
                                            // does, so the file can be created there, at the far
                                            // end of the link.
                                            fs::create_symlink(t.other() / "novo.c",
                                                               t.folder() / "imagem.c");
                                            return t.folder() / "imagem.c";
                                        },
                                        nullptr,
                                        [](const FileSystemTest &t, const fs::path &target) {
                                            EXPECT_TRUE(fs::is_symlink(target));
                                            EXPECT_EQ(ReadText(t.other() / "novo.c"), kText);
                                        },
                                        {"imagem.c"},
                                        {"novo.c"}},
                             OutputCase{"dangling_link_into_a_missing_folder",
                                        [](const FileSystemTest &t) {
                                            // Here even the target's folder is missing. It must
                                            // not be created, and the link must survive the
                                            // refusal.
                                            fs::create_symlink(t.other() / "nao" / "novo.c",
                                                               t.folder() / "imagem.c");
                                            return t.folder() / "imagem.c";
                                        },
                                        "a pasta não existe",
                                        [](const FileSystemTest &, const fs::path &target) {
                                            EXPECT_TRUE(fs::is_symlink(target));
                                        },
                                        {"imagem.c"}},
                             OutputCase{"link_to_itself",
                                        [](const FileSystemTest &t) {
                                            // Following the link leads back to the same name
                                            // without end, so the lookup has to stop at a limit
                                            // and report it.
                                            fs::create_symlink("imagem.c", t.folder() / "imagem.c");
                                            return t.folder() / "imagem.c";
                                        },
                                        "links simbólicos demais",
                                        nullptr,
                                        {"imagem.c"}},
                             OutputCase{"folder",
                                        [](const FileSystemTest &t) {
                                            fs::create_directory(t.folder() / "pasta");
                                            return t.folder() / "pasta";
                                        },
                                        "é uma pasta, não um arquivo",
                                        [](const FileSystemTest &t, const fs::path &) {
                                            // Strays lists the names in saida but does not go into
                                            // pasta, so a file left inside it has to be looked for
                                            // here.
                                            EXPECT_TRUE(fs::is_empty(t.folder() / "pasta"));
                                        },
                                        {"pasta"}},
                             OutputCase{"missing_folder",
                                        [](const FileSystemTest
                                               &t) { return t.folder() / "nao" / "imagem.c"; },
                                        "a pasta não existe",
                                        nullptr,
                                        {}},
                             OutputCase{"file_in_the_middle_of_the_path",
                                        [](const FileSystemTest &t) {
                                            // A regular file stands where the path needs a folder,
                                            // which gives a different reason from a name that is
                                            // missing.
                                            WriteText(t.folder() / "arquivo", "");
                                            return t.folder() / "arquivo" / "imagem.c";
                                        },
                                        "uma parte do caminho não é uma pasta",
                                        nullptr,
                                        {"arquivo"}},
                             // Near the 255-byte limit of a name, a long temporary name would not
                             // fit.
                             OutputCase{"name_of_250_characters",
                                        [](const FileSystemTest &t) {
                                            // 248 letters and ".c" make 250 bytes. That leaves 5
                                            // before the limit, so a temporary name made by adding
                                            // a longer suffix to this one would be refused.
                                            return t.folder() / (std::string(248, 'a') + ".c");
                                        },
                                        nullptr,
                                        [](const FileSystemTest &, const fs::path &target) {
                                            EXPECT_EQ(ReadText(target), kText);
                                        },
                                        {std::string(248, 'a') + ".c"}},
                             OutputCase{"dev_null_stays_a_device",
                                        nullptr,
                                        nullptr,
                                        StaysADevice,
                                        {},
                                        {},
                                        "/dev/null"},
                             // A device is written into, so its own error comes back.
                             OutputCase{"dev_full_is_a_full_disk",
                                        nullptr,
                                        "disco cheio",
                                        StaysADevice,
                                        {},
                                        {},
                                        "/dev/full"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The shell's ">>" opened the descriptor to append: the names for it write through it, and the
// file stays the one the shell opened.
TEST_F(FileSystemTest, NamesOfOwnDescriptorsWriteThroughThem) {
    // Two spellings of the same thing: a name ending in a number that stands for a descriptor this
    // process already has open.
    for (const char *names : {"/dev/fd/", "/proc/self/fd/"}) {
        SCOPED_TRACE(names);
        const fs::path log = folder() / "registro.txt";
        WriteText(log, "antes\n");
        // With O_APPEND, writes through this descriptor go to the end of the file, as they do
        // after ">>".
        const int descriptor = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        struct stat before {};
        fstat(descriptor, &before);
        const auto failure = WriteOutputFile(names + std::to_string(descriptor), kText);
        EXPECT_FALSE(failure) << failure->reason;
        struct stat after {};
        stat(log.c_str(), &after);
        close(descriptor);
        // The same inode number means the name still leads to the file that was opened, not to a
        // new one put in its place.
        EXPECT_EQ(after.st_ino, before.st_ino);
        // The old line must still be there: opening the file afresh and truncating it would lose
        // "antes\n".
        EXPECT_EQ(ReadText(log), "antes\n" + kText);
        EXPECT_EQ(Strays(folder(), {"registro.txt"}), std::vector<std::string>{});
        fs::remove(log);
    }
}

TEST_F(FileSystemTest, NamedPipeIsWrittenIntoAndStaysAPipe) {
    const fs::path pipe = folder() / "fila";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The writer's open waits for this reader.
    auto reader = std::async(std::launch::async, [&] { return ReadText(pipe); });
    // Opening a pipe for writing blocks until someone opens it for reading, which is why the
    // reader is started on its own thread first.
    const auto failure = WriteOutputFile(pipe, kText);
    EXPECT_FALSE(failure) << failure->reason;
    // The reader ends only when the writing side is closed, so this also shows that the write does
    // not keep the pipe open.
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(reader.get(), kText);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
    EXPECT_EQ(Strays(folder(), {"fila"}), std::vector<std::string>{});
}

TEST_F(FileSystemTest, ReadOnlyFolderIsRefusedAndTheOldFileKept) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    // The old file has to be made before the folder loses its write permission; afterwards nothing
    // can be created in it.
    WriteText(folder() / "imagem.c", "velho\n");
    fs::permissions(folder(), static_cast<fs::perms>(0555));
    // Both a name to replace and a name to create need write permission on the folder, so both are
    // refused for the same reason.
    for (const char *name : {"imagem.c", "novo.c"}) {
        SCOPED_TRACE(name);
        const auto failure = WriteOutputFile(folder() / name, kText);
        ASSERT_TRUE(failure);
        EXPECT_NE(failure->reason.find("permissão"), std::string::npos) << failure->reason;
        EXPECT_EQ(Strays(folder(), {"imagem.c"}), std::vector<std::string>{});
    }
    EXPECT_EQ(ReadText(folder() / "imagem.c"), "velho\n");
}

// ---------------------------------------------------------------------------------------------

struct InputCase {
    // Names the test, under the same rule as in OutputCase.
    const char *name;
    std::function<fs::path(const FileSystemTest &)> setUp;
    FileProblem problem;
    // Compared whole, unlike the refusal in OutputCase, which is only a part of the reason.
    const char *reason;
};

class InputFileTest : public FileSystemTest, public ::testing::WithParamInterface<InputCase> {};

// Opens the path on another thread and waits for at most ten seconds, so that an open which blocks
// is noticed as a failed assertion.
TEST_P(InputFileTest, RefusesWhatIsNoFileToRead) {
    const InputCase &c = GetParam();
    const fs::path path = c.setUp(*this);
    // A pipe without a writer must not hold the open up.
    auto opening = std::async(std::launch::async, [&] { return InputFile::Open(path); });
    ASSERT_EQ(opening.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto opened = opening.get();
    // Null when the open succeeded. Otherwise it points into `opened`, which has to outlive it.
    const auto *failure = std::get_if<FileFailure>(&opened);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->problem, c.problem);
    EXPECT_EQ(failure->reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, InputFileTest,
    ::testing::Values(InputCase{"missing",
                                [](const FileSystemTest &t) { return t.folder() / "nada.bmp"; },
                                FileProblem::Missing, "o arquivo não existe"},
                      InputCase{"folder", [](const FileSystemTest &t) { return t.folder(); },
                                FileProblem::Folder, "é uma pasta, não um arquivo"},
                      InputCase{"named_pipe",
                                [](const FileSystemTest &t) {
                                    const fs::path pipe = t.folder() / "fila.bmp";
                                    // EXPECT and not ASSERT: a failing ASSERT returns without a
                                    // value, which a function returning a path does not allow.
                                    EXPECT_EQ(mkfifo(pipe.c_str(), 0600), 0);
                                    return pipe;
                                },
                                FileProblem::NotOrdinary, "não é um arquivo comum"},
                      InputCase{"endless_device",
                                [](const FileSystemTest &) { return fs::path("/dev/zero"); },
                                FileProblem::NotOrdinary, "não é um arquivo comum"},
                      InputCase{"file_in_the_middle_of_the_path",
                                [](const FileSystemTest &t) {
                                    WriteText(t.folder() / "arquivo", "");
                                    return t.folder() / "arquivo" / "imagem.bmp";
                                },
                                FileProblem::System, "uma parte do caminho não é uma pasta"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FileSystemTest, RegularFileIsReadAtAnyOffset) {
    WriteText(folder() / "imagem.bmp", "0123456789");
    auto opened = InputFile::Open(folder() / "imagem.bmp");
    ASSERT_TRUE(std::holds_alternative<InputFile>(opened)) << std::get<FileFailure>(opened).reason;
    // Refers to the file inside `opened`, so the variant must stay alive while it is read.
    const InputFile &file = std::get<InputFile>(opened);
    EXPECT_EQ(file.size(), 10u);
    char bytes[4] = {};
    // Bytes 6 to 9 end exactly at the size of 10, so the whole read is satisfied and no failure
    // comes back.
    EXPECT_FALSE(file.readAt(6, bytes, 4));
    EXPECT_EQ(std::string(bytes, 4), "6789");
    // Four bytes from offset 8 would reach 12, and only two are there. A read past the size is
    // reported as a changed file, not as a short success.
    const auto past = file.readAt(8, bytes, 4);
    ASSERT_TRUE(past);
    EXPECT_EQ(past->problem, FileProblem::Changed);
}

TEST_F(FileSystemTest, UnreadableFileGivesTheSystemsReason) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    WriteText(folder() / "imagem.bmp", "BM");
    // No permission bits at all, so even the owner is refused; root is not held back by them,
    // hence the skip above.
    fs::permissions(folder() / "imagem.bmp", fs::perms::none);
    const auto opened = InputFile::Open(folder() / "imagem.bmp");
    ASSERT_TRUE(std::holds_alternative<FileFailure>(opened));
    EXPECT_EQ(std::get<FileFailure>(opened).reason, "permissão negada");
}

// The limit is inclusive: 1024 bytes still fit and 1025 do not. An empty file is a success with an
// empty string, not a failure.
TEST_F(FileSystemTest, SmallFileIsReadWholeUpToItsLimit) {
    const struct {
        const char *name;
        std::size_t size;
        bool fits;
    } cases[] = {{"empty", 0, true}, {"at_the_limit", 1024, true}, {"one_byte_over", 1025, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(folder() / "codigo.c", std::string(c.size, 'x'));
        const auto read = ReadSmallFile(folder() / "codigo.c", 1024);
        if (c.fits) {
            ASSERT_TRUE(std::holds_alternative<std::string>(read))
                << std::get<FileFailure>(read).reason;
            EXPECT_EQ(std::get<std::string>(read), std::string(c.size, 'x'));
        } else {
            ASSERT_TRUE(std::holds_alternative<FileFailure>(read));
            EXPECT_EQ(std::get<FileFailure>(read).problem, FileProblem::TooLarge);
            // The limit of 1024 bytes appears in the message as 1 KiB.
            EXPECT_EQ(std::get<FileFailure>(read).reason, "o arquivo passa de 1 KiB");
        }
    }
    const auto pipe = folder() / "fila.c";
    // The pipe has no writer, so this also needs an open that does not wait for one.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const auto read = ReadSmallFile(pipe, 1024);
    ASSERT_TRUE(std::holds_alternative<FileFailure>(read));
    EXPECT_EQ(std::get<FileFailure>(read).problem, FileProblem::NotOrdinary);
}

TEST_F(FileSystemTest, KindsAndIdentityFollowLinks) {
    WriteText(folder() / "imagem.bmp", "BM");
    WriteText(folder() / "outra.bmp", "BM");
    // Both links are relative to their own folder. The first leads to a file, the second to a name
    // that does not exist.
    fs::create_symlink("imagem.bmp", folder() / "link.bmp");
    fs::create_symlink("nada.bmp", folder() / "solto.bmp");
    ASSERT_EQ(mkfifo((folder() / "fila").c_str(), 0600), 0);

    EXPECT_EQ(KindOfPath(folder() / "link.bmp"), PathKind::Regular);
    // The link itself exists, but the kind is that of its target, so a dangling link counts as
    // missing.
    EXPECT_EQ(KindOfPath(folder() / "solto.bmp"), PathKind::Missing);
    EXPECT_EQ(KindOfPath(folder() / "nada" / "imagem.bmp"), PathKind::Missing);
    EXPECT_EQ(KindOfPath(folder()), PathKind::Folder);
    // Pipes and devices share one kind.
    EXPECT_EQ(KindOfPath(folder() / "fila"), PathKind::Stream);
    EXPECT_EQ(KindOfPath("/dev/null"), PathKind::Stream);

    EXPECT_TRUE(IsSameFile(folder() / "link.bmp", folder() / "imagem.bmp"));
    // The detour through ".." spells the path differently but ends at the same file, so comparing
    // the text of the paths would not do.
    EXPECT_TRUE(IsSameFile(folder() / "imagem.bmp", folder() / ".." / "saida" / "imagem.bmp"));
    // Both files hold "BM": equal contents do not make them the same file.
    EXPECT_FALSE(IsSameFile(folder() / "imagem.bmp", folder() / "outra.bmp"));
    // Even a path compared with itself is not the same file when nothing is there to compare.
    EXPECT_FALSE(IsSameFile(folder() / "solto.bmp", folder() / "solto.bmp"));
}

} // namespace
} // namespace velabrin
