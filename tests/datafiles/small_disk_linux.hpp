#pragma once
// A conversion run in a child process, either under a file size limit or on a small tmpfs of its
// own mount namespace (a real full disk, vanishing with the child; needs the rights to mount, as
// root has on CI), and what it left behind.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

// Waits for a child that reports through its exit code; nullopt when it died of a signal (an
// assertion in a library, or the alarm that ends a hang).
std::optional<int> exitCodeOf(pid_t child);

struct SmallDiskReport {
    bool mounted = false;        // false: no rights to mount here, nothing was run
    std::optional<int> outcome;  // the conversion's outcome as an int; nullopt when it died
    bool temporaryLeft = false;  // anything besides the target in the small file system
    bool targetChanged = false;  // the target holds other than kPreviousTarget
};

// Makes the folder `small` a tmpfs of `kibibytes`, writes kPreviousTarget as `targetName` there and
// runs convert(target) in the child, under a 30 s alarm.
SmallDiskReport convertOnSmallDisk(const std::string& small, unsigned kibibytes, const std::string& targetName,
                                   const std::function<int(const std::string& target)>& convert);
