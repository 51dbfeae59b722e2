#pragma once

#include "picture.h"

#include <optional>
#include <string>
#include <utility>

namespace velabrin {

// Unsupported means an undamaged file of a kind we do not read; the others mean a damaged file.
enum class BitmapError {
    CannotOpen,
    CannotRead,
    NotBitmap,
    UnknownPictureKind, // no signature of any kind we read, bitmap or other
    UnsupportedPictureKind,
    HeaderTruncated,
    UnknownHeaderSize,
    UnsupportedBitDepth,
    UnsupportedCompression,
    BadCompression,
    BadPlanes,
    BadDimensions,
    BadColorMasks,
    PaletteTooLarge,
    BadPixelOffset,
    IndexOutsidePalette,
    PixelDataTruncated,
    RunOutsidePicture,
    PictureTooLarge,
    InputTooLarge, // more than a stream that cannot seek may bring
    CannotDecode,
};

// Why a file gave no picture: the kind for the program, a Portuguese phrase for the user. The
// phrase leaves out the file's name, which the caller knows and puts in front.
struct LoadFailure {
    BitmapError error;
    std::string reason;
};

// A picture, or the reason there is none; never a half-decoded picture.
class LoadResult {
public:
    LoadResult(Picture picture) : m_picture(std::move(picture)) {}
    LoadResult(LoadFailure failure) : m_error(failure.error), m_reason(std::move(failure.reason)) {}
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

} // namespace velabrin
