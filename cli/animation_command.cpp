/*
 * Turns pictures from GIFs, still images or numbered series of files into one animation result:
 * its text, a GIF or a readable preview. RunAnimation walks the inputs in order and hands each
 * opened source to DecodeFrames, which decodes it and passes its pictures on to AnimationRun::add.
 * The run counts frames across all inputs, so limits, delays and sizes apply to the animation as a
 * whole. Nothing is written until every input has been decoded and the final checks pass; a
 * failure before that ends the command without a result.
 */
#include "animation_command.h"

#include "animation_text.h"
#include "command_support.h"
#include "convert_command.h"
#include "display_reading.h"
#include "file_failure.h"
#include "frame_inputs.h"
#include "gif_animation.h"
#include "gif_writer.h"
#include "input_file.h"
#include "path_kind.h"
#include "picture_builder.h"
#include "picture_decoding.h"
#include "picture_preparation.h"
#include "text_picture.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velabrin {
namespace {

// The frames as they come, each turned at once into what the task writes, so that a long
// animation costs its result, never its pictures.
class AnimationRun {
public:
    explicit AnimationRun(const ConvertArguments &arguments)
        : m_arguments(arguments), m_bytesRequest(arguments.code) {
        // Each frame's bytes are all the animation's text needs of its conversion.
        m_bytesRequest.form = CodeForm::Raw;
        m_options.fill = arguments.fill;
        m_options.threshold = arguments.threshold;
        m_options.dithering = arguments.dithering;
        m_options.display = arguments.code.display;
        m_options.mounting = arguments.code.mounting;
        // Whether m_text is set steers the rest of the class: add() feeds it, and result() returns
        // it first. It stays empty for previews and for the prepare task.
        if (arguments.task == Task::Convert && !arguments.preview) {
            ConversionRequest request = arguments.code;
            if (request.name.empty())
                request.name = kAnimationName;
            m_text.emplace(std::move(request), arguments.delta);
        }
    }

    bool preparing() const { return m_arguments.task == Task::Prepare; }

    // The frames still to come, as their file declares them.
    void expect(std::size_t frames) {
        // The total is reserved, not the increment, because earlier inputs may already have added
        // frames.
        if (m_text)
            m_text->reserve(m_frames + frames);
    }
    std::size_t frames() const { return m_frames; }

    // The next frame, with the delay its file gives; the reason when it cannot be one.
    std::optional<std::string> add(const Picture &picture, int fileDelay, std::ostream &err) {
        DisplayPixels glass;
        if (preparing()) {
            const std::pair<std::int32_t, std::int32_t> size{picture.width(), picture.height()};
            // The first frame fixes the size, and later ones must match it in both width and
            // height: after 128 × 64, a frame of 64 × 128 is refused.
            if (!m_size)
                m_size = size;
            else if (size != *m_size)
                return "tem " + std::to_string(size.first) + " × " + std::to_string(size.second) +
                       " pixels e o primeiro quadro " + std::to_string(m_size->first) + " × " +
                       std::to_string(m_size->second) +
                       ": com --prepare, os quadros têm o mesmo tamanho, para terem a mesma "
                       "escala";
            glass = PreparePicture(picture, m_options);
        }
        std::optional<Picture> shown;
        // Preparing and drawing text both work on the display's pixels, which are then turned back
        // into a picture. With neither, shown stays empty and the decoded picture is converted as
        // it came.
        if (preparing() || m_arguments.font.text) {
            if (!preparing())
                glass = GlassOf(m_arguments.code, picture);
            // An empty string still means failure, unlike nullopt. It tells RunAnimation's
            // decoded() to stop without reporting a second time.
            if (m_arguments.font.text && !DrawArgumentText(m_arguments, glass, err))
                return std::string();
            shown = PictureShowing(m_arguments.code, glass);
        }
        // Read before the count goes up, since m_frames is at this point the zero-based index of
        // the current frame over all inputs.
        const int delay = delayOf(m_frames, fileDelay);
        ++m_frames;
        // shown always holds a picture here, because preparing() made the block above fill it. A
        // preview of the prepare task skips this branch and goes through Convert like any other
        // preview.
        if (preparing() && !m_arguments.preview) {
            if (!m_gif)
                m_gif.emplace(shown->width(), shown->height());
            m_gif->add(*shown, delay);
            return std::nullopt;
        }
        std::vector<std::uint8_t> bytes =
            Convert(m_bytesRequest, shown ? std::move(*shown) : picture).bytes;
        if (m_text) {
            m_text->add(bytes, delay);
        } else {
            // Both lists grow together, since result() pairs them by index.
            m_previews.push_back(std::move(bytes));
            m_delays.push_back(delay);
        }
        return std::nullopt;
    }

    // What the frames ask of the form that it cannot hold, once every frame is in.
    std::optional<std::string> problem() const { return m_text ? m_text->problem() : std::nullopt; }

    // The task's result, once every frame is in.
    std::string result() const {
        // At most one of m_text and m_gif is ever set, as they belong to different tasks. When
        // neither is, the result is built from the previews.
        if (m_text)
            return m_text->text();
        if (m_gif) {
            const std::vector<std::uint8_t> gif = m_gif->bytes();
            return std::string(gif.begin(), gif.end());
        }
        std::string text;
        for (std::size_t i = 0; i < m_previews.size(); ++i)
            text += FramePreviewHeading(i + 1, m_previews.size(), m_delays[i]) +
                    PreviewText(m_arguments.code.display, m_previews[i]);
        return text;
    }

private:
    // One delay serves every frame, and several are matched by index. With delays 50 and 80, frame
    // 0 gets 50, frame 1 gets 80 and frame 2 falls back to its file's delay; RunAnimation then
    // refuses that mismatch once the frames are counted. With no delays given, each frame keeps
    // its file's.
    int delayOf(std::size_t frame, int fileDelay) const {
        const std::vector<int> &delays = m_arguments.delays;
        if (delays.size() == 1)
            return delays[0];
        if (frame < delays.size())
            return delays[frame];
        return fileDelay;
    }

    // Held by reference, so the arguments must outlive the run.
    const ConvertArguments &m_arguments;
    ConversionRequest m_bytesRequest;
    PrepareOptions m_options;
    std::size_t m_frames = 0;
    // Set only while preparing; other tasks accept frames of differing sizes.
    std::optional<std::pair<std::int32_t, std::int32_t>> m_size;
    std::optional<AnimationText> m_text;
    std::optional<GifWriter> m_gif;
    std::vector<std::vector<std::uint8_t>> m_previews;
    std::vector<int> m_delays;
};

std::string TooManyFrames() {
    return "a animação passaria de " + std::to_string(kMostFrames) + " quadros, o limite";
}

// Decodes one input's frames into the run: every frame of a GIF, one of any other picture.
std::optional<LoadFailure> DecodeFrames(AnimationRun &run, const ConvertArguments &arguments,
                                        ByteSource &source, PictureKind kind, std::ostream &err) {
    const auto add = [&](const Picture &picture, int delay) -> std::optional<LoadFailure> {
        if (auto problem = run.add(picture, delay, err))
            return LoadFailure{BitmapError::CannotDecode, std::move(*problem)};
        return std::nullopt;
    };
    const PictureExtent extent =
        run.preparing() ? PictureExtent::Whole : PictureExtent::SurfaceCorner;
    const CornerSize corner = ReadingCorner(arguments.code.display, arguments.code.mounting);
    if (kind == PictureKind::Gif) {
        AnimationScreen screen;
        // The scan comes first so that the declared frame count can be checked, and room reserved,
        // before any frame is decoded.
        if (auto failure = ScanGifAnimation(source, screen))
            return failure;
        // Compares with the places left rather than adding to the count: with 3 left, a GIF of 3
        // frames passes and one of 4 is refused whole.
        if (screen.frames > kMostFrames - run.frames())
            return LoadFailure{BitmapError::PictureTooLarge, TooManyFrames()};
        run.expect(screen.frames);
        return DecodeGifFrames(source, extent, corner, add);
    }
    if (run.frames() == kMostFrames)
        return LoadFailure{BitmapError::PictureTooLarge, TooManyFrames()};
    PictureBuilder builder(extent, kind, corner);
    if (auto failure = DecodePicture(source, kind, builder))
        return failure;
    // A still picture carries no delay of its own, so this constant stands in as the file's and
    // gives way to any delay from the arguments.
    return add(builder.take(), kStillFrameDelay);
}

} // namespace

int RunAnimation(const ConvertArguments &arguments, std::istream &in, std::ostream &out,
                 std::ostream &err) {
    AnimationRun run(arguments);
    // Left empty when the result goes to no named file, which overwrites() takes as nothing to
    // protect.
    const std::filesystem::path output = arguments.output && *arguments.output != "-"
                                             ? std::filesystem::u8path(*arguments.output)
                                             : std::filesystem::path();
    const auto decode = [&](ByteSource &source, PictureKind kind) {
        return DecodeFrames(run, arguments, source, kind, err);
    };
    // A file named by a pattern is known only here.
    const auto overwrites = [&](const std::string &name) {
        if (output.empty() || !IsSameFile(std::filesystem::u8path(name), output))
            return false;
        Report(err, *arguments.output +
                        ": é uma das imagens de entrada; grave o resultado em outro arquivo");
        return true;
    };
    // False once the reason is reported; an empty reason was reported where it arose.
    const auto decoded = [&](const std::string &name, std::optional<LoadFailure> failure) {
        if (!failure)
            return true;
        if (!failure->reason.empty())
            Report(err,
                   InputName(name) + ": " + WhyNoPicture(name, LoadResult(std::move(*failure))));
        return false;
    };
    for (const std::string &input : arguments.inputs) {
        std::string problem;
        const std::optional<FramePattern> pattern = FramePatternOf(input, problem);
        // No pattern and no problem means the input is a plain file name.
        if (!problem.empty())
            return UsageError(err, "--frames: " + problem);
        if (!pattern || !pattern->numbered) {
            const std::string name = pattern ? pattern->name(0) : input;
            // The command checked the names as given against -o before any was read; one whose
            // %% became % names another file.
            if ((pattern && overwrites(name)) || !decoded(name, DecodeInput(name, in, decode)))
                return kExitFailure;
            continue;
        }
        // Numbered from 0 or from 1, as far as the numbers go on without a gap: a file missing
        // ends the series, and any other refusal to open one is that frame's.
        bool found = false;
        // The loop has no bound of its own: it ends at a missing file or at a failure, including
        // DecodeFrames' refusal once the frame limit is reached.
        for (unsigned number = 0;; ++number) {
            const std::string name = pattern->name(number);
            auto opened = InputFile::Open(std::filesystem::u8path(name));
            if (auto *failure = std::get_if<FileFailure>(&opened)) {
                if (failure->problem != FileProblem::Missing) {
                    Report(err, name + ": " + failure->reason);
                    return kExitFailure;
                }
                // A missing number 0 only means that the series may start at 1. With files 1 to 3,
                // number 0 is skipped, 1 to 3 are decoded and 4 ends the loop; with only 0 and 2,
                // the gap at 1 leaves a single frame.
                if (!found && number == 0)
                    continue;
                if (!found) {
                    Report(err, "--frames: nenhum arquivo segue o padrão \"" + input + "\" (nem " +
                                    pattern->name(0) + " nem " + pattern->name(1) + " existem)");
                    return kExitFailure;
                }
                break;
            }
            found = true;
            if (overwrites(name))
                return kExitFailure;
            // The source takes over the file already opened, so the file found to exist is the
            // very one decoded.
            FileByteSource source(std::move(std::get<InputFile>(opened)));
            if (!decoded(name, decode(source, SniffPictureKind(source))))
                return kExitFailure;
        }
    }
    // This has to wait for the last input, because a GIF or a series reveals its frame count only
    // when read. Three delays for four frames are refused; a single delay or none fits any count.
    if (arguments.delays.size() > 1 && arguments.delays.size() != run.frames())
        return UsageError(err, "--delay traz " + std::to_string(arguments.delays.size()) +
                                   " atrasos para " + std::to_string(run.frames()) +
                                   (run.frames() == 1 ? " quadro" : " quadros") +
                                   ": dê um para todos ou um para cada");
    if (auto problem = run.problem()) {
        Report(err, "--frames: " + *problem);
        return kExitFailure;
    }
    return WriteResult(arguments, run.result(), out, err);
}

} // namespace velabrin
