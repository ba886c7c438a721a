// How long an edit's first save of a downloaded track takes. A pack "tracks/pk.saf"
// brings the bundled "tracks/flat" as "tracks/pk" and, past its own files, entries of
// 16 bytes ("tracks/pk/extra/eNNNNN") up to <files> in all, in a fresh user folder; the
// program's own start in editor mode on that track, under the benchmark's own X server,
// then one save of the ground as loaded. Each run is a fresh process and user folder.
// With "beside", another program has written a gigabyte to the same disk just before,
// still unwritten to it, as a download in progress leaves it: the save waits for its
// own files alone.
// Prints each run, then the medians as the last line, with the calls the save made of
// the disk (files given their writing out, waited for, and flushed whole on their own;
// barriers):
//   first save: <N> files, <T> s from the key to the save, <C> s processor, flushes: <W> written out, <A> waited, <F> whole, <B> barriers
// first_save_bench [files] [runs] [beside] (default 10 files, 5 runs)
#include "editor/editor_commands.h"
#include "editor/editor_state.h"
#include "foundation/os_paths.h"
#include "frontend/front_end.h"
#include "race/program/main_loop.h"
#include "race/program/shutdown.h"
#include "race/program/startup.h"
#include "support/archive_bytes.h"
#include "support/test_support.h"
#include "support/xvfb_server.h"
#include "view/view_install.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

int files_wanted = 10;
bool beside_writer = false;
int frames = 0;
int result_pipe = -1;

double processor_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The bundled "tracks/flat" as "tracks/pk", and small entries up to files in all.
std::string pack(int files)
{
    const std::string bundled = bvtest::read_file(BV_BUILD_DIR "/game/tracks.saf");
    std::vector<std::pair<std::string, std::string>> entries;
    size_t at = 0, data = bundled.find("\n-\n") + 3;
    for (size_t end; (end = bundled.find('\n', at)) != std::string::npos && bundled.compare(at, 2, "-\n") != 0;
         at = end + 1) {
        const size_t space = bundled.find(' ', at);
        const size_t size = std::stoul(bundled.substr(at, space - at));
        const std::string name = bundled.substr(space + 1, end - space - 1);
        if (name.starts_with("tracks/flat/"))
            entries.emplace_back("tracks/pk/" + name.substr(12), bundled.substr(data, size));
        data += size;
    }
    char name[64];
    for (int i = int(entries.size()); i < files; ++i) {
        snprintf(name, sizeof name, "tracks/pk/extra/e%05d", i);
        entries.emplace_back(name, "sixteen bytes..\n");
    }
    return bvtest::saf_bytes(entries);
}

void save_once()
{
    if (++frames != 3)
        return;
    const auto began = std::chrono::steady_clock::now();
    const double cpu = processor_seconds();
    const os_flush_counts before = os_flushes_made();
    editor_save();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double used = processor_seconds() - cpu;
    const os_flush_counts after = os_flushes_made();
    const bool saved = editor_state.status_text && std::string(editor_state.status_text) == "Saved!";
    const double result[6] = {saved ? seconds : -1,
                              used,
                              double(after.written_out - before.written_out),
                              double(after.waited - before.waited),
                              double(after.whole - before.whole),
                              double(after.barriers - before.barriers)};
    if (write(result_pipe, result, sizeof result) != sizeof result)
        _exit(1);
    loop.quit = 1;
}

// A gigabyte at path, left in the page cache: no flush, no sync.
void write_gigabyte(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::vector<char> block(size_t(1) << 20, 'x');
    for (int k = 0; fd >= 0 && k < 1024; ++k)
        if (write(fd, block.data(), block.size()) != ssize_t(block.size()))
            break;
    if (fd >= 0)
        close(fd);
}

int session()
{
    bvtest::TempDir home;
    if (beside_writer)
        write_gigabyte(home / "another program's download");
    bvtest::use_built_program_in_window(home, 320, 240);
    setenv("HOME", home.path().c_str(), 1);
    bvtest::write_file(home / "xdg/Brovanta/tracks/pk.saf", pack(files_wanted));
    shutdown_pause_seconds = 0;
    loop_io.frame_observer = save_once;
    view_install();
    front_end_install();
    editor_install();
    const char* argv[] = {"brovanta", "--editor", "--track", "tracks/pk", "--nosound", nullptr};
    return brovanta_main(5, const_cast<char**>(argv));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 2 ? std::max(atoi(argv[2]), 1) : 5;
    if (argc > 1)
        files_wanted = std::max(atoi(argv[1]), 1);
    beside_writer = argc > 3 && std::string(argv[3]) == "beside";
    bvtest::XvfbServer server("640x480x24");
    if (!server.running()) {
        fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    std::vector<double> wall, cpu;
    double flushes[4] = {};   // the same for every run
    for (int run = 0; run < runs; ++run) {
        int fds[2];
        if (pipe(fds) != 0)
            return 1;
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            result_pipe = fds[1];
            _exit(session());
        }
        close(fds[1]);
        double result[6] = {-1, 0, 0, 0, 0, 0};
        const bool got = read(fds[0], result, sizeof result) == sizeof result;
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!got || result[0] < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fprintf(stderr, "run %d: the save failed\n", run + 1);
            return 1;
        }
        printf("run %d: %.3f s from the key to the save, %.3f s processor\n", run + 1, result[0], result[1]);
        fflush(stdout);
        wall.push_back(result[0]);
        cpu.push_back(result[1]);
        for (int k = 0; k < 4; ++k)
            flushes[k] = result[2 + k];
    }
    printf("first save: %d files, %.3f s from the key to the save, %.3f s processor, flushes: %.0f written out, "
           "%.0f waited, %.0f whole, %.0f barriers\n",
           files_wanted, median(wall), median(cpu), flushes[0], flushes[1], flushes[2], flushes[3]);
    return 0;
}
