#include "atomic_file.h"

#include <cstdio>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace velabrin {
namespace fs = std::filesystem;
namespace {

std::FILE *OpenNew(const fs::path &path) {
    // "x": fail rather than reuse a name that someone else created meanwhile.
#ifdef _WIN32
    return _wfopen(path.c_str(), L"wbx");
#else
    return std::fopen(path.c_str(), "wbx");
#endif
}

bool FlushToDisk(std::FILE *file) {
    if (std::fflush(file) != 0)
        return false;
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

} // namespace

bool WriteFileAtomically(const fs::path &target, std::string_view data, std::string &reason) {
    std::error_code error;
    if (fs::is_directory(target, error)) {
        reason = "é uma pasta, não um arquivo";
        return false;
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

    std::random_device random;
    fs::path temporary;
    std::FILE *file = nullptr;
    for (int attempt = 0; attempt < 16 && !file; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        temporary = folder / fs::path("." + target.filename().string() + suffix);
        file = OpenNew(temporary);
    }
    if (!file) {
        reason = "não foi possível criar um arquivo temporário na pasta de destino";
        return false;
    }

    const bool written =
        std::fwrite(data.data(), 1, data.size(), file) == data.size() && FlushToDisk(file);
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        fs::remove(temporary, error);
        reason = "não foi possível gravar o arquivo (disco cheio ou sem permissão?)";
        return false;
    }

    // Replacing a file should not change who may read it.
    const auto existing = fs::status(target, error);
    if (!error && fs::exists(existing))
        fs::permissions(temporary, existing.permissions(), error);

    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        reason = "não foi possível substituir o arquivo";
        return false;
    }
    return true;
}

} // namespace velabrin
