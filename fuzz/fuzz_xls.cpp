// The workbook reader on mutated .xls files, the whole way the program reads one: the file is
// checked and read once, a child runs the reader program's own code (xls::readerMain: FreeXL and
// the stream writer under their limits of memory and CPU time) and this side reads, waits for and
// checks the stream under the 30 s limit. Only the start of the child differs: it is forked from a
// fork server, not the reader program started afresh, which spares an exec and the fork of a large
// process per input.
//
// A child that FreeXL breaks is contained, as in the program: the read ends in a message and the
// fuzzer goes on; it stops only on a fault of this side. At its end each fuzzing process prints
// what the reads said and how the children ended; the first report of each kind a child printed
// goes to fuzz_xls-children.log in the working folder.
//
// FUZZ_XLS_SPAWN=1 starts the reader program itself for every input (about 20 inputs/s).
// FUZZ_XLS_IN_PROCESS=1 parses in this process, so that the sanitizers stop at FreeXL's own
// faults (within seconds; run it with -detect_leaks=0).
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <new>
#include <sanitizer/common_interface_defs.h>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/db/EDatabaseError.h"
#include "platform/db/TADOQuery.h"
#include "platform/excel/XlsReader.h"

namespace {

enum class Mode { Fork, Spawn, InProcess } g_mode = Mode::Fork;

// FreeXL reads files only: one file per fuzzing process, rewritten for every input.
const std::string& inputPath()
{
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/fuzz_xls_XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) std::abort();
        close(fd);
        return pattern;
    }();
    return path;
}

// How the children ended, kept in memory they share with this process.
struct Tally {
    unsigned long forked, finished, others;
    pid_t reader; // from the fork server's middle process
    int kinds;
    struct Kind {
        char summary[240];
        unsigned long count;
    } kind[64];
};
Tally* g_tally = nullptr;
std::map<std::string, unsigned long> g_messages;
unsigned long g_sheets = 0;

// In a child: counts one report (a sanitizer's summary line or a signal); the first of its kind
// goes to the log whole.
void note(const char* summary, size_t size, const char* report, size_t reportSize)
{
    size = std::min(size, sizeof g_tally->kind[0].summary - 1);
    for (int i = 0; i < g_tally->kinds; ++i) {
        Tally::Kind& k = g_tally->kind[i];
        if (std::strlen(k.summary) == size && std::memcmp(k.summary, summary, size) == 0) {
            ++k.count;
            return;
        }
    }
    if (g_tally->kinds == int(std::size(g_tally->kind))) {
        ++g_tally->others;
        return;
    }
    Tally::Kind& k = g_tally->kind[g_tally->kinds++];
    std::memcpy(k.summary, summary, size);
    ++k.count;
    if (reportSize == 0) return;
    const int log = ::open("fuzz_xls-children.log", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log >= 0) {
        if (::write(log, report, reportSize) < 0) {
        }
        ::close(log);
    }
}

// In a child: everything it printed (its standard error is a memory file) is read back for the
// sanitizers' summary lines.
void noteReports()
{
    static char text[256 * 1024];
    const ssize_t n = ::pread(STDERR_FILENO, text, sizeof text, 0);
    if (n <= 0) return;
    const char* end = text + n;
    for (const char* p = text; p < end;) {
        const char* line = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!line) line = end;
        if (line - p > 9 && std::memcmp(p, "SUMMARY: ", 9) == 0) note(p, size_t(line - p), text, size_t(n));
        p = line + 1;
    }
}

void childDied()
{
    noteReports();
    ::_exit(1);
}

void childSignalled(int signal)
{
    char summary[32];
    const int n = std::snprintf(summary, sizeof summary, "signal %d", signal);
    note(summary, size_t(n), summary, 0);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The fuzzer's own handlers would take a dying child for a find of this process.
void quietChild()
{
    __sanitizer_set_death_callback(childDied);
    for (int s : {SIGABRT, SIGILL, SIGXCPU})
        std::signal(s, childSignalled);
    for (int s : {SIGINT, SIGTERM, SIGALRM, SIGXFSZ, SIGUSR1, SIGUSR2})
        std::signal(s, SIG_DFL);
}

bool singleThreaded()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return false;
    char line[256];
    int threads = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Threads: %d", &threads) == 1) break;
    std::fclose(f);
    return threads == 1;
}

// A reader, as the reader program runs: the workbook, the pipe, nothing else open, then its code.
[[noreturn]] void runReader(int input, int output, const char* sheet)
{
    const int printed = ::memfd_create("fuzz_xls-child", 0);
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 || printed < 0 ||
        ::dup2(printed, STDERR_FILENO) < 0)
        ::_exit(2);
    ::closefrom(STDERR_FILENO + 1);
    quietChild();
    char* argv[] = {const_cast<char*>("vorlix-xlsread"), const_cast<char*>(sheet), nullptr};
    const int status = xls::readerMain(2, argv);
    noteReports();
    ++g_tally->finished;
    ::_exit(status);
}

// The fork server: a copy of this process taken while it was young, small and had one thread, so
// that a fork of it is cheap and sound. For each request it forks a reader and hands its id back.
// The reader is forked from a middle process that ends at once, so that it comes to this process
// (a subreaper), which then waits for it as the program waits for its reader.
int g_server = -1;

[[noreturn]] void serve(int socket)
{
    for (;;) {
        char sheet[1024] = {};
        char control[CMSG_SPACE(2 * sizeof(int))];
        iovec data{sheet, sizeof sheet - 1};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(socket, &message, 0) <= 0) ::_exit(0);
        const cmsghdr* fds = CMSG_FIRSTHDR(&message);
        if (!fds || fds->cmsg_type != SCM_RIGHTS || fds->cmsg_len != CMSG_LEN(2 * sizeof(int))) ::_exit(1);
        int input = -1, output = -1;
        std::memcpy(&input, CMSG_DATA(fds), sizeof(int));
        std::memcpy(&output, CMSG_DATA(fds) + sizeof(int), sizeof(int));
        int answer = 0; // a reader's id, or minus an error number
        const pid_t middle = ::fork();
        if (middle == 0) {
            const pid_t reader = ::fork();
            if (reader == 0) runReader(input, output, sheet);
            g_tally->reader = reader > 0 ? reader : -errno;
            ::_exit(0);
        }
        if (middle < 0) answer = -errno;
        else {
            while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
            }
            answer = g_tally->reader;
        }
        ::close(input);
        ::close(output);
        if (::send(socket, &answer, sizeof answer, 0) != sizeof answer) ::_exit(1);
    }
}

void startServer()
{
    int sockets[2];
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 || !singleThreaded() ||
        ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0)
        std::abort();
    const pid_t server = ::fork();
    if (server < 0) std::abort();
    if (server == 0) {
        ::close(sockets[0]);
        serve(sockets[1]);
    }
    ::close(sockets[1]);
    g_server = sockets[0];
}

int forkReader(int input, int output, const char* sheet, pid_t& child)
{
    int fds[2] = {input, output};
    char control[CMSG_SPACE(sizeof fds)] = {};
    iovec data{const_cast<char*>(sheet), std::strlen(sheet) + 1};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(header), fds, sizeof fds);
    int answer = 0;
    if (::sendmsg(g_server, &message, 0) < 0 || ::recv(g_server, &answer, sizeof answer, 0) != sizeof answer)
        return errno ? errno : EPIPE;
    if (answer < 0) return -answer;
    child = answer;
    ++g_tally->forked;
    return 0;
}

void printTally()
{
    unsigned long reads = g_sheets;
    for (const auto& [text, count] : g_messages)
        reads += count;
    std::fprintf(stderr, "\nfuzz_xls: %lu reads, %lu ended in a sheet\n", reads, g_sheets);
    for (const auto& [text, count] : g_messages)
        std::fprintf(stderr, "  %8lu  %s\n", count, text.c_str());
    if (g_mode != Mode::Fork) return;
    unsigned long reported = 0;
    std::fprintf(stderr, "fuzz_xls: %lu children, %lu finished\n", g_tally->forked, g_tally->finished);
    for (int i = 0; i < g_tally->kinds; ++i) {
        std::fprintf(stderr, "  %8lu  %s\n", g_tally->kind[i].count, g_tally->kind[i].summary);
        reported += g_tally->kind[i].count;
    }
    if (g_tally->others) std::fprintf(stderr, "  %8lu  (reports of further kinds)\n", g_tally->others);
    reported += g_tally->others;
    std::fprintf(stderr, "  %8ld  killed without a word (the 30 s limit)\n",
                 long(g_tally->forked - g_tally->finished) - long(reported));
}

const QString kSheet = QStringLiteral("Sheet1");

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (std::getenv("FUZZ_XLS_IN_PROCESS")) g_mode = Mode::InProcess;
    else if (std::getenv("FUZZ_XLS_SPAWN")) g_mode = Mode::Spawn;
    xls::setReaderProgram(QStringLiteral(VORLIX_XLSREAD));
    if (g_mode == Mode::Fork) {
        void* shared = ::mmap(nullptr, sizeof(Tally), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) std::abort();
        g_tally = new (shared) Tally{};
        startServer();
        xls::setReaderStart(forkReader);
    }
    std::atexit(printTally);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = inputPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    const QString file = QString::fromStdString(path);
    try {
        if (g_mode == Mode::InProcess) {
            QByteArray stream;
            xls::encodeSheet(path.c_str(), "Sheet1", [&](const char* bytes, size_t n) {
                stream.append(bytes, qsizetype(n));
                return true;
            });
            xls::decodeSheet(stream, file, kSheet);
        } else {
            xls::readSheet(file, kSheet);
        }
        ++g_sheets;
    } catch (const EDatabaseError& e) {
        if (e.message().isEmpty()) std::abort();
        ++g_messages[e.message().replace(file, QStringLiteral("…")).toStdString()];
    }
    // A reader that the sanitizer stopped leaves its symbolizer behind, which comes to this process
    // as the subreaper: reap it, or a long run ends with no process left to fork.
    if (g_mode == Mode::Fork)
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    return 0;
}
