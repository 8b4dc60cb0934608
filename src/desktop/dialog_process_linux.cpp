#include "dialog_process_linux.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The variable to set to C.UTF-8 so the dialog prints non-ASCII paths intact instead of as '?',
// or nullptr when it already runs in a UTF-8 locale. The dialog resolves its locale from the
// environment as newlocale does here: LC_ALL, then LC_<category>, then LANG.
const char* localeVariableToFix()
{
    const locale_t dialogLocale = newlocale(LC_ALL_MASK, "", locale_t(0));
    // A locale that does not load leaves the dialog in plain C for every category.
    if (dialogLocale == locale_t(0))
        return "LC_ALL";
    const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, dialogLocale), "UTF-8") == 0;
    freelocale(dialogLocale);
    if (utf8)
        return nullptr;
    const char* all = std::getenv("LC_ALL");
    return all != nullptr && *all != '\0' ? "LC_ALL" : "LC_CTYPE";
}

// A copy of our environment with at most that one variable changed.
std::vector<std::string> dialogEnvironment()
{
    const char* variable = localeVariableToFix();
    const std::string prefix = variable != nullptr ? std::string(variable) + "=" : std::string();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (prefix.empty() || std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0)
            environment.emplace_back(*entry);
    }
    if (!prefix.empty())
        environment.push_back(prefix + "C.UTF-8");
    return environment;
}

// The NULL-terminated pointer array that the exec family wants; valid while strings lives.
std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& string : strings)
        pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads until end of file, so a long answer cannot fill the pipe and stall the dialog.
std::string readAll(int fd)
{
    std::string all;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count > 0)
            all.append(buffer, static_cast<std::size_t>(count));
        else if (count == 0 || errno != EINTR)
            return all;
    }
}

void waitForEnd(pid_t pid, DialogRun& run)
{
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid)
        return;
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
}

}  // namespace

DialogRun runDialog(const std::vector<std::string>& arguments)
{
    DialogRun run;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        run.startError = errno;
        return run;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<std::string> argumentCopies = arguments;
    std::vector<std::string> environment = dialogEnvironment();
    const std::vector<char*> argv = pointersTo(argumentCopies);
    const std::vector<char*> envp = pointersTo(environment);
    pid_t pid = 0;
    run.startError = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);

    if (run.startError == 0) {
        run.output = readAll(pipeEnds[0]);
        waitForEnd(pid, run);
        // C libraries that exec after the fork report a missing program as exit status 127.
        if (run.exitCode == 127)
            run.startError = ENOENT;
    }
    close(pipeEnds[0]);
    return run;
}
