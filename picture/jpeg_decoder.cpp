#include "jpeg_decoder.h"

#include "exif_orientation.h"
#include "picture_limits.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio> // jpeglib.h uses FILE and size_t without declaring them
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h: which messages jerror.h lists depends on the configuration that brings.
#include <jerror.h>

namespace velabrin {
namespace {

// One read from the source serves many of libjpeg's requests; the file is never held whole.
constexpr std::size_t kReadBlock = 16 * 1024;

// Real progressive files have about ten scans; libjpeg's own progressions give a component six at
// most. Each scan walks every block of its components whatever little data it brings, up to the
// 786 432 blocks the memory budget allows, so a file of endless near-empty scans is cut short
// here rather than left to take seconds.
constexpr int kMostScans = 100;

// Every coefficient of a block, as libjpeg keeps it for a picture it must hold whole.
constexpr std::int64_t kBlockBytes = DCTSIZE2 * sizeof(JCOEF);

// The header check below refuses pictures whose coefficients exceed the budget. This is the
// library's own limit behind it, above the budget by more than the row buffers of the widest
// picture (65500 pixels, four components, a few iMCU rows of each), so that it never refuses what
// the check let through; with no backing store, libjpeg fails rather than allocating past it.
constexpr std::int64_t kLibraryMemoryLimit = kDecoderMemoryBudget + std::int64_t{64} * 1024 * 1024;

constexpr std::int64_t kMiB = 1024 * 1024;

// Everything libjpeg's callbacks reach, kept out of the frames that setjmp guards: a longjmp must
// not skip a destructor, and a local changed after setjmp is unreliable once it returns.
struct Decoder {
    explicit Decoder(ByteSource &bytes) : source(bytes) {}
    ~Decoder() {
        if (created)
            jpeg_destroy_decompress(&info);
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr input{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};

    ByteSource &source;
    std::uint64_t nextOffset = 0; // where the next block read starts
    bool created = false;
    bool headerRead = false;
    bool multiScan = false;
    // libjpeg asked for bytes past the end of the file and got a made-up end marker.
    bool ranOut = false;
    // Decoding stopped on a warning about damaged data (the message is in `errors`), or on too
    // many scans, rather than on one of libjpeg's errors.
    bool warned = false;
    bool tooManyScans = false;
    bool exifRead = false;
    Orientation orientation = Orientation::Upright;

    PixelSink *sink = nullptr;
    JDIMENSION rows = 0;
    JDIMENSION columns = 0;
    PixelColor *colors = nullptr;

    JOCTET block[kReadBlock];
};

Decoder &DecoderOf(j_common_ptr common) {
    return *static_cast<Decoder *>(common->client_data);
}

Decoder &DecoderOf(j_decompress_ptr info) {
    return *static_cast<Decoder *>(info->client_data);
}

[[noreturn]] void Stop(j_common_ptr common) {
    std::longjmp(DecoderOf(common).jump, 1);
}

void ExitOnError(j_common_ptr common) {
    Stop(common);
}

// libjpeg reports damaged data as warnings and goes on, filling what it cannot decode with grey;
// a picture with such holes is refused instead, and decoding it further would only cost time.
void EmitMessage(j_common_ptr common, int level) {
    if (level >= 0) // trace messages
        return;
    const int code = common->err->msg_code;
    // Metadata libjpeg does not know; the picture itself is sound.
    if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM)
        return;
    DecoderOf(common).warned = true;
    Stop(common);
}

void OutputMessage(j_common_ptr) {}

void CountScans(j_common_ptr common) {
    auto *info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number <= kMostScans)
        return;
    DecoderOf(common).tooManyScans = true;
    Stop(common);
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
    Decoder &d = DecoderOf(info);
    const std::uint64_t size = d.source.size();
    if (d.nextOffset >= size) {
        // As libjpeg's manual advises, a file that ends early gets an end-of-image marker, so
        // that the library stops where the data does; whether that lost anything is judged
        // afterwards.
        d.ranOut = true;
        d.block[0] = 0xFF;
        d.block[1] = JPEG_EOI;
        d.input.next_input_byte = d.block;
        d.input.bytes_in_buffer = 2;
        return TRUE;
    }
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, size - d.nextOffset));
    if (!d.source.read(d.nextOffset, d.block, count))
        ERREXIT(info, JERR_FILE_READ);
    d.nextOffset += count;
    d.input.next_input_byte = d.block;
    d.input.bytes_in_buffer = count;
    return TRUE;
}

// Marker segments that nobody reads are passed over without reading them.
void SkipInput(j_decompress_ptr info, long count) {
    if (count <= 0)
        return;
    Decoder &d = DecoderOf(info);
    const auto skipped = static_cast<std::size_t>(count);
    if (skipped <= d.input.bytes_in_buffer) {
        d.input.next_input_byte += skipped;
        d.input.bytes_in_buffer -= skipped;
        return;
    }
    // A segment that runs past the end leaves nextOffset beyond it; the next fill ends the data.
    d.nextOffset += skipped - d.input.bytes_in_buffer;
    d.input.bytes_in_buffer = 0;
}

unsigned NextByte(j_decompress_ptr info) {
    jpeg_source_mgr &input = *info->src;
    if (input.bytes_in_buffer == 0)
        input.fill_input_buffer(info);
    --input.bytes_in_buffer;
    return *input.next_input_byte++;
}

// APP1 holds Exif (and XMP, and anything else). Rather than have libjpeg keep the segments, which
// a file could repeat until they filled any memory, the first Exif segment is read for its
// orientation straight from the source, and every APP1 segment is skipped.
boolean ReadApp1(j_decompress_ptr info) {
    Decoder &d = DecoderOf(info);
    unsigned length = NextByte(info) << 8;
    length |= NextByte(info);
    if (length < 2)
        ERREXIT(info, JERR_BAD_LENGTH);
    length -= 2;
    constexpr unsigned kExifHeader = 6; // "Exif\0\0"
    if (!d.exifRead && !d.ranOut && length > kExifHeader) {
        const std::uint64_t at = d.nextOffset - d.input.bytes_in_buffer;
        unsigned char name[kExifHeader] = {};
        if (d.source.read(at, name, kExifHeader) &&
            std::equal(name, name + kExifHeader, "Exif\0\0")) {
            d.exifRead = true;
            d.orientation = ReadExifOrientation(d.source, at + kExifHeader, length - kExifHeader);
        }
    }
    SkipInput(info, static_cast<long>(length));
    return TRUE;
}

// Runs one step of the decoding with libjpeg's errors coming back here; false when one did. The
// steps keep no objects with destructors, so the longjmp skips none.
bool Guarded(Decoder &d, void (*step)(Decoder &)) {
    if (setjmp(d.jump) != 0)
        return false;
    step(d);
    return true;
}

void ReadHeader(Decoder &d) {
    jpeg_create_decompress(&d.info);
    d.created = true;
    d.info.mem->max_memory_to_use = static_cast<long>(kLibraryMemoryLimit);
    d.info.src = &d.input;
    d.info.progress = &d.progress;
    jpeg_set_marker_processor(&d.info, JPEG_APP0 + 1, ReadApp1);
    jpeg_read_header(&d.info, TRUE);
    d.headerRead = true;
}

void CalculateOutput(Decoder &d) {
    jpeg_calc_output_dimensions(&d.info);
}

void Convert(const JSAMPLE *samples, J_COLOR_SPACE space, JDIMENSION count, PixelColor *colors) {
    for (JDIMENSION x = 0; x < count; ++x) {
        switch (space) {
        case JCS_GRAYSCALE:
            colors[x] = MakePixelColor(samples[x], samples[x], samples[x]);
            break;
        case JCS_CMYK: {
            // Adobe's CMYK, as nearly every CMYK JPEG is, stores each ink inverted: 255 is none.
            // Multiplying by the inverted black and truncating is Qt's conversion, so both
            // programs show the same colours.
            const JSAMPLE *cmyk = samples + 4 * x;
            const unsigned k = cmyk[3];
            colors[x] = MakePixelColor(static_cast<std::uint8_t>(k * cmyk[0] / 255),
                                       static_cast<std::uint8_t>(k * cmyk[1] / 255),
                                       static_cast<std::uint8_t>(k * cmyk[2] / 255));
            break;
        }
        default: {
            const JSAMPLE *rgb = samples + 3 * x;
            colors[x] = MakePixelColor(rgb[0], rgb[1], rgb[2]);
            break;
        }
        }
    }
}

void DecodeRows(Decoder &d) {
    jpeg_decompress_struct &info = d.info;
    jpeg_start_decompress(&info);
    // A picture of several scans has been read whole by now. One that ended without its end
    // marker may lack whole scans, and nothing tells that apart from a file that lost only the
    // marker.
    if (d.multiScan && d.ranOut)
        return;
    // Smooth upsampling draws the crop's right edge as the picture's, without the colours to its
    // right; one iMCU more than the kept columns gives the last of them its neighbours, so the
    // corner holds the very pixels of a whole decode. Only the kept columns are given.
    const JDIMENSION margin = static_cast<JDIMENSION>(info.max_h_samp_factor) *
                              static_cast<JDIMENSION>(info.min_DCT_scaled_size);
    if (d.columns + margin < info.output_width) {
        JDIMENSION left = 0;
        JDIMENSION width = d.columns + margin;
        jpeg_crop_scanline(&info, &left, &width);
    }
    JSAMPARRAY row = info.mem->alloc_sarray(
        reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
        info.output_width * static_cast<JDIMENSION>(info.output_components), 1);
    // The sink keeps the rows from the top: the rest is never decoded, nor its data checked,
    // which for the surface's corner would cost the whole file.
    while (info.output_scanline < d.rows) {
        const auto y = static_cast<std::int32_t>(info.output_scanline);
        if (jpeg_read_scanlines(&info, row, 1) != 1)
            ERREXIT(&info, JERR_INPUT_EOF);
        Convert(row[0], info.out_color_space, d.columns, d.colors);
        d.sink->put(0, y, d.colors, static_cast<std::int32_t>(d.columns));
    }
}

std::string Hex(int value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[(value >> 4) & 0xF] + kDigits[value & 0xF];
}

LoadFailure Damaged(const std::string &what) {
    return {BitmapError::CannotDecode, "imagem JPEG danificada: " + what};
}

// Where the data stopped, in the stored picture's rows: libjpeg decodes an iMCU row (8 or 16 rows)
// at a time, so the rows before the one it was decoding are whole.
LoadFailure DataEnds(const Decoder &d) {
    const jpeg_decompress_struct &info = d.info;
    const std::uint64_t height = info.image_height;
    const std::uint64_t whole = std::min<std::uint64_t>(
        height, std::uint64_t{info.input_iMCU_row} * info.max_v_samp_factor * DCTSIZE);
    const std::string rows =
        whole == 0
            ? "antes da primeira das " + std::to_string(height) + " linhas"
            : "depois de " + std::to_string(whole) + " das " + std::to_string(height) + " linhas";
    const std::string scan = std::to_string(info.input_scan_number);
    std::string reason = "os dados da imagem JPEG terminam ";
    if (!d.multiScan)
        reason += rows;
    else if (whole == height)
        reason += "depois da varredura " + scan + ", antes do fim da imagem";
    else
        reason += "no meio da varredura " + scan + ", " + rows;
    return {BitmapError::PixelDataTruncated, reason};
}

struct Phrase {
    int code;
    BitmapError error;
    const char *text;
};

// libjpeg's messages in the user's words. Errors and warnings that damaged data brings; the ones
// only a wrong call could bring are left to the general phrase.
constexpr Phrase kPhrases[] = {
    {JERR_ARITH_NOTIMPL, BitmapError::UnsupportedPictureKind,
     "imagem JPEG de codificação aritmética, que a libjpeg instalada não lê"},
    {JERR_NOT_COMPILED, BitmapError::UnsupportedPictureKind,
     "imagem JPEG de uma variante que a libjpeg instalada não lê"},
    {JERR_NOTIMPL, BitmapError::UnsupportedPictureKind,
     "imagem JPEG de uma variante que este programa não lê"},
    {JERR_CONVERSION_NOTIMPL, BitmapError::UnsupportedPictureKind,
     "imagem JPEG de um espaço de cores que este programa não lê"},
    {JERR_CCIR601_NOTIMPL, BitmapError::UnsupportedPictureKind,
     "imagem JPEG de amostragem CCIR 601, que este programa não lê"},
    {JERR_FRACT_SAMPLE_NOTIMPL, BitmapError::UnsupportedPictureKind,
     "imagem JPEG de amostragem fracionária, que este programa não lê"},
    {JERR_EMPTY_IMAGE, BitmapError::UnsupportedPictureKind,
     "imagem JPEG que não declara o tamanho no cabeçalho (o deixa para um marcador DNL), o que "
     "este programa não lê"},
    {JERR_BAD_LENGTH, BitmapError::CannotDecode, "um marcador tem comprimento inválido"},
    {JERR_BAD_COMPONENT_ID, BitmapError::CannotDecode,
     "uma varredura cita um componente de cor que o quadro não tem"},
    {JERR_BAD_DCT_COEF, BitmapError::CannotDecode, "coeficiente DCT fora dos limites"},
    {JERR_BAD_HUFF_TABLE, BitmapError::CannotDecode, "tabela de Huffman inválida"},
    {JERR_HUFF_CLEN_OVERFLOW, BitmapError::CannotDecode, "tabela de Huffman inválida"},
    {JERR_HUFF_MISSING_CODE, BitmapError::CannotDecode, "tabela de Huffman inválida"},
    {JERR_BAD_J_COLORSPACE, BitmapError::CannotDecode, "espaço de cores inválido"},
    {JERR_BAD_MCU_SIZE, BitmapError::CannotDecode,
     "fatores de amostragem grandes demais para uma varredura intercalada"},
    {JERR_BAD_SAMPLING, BitmapError::CannotDecode, "fatores de amostragem inválidos"},
    {JERR_BAD_PROGRESSION, BitmapError::CannotDecode,
     "parâmetros inválidos numa varredura progressiva"},
    {JERR_DAC_INDEX, BitmapError::CannotDecode, "tabela aritmética de índice inválido"},
    {JERR_DAC_VALUE, BitmapError::CannotDecode, "tabela aritmética de valor inválido"},
    {JERR_DHT_INDEX, BitmapError::CannotDecode, "tabela de Huffman de índice inválido"},
    {JERR_DQT_INDEX, BitmapError::CannotDecode, "tabela de quantização de índice inválido"},
    {JERR_EOI_EXPECTED, BitmapError::CannotDecode,
     "uma imagem sequencial com mais de uma varredura"},
    {JERR_NO_ARITH_TABLE, BitmapError::CannotDecode, "falta uma tabela aritmética"},
    {JERR_NO_HUFF_TABLE, BitmapError::CannotDecode, "falta uma tabela de Huffman"},
    {JERR_NO_QUANT_TABLE, BitmapError::CannotDecode, "falta uma tabela de quantização"},
    {JERR_NO_IMAGE, BitmapError::CannotDecode, "o arquivo não contém imagem"},
    {JERR_NO_SOI, BitmapError::CannotDecode,
     "o arquivo não começa com o marcador de início de imagem (SOI)"},
    {JERR_SOF_DUPLICATE, BitmapError::CannotDecode, "dois cabeçalhos de quadro (SOF)"},
    {JERR_SOF_NO_SOS, BitmapError::CannotDecode, "falta o início da varredura (SOS)"},
    {JERR_SOI_DUPLICATE, BitmapError::CannotDecode, "dois marcadores de início de imagem (SOI)"},
    {JERR_SOS_NO_SOF, BitmapError::CannotDecode,
     "os dados da imagem vêm antes do cabeçalho de quadro (SOF), ou ele falta"},
    {JERR_BAD_DROP_SAMPLING, BitmapError::CannotDecode, "fatores de amostragem inválidos"},
    {JERR_WIDTH_OVERFLOW, BitmapError::PictureTooLarge, "imagem JPEG larga demais para a libjpeg"},
    {JWRN_HUFF_BAD_CODE, BitmapError::CannotDecode, "código de Huffman inválido nos dados"},
    {JWRN_ARITH_BAD_CODE, BitmapError::CannotDecode, "código aritmético inválido nos dados"},
    {JWRN_MUST_RESYNC, BitmapError::CannotDecode,
     "marcador fora do lugar onde se esperava um de reinício (RST)"},
    {JWRN_BOGUS_PROGRESSION, BitmapError::CannotDecode,
     "varreduras progressivas que não se encaixam"},
    {JWRN_NOT_SEQUENTIAL, BitmapError::CannotDecode,
     "parâmetros de varredura inválidos para uma imagem sequencial"},
};

LoadFailure Failure(const Decoder &d) {
    const jpeg_decompress_struct &info = d.info;
    const int code = d.errors.msg_code;
    const int *parameters = d.errors.msg_parm.i;
    if (d.tooManyScans)
        return Damaged("tem mais de " + std::to_string(kMostScans) +
                       " varreduras, o limite deste programa");
    if (code == JERR_FILE_READ && !d.warned)
        return {BitmapError::CannotRead, "não foi possível ler o arquivo"};
    // Whatever libjpeg said once the data had run out follows from that; and a scan cut short by
    // the file's own end marker means the file holds less data than its header declares.
    if (d.ranOut || (d.warned && code == JWRN_HIT_MARKER && info.unread_marker == JPEG_EOI)) {
        if (!d.headerRead)
            return {BitmapError::HeaderTruncated,
                    "o arquivo JPEG termina antes do fim do cabeçalho"};
        return DataEnds(d);
    }
    if (d.warned && code == JWRN_HIT_MARKER)
        return Damaged("um marcador " + Hex(info.unread_marker) + " interrompe os dados da imagem");
    if (d.warned && code == JWRN_EXTRANEOUS_DATA)
        return Damaged(std::to_string(static_cast<unsigned>(parameters[0])) +
                       " bytes soltos antes do marcador " + Hex(parameters[1]));
    if (!d.warned) {
        switch (code) {
        case JERR_BAD_PRECISION:
            return {BitmapError::UnsupportedPictureKind,
                    "imagem JPEG de " + std::to_string(parameters[0]) +
                        " bits por amostra; este programa só lê as de 8 bits"};
        case JERR_SOF_UNSUPPORTED:
            return {BitmapError::UnsupportedPictureKind,
                    "imagem JPEG sem perdas ou hierárquica (quadro " + Hex(parameters[0]) +
                        "), que este programa não lê"};
        case JERR_COMPONENT_COUNT:
            return {BitmapError::UnsupportedPictureKind,
                    "imagem JPEG de " + std::to_string(parameters[0]) +
                        " componentes de cor; este programa lê até " +
                        std::to_string(parameters[1])};
        case JERR_IMAGE_TOO_BIG:
            return {BitmapError::PictureTooLarge,
                    "imagem JPEG grande demais (" + std::to_string(info.image_width) + " × " +
                        std::to_string(info.image_height) + " pixels); o limite é de " +
                        std::to_string(parameters[0]) + " pixels por lado"};
        case JERR_OUT_OF_MEMORY:
        case JERR_NO_BACKING_STORE:
            return {BitmapError::PictureTooLarge,
                    "imagem JPEG grande demais: decodificá-la exigiria mais de " +
                        std::to_string(kLibraryMemoryLimit / kMiB) +
                        " MiB de memória, o limite da decodificação"};
        case JERR_UNKNOWN_MARKER:
            return Damaged("marcador desconhecido " + Hex(parameters[0]));
        default:
            break;
        }
    }
    for (const Phrase &phrase : kPhrases) {
        if (phrase.code != code)
            continue;
        if (phrase.error == BitmapError::CannotDecode)
            return Damaged(phrase.text);
        return {phrase.error, phrase.text};
    }
    return Damaged((d.warned ? "aviso " : "erro ") + std::to_string(code) + " da libjpeg");
}

std::optional<LoadFailure> CheckColorSpace(const jpeg_decompress_struct &info) {
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
    case JCS_CMYK:
    case JCS_YCCK:
        return std::nullopt;
    default:
        return LoadFailure{BitmapError::UnsupportedPictureKind,
                           "imagem JPEG de " + std::to_string(info.num_components) +
                               " componentes de cor, que este programa não lê"};
    }
}

// A picture of several scans (progressive, or sequential with its components in separate scans)
// is read whole before its first row comes out, so libjpeg keeps every coefficient of it: per
// component, its blocks across and down, each side rounded up to whole iMCUs, as the library
// allocates them. 16-bit sides make the sum fit 64 bits many times over.
std::optional<LoadFailure> CheckCoefficientMemory(const jpeg_decompress_struct &info) {
    const std::int64_t width = info.image_width;
    const std::int64_t height = info.image_height;
    const std::int64_t blockWidth = std::int64_t{info.max_h_samp_factor} * DCTSIZE;
    const std::int64_t blockHeight = std::int64_t{info.max_v_samp_factor} * DCTSIZE;
    const auto roundUp = [](std::int64_t value, std::int64_t step) {
        return (value + step - 1) / step * step;
    };
    std::int64_t bytes = 0;
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info &component = info.comp_info[i];
        const std::int64_t across = (width * component.h_samp_factor + blockWidth - 1) / blockWidth;
        const std::int64_t down =
            (height * component.v_samp_factor + blockHeight - 1) / blockHeight;
        bytes += roundUp(across, component.h_samp_factor) * roundUp(down, component.v_samp_factor) *
                 kBlockBytes;
    }
    if (bytes <= kDecoderMemoryBudget)
        return std::nullopt;
    const std::string kind = info.progressive_mode ? "progressiva" : "em várias varreduras";
    return LoadFailure{BitmapError::PictureTooLarge,
                       "imagem JPEG " + kind + " grande demais (" + std::to_string(width) + " × " +
                           std::to_string(height) + " pixels): decodificá-la exigiria " +
                           std::to_string((bytes + kMiB - 1) / kMiB) +
                           " MiB de memória, e o limite é de " +
                           std::to_string(kDecoderMemoryBudget / kMiB) + " MiB"};
}

// DCT scaling reduces by eighths while decoding: the smallest number of eighths that keeps the
// longer side at or above what the sink asks for, or none when the picture is not larger.
void ChooseScale(jpeg_decompress_struct &info, std::int32_t reducibleTo) {
    if (reducibleTo <= 0)
        return;
    const std::uint64_t longer = std::max(info.image_width, info.image_height);
    unsigned eighths = 1;
    while (eighths < 8 && (longer * eighths + 7) / 8 < static_cast<std::uint64_t>(reducibleTo))
        ++eighths;
    info.scale_num = eighths;
    info.scale_denom = 8;
}

} // namespace

std::optional<LoadFailure> DecodeJpeg(ByteSource &source, PixelSink &sink) {
    auto decoder = std::make_unique<Decoder>(source);
    Decoder &d = *decoder;
    jpeg_decompress_struct &info = d.info;
    info.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = ExitOnError;
    d.errors.emit_message = EmitMessage;
    d.errors.output_message = OutputMessage;
    info.client_data = &d;
    d.input.init_source = InitSource;
    d.input.fill_input_buffer = FillInput;
    d.input.skip_input_data = SkipInput;
    d.input.resync_to_restart = jpeg_resync_to_restart;
    d.input.term_source = TermSource;
    d.progress.progress_monitor = CountScans;

    if (!Guarded(d, ReadHeader))
        return Failure(d);
    if (auto failure = CheckColorSpace(info))
        return failure;
    d.multiScan = info.progressive_mode || info.comps_in_scan < info.num_components;
    if (d.multiScan)
        if (auto failure = CheckCoefficientMemory(info))
            return failure;

    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK;
        break;
    default:
        info.out_color_space = JCS_EXT_RGB;
        break;
    }
    ChooseScale(info, sink.reducibleTo());
    if (!Guarded(d, CalculateOutput))
        return Failure(d);

    if (auto failure = sink.begin(static_cast<std::int32_t>(info.output_width),
                                  static_cast<std::int32_t>(info.output_height), d.orientation)) {
        // The sink judged the reduced size; the user knows the picture by its own.
        const auto size = [](JDIMENSION width, JDIMENSION height) {
            return std::to_string(width) + " × " + std::to_string(height);
        };
        const std::string reduced = "(" + size(info.output_width, info.output_height) + " pixels";
        const std::size_t at = failure->reason.find(reduced);
        if (failure->error == BitmapError::PictureTooLarge && info.scale_num < info.scale_denom &&
            at != std::string::npos)
            failure->reason.replace(at, reduced.size(),
                                    "(" + size(info.image_width, info.image_height) + " pixels, " +
                                        size(info.output_width, info.output_height) +
                                        " mesmo reduzida ao decodificar");
        return failure;
    }
    d.rows = std::min<JDIMENSION>(info.output_height,
                                  static_cast<JDIMENSION>(std::max(sink.keptRows(), 0)));
    d.columns = std::min<JDIMENSION>(info.output_width,
                                     static_cast<JDIMENSION>(std::max(sink.keptColumns(), 0)));
    if (d.rows == 0 || d.columns == 0)
        return std::nullopt;
    std::vector<PixelColor> colors(d.columns);
    d.colors = colors.data();
    d.sink = &sink;
    if (!Guarded(d, DecodeRows) || (d.multiScan && d.ranOut))
        return Failure(d);
    return std::nullopt;
}

} // namespace velabrin
