#pragma once
// Small helpers of the desktop tests: a temporary folder, environment changes undone at the end
// of a test, whole-file reads and writes, commands run for their output, and stuck children ended.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return root; }

private:
    std::filesystem::path root;
};

// Sets and unsets environment variables, restoring every one of them when destroyed.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);

private:
    void remember(const std::string& name);

    std::map<std::string, std::optional<std::string>> saved;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Runs a shell command line and returns its standard output; exitCode gets its exit status.
std::string runCommand(const std::string& commandLine, int* exitCode = nullptr);

// Sends SIGTERM to this process's children whose program is name; returns how many there were.
int terminateOwnChildren(const std::string& name);
