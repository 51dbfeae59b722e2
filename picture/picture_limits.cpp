/*
 * Bounds a whole picture's pixel count and a row's width, and words the refusals for the user.
 * Both checks return nullopt when the picture fits, and a size exactly at the limit passes.
 */
#include "picture_limits.h"

namespace velabrin {

std::string PictureNoun(PictureKind kind) {
    return kind == PictureKind::Bitmap || kind == PictureKind::Unknown
               ? "imagem"
               : std::string("imagem ") + PictureKindName(kind);
}

std::optional<LoadFailure> CheckWholePictureSize(std::int64_t width, std::int64_t height,
                                                 PictureKind kind, std::int64_t limit) {
    // Both sizes come from 32-bit fields, so the product fits 64 bits.
    if (width * height <= limit)
        return std::nullopt;
    // The limit is shown in whole megapixels, rounded down.
    return LoadFailure{BitmapError::PictureTooLarge,
                       PictureNoun(kind) + " grande demais para ler inteira (" +
                           std::to_string(width) + " × " + std::to_string(height) +
                           " pixels; o limite é de " + std::to_string(limit / 1000000) +
                           " megapixels); reduza-a"};
}

std::optional<LoadFailure> CheckRowMemory(std::int64_t width, std::int64_t bytesPerPixel,
                                          PictureKind kind) {
    // Dividing the budget avoids a product that could overflow and gives the figure the message
    // quotes. A budget of 1000 bytes at 3 per pixel would allow 333 pixels. bytesPerPixel must not
    // be 0.
    const std::int64_t widest = kDecoderMemoryBudget / bytesPerPixel;
    if (width <= widest)
        return std::nullopt;
    return LoadFailure{BitmapError::PictureTooLarge,
                       PictureNoun(kind) + " larga demais para ler (" + std::to_string(width) +
                           " pixels por linha; o limite é de " + std::to_string(widest) +
                           " pixels)"};
}

} // namespace velabrin
