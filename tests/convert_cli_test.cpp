#include "bmp_writer.h"
#include "child_process.h"
#include "expected_text.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::Layout;
using testing::ReadText;
using testing::UniformText;
using testing::WriteBytes;

// The program's argument vector over `arguments`, with the program in front of them.
std::vector<char *> CommandLine(std::vector<std::string> &arguments) {
    arguments.insert(arguments.begin(), VELABRIN_CONVERT);
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Joined(const std::vector<std::string> &arguments) {
    std::string text;
    for (const std::string &argument : arguments)
        text += (text.empty() ? "" : " ") + argument;
    return text.empty() ? "(no options)" : text;
}

// Runs the built velabrin-convert as a user would: its own process, real standard streams.
class ConvertCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::path(::testing::TempDir()) /
                   ("velabrin_cli_" + std::to_string(getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path file(const std::string &name) const { return m_folder / fs::u8path(name); }

    // `output` is where standard output goes instead of a file the test reads back.
    Outcome run(std::vector<std::string> arguments, const std::string &input = "",
                const fs::path &output = {}) const {
        const fs::path in = m_folder / ".stdin",
                       out = output.empty() ? m_folder / ".stdout" : output,
                       err = m_folder / ".stderr";
        std::ofstream(in, std::ios::binary) << input;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        // A given output is appended to, as a shell's >> does, so a test sees what was there.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(),
                                         O_WRONLY | O_CREAT | (output.empty() ? O_TRUNC : O_APPEND),
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);

        std::vector<char *> argv = CommandLine(arguments);

        Outcome result;
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, VELABRIN_CONVERT, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // A run that did not end by itself says why in err, so that a failure names its cause.
        if (spawned != 0) {
            result.err = std::string("<not started: ") + std::strerror(spawned) + ">";
            return result;
        }
        int status = 0;
        pid_t waited;
        do {
            waited = waitpid(pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        if (output.empty())
            result.out = ReadText(out);
        result.err = ReadText(err);
        if (waited != pid)
            result.err += std::string("<not waited for: ") + std::strerror(errno) + ">";
        else if (WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.err += "<ended by signal " + std::to_string(WTERMSIG(status)) + ">";
        return result;
    }

    // The same under a limit on the address space, as `ulimit -v` sets it. An alarm ends a run
    // that would never end by itself, so that the test reports it instead of hanging.
    Outcome runWithin(std::vector<std::string> arguments, rlim_t addressSpace) const {
        const fs::path out = m_folder / ".stdout", err = m_folder / ".stderr";
        std::vector<char *> argv = CommandLine(arguments);
        Outcome result;
        const pid_t pid = fork();
        if (pid == 0) {
            const rlimit limit{addressSpace, addressSpace};
            const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (output < 0 || errors < 0 || dup2(output, 1) < 0 || dup2(errors, 2) < 0 ||
                setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(127);
            alarm(120);
            execv(VELABRIN_CONVERT, argv.data());
            _exit(127);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid)
            return result;
        result.out = ReadText(out);
        result.err = ReadText(err);
        if (WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.err += "<ended by signal " + std::to_string(WTERMSIG(status)) + ">";
        return result;
    }

    // --prepare on a fixture, the bitmap going to pronto.bmp.
    Outcome prepare(std::vector<std::string> arguments, const std::string &fixture) const {
        arguments.insert(arguments.end(),
                         {"--prepare", (fs::path(VELABRIN_TEST_DATA_DIR) / fixture).string(), "-o",
                          file("pronto.bmp").string()});
        return run(arguments);
    }

    // A character device to write to, or nothing where there is none to use. Root could
    // replace the system's own if the program went wrong, so as root the test makes its own
    // in its folder; anyone else gets the system's, which only root could replace.
    std::optional<fs::path> device(const std::string &name) const {
        struct stat system {};
        if (stat(("/dev/" + name).c_str(), &system) != 0 || !S_ISCHR(system.st_mode))
            return std::nullopt;
        if (geteuid() != 0)
            return "/dev/" + name;
        const fs::path path = m_folder / "dev" / name;
        fs::create_directories(path.parent_path());
        // A folder on a file system mounted nodev keeps the node but will not open it.
        const int opened = mknod(path.c_str(), S_IFCHR | 0666, system.st_rdev) == 0
                               ? open(path.c_str(), O_WRONLY | O_CLOEXEC)
                               : -1;
        if (opened < 0)
            return std::nullopt;
        close(opened);
        return path;
    }

    // A usage error is status 2, nothing on standard output, and one line with the rule broken
    // and a pointer to --help.
    void expectUsageError(const std::vector<std::string> &arguments,
                          const std::string &problem) const {
        const Outcome r = run(arguments);
        EXPECT_EQ(r.status, 2) << Joined(arguments);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "velabrin-convert: " + problem +
                      "\nExperimente \"velabrin-convert --help\" para ver todas as opções.\n");
    }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(m_folder)) {
            const std::string name = entry.path().filename().string();
            if (name != ".stdin" && name != ".stdout" && name != ".stderr")
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path m_folder;
};

const fs::path kData = VELABRIN_TEST_DATA_DIR;
const fs::path kResources = VELABRIN_RESOURCES_DIR;

std::string ToLf(std::string text) {
    std::string result;
    for (char c : text)
        if (c != '\r')
            result += c;
    return result;
}

std::string BytesAsString(const std::vector<std::uint8_t> &bytes) {
    return {bytes.begin(), bytes.end()};
}

// ---------------------------------------------------------------------------------------------

// The start-up picture in four layouts that together cover both languages, both bases, the
// invert and both kinds of image-only output, and in every other form; compared whole, CR LF
// included: what a firmware build includes. The program's own tables are the same whichever way
// they are asked for.
TEST_F(ConvertCliTest, StartUpPictureGoldenTexts) {
    const struct {
        std::vector<std::string> arguments;
        const char *golden;
    } cases[] = {
        {{}, "sample_c.txt"},
        {{"--asm"}, "sample_asm.txt"},
        {{"--decimal", "--image-only"}, "sample_c_decimal_image_only.txt"},
        {{"--asm", "--decimal", "--invert", "--image-only"},
         "sample_asm_decimal_inverted_image_only.txt"},
        {{"--format", "c"}, "sample_c.txt"},
        {{"--format", "asm"}, "sample_asm.txt"},
        {{"--format=asm", "--asm"}, "sample_asm.txt"},
        {{"--format", "stdint"}, "sample_stdint.txt"},
        {{"--format", "arduino"}, "sample_arduino.txt"},
        {{"--format", "micropython"}, "sample_micropython.txt"},
        {{"--format", "xbm"}, "sample_xbm.txt"},
        {{"--format", "gfx"}, "sample_gfx.txt"},
        {{"--format", "raw"}, "sample_raw.bin"},
        {{"--format", "stdint", "--decimal", "--invert", "--name", "logo", "--lf"},
         "sample_stdint_decimal_inverted_logo_lf.txt"},
    };
    for (const auto &c : cases) {
        const Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, 0) << c.golden;
        EXPECT_EQ(r.err, "") << c.golden;
        EXPECT_EQ(r.out, ReadText(kData / c.golden)) << c.golden;
    }
}

// The preview is decoded from the generated bytes, so it must give back the drawing's rows
// 0-7 and 9-47 (row 8 is skipped) and the white row 48 below the picture.
TEST_F(ConvertCliTest, PreviewShowsTheDrawingWithRowEightSkipped) {
    std::vector<std::string> rows;
    std::istringstream source(ReadText(kResources / "sample_picture.txt"));
    for (std::string line; std::getline(source, line);)
        rows.push_back(line);
    ASSERT_EQ(rows.size(), 48u);

    std::string expected;
    for (int y = 0; y < 49; ++y) {
        if (y == 8)
            continue;
        expected += (y < 48 ? rows[y] : std::string(84, '.')) + "\n";
    }
    std::string inverted = expected;
    for (char &c : inverted)
        c = c == '#' ? '.' : c == '.' ? '#' : c;

    EXPECT_EQ(run({"--preview"}).out, expected);
    EXPECT_EQ(run({"--preview", "--invert"}).out, inverted);
}

TEST_F(ConvertCliTest, PictureFromFileOrStandardInput) {
    const std::vector<std::uint8_t> black = testing::MakeUniformBmp(0);
    WriteBytes(file("Coração preto.bmp"), black);

    const Outcome fromFile = run({"--asm", file("Coração preto.bmp").string()});
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, UniformText(Layout::AsmWithCommands, "0xFF"));

    const Outcome fromInput = run({"--invert", "-"}, BytesAsString(black));
    EXPECT_EQ(fromInput.status, 0) << fromInput.err;
    EXPECT_EQ(fromInput.out, UniformText(Layout::CWithCommands, "0x0"));

    // "--" lets a picture's name begin with a dash.
    WriteBytes(file("-escuro.bmp"), black);
    const Outcome dashed = run({"--image-only", "--", file("-escuro.bmp").string()});
    EXPECT_EQ(dashed.out, UniformText(Layout::CImageOnly, "0xFF"));
}

// Most users have PNG files: a PNG of the start-up drawing, whatever its name, converts to the
// same code as the built-in bitmap, from a file or from standard input.
TEST_F(ConvertCliTest, OtherPictureKindsLoadByContent) {
    const fs::path png = kData / "sample_picture_png.bmp";
    const Outcome named = run({png.string()});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, ReadText(kData / "sample_c.txt"));

    fs::copy_file(png, file("desenho.png"));
    EXPECT_EQ(run({"--asm", file("desenho.png").string()}).out, ReadText(kData / "sample_asm.txt"));
    EXPECT_EQ(run({"-"}, ReadText(png)).out, ReadText(kData / "sample_c.txt"));
}

// A picture on standard input larger than the memory the program keeps for it goes through a
// temporary file and converts the same as from its own file.
TEST_F(ConvertCliTest, LargePictureOnStandardInput) {
    testing::BmpFixture f;
    f.width = 2000;
    f.height = 1600; // 9.6 MB
    f.pixel = [](int x, int y) { return x == y ? 0x000000u : 0xFFFFFFu; };
    const std::vector<std::uint8_t> bytes = testing::MakeBmp(f);
    WriteBytes(file("grande.bmp"), bytes);
    const Outcome fromFile = run({"--preview", file("grande.bmp").string()});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out.substr(0, 3), "#..");
    const Outcome fromInput = run({"--preview", "-"}, BytesAsString(bytes));
    EXPECT_EQ(fromInput.status, 0) << fromInput.err;
    EXPECT_EQ(fromInput.out, fromFile.out);
}

TEST_F(ConvertCliTest, LfLineEnds) {
    const Outcome r = run({"--lf", "--asm"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, ToLf(ReadText(kData / "sample_asm.txt")));
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
}

TEST_F(ConvertCliTest, OutputFileIsWrittenWholeOrNotAtAll) {
    const fs::path target = file("grafico.c");
    const Outcome written = run({"-o", target.string()});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(ReadText(target), ReadText(kData / "sample_c.txt"));

    // A bad picture leaves the earlier output as it was, and no temporary file behind.
    std::ofstream(file("ruim.bmp")) << "isto não é uma imagem";
    const Outcome failed = run({"-o" + target.string(), file("ruim.bmp").string()});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(ReadText(target), ReadText(kData / "sample_c.txt"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"grafico.c", "ruim.bmp"}));

    // A folder that does not exist cannot take the file; the message names it and says why.
    const fs::path nowhere = file("nao/existe/grafico.c");
    const Outcome refused = run({"-o", nowhere.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "velabrin-convert: " + nowhere.string() + ": a pasta não existe\n");

    // The temporary name must fit where a long target name fits.
    const fs::path longName = file(std::string(250, 'g') + ".c");
    const Outcome named = run({"-o", longName.string()});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(ReadText(longName), ReadText(kData / "sample_c.txt"));
    EXPECT_EQ(entries().size(), 3u);
}

// -o writes what the name stands for: through a link into the file it points to, into a pipe
// or a device as it is; it never puts a regular file in place of any of them.
TEST_F(ConvertCliTest, OutputKeepsWhatItPointsAt) {
    const std::string code = ReadText(kData / "sample_c.txt");
    fs::create_directory(file("fw"));
    std::ofstream(file("fw/real.h")) << "antigo";
    fs::permissions(file("fw/real.h"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("fw/real.h", file("link.h"));
    const Outcome linked = run({"-o", file("link.h").string()});
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(fs::is_symlink(file("link.h")));
    EXPECT_EQ(ReadText(file("fw/real.h")), code);
    EXPECT_EQ(fs::status(file("fw/real.h")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    fs::create_symlink("nada/real.h", file("solto.h"));
    const Outcome dangling = run({"-o", file("solto.h").string()});
    EXPECT_EQ(dangling.status, 1);
    EXPECT_EQ(dangling.err,
              "velabrin-convert: " + file("solto.h").string() + ": a pasta não existe\n");
    EXPECT_TRUE(fs::is_symlink(file("solto.h")));

    // The reader is there before the program opens the pipe, so nothing waits.
    ASSERT_EQ(mkfifo(file("pipe.h").c_str(), 0600), 0) << std::strerror(errno);
    const int reader = open(file("pipe.h").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Outcome piped = run({"-o", file("pipe.h").string()});
    EXPECT_EQ(piped.status, 0) << piped.err;
    std::string received(code.size() + 1, '\0');
    const ssize_t got = read(reader, received.data(), received.size());
    close(reader);
    EXPECT_EQ(received.substr(0, got > 0 ? static_cast<std::size_t>(got) : 0), code);
    EXPECT_TRUE(fs::is_fifo(file("pipe.h")));

    EXPECT_EQ(entries(), (std::vector<std::string>{"fw", "link.h", "pipe.h", "solto.h"}));
    EXPECT_EQ(fs::directory_iterator(file("fw"))->path().filename(), "real.h");

    // The program's own standard output, appended to here, stays the file the shell opened.
    std::ofstream(file("log.txt")) << "antes\n";
    const Outcome own = run({"-o", "/dev/stdout"}, "", file("log.txt"));
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(ReadText(file("log.txt")), "antes\n" + code);

    // A device is written as it is; a full one says so.
    const auto full = device("full"), null = device("null");
    if (!full || !null)
        GTEST_SKIP() << "no devices to write to here";
    const Outcome toFull = run({"-o", full->string()});
    EXPECT_EQ(toFull.status, 1);
    EXPECT_EQ(toFull.err, "velabrin-convert: " + full->string() + ": disco cheio\n");
    EXPECT_TRUE(fs::is_character_file(*full));
    EXPECT_EQ(run({"-o", null->string()}).status, 0);
    EXPECT_TRUE(fs::is_character_file(*null));
}

// Writing the result over its own input would lose the input: refused before anything is
// read or written, also through a link or standard input.
TEST_F(ConvertCliTest, OutputOverTheInputIsRefused) {
    const std::vector<std::uint8_t> black = testing::MakeUniformBmp(0);
    WriteBytes(file("foto.bmp"), black);
    fs::create_symlink("foto.bmp", file("atalho.bmp"));
    const std::string code = ReadText(kData / "sample_c.txt");
    WriteBytes(file("codigo.c"), {code.begin(), code.end()});
    const struct {
        std::vector<std::string> arguments;
        std::string input; // redirected to standard input
        const char *target;
    } cases[] = {
        {{"-o", file("foto.bmp").string(), file("foto.bmp").string()}, "", "foto.bmp"},
        {{"-o", file("atalho.bmp").string(), file("foto.bmp").string()}, "", "atalho.bmp"},
        {{"--prepare", file("foto.bmp").string(), "-o", file("foto.bmp").string()}, "", "foto.bmp"},
        {{"--decode", file("codigo.c").string(), "-o", file("codigo.c").string()}, "", "codigo.c"},
    };
    for (const auto &c : cases) {
        const Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, 1) << Joined(c.arguments);
        EXPECT_EQ(r.err, "velabrin-convert: " + file(c.target).string() +
                             ": é o próprio arquivo de entrada; grave o resultado em outro "
                             "arquivo\n");
    }
    EXPECT_EQ(ReadText(file("foto.bmp")), BytesAsString(black));
    EXPECT_EQ(ReadText(file("codigo.c")), code);
    EXPECT_EQ(entries(), (std::vector<std::string>{"atalho.bmp", "codigo.c", "foto.bmp"}));
}

// A name can hold anything but "/" and NUL; on the terminal it must not break the line or
// drive the terminal.
TEST_F(ConvertCliTest, NamesAreEscapedOnTheTerminal) {
    const fs::path odd = file("a\nb\x1b[31m\xe2\x80\xae\xff.bmp");
    const Outcome r = run({odd.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "velabrin-convert: " + file("").string() +
                         "a\\nb\\x1b[31m\\u202e\\xff.bmp: o arquivo não existe\n");
    const Outcome option = run({"--cor=\x1b[2J"});
    EXPECT_EQ(option.err.substr(0, option.err.find('\n')),
              "velabrin-convert: opção desconhecida: --cor=\\x1b[2J");
}

struct FailureCase {
    const char *name;
    std::vector<std::uint8_t> content;
    bool exists; // false: the file is never written
    const char *reasonPart;
};

TEST_F(ConvertCliTest, BadPicturesGetOneLineAndStatusOne) {
    std::vector<std::uint8_t> cut = testing::MakeUniformBmp(0);
    cut.resize(cut.size() - 10);
    const std::string text = "char const grafico1[84]={};";
    testing::BmpFixture runs;
    runs.width = 4;
    runs.bitsPerPixel = 8;
    runs.compression = 1;
    runs.palette = {0, 0xFFFFFF};
    runs.pixelData = std::vector<std::uint8_t>{5, 1, 0, 1}; // five pixels in a row of four
    const std::vector<std::uint8_t> rle = testing::MakeBmp(runs);
    testing::BmpFixture indexed = runs;
    indexed.compression = 0;
    indexed.colorsUsed = 2;
    indexed.pixelData.reset();
    indexed.pixel = [](int, int) { return 7u; };
    const std::vector<std::uint8_t> badIndex = testing::MakeBmp(indexed);
    testing::BmpFixture masked;
    masked.bitsPerPixel = 16;
    masked.compression = 3;
    masked.masks = {0xF800, 0x07E0, 0};
    const std::vector<std::uint8_t> badMasks = testing::MakeBmp(masked);
    const std::string png = ReadText(kData / "sample_picture_png.bmp");
    const std::string code = ReadText(kData / "sample_asm.txt");
    std::string severalPictures;
    for (const char *name : {"a", "b"}) {
        std::string one = ReadText(kData / "sample_c.txt");
        for (std::size_t at = one.find("grafico"); at != std::string::npos;
             at = one.find("grafico", at))
            one.replace(at, 7, name);
        severalPictures += "// " + std::string(name) + ".bmp\r\n" + one;
    }
    const FailureCase cases[] = {
        {"sumiu.bmp", {}, false, "não existe"},
        {"texto.bmp",
         {text.begin(), text.end()},
         true,
         "não é uma imagem de um tipo conhecido (bitmap BMP, PNG, GIF, JPEG ou ícone)"},
        {"vazio.bmp", {}, true, "vazio"},
        {"cortado.bmp", cut, true, "incompletos"},
        {"rle.bmp", rle, true, "RLE"},
        {"paleta.bmp", badIndex, true, "paleta"},
        {"mascaras.bmp", badMasks, true, "máscara"},
        {"png_cortado.bmp", {png.begin(), png.begin() + png.size() / 2}, true, "PNG"},
        {"codigo.bmp",
         {code.begin(), code.end()},
         true,
         "tipo conhecido (bitmap BMP, PNG, GIF, JPEG ou ícone); é código do Velabrin: para ler a "
         "imagem dele, use --decode"},
        {"figuras.bmp",
         {severalPictures.begin(), severalPictures.end()},
         true,
         "ícone); é código do Velabrin: para ler a imagem dele, use --decode"},
    };
    for (const FailureCase &c : cases) {
        const fs::path path = file(c.name);
        if (c.exists)
            WriteBytes(path, c.content);
        const Outcome r = run({path.string()});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("velabrin-convert: " + path.string() + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reasonPart), std::string::npos) << r.err;
    }
    const Outcome directory = run({file("").string()});
    EXPECT_EQ(directory.status, 1);
    EXPECT_NE(directory.err.find("pasta"), std::string::npos) << directory.err;

    const Outcome input = run({"-"}, "GIF89a");
    EXPECT_EQ(input.status, 1);
    EXPECT_NE(input.err.find("entrada padrão"), std::string::npos) << input.err;
    // Zeros are no picture of any kind: refused as such, not read to their end.
    const Outcome zeros = run({"--prepare", "-", "--preview"}, std::string(1 << 20, '\0'));
    EXPECT_EQ(zeros.status, 1);
    EXPECT_EQ(zeros.err, "velabrin-convert: entrada padrão: não é uma imagem de um tipo conhecido "
                         "(bitmap BMP, PNG, GIF, JPEG ou ícone)\n");
}

// The public suite's bad files, through the program: status 1 and one line with the reason.
// Four of them are bad only in size and density fields that decoding does not need.
TEST_F(ConvertCliTest, SuiteBadFilesAreRefusedWithStatusOne) {
    const fs::path suite = VELABRIN_BMPSUITE_DIR;
    if (!fs::is_directory(suite))
        GTEST_SKIP() << "BMP suite not found at " << suite;
    const std::vector<std::string> harmless = {"badbitssize.bmp", "badfilesize.bmp", "baddens1.bmp",
                                               "baddens2.bmp"};
    for (const char *folder : {"b", "x"}) {
        for (const auto &entry : fs::directory_iterator(suite / folder)) {
            const std::string name = entry.path().filename().string();
            const bool decodes =
                std::find(harmless.begin(), harmless.end(), name) != harmless.end();
            const Outcome r = run({entry.path().string()});
            EXPECT_EQ(r.status, decodes ? 0 : 1) << name << ": " << r.err;
            if (!decodes) {
                EXPECT_EQ(r.out, "") << name;
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
                EXPECT_EQ(r.err.rfind("velabrin-convert: " + entry.path().string() + ": ", 0), 0u)
                    << r.err;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// --decode and --prepare write 84 × 49 1-bit bitmaps; this reads one back as rows of '#' (black)
// and '.' (white), checking on the way that it is such a file and nothing else.
std::vector<std::string> OneBitRows(const std::string &bmp) {
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp[at])) |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp[at + 3])) << 24;
    };
    if (bmp.size() < 62 || bmp.substr(0, 2) != "BM") {
        ADD_FAILURE() << "not a bitmap";
        return {};
    }
    EXPECT_EQ(u32(18), 84u) << "width";
    EXPECT_EQ(u32(22), 49u) << "height, bottom row first";
    EXPECT_EQ(bmp[28], 1) << "bits per pixel";
    EXPECT_EQ(u32(30), 0u) << "compression";
    // Only pure black and pure white can be in the picture.
    EXPECT_EQ(u32(54) & 0xFFFFFF, 0x000000u) << "colour 0";
    EXPECT_EQ(u32(58) & 0xFFFFFF, 0xFFFFFFu) << "colour 1";
    const std::uint32_t offset = u32(10);
    if (u32(18) != 84 || u32(22) != 49 || bmp[28] != 1 || bmp.size() < offset + 12 * 49)
        return {};
    std::vector<std::string> rows(49);
    for (int y = 0; y < 49; ++y) {
        const std::size_t row = offset + static_cast<std::size_t>(48 - y) * 12;
        for (int x = 0; x < 84; ++x) {
            const bool white = (static_cast<std::uint8_t>(bmp[row + x / 8]) >> (7 - x % 8)) & 1;
            rows[static_cast<std::size_t>(y)] += white ? '.' : '#';
        }
    }
    return rows;
}

std::vector<std::string> SampleRows() {
    std::vector<std::string> rows;
    std::istringstream source(ReadText(kResources / "sample_picture.txt"));
    for (std::string line; std::getline(source, line);)
        rows.push_back(line);
    return rows;
}

// The display's 48 rows as a --decode or --prepare picture holds them: row 8 is left white.
std::vector<std::string> InPictureLayout(std::vector<std::string> rows) {
    rows.insert(rows.begin() + 8, std::string(84, '.'));
    return rows;
}

// The start-up picture (84 × 48) as its code shows it, decoded: the conversion did not read
// its row 8, and read the surface's white row 48 below it.
std::vector<std::string> SampleAsConverted() {
    std::vector<std::string> rows = SampleRows();
    rows[8] = std::string(84, '.');
    rows.push_back(std::string(84, '.'));
    return rows;
}

std::vector<std::vector<std::string>> EveryOptionSet() {
    std::vector<std::vector<std::string>> sets;
    for (int bits = 0; bits < 32; ++bits) {
        std::vector<std::string> set;
        const char *options[] = {"--asm", "--decimal", "--invert", "--image-only", "--lf"};
        for (int i = 0; i < 5; ++i)
            if (bits & (1 << i))
                set.push_back(options[i]);
        sets.push_back(set);
    }
    return sets;
}

// picture -> code -> picture -> code through the program, for every option set: the decoded
// picture is the drawing as the conversion reads it, and converts to the same code again.
TEST_F(ConvertCliTest, DecodeRoundTripsEveryOptionSet) {
    const std::vector<std::string> drawing = SampleAsConverted();
    for (const std::vector<std::string> &options : EveryOptionSet()) {
        SCOPED_TRACE(Joined(options));
        std::vector<std::string> convert = options;
        convert.insert(convert.end(), {"-o", file("codigo.txt").string()});
        ASSERT_EQ(run(convert).status, 0);

        const bool invert = std::find(options.begin(), options.end(), "--invert") != options.end();
        std::vector<std::string> decode = {"--decode", file("codigo.txt").string(), "-o",
                                           file("lido.bmp").string()};
        if (invert)
            decode.push_back("--invert");
        const Outcome decoded = run(decode);
        ASSERT_EQ(decoded.status, 0) << decoded.err;
        EXPECT_EQ(decoded.out + decoded.err, "");
        EXPECT_EQ(OneBitRows(ReadText(file("lido.bmp"))), drawing);

        std::vector<std::string> again = options;
        again.push_back(file("lido.bmp").string());
        EXPECT_EQ(run(again).out, ReadText(file("codigo.txt")));
    }
}

// The same for the forms that hold the picture whole, named or not: read back without being told
// the form, the picture converts in that form to the very text it came from.
TEST_F(ConvertCliTest, DecodeRoundTripsEveryTextForm) {
    for (const std::string form : {"stdint", "arduino", "micropython", "xbm", "gfx"}) {
        for (std::vector<std::string> options : std::vector<std::vector<std::string>>{
                 {}, {"--decimal", "--invert", "--lf", "--name", "logo"}}) {
            if (form == "xbm" && !options.empty())
                options.erase(options.begin());
            options.insert(options.begin(), {"--format", form});
            SCOPED_TRACE(Joined(options));
            std::vector<std::string> convert = options;
            convert.insert(convert.end(), {"-o", file("codigo.txt").string()});
            ASSERT_EQ(run(convert).status, 0);

            std::vector<std::string> decode = {"--decode", file("codigo.txt").string(), "-o",
                                               file("lido.bmp").string()};
            if (std::find(options.begin(), options.end(), "--invert") != options.end())
                decode.push_back("--invert");
            const Outcome decoded = run(decode);
            ASSERT_EQ(decoded.status, 0) << decoded.err;
            EXPECT_EQ(OneBitRows(ReadText(file("lido.bmp"))), SampleAsConverted());

            std::vector<std::string> again = options;
            again.push_back(file("lido.bmp").string());
            EXPECT_EQ(run(again).out, ReadText(file("codigo.txt")));
        }
    }
}

// The layouts on disk, two of them edited by hand, from a file or standard input.
TEST_F(ConvertCliTest, DecodeReadsEachLayoutFixture) {
    const struct {
        const char *file;
        std::vector<std::string> options;
        const char *golden; // what converting the decoded picture with the options gives
    } cases[] = {
        {"sample_c.txt", {}, "sample_c.txt"},
        {"sample_c_image_only.txt", {"--image-only"}, "sample_c_image_only.txt"},
        {"sample_c_decimal_image_only.txt",
         {"--decimal", "--image-only"},
         "sample_c_decimal_image_only.txt"},
        {"sample_asm.txt", {"--asm"}, "sample_asm.txt"},
        {"sample_asm_decimal_inverted_image_only.txt",
         {"--asm", "--decimal", "--invert", "--image-only"},
         "sample_asm_decimal_inverted_image_only.txt"},
        {"decode_hand_edited_c.txt", {}, "sample_c.txt"},
        {"decode_hand_edited_asm.txt", {"--asm"}, "sample_asm.txt"},
    };
    for (const auto &c : cases) {
        // Decoding takes only --invert: the layout and the notation are read from the code.
        std::vector<std::string> decode = {"--decode", "-", "-o", file("lido.bmp").string()};
        if (std::find(c.options.begin(), c.options.end(), "--invert") != c.options.end())
            decode.push_back("--invert");
        const Outcome decoded = run(decode, ReadText(kData / c.file));
        ASSERT_EQ(decoded.status, 0) << c.file << ": " << decoded.err;
        std::vector<std::string> convert = c.options;
        convert.push_back(file("lido.bmp").string());
        EXPECT_EQ(run(convert).out, ReadText(kData / c.golden)) << c.file;
    }

    // "-o -" sends the bitmap to standard output, and --preview shows the display instead.
    const Outcome out = run({"--decode", (kData / "sample_c.txt").string(), "-o", "-"});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(OneBitRows(out.out), SampleAsConverted());
    const Outcome preview = run({"--decode", (kData / "sample_asm.txt").string(), "--preview"});
    EXPECT_EQ(preview.status, 0) << preview.err;
    EXPECT_EQ(preview.out, run({"--preview"}).out);
}

// A refusal names the file and the line, exits with 1 and writes no picture; an older picture
// of the same name stays as it was.
TEST_F(ConvertCliTest, DecodeRefusalsNameTheLineAndWriteNothing) {
    std::string fewer = ReadText(kData / "sample_c.txt");
    fewer.erase(fewer.find("0x0,", fewer.find("grafico3")), 4);
    WriteBytes(file("curto.c"), {fewer.begin(), fewer.end()});
    std::string over = ReadText(kData / "sample_asm.txt");
    over.replace(over.find("RETLW   0xE0"), 12, "RETLW   0x1E0");
    WriteBytes(file("grande.asm"), {over.begin(), over.end()});
    WriteBytes(file("enorme.c"), std::vector<std::uint8_t>(1024 * 1024 + 1, ' '));
    const std::string old = "imagem anterior";
    WriteBytes(file("lido.bmp"), {old.begin(), old.end()});

    const struct {
        std::string input;
        std::string stdinText;
        std::string message;
    } cases[] = {
        {file("curto.c").string(), "",
         file("curto.c").string() +
             ":5: a tabela grafico3 tem só 83 valores; cada banco tem 84 valores"},
        {file("grande.asm").string(), "",
         file("grande.asm").string() + ":22: o valor \"0x1E0\" passa de 255: cada valor é um byte"},
        {"-", "0x0,0x0\n",
         "entrada padrão:1: o banco 1 tem só 2 valores; cada banco tem 84 valores"},
        {(kData / "sample_picture.bmp").string(), "",
         (kData / "sample_picture.bmp").string() +
             ":1: o arquivo não é texto: --decode lê o código que o Velabrin gera, em qualquer "
             "forma de texto (c, asm, stdint, arduino, micropython, xbm ou gfx)"},
        {file("sumiu.c").string(), "", file("sumiu.c").string() + ": o arquivo não existe"},
        {file("").string(), "", file("").string() + ": é uma pasta, não um arquivo"},
        // A file and standard input too large are refused in the same words.
        {file("enorme.c").string(), "",
         file("enorme.c").string() +
             ": o texto é grande demais para ser código de um display pequeno"},
        {"-", std::string(1024 * 1024 + 1, ' '),
         "entrada padrão: o texto é grande demais para ser código de um display pequeno"},
    };
    for (const auto &c : cases) {
        const Outcome r = run({"--decode", c.input, "-o", file("lido.bmp").string()}, c.stdinText);
        EXPECT_EQ(r.status, 1) << c.input;
        EXPECT_EQ(r.out, "") << c.input;
        EXPECT_EQ(r.err, "velabrin-convert: " + c.message + "\n");
        EXPECT_EQ(ReadText(file("lido.bmp")), old) << c.input;
    }
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"curto.c", "enorme.c", "grande.asm", "lido.bmp"}));
}

// An 84 × 48 black-and-white picture, in any kind of file, reaches the display pixel for pixel,
// whichever way it is prepared: --prepare only moves rows 8-47 below the row the conversion skips.
TEST_F(ConvertCliTest, PrepareKeepsABlackAndWhitePictureAsItIs) {
    const std::vector<std::string> drawing = InPictureLayout(SampleRows());
    const std::vector<std::string> ways[] = {
        {}, {"--fill"}, {"--threshold", "128"}, {"--fill", "--threshold=1"}};
    for (const char *input : {"sample_picture.bmp", "sample_picture_png.bmp"}) {
        for (const std::vector<std::string> &way : ways) {
            SCOPED_TRACE(std::string(input) + " " + Joined(way));
            const Outcome prepared = prepare(way, input);
            ASSERT_EQ(prepared.status, 0) << prepared.err;
            EXPECT_EQ(prepared.out + prepared.err, "");
            EXPECT_EQ(OneBitRows(ReadText(file("pronto.bmp"))), drawing);
            EXPECT_EQ(run({"--preview", file("pronto.bmp").string()}).out,
                      ReadText(kResources / "sample_picture.txt"));
        }
    }
}

// Pictures that are not black and white come out as pure black and white in the layout the
// conversion reads, keeping their shape: fitted, the 4:3 photo (320 × 240) is 64 × 48 pixels
// between white margins of 10 columns, and the 16:9 gradient (160 × 90) 84 × 47 above a white
// last row; filled, both cover the display. Both ways of making black and white leave some of
// each colour.
TEST_F(ConvertCliTest, PrepareMakesPicturesBlackAndWhite) {
    const std::string white(84, '.');
    const auto marginsAreWhite = [&](const std::vector<std::string> &rows, const char *input) {
        if (std::string(input) == "prepare_gradient.png")
            return rows[48] == white && rows[47] != white;
        for (const std::string &row : rows)
            if (row.substr(0, 10) != white.substr(0, 10) || row.substr(74) != white.substr(0, 10))
                return false;
        return true;
    };
    for (const char *input : {"prepare_gradient.png", "prepare_photo.jpg"}) {
        for (const std::vector<std::string> &way :
             {std::vector<std::string>{}, {"--threshold", "100"}, {"--fill"}}) {
            SCOPED_TRACE(std::string(input) + " " + Joined(way));
            const Outcome prepared = prepare(way, input);
            ASSERT_EQ(prepared.status, 0) << prepared.err;
            const std::vector<std::string> rows = OneBitRows(ReadText(file("pronto.bmp")));
            ASSERT_EQ(rows.size(), 49u);
            EXPECT_EQ(rows[8], white) << "the row the conversion skips";
            const bool filled = way == std::vector<std::string>{"--fill"};
            EXPECT_EQ(marginsAreWhite(rows, input), !filled);
            std::string all;
            for (const std::string &row : rows)
                all += row;
            EXPECT_NE(all.find('#'), std::string::npos);
            EXPECT_GT(std::count(all.begin(), all.end(), '.'), 84);

            // What --preview shows is what converting the prepared picture sends the display.
            std::vector<std::string> preview = way;
            preview.insert(preview.end(), {"--prepare", (kData / input).string(), "--preview"});
            EXPECT_EQ(run(preview).out, run({"--preview", file("pronto.bmp").string()}).out);
        }
    }
}

TEST_F(ConvertCliTest, PrepareRefusalsWriteNothing) {
    ASSERT_TRUE(testing::WriteSparseBmp(file("enorme.bmp"), 30000, 30000, 2, 1,
                                        [](int, int) { return kBlack; }));
    std::ofstream(file("texto.png")) << "isto não é uma imagem";
    const struct {
        std::string input;
        const char *reasonPart;
    } cases[] = {
        {file("sumiu.png").string(), "não existe"},
        {file("texto.png").string(), "não é uma imagem de um tipo conhecido"},
        {file("enorme.bmp").string(), "30000"},
    };
    for (const auto &c : cases) {
        const Outcome r = run({"--prepare", c.input, "-o", file("pronto.bmp").string()});
        EXPECT_EQ(r.status, 1) << c.input;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("velabrin-convert: " + c.input + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reasonPart), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(file("pronto.bmp")));
}

// A PNG of width × height pixels, every row the same `row` of samples, deflated at `level`.
std::vector<std::uint8_t> UniformPng(std::uint32_t width, std::uint32_t height,
                                     std::uint8_t bitDepth, std::uint8_t colorType,
                                     const std::vector<std::uint8_t> &row, int level) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto chunk = [&png](const char *type, const std::vector<std::uint8_t> &data) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<std::uint8_t>(data.size() >> shift));
        const std::size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, &png[start], static_cast<uInt>(png.size() - start)));
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<std::uint8_t>(crc >> shift));
    };
    std::vector<std::uint8_t> header;
    for (std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<std::uint8_t>(value >> shift));
    header.insert(header.end(), {bitDepth, colorType, 0, 0, 0}); // not interlaced
    chunk("IHDR", header);

    z_stream stream{};
    deflateInit(&stream, level);
    std::vector<std::uint8_t> filtered = {0}, compressed, block(64 * 1024); // no filter
    filtered.insert(filtered.end(), row.begin(), row.end());
    for (std::uint32_t y = 0; y < height; ++y) {
        stream.next_in = filtered.data();
        stream.avail_in = static_cast<uInt>(filtered.size());
        do {
            stream.next_out = block.data();
            stream.avail_out = static_cast<uInt>(block.size());
            deflate(&stream, y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
            compressed.insert(compressed.end(), block.data(),
                              block.data() + (block.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    chunk("IDAT", compressed);
    chunk("IEND", {});
    return png;
}

// A grey PNG of width × height white pixels: a few kilobytes that inflate to the whole area.
std::vector<std::uint8_t> WhitePng(std::uint32_t width, std::uint32_t height) {
    return UniformPng(width, height, 8, 0, std::vector<std::uint8_t>(width, 0xFF), 9);
}

// An 84 × 2000 white picture whose rows are all in one chunk, stored as they are, with the first
// pixel's byte made black and the chunk's CRC left as it was: the damage inflates to a pixel
// that could be drawn, and only the CRC tells. The corner's rows end long before the chunk.
TEST_F(ConvertCliTest, DamagedPngRowsAreRefusedInEveryMode) {
    std::vector<std::uint8_t> png =
        UniformPng(84, 2000, 8, 0, std::vector<std::uint8_t>(84, 0xFF), Z_NO_COMPRESSION);
    // Past the signature, the header chunk, the data chunk's length and type, zlib's header, the
    // stored block's and the row's filter byte.
    png[8 + 25 + 8 + 2 + 5 + 1] = 0;
    WriteBytes(file("danificada.png"), png);
    const std::string input = file("danificada.png").string();
    const std::string reason = "velabrin-convert: " + input +
                               ": imagem PNG danificada: a soma de verificação (CRC) do bloco IDAT "
                               "não confere";
    for (const std::vector<std::string> &mode :
         std::vector<std::vector<std::string>>{{}, {"--preview"}, {"--asm", "--decimal"}}) {
        std::vector<std::string> arguments = mode;
        arguments.push_back(input);
        const Outcome r = run(arguments);
        EXPECT_EQ(r.status, 1) << arguments.size();
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, reason + "\n");
    }
    // Read whole, the row still being read when the chunk's end comes is named after the reason.
    const Outcome prepared = run({"--prepare", input, "-o", file("pronto.bmp").string()});
    EXPECT_EQ(prepared.status, 1);
    EXPECT_EQ(prepared.err.rfind(reason + " (linha ", 0), 0u) << prepared.err;
    EXPECT_FALSE(fs::exists(file("pronto.bmp")));
}

// A 16-bit alpha of 1 rounds to 0 at 8 bits, yet covers its pixel as an 8-bit alpha of 1 does:
// the preview and the preparation both show it dark.
TEST_F(ConvertCliTest, SixteenBitAlphaOfOneCoversItsPixel) {
    const struct {
        const char *name;
        std::vector<std::uint8_t> sixteen, eight;
    } cases[] = {
        {"cinza.png", UniformPng(1, 1, 16, 4, {0, 0, 0, 1}, 9), UniformPng(1, 1, 8, 4, {0, 1}, 9)},
        {"rgba.png", UniformPng(1, 1, 16, 6, {0, 0, 0, 0, 0, 0, 0, 1}, 9),
         UniformPng(1, 1, 8, 6, {0, 0, 0, 1}, 9)},
    };
    for (const auto &c : cases) {
        const std::string sixteen = file(std::string("16_") + c.name).string();
        const std::string eight = file(std::string("8_") + c.name).string();
        WriteBytes(sixteen, c.sixteen);
        WriteBytes(eight, c.eight);
        const Outcome preview = run({"--preview", sixteen});
        ASSERT_EQ(preview.status, 0) << preview.err;
        EXPECT_EQ(preview.out.rfind("#.", 0), 0u) << c.name << ":\n" << preview.out;
        EXPECT_EQ(preview.out, run({"--preview", eight}).out) << c.name;
        const Outcome prepared = run({"--prepare", "--preview", sixteen});
        ASSERT_EQ(prepared.status, 0) << prepared.err;
        EXPECT_NE(prepared.out.find('#'), std::string::npos) << c.name << ":\n" << prepared.out;
        EXPECT_EQ(prepared.out, run({"--prepare", "--preview", eight}).out) << c.name;
    }
}

// The baseline frame header's size fields of the photo fixture, at its SOF0 marker.
std::vector<std::uint8_t> PhotoClaiming(std::uint16_t side, bool progressive) {
    std::ifstream in(kData / "prepare_photo.jpg", std::ios::binary);
    std::vector<std::uint8_t> jpeg((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    for (std::size_t at = 2; at + 9 < jpeg.size(); ++at) {
        if (jpeg[at] != 0xFF || jpeg[at + 1] != 0xC0)
            continue;
        if (progressive)
            jpeg[at + 1] = 0xC2;
        for (std::size_t field : {at + 5, at + 7}) {
            jpeg[field] = static_cast<std::uint8_t>(side >> 8);
            jpeg[field + 1] = static_cast<std::uint8_t>(side);
        }
        return jpeg;
    }
    ADD_FAILURE() << "no baseline frame header in prepare_photo.jpg";
    return jpeg;
}

// A toolkit's scaling that waits on threads it could not create hangs for good when the address
// space is short. Ours ends every time, with a refusal or a result: a JPEG claiming far more than
// its data holds, baseline or progressive, and a PNG that inflates to 49 megapixels.
TEST_F(ConvertCliTest, PrepareEndsUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves terabytes of address space";
#endif
    WriteBytes(file("baseline.jpg"), PhotoClaiming(8000, false));
    WriteBytes(file("progressive.jpg"), PhotoClaiming(8000, true));
    WriteBytes(file("bomba.png"), WhitePng(7000, 7000));
    const struct {
        const char *input;
        int status;
    } cases[] = {{"baseline.jpg", 1}, {"progressive.jpg", 1}, {"bomba.png", 0}};
    constexpr rlim_t kAddressSpace = 256 * 1024 * 1024;
    for (const auto &c : cases) {
        for (int run = 0; run < 5; ++run) {
            const Outcome r =
                runWithin({"--prepare", file(c.input).string(), "-o", file("pronto.bmp").string()},
                          kAddressSpace);
            ASSERT_EQ(r.status, c.status) << c.input << ", run " << run << ": " << r.err;
        }
    }
}

// Each rule between the options, and each way of getting a value wrong, gives its own line and a
// pointer to --help, never the whole help, and status 2 before any file is touched.
TEST_F(ConvertCliTest, UsageErrorsSayWhatIsWrongInOneLine) {
    const struct {
        std::vector<std::string> arguments;
        const char *problem;
    } cases[] = {
        {{"--hex"}, "opção desconhecida: --hex"},
        {{"-x"}, "opção desconhecida: -x"},
        {{"---asm"}, "opção desconhecida: ---asm"},
        {{"--asm=sim"}, "--asm não leva valor"},
        {{"-o"}, "falta o nome do arquivo depois de -o"},
        {{"-o", "a.c", "-o", "b.c"}, "-o só pode aparecer uma vez"},
        {{"-o", ""}, "o nome do arquivo depois de -o está vazio"},
        {{""}, "o nome do arquivo de entrada está vazio"},
        {{"--decode", "codigo.c"}, "--decode: falta -o IMAGEM.bmp (ou -o - para a saída padrão)"},
        {{"--decode", "-o", "lido.bmp"}, "--decode: falta o arquivo de código"},
        {{"--prepare", "-o", "x.bmp"}, "--prepare: falta o arquivo de imagem"},
        {{"--prepare", "foto.jpg", "--decode", "-o", "x.bmp"},
         "--decode e --prepare não vão juntos"},
        {{"--decode", "codigo.c", "-o", "x.bmp", "--asm"}, "--asm e --decode não vão juntos"},
        {{"--prepare", "foto.jpg", "-o", "x.bmp", "--decimal"},
         "--decimal e --prepare não vão juntos"},
        {{"--preview", "--image-only"}, "--image-only e --preview não vão juntos"},
        {{"--preview", "--lf"}, "--lf e --preview não vão juntos"},
        {{"--prepare", "foto.jpg", "-o", "x.bmp", "--invert"},
         "--invert e --prepare não vão juntos"},
        {{"--fill", "logo.bmp"}, "--fill só vale com --prepare"},
        {{"--threshold", "128", "logo.bmp"}, "--threshold só vale com --prepare"},
        {{"--prepare", "foto.jpg", "-o", "x.bmp", "--threshold", "256"},
         "--threshold pede um número de 0 a 255, e não \"256\""},
        {{"--prepare", "foto.jpg", "-o", "x.bmp", "--threshold=meio"},
         "--threshold pede um número de 0 a 255, e não \"meio\""},
        {{"--prepare", "foto.jpg", "-o", "x.bmp", "--threshold"},
         "falta o número depois de --threshold"},
        {{"--prepare", "foto.jpg", "-o", "x.bmp", "--threshold=1", "--threshold=2"},
         "--threshold só pode aparecer uma vez"},
    };
    for (const auto &c : cases)
        expectUsageError(c.arguments, c.problem);
    EXPECT_EQ(entries(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------------

std::string Renamed(std::string text, const std::string &from, const std::string &to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The page-safe tables of the start-up picture, whole, CR LF included: what a firmware includes
// where the tables may land anywhere.
TEST_F(ConvertCliTest, PageSafeGoldenTexts) {
    const struct {
        std::vector<std::string> arguments;
        const char *golden;
    } cases[] = {
        {{"--asm", "--page-safe"}, "sample_asm_page_safe.txt"},
        {{"--asm", "--page-safe", "--decimal", "--invert", "--name", "logo"},
         "sample_asm_page_safe_decimal_inverted_logo.txt"},
    };
    for (const auto &c : cases) {
        const Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, 0) << c.golden;
        EXPECT_EQ(r.err, "") << c.golden;
        EXPECT_EQ(r.out, ReadText(kData / c.golden)) << c.golden;
    }
    // Only the names change with --name.
    EXPECT_EQ(run({"--name", "logo"}).out,
              Renamed(ReadText(kData / "sample_c.txt"), "grafico", "logo"));
    EXPECT_EQ(run({"--asm", "--name", "logo"}).out,
              Renamed(ReadText(kData / "sample_asm.txt"), "desenho", "logo"));
}

// Several pictures give one text: each picture's comment line and then its tables exactly as
// converting it alone under its file's name gives them, in the order given.
TEST_F(ConvertCliTest, SeveralPicturesInOneText) {
    WriteBytes(file("escuro.bmp"), testing::MakeUniformBmp(0));
    fs::copy_file(kData / "sample_picture_png.bmp", file("2 início.png"));
    const std::string dark = file("escuro.bmp").string(), start = file("2 início.png").string();
    for (const std::vector<std::string> &options :
         std::vector<std::vector<std::string>>{{},
                                               {"--asm"},
                                               {"--asm", "--page-safe", "--decimal"},
                                               {"--invert", "--lf"},
                                               {"--asm", "--image-only"}}) {
        SCOPED_TRACE(Joined(options));
        const bool assembler = std::find(options.begin(), options.end(), "--asm") != options.end();
        const bool named =
            std::find(options.begin(), options.end(), "--image-only") == options.end();
        const std::string comment = assembler ? "; " : "// ";
        const std::string end =
            std::find(options.begin(), options.end(), "--lf") != options.end() ? "\n" : "\r\n";
        const auto alone = [&](const std::string &picture, const std::string &name) {
            std::vector<std::string> arguments = options;
            if (named)
                arguments.insert(arguments.end(), {"--name", name});
            arguments.push_back(picture);
            return run(arguments).out;
        };
        std::vector<std::string> both = options;
        both.insert(both.end(), {dark, start, "-o", file("figuras.txt").string()});
        const Outcome r = run(both);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        EXPECT_EQ(ReadText(file("figuras.txt")), comment + dark + end + alone(dark, "escuro") +
                                                     comment + start + end +
                                                     alone(start, "_2_in_cio"));
    }
    // Standard input among them keeps the default names.
    const Outcome piped = run({"--asm", "-", dark}, ReadText(kData / "sample_picture.bmp"));
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "; entrada padrão\r\n" + ReadText(kData / "sample_asm.txt") + "; " + dark +
                             "\r\n" + run({"--asm", "--name", "escuro", dark}).out);
}

// Nothing is written unless every picture converts under a name of its own; the message names
// the files.
TEST_F(ConvertCliTest, SeveralPicturesAllOrNothing) {
    WriteBytes(file("a.bmp"), testing::MakeUniformBmp(0));
    fs::create_directories(file("outra"));
    WriteBytes(file("outra/a.png"), testing::MakeUniformBmp(0xFFFFFF));
    WriteBytes(file("quebrada.bmp"), {'B', 'M', 1, 2, 3});
    WriteBytes(file("grafico.bmp"), testing::MakeUniformBmp(0));
    const std::string a = file("a.bmp").string(), otherA = file("outra/a.png").string();
    const struct {
        std::vector<std::string> inputs;
        std::string input;
        std::string message;
    } cases[] = {
        {{a, otherA},
         "",
         a + " e " + otherA + " dariam o mesmo nome às tabelas, a; renomeie um dos arquivos"},
        {{"-", file("grafico.bmp").string()},
         ReadText(kData / "sample_picture.bmp"),
         "entrada padrão e " + file("grafico.bmp").string() +
             " dariam o mesmo nome às tabelas, grafico; renomeie um dos arquivos"},
        {{a, file("quebrada.bmp").string()}, "", file("quebrada.bmp").string() + ": "},
        {{a, file("falta.bmp").string()}, "", file("falta.bmp").string() + ": "},
    };
    for (const auto &c : cases) {
        std::vector<std::string> arguments = c.inputs;
        arguments.insert(arguments.end(), {"-o", file("figuras.h").string()});
        const Outcome r = run(arguments, c.input);
        EXPECT_EQ(r.status, 1) << Joined(arguments);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("velabrin-convert: " + c.message, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(file("figuras.h"))) << Joined(arguments);
    }
    // Writing the result over one of the pictures is refused before any is read.
    const Outcome over = run({a, file("grafico.bmp").string(), "-o", file("grafico.bmp").string()});
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.err, "velabrin-convert: " + file("grafico.bmp").string() +
                            ": é uma das imagens de entrada; grave o resultado em outro arquivo\n");
}

TEST_F(ConvertCliTest, NamedAndPageSafeUsageErrors) {
    const std::string rule = "o nome das tabelas vale em C e em Assembler com até 24 letras sem "
                             "acento, algarismos e _, sem começar com algarismo";
    const struct {
        std::vector<std::string> arguments;
        std::string problem;
    } cases[] = {
        {{"--name", "1a"}, "--name: \"1a\" não serve: " + rule},
        {{"--name", "meu-logo"}, "--name: \"meu-logo\" não serve: " + rule},
        {{"--name", ""}, "--name: o nome está vazio; " + rule},
        {{"--name"}, "falta o nome depois de --name"},
        {{"--name", "a", "--name", "b"}, "--name só pode aparecer uma vez"},
        {{"--name", "a", "um.bmp", "dois.bmp"},
         "--name vale para uma imagem só: com várias, as tabelas de cada uma levam o nome do seu "
         "arquivo"},
        {{"--name", "a", "--image-only"}, "--image-only e --name não vão juntos"},
        {{"--name", "a", "--preview"}, "--name e --preview não vão juntos"},
        {{"--prepare", "foto.jpg", "-o", "x.bmp", "--name", "a"},
         "--prepare e --name não vão juntos"},
        {{"--page-safe"}, "--page-safe só vale com --asm"},
        {{"--asm", "--page-safe", "--image-only"}, "--image-only e --page-safe não vão juntos"},
        {{"--decode", "a.h", "-o", "x.bmp", "--page-safe"}, "--page-safe só vale com --asm"},
        {{"--preview", "um.bmp", "dois.bmp"},
         "--preview lê um arquivo por vez: \"dois.bmp\" sobra"},
        {{"--decode", "a.h", "b.h", "-o", "x.bmp"},
         "--decode lê um arquivo por vez: \"b.h\" sobra"},
        {{"-", "um.bmp", "-"}, "a entrada padrão só pode ser lida uma vez"},
    };
    for (const auto &c : cases)
        expectUsageError(c.arguments, c.problem);
}

// A file of several pictures gives back the one asked for by name, page-safe tables as well as
// the short ones; without a name it says which names it holds.
TEST_F(ConvertCliTest, DecodePicksAPictureByName) {
    WriteBytes(file("escuro.bmp"), testing::MakeUniformBmp(0));
    fs::copy_file(kData / "sample_picture.bmp", file("inicio.bmp"));
    const std::vector<std::string> drawing = SampleAsConverted();
    for (const std::vector<std::string> &options : std::vector<std::vector<std::string>>{
             {}, {"--asm", "--decimal"}, {"--asm", "--page-safe"}}) {
        SCOPED_TRACE(Joined(options));
        std::vector<std::string> convert = options;
        convert.insert(convert.end(), {file("escuro.bmp").string(), file("inicio.bmp").string(),
                                       "-o", file("figuras.txt").string()});
        ASSERT_EQ(run(convert).status, 0);

        const Outcome picked = run({"--decode", "--name", "inicio", file("figuras.txt").string(),
                                    "-o", file("lido.bmp").string()});
        ASSERT_EQ(picked.status, 0) << picked.err;
        EXPECT_EQ(OneBitRows(ReadText(file("lido.bmp"))), drawing);

        const Outcome several =
            run({"--decode", file("figuras.txt").string(), "-o", file("nada.bmp").string()});
        EXPECT_EQ(several.status, 1);
        EXPECT_NE(several.err.find("escuro, inicio"), std::string::npos) << several.err;
        EXPECT_NE(several.err.find("; escolha uma com --name NOME\n"), std::string::npos)
            << several.err;
        const Outcome unknown = run({"--decode", "--name", "outra", file("figuras.txt").string(),
                                     "-o", file("nada.bmp").string()});
        EXPECT_EQ(unknown.status, 1);
        EXPECT_NE(unknown.err.find("outra"), std::string::npos) << unknown.err;
        EXPECT_FALSE(fs::exists(file("nada.bmp")));
    }
    // One picture with a name of its own reads with or without the name.
    ASSERT_EQ(
        run({"--asm", "--page-safe", "--name", "logo", "-o", file("logo.inc").string()}).status, 0);
    for (const std::vector<std::string> &pick :
         std::vector<std::vector<std::string>>{{}, {"--name", "logo"}}) {
        std::vector<std::string> decode = {"--decode", file("logo.inc").string(), "-o",
                                           file("logo.bmp").string()};
        decode.insert(decode.end(), pick.begin(), pick.end());
        const Outcome r = run(decode);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(OneBitRows(ReadText(file("logo.bmp"))), drawing);
    }
}

// Two pictures in one header compile and link into one firmware, every array reachable; the
// same two converted apart and pasted together repeat every name and do not.
TEST_F(ConvertCliTest, TwoPicturesBuildIntoOneFirmware) {
    WriteBytes(file("logo.bmp"), testing::MakeUniformBmp(0));
    WriteBytes(file("seta.bmp"), testing::MakeUniformBmp(0xFFFFFF));
    ASSERT_EQ(run({file("logo.bmp").string(), file("seta.bmp").string(), "-o",
                   file("figuras.h").string()})
                  .status,
              0);
    std::ofstream(file("juntas.h"), std::ios::binary)
        << run({file("logo.bmp").string()}).out << run({file("seta.bmp").string()}).out;
    std::string sum;
    for (const char *name : {"logo", "seta"})
        for (int bank = 1; bank <= 6; ++bank)
            sum += std::string(sum.empty() ? "" : " + ") + name + std::to_string(bank) + "[83]";
    for (const char *header : {"figuras.h", "juntas.h"}) {
        std::ofstream(file(std::string("main_") + header + ".c"))
            << "#include \"" << header << "\"\nint main(void) { return " << sum << "; }\n";
    }
    const auto build = [&](const char *header) {
        return testing::RunToFiles({VELABRIN_CXX_COMPILER, "-x", "c", "-std=c99", "-Wall",
                                    "-Werror", "-I", file("").string(),
                                    file(std::string("main_") + header + ".c").string(), "-o",
                                    file(std::string("firmware_") + header).string()});
    };
    EXPECT_EQ(build("figuras.h"), 0);
    EXPECT_NE(build("juntas.h"), 0);
}

TEST_F(ConvertCliTest, HelpAndVersion) {
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Uso: velabrin-convert", 0), 0u);
    for (const char *option : {"--asm",
                               "--decimal",
                               "--invert",
                               "--image-only",
                               "--lf",
                               "--preview",
                               "-o ARQUIVO",
                               "--decode",
                               "--prepare",
                               "--fill",
                               "--threshold N",
                               "--name NOME",
                               "--page-safe",
                               "256 palavras",
                               "PCLATH",
                               "--version",
                               "\n  --  ",
                               "--display NOME",
                               "--display list",
                               "--size LxA",
                               "--bytes vertical|horizontal",
                               "--bit-order lsb|msb",
                               "--rotate GRAUS",
                               "--flip horizontal|vertical",
                               "--dither TIPO",
                               "sempre 0"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // Asking for help wins over a mistake beside it.
    EXPECT_EQ(run({"--hex", "--help"}).out, help.out);

    const Outcome version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("velabrin-convert ") + VELABRIN_PROJECT_VERSION + "\n");

    // A full device takes nothing: the user hears why.
    for (const char *request : {"--help", "--version"}) {
        const Outcome full = run({request}, "", "/dev/full");
        EXPECT_EQ(full.status, 1) << request;
        EXPECT_EQ(full.err, "velabrin-convert: não foi possível escrever na saída padrão: disco "
                            "cheio\n")
            << request;
    }
}

// ---------------------------------------------------------------------------------------------

// Several pictures: what every picture needs once, each one behind its file's name, then the
// table of them all; raw bytes one picture after the other.
TEST_F(ConvertCliTest, FormSeriesGoldenTexts) {
    fs::copy_file(kData / "sample_picture.bmp", file("inicio.bmp"));
    fs::copy_file(kData / "escuro.bmp", file("escuro.bmp"));
    const std::string start = file("inicio.bmp").string(), dark = file("escuro.bmp").string();
    for (const char *form : {"arduino", "micropython", "xbm", "gfx"}) {
        const Outcome r = run({"--format", form, start, dark});
        EXPECT_EQ(r.status, 0) << form << r.err;
        EXPECT_EQ(Renamed(Renamed(r.out, start, "inicio.bmp"), dark, "escuro.bmp"),
                  ReadText(kData / (std::string("series_") + form + ".txt")))
            << form;
    }
    const Outcome raw = run({"--format", "raw", start, dark});
    EXPECT_EQ(raw.status, 0) << raw.err;
    EXPECT_EQ(raw.out, ReadText(kData / "sample_raw.bin") + std::string(504, '\xFF'));
}

TEST_F(ConvertCliTest, FormUsageErrors) {
    const struct {
        std::vector<std::string> arguments;
        std::string problem;
    } cases[] = {
        {{"--format", "png"},
         "--format: \"png\" não é um formato; use c, asm, stdint, arduino, micropython, xbm, gfx "
         "ou raw"},
        {{"--format"}, "falta o formato depois de --format"},
        {{"--format", "c", "--format", "c"}, "--format só pode aparecer uma vez"},
        {{"--asm", "--format", "c"}, "--asm e --format c não vão juntos"},
        {{"--asm", "--format", "stdint"}, "--asm e --format stdint não vão juntos"},
        {{"--format", "arduino", "--image-only"}, "--image-only só vale com --format c ou asm"},
        {{"--format", "xbm", "--decimal"},
         "--decimal não vale com --format xbm: quem lê XBM só lê hexadecimal"},
        {{"--format", "raw", "--decimal"},
         "--decimal não vale com --format raw: os bytes crus não são números escritos"},
        {{"--format", "raw", "--name", "logo"},
         "--name não vale com --format raw: os bytes crus não têm nome"},
        {{"--format", "raw", "--lf"},
         "--lf não vale com --format raw: os bytes crus não têm linhas"},
        {{"--format", "stdint", "--page-safe"}, "--page-safe só vale com --asm"},
        {{"--format", "stdint", "--name", "int"},
         "--name: \"int\" não serve: é uma palavra que C, C++ ou Python reservam, ou um nome que o "
         "código gerado já usa"},
        {{"--format", "micropython", "--name", "import"},
         "--name: \"import\" não serve: é uma palavra que C, C++ ou Python reservam, ou um nome "
         "que o código gerado já usa"},
        {{"--format", "gfx", "--preview"}, "--format e --preview não vão juntos"},
        {{"--prepare", "foto.jpg", "-o", "x.bmp", "--format", "raw"},
         "--prepare e --format não vão juntos"},
        {{"--decode", "a.h", "-o", "x.bmp", "--format", "stdint"},
         "--decode só leva --format raw, para um binário: os outros formatos ele reconhece "
         "sozinho"},
    };
    for (const auto &c : cases)
        expectUsageError(c.arguments, c.problem);
    // The tables take any name that is not a keyword alone: int1 … int6 are fine.
    EXPECT_EQ(run({"--name", "int"}).status, 0);
    EXPECT_EQ(run({"--format", "xbm", "--name", "int"}).status, 0);
}

// A file's name is a fine name for the tables and may not be one for a form that uses it alone,
// or may be the one the table of all the pictures takes: nothing is written then.
TEST_F(ConvertCliTest, SeriesNamesAFormCannotTake) {
    WriteBytes(file("a.bmp"), testing::MakeUniformBmp(0));
    WriteBytes(file("int.bmp"), testing::MakeUniformBmp(0));
    WriteBytes(file("imagens.bmp"), testing::MakeUniformBmp(0));
    const std::string a = file("a.bmp").string();
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--format", "stdint", a, file("int.bmp").string()},
         file("int.bmp").string() + ": \"int\" não serve: é uma palavra que C, C++ ou Python "
                                    "reservam, ou um nome que o código gerado já usa; renomeie o "
                                    "arquivo"},
        {{"--format", "micropython", a, file("imagens.bmp").string()},
         file("imagens.bmp").string() + " daria às imagens o nome imagens, que é o da tabela de "
                                        "todas elas; renomeie o arquivo"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"-o", file("figuras.h").string()});
        const Outcome r = run(arguments);
        EXPECT_EQ(r.status, 1) << Joined(arguments);
        EXPECT_EQ(r.err, "velabrin-convert: " + c.message + "\n");
        EXPECT_FALSE(fs::exists(file("figuras.h")));
    }
    // The tables and raw bytes keep those names or need none.
    EXPECT_EQ(run({a, file("int.bmp").string(), file("imagens.bmp").string()}).status, 0);
    EXPECT_EQ(run({"--format", "raw", a, file("imagens.bmp").string()}).status, 0);
}

// Raw bytes on a terminal would be read as its control sequences: they go there only when asked
// with -o -, and a redirection takes them as they are.
TEST_F(ConvertCliTest, RawBytesGoToATerminalOnlyWhenAsked) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0) << std::strerror(errno);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const fs::path terminal = ptsname(master);
    // What reaches the terminal is read as it comes, so that no run waits for room in it; the
    // read ends when the last run has closed it.
    std::thread drain([master] {
        char block[4096];
        while (read(master, block, sizeof block) > 0) {
        }
    });
    const Outcome refused = run({"--format", "raw"}, "", terminal);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "velabrin-convert: --format raw: os bytes crus não vão para o terminal; use -o "
              "ARQUIVO.bin (ou -o -), ou redirecione a saída\nExperimente \"velabrin-convert "
              "--help\" para ver todas as opções.\n");
    EXPECT_EQ(run({"--format", "raw", "-o", "-"}, "", terminal).status, 0);
    EXPECT_EQ(run({"--format", "stdint"}, "", terminal).status, 0);
    // The read above returns once no one holds the terminal open; a slave opened here for a
    // moment would be the last to close it too.
    const int slave = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    if (slave >= 0)
        close(slave);
    drain.join();
    close(master);
    EXPECT_EQ(run({"--format", "raw"}).out.size(), 504u);
}

// Raw bytes have no sign of what they are: they are read as raw only when asked, and only when
// they are one picture's bytes.
TEST_F(ConvertCliTest, RawBytesDecodeBackByOption) {
    const std::string raw = (kData / "sample_raw.bin").string();
    const Outcome preview = run({"--decode", "--format", "raw", raw, "--preview"});
    EXPECT_EQ(preview.status, 0) << preview.err;
    EXPECT_EQ(preview.out, run({"--preview"}).out);
    const Outcome inverted =
        run({"--decode", "--format", "raw", "--invert", raw, "-o", file("lido.bmp").string()});
    EXPECT_EQ(inverted.status, 0) << inverted.err;
    EXPECT_EQ(run({"--invert", "--format", "raw", file("lido.bmp").string()}).out, ReadText(raw));

    const std::string bytes = ReadText(kData / "sample_raw.bin");
    for (const std::string &wrong : {bytes.substr(0, 503), bytes + bytes, std::string()}) {
        WriteBytes(file("x.bin"), std::vector<std::uint8_t>(wrong.begin(), wrong.end()));
        const Outcome r = run({"--decode", "--format", "raw", file("x.bin").string(), "-o",
                               file("lido2.bmp").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "velabrin-convert: " + file("x.bin").string() + ": tem " +
                             std::to_string(wrong.size()) +
                             " bytes, e os bytes crus de uma imagem do LCD são 504\n");
        EXPECT_FALSE(fs::exists(file("lido2.bmp")));
    }
}

} // namespace
} // namespace velabrin
