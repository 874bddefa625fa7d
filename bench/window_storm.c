/* Other people's windows for the desktop-background bench: COUNT small
 * windows scattered over the screen (mapped, or left unmapped with -u), and
 * with -d one 400x300 window dragged to and fro every 16 ms, until killed.
 *
 *   window_storm COUNT [-u] [-d]
 *
 * Prints "ready" on standard output once every window is created (and
 * mapped), so the caller measures only the steady state. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: window_storm COUNT [-u] [-d]\n");
        return 2;
    }
    const int count = atoi(argv[1]);
    int mapped = 1;
    int drag = 0;
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "-u") == 0) mapped = 0;
        if (strcmp(argv[i], "-d") == 0) drag = 1;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "window_storm: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    const Window root = RootWindow(display, screen);
    /* A fixed sequence, so every run scatters the windows alike. */
    unsigned seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = (int)((seed >> 8) % (unsigned)(width - 40));
        seed = seed * 1103515245u + 12345u;
        const int y = (int)((seed >> 8) % (unsigned)(height - 40));
        const Window window = XCreateSimpleWindow(display, root, x, y, 24, 24, 0, 0,
                                                  0x304050 + (unsigned long)i);
        if (mapped) XMapWindow(display, window);
    }
    Window dragged = 0;
    if (drag) {
        dragged = XCreateSimpleWindow(display, root, 0, 0, 400, 300, 0, 0, 0x806040);
        XMapWindow(display, dragged);
    }
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);
    int step = 0;
    for (;;) {
        if (drag) {
            /* Across the screen and back. */
            const int span = width - 400;
            const int along = step % (2 * span);
            const int x = along < span ? along : 2 * span - along;
            XMoveWindow(display, dragged, x, (height - 300) / 2);
            XFlush(display);
            step += 8;
        }
        const struct timespec pause = {0, 16 * 1000 * 1000};
        nanosleep(&pause, NULL);
        /* Events a window manager sends back are read and dropped. */
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }
}
