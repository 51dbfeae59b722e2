/*
 * Recognises a picture's kind by comparing its leading bytes with known signatures, and supplies
 * the Portuguese wording for kinds and for unrecognised content. The ByteSource overload reads
 * those few bytes and passes them to the overload that does the comparing.
 */
#include "picture_kind.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velabrin {
namespace {

bool StartsWith(const std::uint8_t *start, std::size_t size, const char *signature,
                std::size_t length) {
    // The size is tested first, so that memcmp does not read past the end of a short file.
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
    // A zero image count also ends here: 00 00 01 00 00 00 is Unknown, while 00 00 01 00 02 00 is
    // an icon file with two images.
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

LoadFailure UnknownKindFailure() {
    return {BitmapError::UnknownPictureKind,
            "não é uma imagem de um tipo conhecido (bitmap BMP, PNG, GIF, JPEG ou ícone)"};
}

PictureKind SniffPictureKind(ByteSource &source) {
    std::array<std::uint8_t, kSignatureBytes> start{};
    // The minimum is taken in 64 bits before narrowing, so a huge size cannot wrap where size_t
    // has 32 bits. A 5-byte file asks for 5 bytes.
    const std::size_t size =
        static_cast<std::size_t>(std::min<std::uint64_t>(source.size(), start.size()));
    if (!source.read(0, start.data(), size))
        return PictureKind::Unknown;
    // An empty file goes to the bitmap decoder, which says that it is empty.
    return size == 0 ? PictureKind::Bitmap : SniffPictureKind(start.data(), size);
}

} // namespace velabrin
