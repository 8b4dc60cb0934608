/*
 * Backs the test helpers with POSIX and Linux calls. TempDir makes a unique folder with mkdtemp
 * and deletes it with everything inside when destroyed. ScopedEnvironment saves each variable's
 * value before its first change and puts every saved value back in its destructor. readFile and
 * writeFile move whole files as raw bytes, runCommand collects a shell command's output through
 * popen, and terminateOwnChildren finds this process's children by scanning /proc.
 */
#include "test_support.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "ok-desktop-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so afterwards pattern holds the name of the
    // folder it created.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    root = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps the destructor from throwing, and a folder that cannot be
    // removed is left behind silently.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

ScopedEnvironment::~ScopedEnvironment()
{
    // Each variable goes back to its value from before its first change: set again if it had one,
    // unset if it did not.
    for (const auto& [name, value] : saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

void ScopedEnvironment::remember(const std::string& name)
{
    // Only the first change is saved. For example, setting LANG=C and then unsetting LANG still
    // restores LANG's value from before the test.
    if (saved.count(name) != 0)
        return;
    const char* value = std::getenv(name.c_str());
    saved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void ScopedEnvironment::set(const std::string& name, const std::string& value)
{
    remember(name);
    setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::unset(const std::string& name)
{
    remember(name);
    unsetenv(name.c_str());
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string instead of throwing.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    // The file is truncated first, and a failed open or short write throws.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string runCommand(const std::string& commandLine, int* exitCode)
{
    std::string output;
    // The "e" in the mode is a glibc extension that makes the read end close-on-exec, so later
    // children do not inherit it.
    FILE* pipe = popen(commandLine.c_str(), "re");
    if (pipe == nullptr)
        throw std::runtime_error("popen failed for " + commandLine);
    char buffer[1024];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    const int status = pclose(pipe);
    if (exitCode != nullptr)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

int terminateOwnChildren(const std::string& name)
{
    int found = 0;
    const std::string parentLine = "PPid:\t" + std::to_string(getpid());
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        // Only numeric entries under /proc are processes.
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process that exits mid-scan yields an empty status and is skipped.
        std::istringstream status(readFile(entry.path() / "status"));
        std::string line;
        std::string comm;
        bool ours = false;
        while (std::getline(status, line)) {
            if (line.rfind("Name:\t", 0) == 0)
                comm = line.substr(6);
            // Comparing the whole line keeps a parent of 12 from matching a PPid of 123.
            ours = ours || line == parentLine;
        }
        // found counts only the children that SIGTERM actually reached.
        if (ours && comm == name && kill(std::stoi(pid), SIGTERM) == 0)
            ++found;
    }
    return found;
}
