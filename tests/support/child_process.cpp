/*
 * Starts a program with posix_spawnp and waits for it to end. One function sends the output to two
 * named files, blocks until the child is gone and returns a bare status. The other runs the child
 * inside a folder with an adjusted copy of the environment, polls it against a deadline, then
 * reads the captured files back into the outcome. Both hand the child its redirections as file
 * actions, which it carries out in the order they were added, before the program starts.
 */
#include "child_process.h"

#include "bmp_writer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace velabrin::testing {

int RunToFiles(const std::vector<std::string> &command, const std::string &output,
               const std::string &errors) {
    // The pointers lead into the strings of `command`, which outlive the spawn; the const_cast
    // only meets the C signature. The list must end with a null pointer.
    std::vector<char *> argv;
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself instead of setting errno, so zero is the one
    // success.
    if (spawned != 0)
        return -1;
    int status = 0;
    pid_t waited;
    // A signal caught by this process can interrupt the wait while the child still runs, so EINTR
    // means wait again.
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

ProcessOutcome RunIn(const std::filesystem::path &folder, const std::vector<std::string> &command,
                     std::chrono::seconds limit) {
    const std::filesystem::path out = folder / ".stdout", err = folder / ".stderr";
    // LC_ALL overrides LANG and the other LC_ variables. An inherited LC_ALL is skipped below, so
    // the child sees a single entry for it.
    std::vector<std::string> environment{"LC_ALL=C"};
    for (char **variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "LC_ALL=", 7) != 0)
            environment.emplace_back(*variable);
    std::vector<char *> argv, envp;
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    // Pointers are taken only once `environment` is complete, since a growing vector would move
    // its strings.
    for (std::string &variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // After the files, which are named in full: a command given as ./name is looked for here.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    ProcessOutcome outcome;
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        outcome.err = command[0] + " did not start: " + std::strerror(spawned) + "\n";
        return outcome;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    pid_t waited;
    // With WNOHANG, 0 means the child is still running. The loop ends when the child has been
    // collected or the wait fails for a reason other than EINTR.
    while ((waited = waitpid(pid, &status, WNOHANG)) == 0 || (waited < 0 && errno == EINTR)) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait is short; it collects the child,
            // which would otherwise stay as a zombie.
            waitpid(pid, &status, 0);
            outcome.err = command[0] + " did not finish within " + std::to_string(limit.count()) +
                          " seconds\n";
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    outcome.out = ReadText(out);
    outcome.err = ReadText(err);
    // WEXITSTATUS means something only after a normal exit; otherwise the status keeps its initial
    // -1 and a signal is named after the child's own error output.
    if (waited == pid && WIFEXITED(status))
        outcome.status = WEXITSTATUS(status);
    else if (waited == pid && WIFSIGNALED(status))
        outcome.err += command[0] + " ended by signal " + std::to_string(WTERMSIG(status)) + "\n";
    return outcome;
}

} // namespace velabrin::testing
