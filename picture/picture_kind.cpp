#include "picture_kind.h"

#include <cstring>

namespace velabrin {
namespace {

bool StartsWith(const std::uint8_t *start, std::size_t size, const char *signature,
                std::size_t length) {
    return size >= length && std::memcmp(start, signature, length) == 0;
}

} // namespace

PictureKind SniffPictureKind(const std::uint8_t *start, std::size_t size) {
    if (StartsWith(start, size, "BM", 2))
        return PictureKind::Bitmap;
    if (StartsWith(start, size, "\x89PNG\r\n\x1a\n", 8))
        return PictureKind::Png;
    if (StartsWith(start, size, "GIF87a", 6) || StartsWith(start, size, "GIF89a", 6))
        return PictureKind::Gif;
    if (StartsWith(start, size, "\xFF\xD8\xFF", 3))
        return PictureKind::Jpeg;
    // Icons and cursors: reserved 0, type 1 or 2, then a non-zero image count.
    if (size >= 6 && start[0] == 0 && start[1] == 0 && (start[2] == 1 || start[2] == 2) &&
        start[3] == 0 && (start[4] | start[5]) != 0)
        return PictureKind::Icon;
    return PictureKind::Unknown;
}

const char *PictureKindName(PictureKind kind) {
    switch (kind) {
    case PictureKind::Bitmap:
        return "bitmap";
    case PictureKind::Png:
        return "PNG";
    case PictureKind::Gif:
        return "GIF";
    case PictureKind::Jpeg:
        return "JPEG";
    case PictureKind::Icon:
        return "ícone";
    case PictureKind::Unknown:
        break;
    }
    return "desconhecido";
}

} // namespace velabrin
