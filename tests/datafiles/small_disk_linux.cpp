/*
 * Runs a conversion in a forked child that mounts a small tmpfs over a folder inside a mount
 * namespace of its own, so the parent never sees the mount and it goes away when the child exits.
 * The child reports back only through its exit code. That code packs the conversion's outcome with
 * flag bits, which the parent unpacks into a SmallDiskReport.
 */
#include "small_disk_linux.hpp"

#include "data_files.hpp"

#include <filesystem>
#include <set>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the child saw, as its exit code: the outcome plus these flags.
enum ChildReport { kTemporaryLeft = 16, kTargetChanged = 32, kCannotMount = 100 };

std::set<std::string> folderEntries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder)))
        names.insert(entry.path().filename().u8string());
    return names;
}

}  // namespace

std::optional<int> exitCodeOf(pid_t child)
{
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

SmallDiskReport convertOnSmallDisk(const std::string& small, unsigned kibibytes, const std::string& targetName,
                                   const std::function<int(const std::string& target)>& convert)
{
    std::filesystem::create_directory(std::filesystem::u8path(small));
    const std::string target = small + "/" + targetName;
    const std::string mountOptions = "size=" + std::to_string(kibibytes) + "k";

    const pid_t child = fork();
    if (child == 0) {
        alarm(30);
        // Making / recursively private first keeps the tmpfs mount from propagating back into the
        // parent's namespace.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", small.c_str(), "tmpfs", 0, mountOptions.c_str()) != 0)
            _exit(kCannotMount);
        writeBytes(target, kPreviousTarget);
        int report = convert(target);
        if (folderEntries(small) != std::set<std::string>{targetName})
            report += kTemporaryLeft;
        if (readBytes(target) != kPreviousTarget)
            report += kTargetChanged;
        _exit(report);
    }
    const std::optional<int> exitCode = exitCodeOf(child);
    SmallDiskReport result;
    result.mounted = exitCode != kCannotMount;
    if (!exitCode)
        return result;
    // The outcome sits below 16 and the flags at 16 and 32: an outcome of 3 with a temporary left
    // exits with 19, which reads back as 19 % 16 = 3 with 19 & 16 set.
    result.outcome = *exitCode % kTemporaryLeft;
    result.temporaryLeft = (*exitCode & kTemporaryLeft) != 0;
    result.targetChanged = (*exitCode & kTargetChanged) != 0;
    return result;
}
