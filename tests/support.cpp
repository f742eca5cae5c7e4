#include "support.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <grp.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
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

Fixture pack_with(const std::string& bytes) {
    Fixture f;
    f.dir = scratch_dir();
    f.dest = f.dir + "/out";
    mkdir(f.dest.c_str(), 0755);
    f.pack = f.dir + "/test.mox";
    write_file(f.pack, bytes);
    return f;
}

Fixture pack_of(const std::vector<PackEntry>& entries, const std::string& comment) {
    return pack_with(make_pack(comment, "TESTER", entries));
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

std::string windows_path(const std::string& path) {
    std::string w = "Z:" + path;
    std::replace(w.begin(), w.end(), '/', '\\');
    return w;
}

std::string command_of(const char* bin) {
#ifdef TOLVEX_EMULATOR
    return std::string(TOLVEX_EMULATOR) + " " + bin;
#else
    return bin;
#endif
}

void exec_tolvex(const std::vector<std::string>& args, const char* bin) {
    std::vector<char*> argv;
#ifdef TOLVEX_EMULATOR
    // The emulator's words, then a library to preload as the emulated
    // program's own: the emulator itself, a program of this machine, can't
    // load it.
    std::istringstream words(TOLVEX_EMULATOR);
    std::vector<std::string> emulator;
    for (std::string w; words >> w;)
        emulator.push_back(w);
    if (const char* preload = getenv("LD_PRELOAD")) {
        emulator.push_back("-E");
        emulator.push_back(std::string("LD_PRELOAD=") + preload);
        unsetenv("LD_PRELOAD");
    }
    for (std::string& w : emulator)
        argv.push_back(&w[0]);
#endif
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

// Makes the file's bytes standard input through a pipe, written by a
// process of its own that ends when they are all read, or their reader does.
static bool pipe_in(const std::string& path) {
    int p[2];
    if (pipe(p) != 0)
        return false;
    pid_t feeder = fork();
    if (feeder < 0)
        return false;
    if (feeder == 0) {
        close(p[0]);
        std::string bytes = read_file(path);
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t w = write(p[1], bytes.data() + done, bytes.size() - done);
            if (w <= 0)
                _exit(1);
            done += static_cast<size_t>(w);
        }
        _exit(0);
    }
    close(p[1]);
    bool ok = dup2(p[0], 0) == 0;
    close(p[0]);
    return ok;
}

// Seconds a run may take: the longest, an entry of 4 GiB, takes a few, and
// under an emulator a minute or so.
constexpr unsigned run_time_limit = 300;

namespace {
struct ChildSetup {
    std::string input;
    std::string cwd;
    uid_t uid = static_cast<uid_t>(-1);  // -1 keeps the user
    gid_t gid = static_cast<gid_t>(-1);
    bool piped = false;
    rlim_t file_limit = RLIM_INFINITY;
    const char* bin = TOLVEX_BIN;
};
}  // namespace

// The child of run_tolvex and its variants.
static RunResult run_child_once(const std::vector<std::string>& args, const ChildSetup& c) {
    std::string io = scratch_dir();
    write_file(io + "/in", c.input);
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
        if (c.piped && !pipe_in(io + "/in"))
            _exit(126);
        if (!c.cwd.empty() && chdir(c.cwd.c_str()) != 0)
            _exit(126);
        if (c.uid != static_cast<uid_t>(-1) &&
            (setgroups(0, nullptr) != 0 || setgid(c.gid) != 0 || setuid(c.uid) != 0))
            _exit(126);
        if (c.file_limit != RLIM_INFINITY) {
            // Whatever the test inherited, the program starts with SIGXFSZ
            // at its default, so its own handling is what is tried.
            struct rlimit lim = {c.file_limit, c.file_limit};
            if (signal(SIGXFSZ, SIG_DFL) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &lim) != 0)
                _exit(126);
        }
        // A run that never ends (a loop over the same bytes) is ended, so
        // it fails its test instead of hanging it.
        alarm(run_time_limit);
        exec_tolvex(args, c.bin);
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

// Wine now and then fails to start a program, about once in a thousand
// here: it ends with status 1 and nothing written. The program always says
// its banner first, on standard output or standard error, so a run that
// wrote nothing at all never began, and is begun again.
static RunResult run_child(const std::vector<std::string>& args, const ChildSetup& c) {
    RunResult r = run_child_once(args, c);
    for (int again = 0; under_wine && again < 3 && r.status != 0 && r.out.empty() && r.err.empty(); again++)
        r = run_child_once(args, c);
    return r;
}

RunResult run_tolvex(const std::vector<std::string>& args, const std::string& input,
                     const std::string& cwd) {
    ChildSetup c;
    c.input = input;
    c.cwd = cwd;
    return run_child(args, c);
}

RunResult run_tolvex_piped(const std::vector<std::string>& args, const std::string& input) {
    ChildSetup c;
    c.input = input;
    c.piped = true;
    return run_child(args, c);
}

RunResult run_tolvex_limited(const std::vector<std::string>& args, unsigned long file_limit) {
    ChildSetup c;
    c.file_limit = file_limit;
    return run_child(args, c);
}

RunResult run_tolvex_as(uid_t uid, gid_t gid, const std::vector<std::string>& args) {
    // The build tree may sit where the other user can't reach it, so that
    // user runs a copy of the program from a folder open to all.
    std::string dir = scratch_dir();
    chmod(dir.c_str(), 0755);
    std::string bin = dir + "/tolvex";
    write_file(bin, read_file(TOLVEX_BIN));
    chmod(bin.c_str(), 0755);
#ifdef TOLVEX_NODE
    // The Node program's module, beside its script (an installed command
    // is a link to that script).
    char* script = realpath(TOLVEX_BIN, nullptr);
    std::string module = std::string(script != nullptr ? script : TOLVEX_BIN);
    free(script);
    module = module.substr(0, module.rfind('/')) + "/tolvex.wasm";
    write_file(dir + "/tolvex.wasm", read_file(module));
    chmod((dir + "/tolvex.wasm").c_str(), 0644);
#endif
    ChildSetup c;
    c.uid = uid;
    c.gid = gid;
    c.bin = bin.c_str();
    return run_child(args, c);
}

#include <chrono>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <utmp.h>

// Points a standard descriptor where io says, in the process about to run
// the program; false when it can't.
static bool redirect(int fd, const std::string& to) {
    if (to.empty())
        return true;
    if (to == "-")
        return close(fd) == 0;
    if (to == "&1")
        return dup2(1, fd) == fd;
    int f = fd == 0 ? open(to.c_str(), O_RDONLY)
                    : open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (f < 0 || dup2(f, fd) != fd)
        return false;
    close(f);
    return true;
}

static void wait_for_go(int fd) {
    char c;
    while (read(fd, &c, 1) < 0 && errno == EINTR) {
    }
    close(fd);
}

static void pty_go(PtyRun& r) {
    if (r.go >= 0)
        close(r.go);
    r.go = -1;
}

[[noreturn]] static void pty_exec(const std::vector<std::string>& args, const std::string& cwd,
                                  const PtyIo& io) {
    if (io.in_piped ? !pipe_in(io.in) : !redirect(0, io.in))
        _exit(126);
    if (!redirect(1, io.out) || !redirect(2, io.err))
        _exit(126);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0)
        _exit(126);
    exec_tolvex(args, io.bin);
}

PtyRun pty_start(const std::vector<std::string>& args, const std::string& cwd,
                 const std::string& stdout_path) {
    PtyIo io;
    io.out = stdout_path;
    return pty_start(args, cwd, io);
}

PtyRun pty_start(const std::vector<std::string>& args, const std::string& cwd, const PtyIo& io) {
    PtyRun r{};
    struct winsize ws = {};
    ws.ws_row = 25;
    ws.ws_col = 200;
    if (openpty(&r.master, &r.slave, nullptr, nullptr, &ws) != 0)
        throw std::runtime_error("openpty failed");
    int report[2];  // the job's pid, from its shell
    if (io.job && pipe(report) != 0)
        throw std::runtime_error("pipe failed");
    int go[2];
    if (pipe2(go, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(r.master);
        close(go[1]);
        if (login_tty(r.slave) != 0)
            _exit(126);
        if (!io.job) {
            wait_for_go(go[0]);
            pty_exec(args, cwd, io);
        }
        // The shell: the program in the foreground process group of its
        // own, and the program's end as the shell's status.
        close(report[0]);
        pid_t job = fork();
        if (job < 0)
            _exit(126);
        if (job == 0) {
            close(report[1]);
            wait_for_go(go[0]);
            setpgid(0, 0);
            signal(SIGTTOU, SIG_IGN);
            if (tcsetpgrp(0, getpid()) != 0)
                _exit(126);
            signal(SIGTTOU, SIG_DFL);
            pty_exec(args, cwd, io);
        }
        setpgid(job, job);
        if (write(report[1], &job, sizeof job) != sizeof job)
            _exit(126);
        int st = 0;
        while (waitpid(job, &st, 0) < 0) {
        }
        _exit(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
    }
    close(go[0]);
    r.go = go[1];
    r.pid = pid;
    r.waited = pid;
    if (io.job) {
        close(report[1]);
        pid_t job = -1;
        ssize_t n = read(report[0], &job, sizeof job);
        close(report[0]);
        if (n != sizeof job)
            throw std::runtime_error("the job's shell did not start it");
        r.pid = job;
    }
    return r;
}

struct termios pty_modes(const PtyRun& r) {
    struct termios t;
    tcgetattr(r.slave, &t);
    return t;
}

bool pty_stopped(PtyRun& r, bool stopped, int timeout_ms) {
    pty_go(r);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string stat_path = "/proc/" + std::to_string(r.pid) + "/stat";
    for (;;) {
        // The state follows the command's name, which ends with ") ".
        std::string st = read_file(stat_path);
        size_t at = st.rfind(") ");
        if (at != std::string::npos && (st[at + 2] == 'T') == stopped)
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        usleep(10000);
    }
}

std::string raw_byte_in(const std::string& s) {
    for (size_t i = 0; i < s.size(); i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::string where = " at " + std::to_string(i);
        if (c == 0x1B) {
            if (s.compare(i, 2, "\x1b" "D") != 0)
                return "an escape sequence" + where;
            i++;
        } else if (c < 0x20 || c == 0x7F) {
            if (c != 7 && c != 8 && c != 9 && c != 10 && c != 13)
                return "control " + std::to_string(c) + where;
        } else if (c >= 0x80) {
            size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
            if (len == 0 || i + len > s.size())
                return "not UTF-8" + where;
            unsigned cp = c & (0xFF >> (len + 1));
            for (size_t k = 1; k < len; k++) {
                unsigned char cont = static_cast<unsigned char>(s[i + k]);
                if ((cont & 0xC0) != 0x80)
                    return "not UTF-8" + where;
                cp = cp << 6 | (cont & 0x3F);
            }
            if (cp >= 0x80 && cp < 0xA0)
                return "C1 control" + where;
            i += len - 1;
        }
    }
    return "";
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
    pty_go(r);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (r.seen.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pty_read(r, 50);
    }
    return true;
}

void pty_type(PtyRun& r, const std::string& keys) {
    pty_go(r);
    if (write(r.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("cannot type into the terminal");
}

int pty_finish(PtyRun& r, int timeout_ms) {
    pty_go(r);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int st = 0;
    for (;;) {
        pid_t w = waitpid(r.waited, &st, WNOHANG);
        if (w == r.waited)
            break;
        if (std::chrono::steady_clock::now() > end) {
            kill(r.pid, SIGKILL);
            kill(r.waited, SIGKILL);
            waitpid(r.waited, &st, 0);
            break;
        }
        pty_read(r, 20);
    }
    while (pty_read(r, 20)) {
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}
