/*
 * Decides from the file system what a preview request points at and hands regular files to the
 * reader for the request's mode, recording the size they were read at. nothing() builds facts that
 * carry only a reason.
 */
#include "preview_facts.hpp"

#include "preview_readers.hpp"

#include "datafiles/target_file.hpp"

#include <filesystem>
#include <system_error>

const char* const kNoSuchFile = "no such file";
const char* const kAFolder = "a folder";
const char* const kNotReadable = "not a file that can be read";
const char* const kNotMedia = "not an image or sound this program reads";
const char* const kShorterThanHeader = "shorter than a data file's header";

PreviewFacts nothing(const char* reason)
{
    PreviewFacts facts;
    facts.reason = reason;
    return facts;
}

PreviewFacts previewFile(const PreviewRequest& request, ConversionProgress* progress)
{
    // An empty path gives default facts with no reason at all.
    if (request.path.empty())
        return {};
    std::error_code error;
    const std::filesystem::path path = fileSystemPath(request.path);
    // The error_code overloads keep a failed status or size query from throwing. A status that
    // fails for another reason has neither of the two types checked next and ends as not readable.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return nothing(kNoSuchFile);
    if (status.type() == std::filesystem::file_type::directory)
        return nothing(kAFolder);
    // A pipe or a device would block the reading or never end.
    if (status.type() != std::filesystem::file_type::regular)
        return nothing(kNotReadable);
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error)
        return nothing(kNotReadable);

    PreviewFacts facts;
    switch (request.mode) {
    case PreviewMode::MediaFile: facts = previewMediaFile(request.path, progress); break;
    case PreviewMode::ImageData: facts = previewImageData(request.path, bytes, progress); break;
    case PreviewMode::AudioData: facts = previewAudioData(request.path, bytes, progress); break;
    }
    // fileBytes is set after the reader runs, so even a reader's nothing() result carries the
    // size.
    facts.fileBytes = bytes;
    return facts;
}
