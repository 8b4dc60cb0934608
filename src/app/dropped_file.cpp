// A file dropped onto the window: it fills the active panel's source field as OpenFile does, and
// on the Encrypt panel its content picks the conversion. Whatever is refused is told in the window.

#include "converter_app.hpp"
#include "trace_lines.hpp"

#include "datafiles/source_media.hpp"
#include "datafiles/target_file.hpp"
#include "panels/window_layout.hpp"
#include "panels/window_notices.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

const char* const kNoticeCaption = "Dropped Files";

void refuse(const std::string& text)
{
    std::fprintf(stderr, "drop refused: %s\n", text.c_str());
    postWindowNotice(kNoticeCaption, text, "", MessageKind::Error);
}

const char* refusalText(DropRefusal refusal)
{
    switch (refusal) {
    case DropRefusal::NotFiles:
        return "Only files can be dropped here.";
    case DropRefusal::NotRefused:  // and yet no path
    case DropRefusal::Malformed:
        return "The dropped file list could not be read.";
    case DropRefusal::TooLarge:
        return "The dropped file list is too long.";
    case DropRefusal::Failed:
        return "The dropped files did not arrive from the program they were dragged from.";
    }
    return "The drop could not be taken.";
}

}  // namespace

bool ConverterApp::takeFileDrop(const FileDrop& drop)
{
    // The panels take no input while a conversion runs; a drop is input.
    if (converting()) {
        refuse("Files cannot be dropped while a conversion runs; drop it again once it has ended.");
        return false;
    }
    if (drop.refusal != DropRefusal::NotRefused || drop.paths.empty()) {
        refuse(refusalText(drop.refusal));
        return false;
    }
    const std::string& path = drop.paths.front();
    std::error_code error;
    const std::filesystem::path file = fileSystemPath(path);
    if (drop.paths.size() > 1 || std::filesystem::is_directory(file, error))
        return takeBatchDrop(drop);
    if (!std::filesystem::exists(file, error)) {
        refuse("The dropped file no longer exists:\n" + path);
        return false;
    }
    PathField& source = activePanel == 0 ? encryptSourcePath : decryptSourcePath;
    if (!setPathText(source, path)) {
        refuse("The dropped file's path is too long (more than 254 bytes).");
        return false;
    }
    // Only a regular file is opened to look at: opening a named pipe would wait for a writer.
    if (activePanel == 0 && std::filesystem::is_regular_file(file, error)) {
        const SourceMedia media = sniffSourceMedia(path);
        if (media == SourceMedia::Image)
            encryptMode = 0;
        else if (media == SourceMedia::Sound)
            encryptMode = 1;
    }
    dropTaken = true;
    return true;
}

bool ConverterApp::takeBatchDrop(const FileDrop& drop)
{
    // The field shows the dropped folder, or the folder of the first dropped file; the count
    // stands beside it.
    const std::filesystem::path first = fileSystemPath(drop.paths.front()).lexically_normal();
    const bool oneFolder = drop.paths.size() == 1;
    const std::string place = oneFolder ? drop.paths.front() : first.parent_path().u8string();
    PathField& source = activePanel == 0 ? encryptSourcePath : decryptSourcePath;
    if (!setPathText(source, place)) {
        refuse("The dropped files' folder path is too long (more than 254 bytes).");
        return false;
    }
    preview.stopPlaying();
    batch.list(activePanel, drop.paths, place);
    traceLine("drop: %zu %s as a batch", drop.paths.size(), oneFolder ? "folder" : "items");
    dropTaken = true;
    return true;
}

void ConverterApp::followSourceField()
{
    const std::string text = pathText(activePanel == 0 ? encryptSourcePath : decryptSourcePath);
    if (batch.active() && !batch.belongsTo(activePanel, text))
        batch.clear();
    if (text == seenSource_ && activePanel == seenPanel_)
        return;
    seenSource_ = text;
    seenPanel_ = activePanel;
    std::error_code error;
    if (!batch.active() && !text.empty() && std::filesystem::is_directory(fileSystemPath(text), error)) {
        preview.stopPlaying();
        batch.list(activePanel, {text}, text);
    }
}

void ConverterApp::startBatch(int mode, const PathField& target)
{
    if (converting())
        return;
    preview.stopPlaying();
    if (const std::optional<BatchOutcome> refused = batch.start(mode, pathText(target), imageOptions))
        lastResult = refused->line;
}

void ConverterApp::drawDropHint()
{
    // An edited field keeps ImGui's copy of its text, which would write the old path back.
    if (dropTaken) {
        ImGui::ClearActiveID();
        dropTaken = false;
    }
    if (!dragOver)
        return;
    // Drawn over the panels but outside their windows: the source field's outline and a line in
    // the free strip below the button.
    ImDrawList* drawList = ImGui::GetForegroundDrawList();
    const ImU32 colour = converting() ? IM_COL32(200, 80, 80, 255) : IM_COL32(90, 200, 120, 255);
    if (!converting())
        drawList->AddRect(ImVec2(kSourceBox.position.x - kDropOutlineMargin, kSourceBox.position.y - kDropOutlineMargin),
                          ImVec2(kSourceBox.end().x + kDropOutlineMargin, kSourceBox.end().y + kDropOutlineMargin),
                          colour, 0.0f, 0, 3.0f);
    const char* hint = converting() ? "A conversion is running: a drop is not taken now."
                                    : "Drop here to put the file into the source field.";
    drawList->AddText(kDropHintPosition, colour, hint);
}
