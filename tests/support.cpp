#include "support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <grp.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef TOLVEX_WINE
const bool under_wine = true;
const std::string sep = "\\";
#else
const bool under_wine = false;
const std::string sep = "/";
#endif

const std::string banner_text =
    " Tolvex, DOS version - Copyright (c) 2026 the Tolvex developers\r\n\r\n";

// Every scratch directory goes when the test program ends, whatever the
// tests left in it; links in it are removed, never followed.
static int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    (void)remove(path);
    return 0;
}

static struct ScratchDirs {
    std::vector<std::string> made;
    ~ScratchDirs() {
        for (const std::string& d : made) {
            (void)chmod(d.c_str(), 0700);
            nftw(d.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
        }
    }
} scratch_dirs;

std::string scratch_dir() {
    char tmpl[] = "/tmp/tolvex-test-XXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    scratch_dirs.made.push_back(tmpl);
    return tmpl;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool path_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_dir(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return names;
    while (struct dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

void exec_tolvex(const std::vector<std::string>& args, const char* bin) {
    std::vector<char*> argv;
#ifdef TOLVEX_WINE
    // Wine makes the program's UTF-16 command line from the arguments in
    // the locale's character set.
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("WINEDEBUG", "-all", 0);
    argv.push_back(const_cast<char*>(TOLVEX_WINE));
#endif
    argv.push_back(const_cast<char*>(bin));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// The child of run_tolvex and run_tolvex_as; a uid of -1 keeps the user.
static RunResult run_child(const std::vector<std::string>& args, const std::string& input,
                           const std::string& cwd, uid_t uid, gid_t gid,
                           const char* bin = TOLVEX_BIN) {
    std::string io = scratch_dir();
    write_file(io + "/in", input);
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        setsid();
        int in = open((io + "/in").c_str(), O_RDONLY);
        int out = open((io + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((io + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0)
            _exit(126);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        if (uid != static_cast<uid_t>(-1) &&
            (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
            _exit(126);
        exec_tolvex(args, bin);
    }
    int st = 0;
    while (waitpid(pid, &st, 0) < 0) {
    }
    RunResult r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = read_file(io + "/out");
    r.err = read_file(io + "/err");
    return r;
}

RunResult run_tolvex(const std::vector<std::string>& args, const std::string& input,
                     const std::string& cwd) {
    return run_child(args, input, cwd, static_cast<uid_t>(-1), static_cast<gid_t>(-1));
}

RunResult run_tolvex_as(uid_t uid, gid_t gid, const std::vector<std::string>& args) {
    // The build tree may sit where the other user can't reach it, so that
    // user runs a copy of the program from a folder open to all.
    std::string dir = scratch_dir();
    chmod(dir.c_str(), 0755);
    std::string bin = dir + "/tolvex";
    write_file(bin, read_file(TOLVEX_BIN));
    chmod(bin.c_str(), 0755);
    return run_child(args, "", "", uid, gid, bin.c_str());
}

#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <utmp.h>

PtyRun pty_start(const std::vector<std::string>& args, const std::string& cwd,
                 const std::string& stdout_path) {
    PtyRun r{};
    struct winsize ws = {};
    ws.ws_row = 25;
    ws.ws_col = 200;
    if (openpty(&r.master, &r.slave, nullptr, nullptr, &ws) != 0)
        throw std::runtime_error("openpty failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(r.master);
        if (login_tty(r.slave) != 0)
            _exit(126);
        if (!stdout_path.empty()) {
            int out = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || dup2(out, 1) < 0)
                _exit(126);
        }
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        exec_tolvex(args);
    }
    r.pid = pid;
    return r;
}

// Takes what is there to read within the time; false when nothing came.
static bool pty_read(PtyRun& r, int timeout_ms) {
    struct pollfd p = {r.master, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0)
        return false;
    char buf[4096];
    ssize_t n = read(r.master, buf, sizeof buf);
    if (n <= 0)
        return false;
    r.seen.append(buf, static_cast<size_t>(n));
    return true;
}

bool pty_wait_for(PtyRun& r, const std::string& text, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (r.seen.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pty_read(r, 50);
    }
    return true;
}

void pty_type(PtyRun& r, const std::string& keys) {
    if (write(r.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("cannot type into the terminal");
}

int pty_finish(PtyRun& r, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int st = 0;
    for (;;) {
        pid_t w = waitpid(r.pid, &st, WNOHANG);
        if (w == r.pid)
            break;
        if (std::chrono::steady_clock::now() > end) {
            kill(r.pid, SIGKILL);
            waitpid(r.pid, &st, 0);
            break;
        }
        pty_read(r, 20);
    }
    while (pty_read(r, 20)) {
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}
