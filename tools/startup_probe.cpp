// Times a paint program's start from outside: from its launch until the
// picture of a test car file shows on the X screen. The same detector times
// every program, so their figures compare.
//
//   startup_probe write-car FILE
//       writes the test car: a game-palette BMP whose band of eight colour
//       bars near the top, and the same bars in reverse order near the
//       bottom, are what the detector looks for.
//   startup_probe time [--timeout SECONDS] [--log FILE] [--poll] PROGRAM [ARGUMENT...]
//       waits until no such picture is on the screen, launches PROGRAM,
//       looks at the root window of $DISPLAY until both bands show (at any
//       zoom: the bars only need equal widths), prints the seconds since the
//       launch and ends the program. Exit status 0, or 2 when the picture
//       never showed.
//
//       The screen is read each time something was drawn on it, as the
//       server's DAMAGE extension reports. Reading the whole screen without
//       pause (--poll, and where the server lacks the extension) keeps the
//       X server busy copying it, and every request of the program being
//       timed waits behind those copies: that lengthens the start of a
//       program by its number of round trips, which no user sees.

#include "image/car_image.h"
#include "image/game_palette.h"
#include "image/image_store.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// Saturated game colours that no desktop widget draws.
constexpr std::array<uint8_t, 8> BarColors = {47, 63, 104, 128, 148, 76, 140, 57};
constexpr int BarWidth = CarWidth / int(BarColors.size());
constexpr int TopBandRow = 40, BottomBandRow = 120, BandRows = 20;

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

int WriteCar(const char* fileName) {
    QImage picture(CarWidth, CarHeight, QImage::Format_Indexed8);
    picture.setColorTable(GameColorTable());
    picture.fill(uint(BackgroundIndex)); // the corners make it a car image
    for (int y = 0; y < BandRows; ++y)
        for (int x = 0; x < CarWidth; ++x) {
            const int bar = x / BarWidth;
            picture.scanLine(TopBandRow + y)[x] = BarColors[size_t(bar)];
            picture.scanLine(BottomBandRow + y)[x] = BarColors[BarColors.size() - 1 - size_t(bar)];
        }
    ImageStore store;
    store.Image = picture;
    store.InitFromImage();
    store.SaveToFile(QString::fromLocal8Bit(fileName));
    if (store.ErrorCode != 0) {
        std::fprintf(stderr, "startup_probe: could not write %s\n", fileName);
        return 1;
    }
    return 0;
}

// The root window's pixels, through shared memory when the server offers it.
class ScreenGrabber {
public:
    explicit ScreenGrabber(Display* display) : display(display) {
        const int screen = DefaultScreen(display);
        root = RootWindow(display, screen);
        width = DisplayWidth(display, screen);
        height = DisplayHeight(display, screen);
        if (XShmQueryExtension(display)) {
            image = XShmCreateImage(display, DefaultVisual(display, screen),
                                    unsigned(DefaultDepth(display, screen)), ZPixmap, nullptr, &shm,
                                    unsigned(width), unsigned(height));
            if (image) {
                shm.shmid =
                    shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
                shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
                shm.readOnly = False;
                if (shm.shmid < 0 || shm.shmaddr == reinterpret_cast<char*>(-1) ||
                    !XShmAttach(display, &shm)) {
                    XDestroyImage(image);
                    image = nullptr;
                } else {
                    XSync(display, False);
                    shmctl(shm.shmid, IPC_RMID, nullptr); // gone with the last detach
                }
            }
        }
    }
    ~ScreenGrabber() {
        if (image) {
            XShmDetach(display, &shm);
            XDestroyImage(image);
            shmdt(shm.shmaddr);
        }
        if (plain) XDestroyImage(plain);
    }
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    // The screen now; nullptr when the server refused.
    const XImage* Grab() {
        if (image) return XShmGetImage(display, root, image, 0, 0, AllPlanes) ? image : nullptr;
        if (plain) XDestroyImage(plain);
        plain = XGetImage(display, root, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        return plain;
    }

private:
    Display* display;
    Window root = 0;
    int width = 0, height = 0;
    XShmSegmentInfo shm{};
    XImage* image = nullptr;
    XImage* plain = nullptr;
};

// Tells when something was drawn on the screen since the last look.
class ScreenWatch {
public:
    ScreenWatch(Display* display, bool poll) : display(display) {
        int error = 0;
        if (!poll && XDamageQueryExtension(display, &eventBase, &error)) {
            damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportNonEmpty);
            XSync(display, False);
        }
    }
    ~ScreenWatch() {
        if (damage) XDamageDestroy(display, damage);
    }
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    // True when the screen may have changed; waits at most `seconds` for it.
    // The damage is taken back before the caller looks, so that drawing
    // during the look is reported by the next call.
    bool WaitForChange(double seconds) {
        if (!damage) return true;
        bool changed = TakeEvents();
        if (!changed) {
            const int fd = ConnectionNumber(display);
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(fd, &fds);
            timeval wait{};
            wait.tv_sec = long(seconds);
            wait.tv_usec = long((seconds - double(wait.tv_sec)) * 1e6);
            if (select(fd + 1, &fds, nullptr, nullptr, &wait) > 0) changed = TakeEvents();
        }
        if (changed) XDamageSubtract(display, damage, None, None);
        return changed;
    }

private:
    bool TakeEvents() {
        bool changed = false;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            changed = changed || event.type == eventBase + XDamageNotify;
        }
        return changed;
    }

    Display* display;
    Damage damage = 0;
    int eventBase = 0;
};

uint32_t Rgb(int index) {
    return GameColor(index) & 0xFFFFFFu;
}

// A row of the screen holds the bars in `order` when their runs follow each
// other, the inner ones of equal width (the outer ones may touch a border).
bool RowHoldsBars(const uint32_t* row, int width, const std::array<uint32_t, 8>& order) {
    int x = 0;
    while (x < width) {
        if ((row[x] & 0xFFFFFFu) != order[0]) {
            ++x;
            continue;
        }
        int at = x;
        int runs[8] = {};
        size_t k = 0;
        for (; k < order.size(); ++k) {
            int n = 0;
            while (at < width && (row[at] & 0xFFFFFFu) == order[k]) {
                ++at;
                ++n;
            }
            if (n == 0) break;
            runs[k] = n;
        }
        if (k == order.size()) {
            bool even = true;
            for (size_t i = 2; i + 1 < order.size(); ++i)
                even = even && std::abs(runs[i] - runs[1]) <= 1;
            if (even && runs[0] * 2 >= runs[1] && runs[7] * 2 >= runs[1]) return true;
        }
        x = std::max(at, x + 1);
    }
    return false;
}

bool PictureShown(const XImage* screen) {
    if (!screen || screen->bits_per_pixel != 32) return false;
    std::array<uint32_t, 8> top{}, bottom{};
    for (size_t i = 0; i < BarColors.size(); ++i) {
        top[i] = Rgb(BarColors[i]);
        bottom[BarColors.size() - 1 - i] = top[i];
    }
    bool topFound = false, bottomFound = false;
    // The bands are 20 rows high at the smallest zoom.
    for (int y = 0; y < screen->height && !(topFound && bottomFound); y += 4) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(screen->data + ptrdiff_t(y) * screen->bytes_per_line);
        if (!topFound) topFound = RowHoldsBars(row, screen->width, top);
        if (!bottomFound) bottomFound = RowHoldsBars(row, screen->width, bottom);
    }
    return topFound && bottomFound;
}

void EndProgram(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        const pid_t ended = waitpid(pid, nullptr, WNOHANG);
        if (ended == pid || (ended < 0 && errno == ECHILD)) return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int TimeProgram(int argc, char** argv) {
    double timeout = 20;
    const char* log = "/dev/null";
    bool poll = false;
    int i = 0;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc)
            timeout = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--poll") == 0)
            poll = true;
        else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc)
            log = argv[++i];
        else
            break;
    }
    if (i >= argc) {
        std::fprintf(stderr, "startup_probe time: no program given\n");
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup_probe: cannot open display %s\n", std::getenv("DISPLAY"));
        return 1;
    }
    int status = 0;
    {
        ScreenGrabber grabber(display);
        ScreenWatch watch(display, poll);
        // The program of the run before must be gone from the screen.
        for (const double until = Now() + 5; PictureShown(grabber.Grab()) && Now() < until;)
            usleep(5000);

        const double start = Now();
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("startup_probe: fork");
            XCloseDisplay(display);
            return 1;
        }
        if (pid == 0) {
            const int out = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (out >= 0) {
                dup2(out, STDOUT_FILENO);
                dup2(out, STDERR_FILENO);
            }
            execvp(argv[i], argv + i);
            std::perror("startup_probe: exec");
            _exit(127);
        }
        bool shown = false, ended = false;
        while (!shown && !ended && Now() - start < timeout) {
            if (watch.WaitForChange(0.005)) shown = PictureShown(grabber.Grab());
            ended = !shown && waitpid(pid, nullptr, WNOHANG) == pid; // gone before showing anything
        }
        const double seconds = Now() - start;
        if (shown) {
            std::printf("%.4f\n", seconds);
        } else {
            std::fprintf(stderr, "startup_probe: %s showed no picture within %.1f s\n", argv[i], timeout);
            status = 2;
        }
        if (!ended) EndProgram(pid);
    }
    XCloseDisplay(display);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "write-car") == 0) return WriteCar(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "time") == 0) return TimeProgram(argc - 2, argv + 2);
    std::fprintf(stderr,
                 "usage: startup_probe write-car FILE\n"
                 "       startup_probe time [--timeout SECONDS] [--log FILE] PROGRAM [ARGUMENT...]\n");
    return 1;
}
