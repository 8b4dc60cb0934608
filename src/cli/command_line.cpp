/*
 * Parses the converter's arguments into a ParseResult holding a ConvertRequest. Every argument is
 * first sorted into an option or a positional word. The first positional words then pick the mode:
 * info, watch, one SOURCE and TARGET, or many files under --out-dir. Each mode refuses the options
 * that make no sense for it, and quality and effort are checked against each target's extension
 * once the conversions exist. A request that passes all of this is last tested for two sources
 * writing one target.
 */
#include "command_line.hpp"

#include "batch/batch_targets.hpp"
#include "codecs/image/image_encoder.hpp"

const char* const kUsage =
    "Usage: orvantis-kelmrane-convert encrypt|decrypt image|audio SOURCE TARGET\n"
    "  or:  orvantis-kelmrane-convert encrypt|decrypt image|audio --out-dir DIR [--ext EXT] FILE...\n"
    "  or:  orvantis-kelmrane-convert info [--json] FILE...\n"
    "  or:  orvantis-kelmrane-convert watch encrypt|decrypt image|audio|any [--out-dir DIR] [--ext EXT] FOLDER\n"
    "\n"
    "Turns images and sounds into data files (encrypt) and data files back into images and\n"
    "sounds (decrypt), exactly as the Orvantis-Kelmrane window does. info says what each FILE\n"
    "is, as the window's preview does: an image's format and size, a sound's rate, channels and\n"
    "duration, and a data file read both as an image and as audio, with which reading fits.\n"
    "watch converts each file in FOLDER and its subfolders whose target is missing or older,\n"
    "then keeps converting each file saved there, once it has been still for 100 ms, until\n"
    "stopped; one line per file on standard output. Targets go beside their sources, or under\n"
    "DIR in the same subfolders; encrypt any takes images and sounds told by their content.\n"
    "\n"
    "  --out-dir DIR  write each FILE as DIR/<name without its last extension>.<EXT>\n"
    "  --ext EXT      extension of the files written: default dat for encrypt; required for\n"
    "                 decrypt, where it picks the format (png, bmp, tga, jpg, qoi, webp, tif;\n"
    "                 wav, ogg, flac, opus)\n"
    "  -j N           run up to N conversions at once (default: the number of cores)\n"
    "  --verbose      print each file converted on standard output\n"
    "  --quiet        no progress line (shown on standard error when it is a terminal)\n"
    "  --json         info: one JSON object per file, one per line\n"
    "  --flip-y       image: the data file's rows bottom to top (OpenGL's texture origin), in\n"
    "                 either direction\n"
    "  --premultiply  encrypt image: colour multiplied by alpha (rounded as Pillow's RGBa)\n"
    "  --unpremultiply\n"
    "                 decrypt image: colour divided by alpha, as from Pillow's RGBa\n"
    "  --quality Q    decrypt image to webp or jpg: lossy at quality Q, 1 (smallest) to 100\n"
    "                 (without it WebP is lossless and JPEG quality 90)\n"
    "  --effort E     decrypt image to lossless webp: effort E, 0 (fastest) to 9 (smallest),\n"
    "                 as cwebp's -z (default 3, about cwebp -lossless's size)\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 when every file converted, 1 when any failed, 2 for usage errors; for\n"
    "info, 1 when a file is missing or unreadable or no conversion takes it; for watch, 1 when\n"
    "FOLDER cannot be watched or goes away. SIGINT, SIGTERM and SIGHUP stop the conversions\n"
    "running, remove what they had half written, keep the targets finished, and end the\n"
    "converter by that signal (a shell's 130, 143 or 129).\n";

namespace {

// A usage error carries only its status and words; the request is left at its defaults.
ParseResult usageError(std::string error)
{
    ParseResult result;
    result.status = ParseStatus::UsageError;
    result.error = std::move(error);
    return result;
}

bool parseWholeNumber(const std::string& text, unsigned& number)
{
    // At most four digits keeps stoul far from overflowing an unsigned. "0042" reads as 42, while
    // "12345" and "-3" are refused.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = static_cast<unsigned>(std::stoul(text));
    return true;
}

bool parseJobs(const std::string& text, unsigned& jobs)
{
    // Zero jobs is refused; 9999 is the most that can be given.
    return parseWholeNumber(text, jobs) && jobs >= 1;
}

bool parseQuality(const std::string& text, int& quality)
{
    unsigned number = 0;
    if (!parseWholeNumber(text, number) || number < kLowestQuality || number > kHighestQuality)
        return false;
    quality = static_cast<int>(number);
    return true;
}

bool parseEffort(const std::string& text, int& effort)
{
    unsigned number = 0;
    // The number is unsigned, so only the upper bound needs checking.
    if (!parseWholeNumber(text, number) || number > kHighestEffort)
        return false;
    effort = static_cast<int>(number);
    return true;
}

// --effort on a conversion that writes no lossless WebP would be dropped without a word.
std::string effortMisfit(const ConvertRequest& request)
{
    // Still kFormatEffort means no --effort was given, so there is nothing to check.
    if (request.imageOptions.effort == kFormatEffort)
        return {};
    if (request.kind != MediaKind::Image || request.direction != Direction::Decrypt)
        return "--effort goes with decrypt image";
    // Lossless effort together with lossy quality is refused before any target is looked at.
    if (request.imageOptions.quality != kFormatQuality)
        return "--effort goes with lossless WebP, not with --quality";
    // Every target must take effort: one .png among .webp targets refuses the whole command. With
    // no conversions listed, as for watch, the loop passes.
    for (const Conversion& conversion : request.conversions)
        if (!imageTargetTakesEffort(conversion.target))
            return "--effort goes with a .webp target, not " + conversion.target;
    return {};
}

// --quality on a conversion that writes no lossy format would be dropped without a word.
std::string qualityMisfit(const ConvertRequest& request)
{
    if (request.imageOptions.quality == kFormatQuality)
        return {};
    if (request.kind != MediaKind::Image || request.direction != Direction::Decrypt)
        return "--quality goes with decrypt image";
    // As with effort, one target that takes no quality refuses the whole command, and an empty
    // list passes.
    for (const Conversion& conversion : request.conversions)
        if (!imageTargetTakesQuality(conversion.target))
            return "--quality goes with a .webp or .jpg target, not " + conversion.target;
    return {};
}

}  // namespace

ParseResult parseCommandLine(const std::vector<std::string>& args, unsigned defaultJobs)
{
    ParseResult result;
    ConvertRequest& request = result.request;
    request.jobs = defaultJobs;
    std::vector<std::string> positional;
    std::string outDir, extension;
    bool haveOutDir = false, haveExtension = false, optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Says whether a value follows, for options that take one; ++i then consumes that value so
        // it is not read as an argument.
        const bool hasValue = i + 1 < args.size();
        // Positional are words that do not start with '-', a lone "-", an empty argument, and
        // everything after "--".
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            // Help and version return at once, whatever comes after them.
            result.status = ParseStatus::Help;
            return result;
        } else if (arg == "--version") {
            result.status = ParseStatus::Version;
            return result;
        } else if (arg == "--verbose" || arg == "-v") {
            request.verbose = true;
        } else if (arg == "--quiet" || arg == "-q") {
            request.quiet = true;
        } else if (arg == "--json") {
            request.json = true;
        } else if (arg == "--flip-y") {
            request.imageOptions.flipY = true;
        } else if (arg == "--premultiply") {
            request.imageOptions.premultiply = true;
        } else if (arg == "--unpremultiply") {
            request.imageOptions.unpremultiply = true;
        } else if (arg == "--quality") {
            if (!hasValue || !parseQuality(args[++i], request.imageOptions.quality))
                return usageError("--quality needs a whole number from 1 to 100");
        } else if (arg == "--effort") {
            if (!hasValue || !parseEffort(args[++i], request.imageOptions.effort))
                return usageError("--effort needs a whole number from 0 to 9");
        } else if (arg == "-j" || arg == "--jobs") {
            if (!hasValue || !parseJobs(args[++i], request.jobs))
                return usageError(arg + " needs a whole number of at least 1");
        } else if (arg.rfind("-j", 0) == 0 && arg.size() > 2 && arg[2] != '-') {
            if (!parseJobs(arg.substr(2), request.jobs))
                return usageError("-j needs a whole number of at least 1");
        } else if (arg == "--out-dir") {
            if (!hasValue)
                return usageError("--out-dir needs a folder");
            outDir = args[++i];
            haveOutDir = true;
        } else if (arg == "--ext") {
            if (!hasValue)
                return usageError("--ext needs an extension");
            extension = args[++i];
            haveExtension = true;
            // A leading dot is dropped, so --ext .png and --ext png mean the same.
            if (!extension.empty() && extension[0] == '.')
                extension.erase(0, 1);
        } else {
            return usageError("unknown option " + arg);
        }
    }

    // info is handled first: it refuses every conversion and output option and takes every word
    // after it as a file.
    if (!positional.empty() && positional[0] == "info") {
        const ImageDataOptions& options = request.imageOptions;
        if (options.flipY || options.premultiply || options.unpremultiply || options.quality != kFormatQuality ||
            options.effort != kFormatEffort)
            return usageError("info converts nothing: no --flip-y, --premultiply, --unpremultiply, --quality or --effort");
        if (haveOutDir || haveExtension)
            return usageError("info writes nothing: no --out-dir or --ext");
        if (positional.size() < 2)
            return usageError("give the files for info");
        request.info = true;
        request.infoFiles.assign(positional.begin() + 1, positional.end());
        result.status = ParseStatus::Run;
        return result;
    }
    if (request.json)
        return usageError("--json goes with info");
    // watch is removed so the remaining words read as in the other forms.
    if (!positional.empty() && positional[0] == "watch") {
        request.watch = true;
        positional.erase(positional.begin());
    }
    if (positional.size() < 2)
        return usageError("say encrypt or decrypt, then image or audio");
    if (positional[0] == "encrypt")
        request.direction = Direction::Encrypt;
    else if (positional[0] == "decrypt")
        request.direction = Direction::Decrypt;
    else
        return usageError("unknown direction " + positional[0] + " (encrypt or decrypt, or info)");
    if (positional[1] == "image")
        request.kind = MediaKind::Image;
    else if (positional[1] == "audio")
        request.kind = MediaKind::Audio;
    else if (positional[1] == "any" && request.watch && request.direction == Direction::Encrypt)
        request.byContent = true;
    else if (positional[1] == "any")
        return usageError("any goes with watch encrypt: a data file does not say what it holds");
    else
        return usageError("unknown kind " + positional[1] + " (image or audio)");
    // The words after direction and kind: the files, or for watch the one folder.
    const std::vector<std::string> files(positional.begin() + 2, positional.end());
    const ImageDataOptions& options = request.imageOptions;
    if (request.kind == MediaKind::Audio && (options.flipY || options.premultiply || options.unpremultiply))
        return usageError("--flip-y, --premultiply and --unpremultiply go with image");
    if (options.premultiply && request.direction != Direction::Encrypt)
        return usageError("--premultiply goes with encrypt (decrypt takes --unpremultiply)");
    if (options.unpremultiply && request.direction != Direction::Decrypt)
        return usageError("--unpremultiply goes with decrypt (encrypt takes --premultiply)");

    // The targets' extension: --ext's, or "dat" for encrypt; otherwise the usage error's words.
    const auto extensionProblem = [&](const char* decryptWithoutExt) -> const char* {
        if (!haveExtension) {
            if (request.direction == Direction::Decrypt)
                return decryptWithoutExt;
            extension = "dat";
        }
        // Also catches --ext "" and --ext ".", whose dot was stripped to leave nothing.
        if (extension.empty() || extension.find_first_of("/\\") != std::string::npos)
            return "--ext needs an extension without a folder separator";
        return nullptr;
    };

    if (request.watch) {
        if (files.size() != 1)
            return usageError("watch takes one FOLDER");
        // An --out-dir given empty is refused, but leaving it out keeps outDir empty, which puts
        // each target beside its source.
        if (haveOutDir && outDir.empty())
            return usageError("--out-dir needs a folder");
        if (const char* problem = extensionProblem("decrypt needs --ext (for example png or wav)"))
            return usageError(problem);
        request.sourceFolder = files[0];
        request.outDir = outDir;
        request.extension = extension;
    } else if (!haveOutDir) {
        if (haveExtension)
            return usageError("--ext goes with --out-dir");
        if (files.size() != 2)
            return usageError("give one SOURCE and one TARGET, or --out-dir DIR and the files");
        request.conversions.push_back({files[0], files[1], request.kind});
    } else {
        if (outDir.empty())
            return usageError("--out-dir needs a folder");
        if (files.empty())
            return usageError("give the files to convert");
        if (const char* problem = extensionProblem("decrypt --out-dir needs --ext (for example png or wav)"))
            return usageError(problem);
        request.outDir = outDir;
        for (const std::string& file : files)
            request.conversions.push_back({file, batchTarget(outDir, file, extension), request.kind});
    }

    // These checks run only now because both look at each conversion's target extension.
    if (const std::string misfit = qualityMisfit(request); !misfit.empty())
        return usageError(misfit);
    if (const std::string misfit = effortMisfit(request); !misfit.empty())
        return usageError(misfit);
    result.error = findClash(request.conversions);
    // An empty result from findClash means no clash. A clash gets its own status so the caller can
    // tell it from a usage error.
    result.status = result.error.empty() ? ParseStatus::Run : ParseStatus::Clash;
    return result;
}
