// SPDX-License-Identifier: GPL-3.0-or-later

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
//       The detector reads again only what was drawn on the screen, as the
//       server's DAMAGE extension reports it. Reading the whole screen again
//       and again (--poll, and where the server lacks the extension) keeps
//       the X server busy copying it, and every request of the program being
//       timed waits behind those copies: a program's start grows with its
//       round trips to the server, which no user sees. Reading the whole
//       screen at each report instead would grow with the number of pieces
//       a program draws.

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
#include <sys/select.h>
#include <sys/shm.h>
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

    // Reads the rectangle (x, y, w, h) of the screen into the same place of
    // `copy`, a whole-screen 32-bit image: through the shared memory when
    // the server offers it, which spares the socket a copy of the pixels.
    void GrabInto(XImage* copy, int x, int y, int w, int h) {
        if (image && copy->bits_per_pixel == 32) {
            const int screen = DefaultScreen(display);
            XImage* part = XShmCreateImage(display, DefaultVisual(display, screen),
                                           unsigned(DefaultDepth(display, screen)), ZPixmap, shm.shmaddr,
                                           &shm, unsigned(w), unsigned(h));
            if (part) {
                const bool read = XShmGetImage(display, root, part, x, y, AllPlanes);
                if (read)
                    for (int row = 0; row < h; ++row)
                        std::memcpy(copy->data + ptrdiff_t(y + row) * copy->bytes_per_line + ptrdiff_t(x) * 4,
                                    part->data + ptrdiff_t(row) * part->bytes_per_line, size_t(w) * 4);
                part->data = nullptr; // the segment's, not the image's
                XDestroyImage(part);
                if (read) return;
            }
        }
        XGetSubImage(display, root, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap, copy, x, y);
    }

private:
    Display* display;
    Window root = 0;
    int width = 0, height = 0;
    XShmSegmentInfo shm{};
    XImage* image = nullptr;
    XImage* plain = nullptr;
};

// The screen as the detector sees it. Without --poll the server's DAMAGE
// extension reports every rectangle drawn, and only those are read again
// into a copy kept here: the server does for the detector no more than what
// the program drew, however the program draws (one window-sized copy, or
// many small strokes). With --poll the whole screen is read again at every
// look, as fast as the server answers.
class ScreenCopy {
public:
    ScreenCopy(Display* display, bool poll) : display(display), grabber(display) {
        int error = 0;
        if (poll || !XDamageQueryExtension(display, &eventBase, &error)) return;
        damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
        XSync(display, False);
        const int screen = DefaultScreen(display);
        copy = XGetImage(display, DefaultRootWindow(display), 0, 0, unsigned(DisplayWidth(display, screen)),
                         unsigned(DisplayHeight(display, screen)), AllPlanes, ZPixmap);
        if (!copy) {
            XDamageDestroy(display, damage);
            damage = 0;
        }
    }
    ~ScreenCopy() {
        if (damage) XDamageDestroy(display, damage);
        if (copy) XDestroyImage(copy);
    }
    ScreenCopy(const ScreenCopy&) = delete;
    ScreenCopy& operator=(const ScreenCopy&) = delete;

    // Brings the copy up to date, waiting at most `seconds` for drawing;
    // false when nothing changed.
    bool Refresh(double seconds) {
        if (!damage) return (shown = grabber.Grab()) != nullptr;
        std::vector<XRectangle> drawn = TakeDrawn();
        if (drawn.empty()) {
            const int fd = ConnectionNumber(display);
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(fd, &fds);
            timeval wait{};
            wait.tv_sec = long(seconds);
            wait.tv_usec = long((seconds - double(wait.tv_sec)) * 1e6);
            if (select(fd + 1, &fds, nullptr, nullptr, &wait) > 0) drawn = TakeDrawn();
        }
        if (drawn.empty()) return false;
        // Many scattered pieces are read as the one rectangle around them.
        long area = 0;
        int left = copy->width, top = copy->height, right = 0, bottom = 0;
        for (const XRectangle& r : drawn) {
            area += long(r.width) * long(r.height);
            left = std::min(left, int(r.x));
            top = std::min(top, int(r.y));
            right = std::max(right, int(r.x) + int(r.width));
            bottom = std::max(bottom, int(r.y) + int(r.height));
        }
        if (drawn.size() > 16 || area * 2 >= long(right - left) * long(bottom - top))
            drawn.assign(1, XRectangle{short(left), short(top), ushort(right - left), ushort(bottom - top)});
        for (const XRectangle& r : drawn) {
            const int x = std::max(0, int(r.x)), y = std::max(0, int(r.y));
            const int w = std::min(copy->width, int(r.x) + int(r.width)) - x;
            const int h = std::min(copy->height, int(r.y) + int(r.height)) - y;
            if (w > 0 && h > 0) grabber.GrabInto(copy, x, y, w, h);
        }
        shown = copy;
        return true;
    }

    // The screen as the last Refresh left it; nullptr when it could not be read.
    const XImage* Image() const { return shown; }

private:
    std::vector<XRectangle> TakeDrawn() {
        std::vector<XRectangle> drawn;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == eventBase + XDamageNotify)
                drawn.push_back(reinterpret_cast<const XDamageNotifyEvent&>(event).area);
        }
        return drawn;
    }

    Display* display;
    ScreenGrabber grabber;
    Damage damage = 0;
    int eventBase = 0;
    XImage* copy = nullptr;
    const XImage* shown = nullptr;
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
        ScreenCopy screen(display, poll);
        // The program of the run before must be gone from the screen.
        screen.Refresh(0);
        for (const double until = Now() + 5; PictureShown(screen.Image()) && Now() < until;) {
            usleep(5000);
            screen.Refresh(0);
        }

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
            if (screen.Refresh(0.005)) shown = PictureShown(screen.Image());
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
