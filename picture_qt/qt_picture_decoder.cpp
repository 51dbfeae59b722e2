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

} // namespace

LoadResult DecodeWithQt(ByteSource &source, PictureKind kind) {
    const std::string name = PictureKindName(kind);
    ByteSourceDevice device(source);
    if (!device.open(QIODevice::ReadOnly))
        return {BitmapError::CannotRead, "não foi possível ler o arquivo"};
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return {BitmapError::CannotDecode, "imagem " + name + " danificada ou não suportada"};

    const QSize size = reader.size();
    const QRect visible(0, 0, std::min(size.width(), int{PictureSurface::Width}),
                        std::min(size.height(), int{PictureSurface::Height}));
    if (size.isValid() && reader.supportsOption(QImageIOHandler::ClipRect)) {
        reader.setClipRect(visible);
    } else if (size.isValid() && qint64{size.width()} * size.height() * 4 > kDecodeBudget) {
        return {BitmapError::PictureTooLarge,
                "imagem " + name + " grande demais para abrir (" + std::to_string(size.width()) +
                    " × " + std::to_string(size.height()) +
                    " pixels); reduza-a ou salve-a como bitmap (.bmp)"};
    }

    QImage image = reader.read();
    if (image.isNull())
        return {BitmapError::CannotDecode,
                "imagem " + name + " danificada: " + reader.errorString().toStdString()};
    // Converting the whole picture would double its memory; only the corner is kept anyway.
    image = image
                .copy(0, 0, std::min(image.width(), int{PictureSurface::Width}),
                      std::min(image.height(), int{PictureSurface::Height}))
                .convertToFormat(QImage::Format_ARGB32);

    // The picture keeps its true size; a clipped read only delivered the visible corner.
    const int width = size.isValid() ? size.width() : image.width();
    const int height = size.isValid() ? size.height() : image.height();
    Picture picture(width, height);
    const int keptWidth = std::min(picture.keptWidth(), image.width());
    const int keptHeight = std::min(picture.keptHeight(), image.height());
    for (int y = 0; y < picture.keptHeight(); ++y) {
        for (int x = 0; x < picture.keptWidth(); ++x) {
            if (x >= keptWidth || y >= keptHeight) {
                picture.setPixel(x, y, kNoPixel);
                continue;
            }
            const QRgb rgb = image.pixel(x, y);
            // Fully transparent pixels are not drawn: the preview's background shows there.
            picture.setPixel(x, y,
                             qAlpha(rgb) == 0
                                 ? kNoPixel
                                 : MakePixelColor(static_cast<std::uint8_t>(qRed(rgb)),
                                                  static_cast<std::uint8_t>(qGreen(rgb)),
                                                  static_cast<std::uint8_t>(qBlue(rgb))));
        }
    }
    return picture;
}

void RegisterQtPictureDecoder() {
    LimitQtAllocations();
    SetForeignPictureDecoder(&DecodeWithQt);
}

void RegisterQuietQtPictureDecoder() {
    LimitQtAllocations();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    SetForeignPictureDecoder([](ByteSource &source, PictureKind kind) {
        MutedErrorStream muted;
        return DecodeWithQt(source, kind);
    });
}

} // namespace velabrin
