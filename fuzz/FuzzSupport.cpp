/*
 * Puts the process into a private temporary folder, fills files there, and computes by separate
 * means the lines and rounded values that the readers' results are compared with. The folder's
 * path is shared by the code that enters it and the exit handler that deletes it. Relative names
 * resolve inside the folder only once it has been entered, so that comes before the first write. A
 * system call that fails on the way ends in abort, as a broken property does.
 */
#include "fuzz/FuzzSupport.h"

#include <QDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz {

namespace {

std::string s_folder;

// Runs through atexit, so on a normal exit; abort skips such handlers and the folder then stays on
// disk.
void removeScratchFolder()
{
    if (s_folder.empty())
        return;
    QDir(QString::fromStdString(s_folder)).removeRecursively();
}

} // namespace

void enterScratchFolder()
{
    if (!s_folder.empty())
        return;
    const char* base = std::getenv("TMPDIR");
    // mkdtemp overwrites the six X in this very string, which afterwards holds the real folder
    // name. An unset and an empty TMPDIR both give /tmp.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/birzha-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) {
        std::perror("cannot make the scratch folder");
        std::abort();
    }
    s_folder = pattern;
    std::atexit(removeScratchFolder);
}

// libFuzzer reads corpus files and writes artifacts by the paths given on its command line, while
// the readers under test need the scratch folder as the current directory: paths are made absolute
// before the folder is entered, so that both hold.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<std::string> storage;
    // argv will point into these strings: growth would move them and leave earlier pointers
    // dangling, so the room is taken first.
    storage.reserve(static_cast<std::size_t>(*argc));
    const QString here = QDir::currentPath();
    for (int i = 1; i < *argc; ++i) {
        std::string arg = (*argv)[i];
        std::string prefix;
        for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
            if (arg.rfind(flag, 0) == 0) {
                prefix = flag;
                break;
            }
        }
        // Started in /work, "-dict=a.txt" becomes "-dict=/work/a.txt" and a bare "corpus" becomes
        // "/work/corpus"; other options pass unchanged.
        if (!prefix.empty() || (!arg.empty() && arg[0] != '-')) {
            const std::string path = arg.substr(prefix.size());
            if (!path.empty() && path[0] != '/') {
                storage.push_back(prefix + (here + u'/').toStdString() + path);
                (*argv)[i] = storage.back().data();
            }
        }
    }
    enterScratchFolder();
    return 0;
}

void writeFile(const char* name, const void* data, std::size_t size)
{
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(name);
        std::abort();
    }
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // write may take fewer bytes than asked: 4 of 10 leaves 6 to send from p + 4.
        const ssize_t done = ::write(fd, p, size);
        if (done <= 0) {
            std::perror(name);
            std::abort();
        }
        p += done;
        size -= static_cast<std::size_t>(done);
    }
    ::close(fd);
}

void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "PROPERTY FAILED: %s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

std::string_view dataPart(const std::uint8_t* data, std::size_t size)
{
    const auto* begin = reinterpret_cast<const char*>(data);
    const void* stop = size ? std::memchr(begin, 26, size) : nullptr;
    return {begin, stop ? static_cast<std::size_t>(static_cast<const char*>(stop) - begin) : size};
}

std::vector<QByteArray> referenceLines(std::string_view data)
{
    std::vector<QByteArray> lines;
    QByteArray line;
    bool open = false;
    for (const char c : data) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
        } else {
            // Even a lone CR opens a line: "A\n\r" gives "A" and then an empty line.
            open = true;
            if (c != '\r')
                line += c;
        }
    }
    if (open)
        lines.push_back(line);
    return lines;
}

double round15(double value)
{
    char text[64];
    // One digit before the point and 14 after it make the 15.
    std::snprintf(text, sizeof text, "%.14e", value);
    const double rounded = std::strtod(text, nullptr);
    return std::isinf(rounded) ? std::copysign(1.79769313486231e308, value) : rounded;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameReadBack(double got, double expected)
{
    return sameBits(got, expected) || (got == 0 && expected == 0);
}

} // namespace fuzz
