// SPDX-License-Identifier: GPL-3.0-or-later

// A clipboard owner that never hands over its data, as a hung program does.
// It takes the CLIPBOARD selection on $DISPLAY and writes the name of every
// target asked of it, one a line, to the log file. With --answer-targets it
// answers the list of targets (TARGETS and image/png) but nothing else.
// It prints "owner" once it holds the selection and ends when it loses it.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    bool answerTargets = false;
    const char* logPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--answer-targets") == 0)
            answerTargets = true;
        else
            logPath = argv[i];
    }
    if (!logPath) {
        std::fprintf(stderr, "usage: silent_clipboard_owner [--answer-targets] LOGFILE\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom png = XInternAtom(display, "image/png", False);
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    if (XGetSelectionOwner(display, clipboard) != window) {
        std::fprintf(stderr, "could not own the clipboard\n");
        return 1;
    }
    std::printf("owner\n");
    std::fflush(stdout);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionClear) break;
        if (event.type != SelectionRequest) continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        char* name = XGetAtomName(display, request.target);
        if (std::FILE* log = std::fopen(logPath, "a")) {
            std::fprintf(log, "%s\n", name ? name : "?");
            std::fclose(log);
        }
        if (name) XFree(name);
        if (!answerTargets || request.target != targets) continue; // no answer: the asker waits
        const Atom offered[] = {targets, png};
        XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = request.property;
        reply.xselection.time = request.time;
        XSendEvent(display, request.requestor, False, NoEventMask, &reply);
        XFlush(display);
    }
    XCloseDisplay(display);
    return 0;
}
