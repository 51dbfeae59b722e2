#include "qt_picture_decoder.h"

#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QMessageLogContext>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define open _open
#define close _close
constexpr const char *kNullDevice = "NUL";
#else
#include <fcntl.h>
#include <unistd.h>
constexpr const char *kNullDevice = "/dev/null";
#endif

namespace velabrin {
namespace {

// A full decode of a picture that the reader cannot clip costs width × height × 4 bytes; past
// this the picture is refused rather than letting memory grow with the file.
constexpr qint64 kDecodeBudget = 40 * 1024 * 1024;

// Lets Qt's reader see our random-access source without copying the file into memory.
class ByteSourceDevice final : public QIODevice {
public:
    explicit ByteSourceDevice(ByteSource &source) : m_source(source) {}

    bool isSequential() const override { return false; }
    qint64 size() const override { return static_cast<qint64>(m_source.size()); }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        const std::uint64_t at = static_cast<std::uint64_t>(pos());
        const std::uint64_t total = m_source.size();
        if (at >= total)
            return 0;
        const std::uint64_t count =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(maxSize), total - at);
        return m_source.read(at, data, static_cast<std::size_t>(count)) ? static_cast<qint64>(count)
                                                                        : -1;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    ByteSource &m_source;
};

// Points the process's error stream at the null device until destroyed.
class MutedErrorStream {
public:
    MutedErrorStream() {
        std::fflush(stderr);
        m_saved = dup(2);
        const int null = open(kNullDevice, O_WRONLY);
        if (m_saved >= 0 && null >= 0)
            dup2(null, 2);
        if (null >= 0)
            close(null);
    }
    ~MutedErrorStream() {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
    }
    MutedErrorStream(const MutedErrorStream &) = delete;
    MutedErrorStream &operator=(const MutedErrorStream &) = delete;

private:
    int m_saved = -1;
};

// Backs the budget check for readers that cannot tell a picture's size before decoding it.
void LimitQtAllocations() {
    QImageReader::setAllocationLimit(static_cast<int>(kDecodeBudget / (1024 * 1024)) + 16);
}

qint64 DecodedBytes(const QSize &size) {
    return qint64{size.width()} * size.height() * 4;
}

// What a whole picture is decoded at: its own size, or for a large one that the reader can
// scale, a smaller one in the same proportions. The display needs 84 × 48; averaging down from
// this many pixels is as smooth as from a 24-megapixel photo, at a fraction of the memory.
constexpr int kWholeDecodeSide = 1024;

// The largest image the reader builds on the way to `scaled`. Qt's JPEG reader lets libjpeg
// reduce in the DCT itself, by the smallest multiple of an eighth that stays at or above the
// scaled size, so each side ends below the scaled side plus an eighth of the full one (and a
// pixel or two of rounding). Other readers that take a scaled size may decode the full picture
// first.
QSize LargestDecode(PictureKind kind, const QSize &size, const QSize &scaled) {
    if (kind != PictureKind::Jpeg)
        return size;
    return {scaled.width() + size.width() / 8 + 2, scaled.height() + size.height() / 8 + 2};
}

// Copies the image into the picture's kept pixels, band by band: converting a whole picture at
// once would double its memory. Pixels the image does not reach stay uncovered.
void CopyPixels(const QImage &image, Picture &picture) {
    constexpr int kBandRows = 64;
    const int width = std::min(picture.keptWidth(), image.width());
    const int height = std::min(picture.keptHeight(), image.height());
    for (int top = 0; top < height; top += kBandRows) {
        const int rows = std::min(kBandRows, height - top);
        const QImage band = image.copy(0, top, width, rows).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < rows; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(band.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                const QRgb rgb = line[x];
                // Fully transparent pixels are not drawn: the preview's background shows there.
                picture.setPixel(x, top + y,
                                 qAlpha(rgb) == 0
                                     ? kNoPixel
                                     : MakePixelColor(static_cast<std::uint8_t>(qRed(rgb)),
                                                      static_cast<std::uint8_t>(qGreen(rgb)),
                                                      static_cast<std::uint8_t>(qBlue(rgb))));
            }
        }
    }
}

} // namespace

LoadResult DecodeWithQt(ByteSource &source, PictureKind kind, PictureExtent extent) {
    const std::string name = PictureKindName(kind);
    ByteSourceDevice device(source);
    if (!device.open(QIODevice::ReadOnly))
        return {BitmapError::CannotRead, "não foi possível ler o arquivo"};
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return {BitmapError::CannotDecode, "imagem " + name + " danificada ou não suportada"};

    const QSize size = reader.size();
    const auto tooLarge = [&] {
        const std::string what = extent == PictureExtent::Whole
                                     ? " grande demais para ler inteira ("
                                     : " grande demais para abrir (";
        const std::string advice = extent == PictureExtent::Whole
                                       ? " pixels); reduza-a"
                                       : " pixels); reduza-a ou salve-a como bitmap (.bmp)";
        return LoadResult{BitmapError::PictureTooLarge, "imagem " + name + what +
                                                            std::to_string(size.width()) + " × " +
                                                            std::to_string(size.height()) + advice};
    };
    if (extent == PictureExtent::SurfaceCorner) {
        const QRect visible(0, 0, std::min(size.width(), int{PictureSurface::Width}),
                            std::min(size.height(), int{PictureSurface::Height}));
        if (size.isValid() && reader.supportsOption(QImageIOHandler::ClipRect))
            reader.setClipRect(visible);
        else if (size.isValid() && DecodedBytes(size) > kDecodeBudget)
            return tooLarge();
    } else {
        // Phone cameras store an upright photo on its side and say so in its metadata; the
        // surface's corner keeps the stored order, but a whole picture is scaled as it is seen.
        reader.setAutoTransform(true);
        if (size.isValid()) {
            QSize scaled = size;
            if ((size.width() > kWholeDecodeSide || size.height() > kWholeDecodeSide) &&
                reader.supportsOption(QImageIOHandler::ScaledSize)) {
                scaled = size.scaled(kWholeDecodeSide, kWholeDecodeSide, Qt::KeepAspectRatio);
                reader.setScaledSize(scaled);
            }
            if (DecodedBytes(LargestDecode(kind, size, scaled)) > kDecodeBudget)
                return tooLarge();
        }
    }

    const QImage image = reader.read();
    if (image.isNull())
        return {BitmapError::CannotDecode,
                "imagem " + name + " danificada: " + reader.errorString().toStdString()};

    if (extent == PictureExtent::Whole) {
        // A reduced or turned picture is what it now is: its size is the decoded one.
        if (auto failure = CheckWholePictureSize(image.width(), image.height(), kind))
            return std::move(*failure);
        Picture picture(image.width(), image.height(), kNoPixel, PictureExtent::Whole);
        CopyPixels(image, picture);
        return picture;
    }
    // The picture keeps its true size; a clipped read only delivered the visible corner.
    Picture picture(size.isValid() ? size.width() : image.width(),
                    size.isValid() ? size.height() : image.height(), kNoPixel);
    CopyPixels(image, picture);
    return picture;
}

void RegisterQtPictureDecoder() {
    LimitQtAllocations();
    SetForeignPictureDecoder(&DecodeWithQt);
}

void RegisterQuietQtPictureDecoder() {
    LimitQtAllocations();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    SetForeignPictureDecoder([](ByteSource &source, PictureKind kind, PictureExtent extent) {
        MutedErrorStream muted;
        return DecodeWithQt(source, kind, extent);
    });
}

} // namespace velabrin
