/* Launch to first picture of a saver in a host's window, once.
 *
 *   startup_probe PROGRAM WIDTH HEIGHT
 *
 * Opens a black WIDTHxHEIGHT window on $DISPLAY, as a screensaver host does,
 * starts PROGRAM --window-id ID in it and watches three rows of the window
 * (at a quarter, half and three quarters of its height) until a pixel there
 * is not black: the first picture the program presented. Prints the time
 * from the fork to that moment in milliseconds and the program's peak
 * resident memory (VmHWM) in kB, read half a second later, and the CPU time
 * it had used by the first picture (all threads, in clock ticks, so in steps
 * of 10 ms), then stops it.
 * Built and run by bench/startup.sh. */
#define _DEFAULT_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static long peak_kb(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* file = fopen(path, "r");
    if (!file) return -1;
    char line[256];
    long kb = -1;
    while (fgets(line, sizeof line, file)) {
        if (strncmp(line, "VmHWM:", 6) == 0) kb = strtol(line + 6, NULL, 10);
    }
    fclose(file);
    return kb;
}

/* CPU time the process has used so far, all its threads, in milliseconds. */
static double cpu_ms(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* file = fopen(path, "r");
    if (!file) return -1;
    char line[1024];
    const size_t length = fread(line, 1, sizeof line - 1, file);
    fclose(file);
    line[length] = 0;
    /* The command name may hold spaces: fields are counted after its ')'. */
    const char* rest = strrchr(line, ')');
    if (!rest) return -1;
    unsigned long utime = 0, stime = 0;
    if (sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) !=
        2) {
        return -1;
    }
    return 1000.0 * (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

static int row_lit(Display* display, Window window, int width, int y) {
    XImage* image = XGetImage(display, window, 0, y, (unsigned)width, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    int lit = 0;
    for (int x = 0; x < width && !lit; ++x) lit = (XGetPixel(image, x, 0) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    return lit;
}

static void stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, NULL, WNOHANG) == pid) return;
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: startup_probe PROGRAM WIDTH HEIGHT\n");
        return 2;
    }
    const int width = atoi(argv[2]);
    const int height = atoi(argv[3]);
    Display* display = XOpenDisplay(NULL);
    if (!display || width <= 0 || height <= 0) {
        fprintf(stderr, "startup_probe: no display or bad size\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, (unsigned)width,
                                        (unsigned)height, 0, 0, BlackPixel(display, screen));
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify) break;
    }
    XSync(display, False);
    char id[32];
    snprintf(id, sizeof id, "0x%lx", (unsigned long)window);
    const double start = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(argv[1], argv[1], "--window-id", id, (char*)NULL);
        _exit(127);
    }
    const int rows[] = {height / 4, height / 2, 3 * height / 4};
    double shown = -1;
    double cpu = -1;
    while (now_ms() - start < 20000) {
        if (waitpid(pid, NULL, WNOHANG) == pid) {
            fprintf(stderr, "startup_probe: %s ended before showing a picture\n", argv[1]);
            return 1;
        }
        int lit = 0;
        for (int i = 0; i < 3 && !lit; ++i) lit = row_lit(display, window, width, rows[i]);
        if (lit) {
            shown = now_ms() - start;
            cpu = cpu_ms(pid);
            break;
        }
        usleep(1000);
    }
    if (shown < 0) {
        stop(pid);
        fprintf(stderr, "startup_probe: no picture within 20 s\n");
        return 1;
    }
    usleep(500000);
    const long kb = peak_kb(pid);
    stop(pid);
    printf("%.1f %ld %.0f\n", shown, kb, cpu);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
