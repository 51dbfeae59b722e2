#pragma once

#include "byte_source.h"
#include "picture_surface.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velabrin {

// Unsupported means a sound file of a kind we do not read; the others mean a damaged file.
enum class BitmapError {
    CannotOpen,
    CannotRead,
    NotBitmap,
    HeaderTruncated,
    UnknownHeaderSize,
    UnsupportedBitDepth,
    UnsupportedCompression,
    BadPlanes,
    BadDimensions,
    BadPixelOffset,
    PixelDataTruncated,
};

// A picture, or the reason there is none. The reason is a Portuguese phrase for the user,
// without the file's name, which the caller knows and puts in front.
class LoadResult {
public:
    LoadResult(Picture picture) : m_picture(std::move(picture)) {}
    LoadResult(BitmapError error, std::string reason)
        : m_error(error), m_reason(std::move(reason)) {}

    bool ok() const { return m_picture.has_value(); }
    explicit operator bool() const { return ok(); }

    const Picture &picture() const { return *m_picture; }
    Picture takePicture() { return std::move(*m_picture); }

    BitmapError error() const { return m_error; }
    const std::string &reason() const { return m_reason; }

private:
    std::optional<Picture> m_picture;
    BitmapError m_error = BitmapError::CannotRead;
    std::string m_reason;
};

LoadResult DecodeBitmap(ByteSource &source);
LoadResult DecodeBitmap(const std::uint8_t *data, std::size_t size);
LoadResult LoadBitmapFile(const std::filesystem::path &path);

} // namespace velabrin
