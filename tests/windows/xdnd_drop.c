/* Drops files onto whatever X window lies at a point of the root window, as a Linux file
 * manager does (XDnD), so that Wine turns the drop into WM_DROPFILES for the Windows window
 * under it.
 * xdnd_drop X Y PATH...   X, Y: root window pixels; PATH: absolute paths to drop.
 * Exit codes: 0 the target took the drop and finished it, 1 no target or the drop went
 * unfinished, 2 wrong usage or no display. */
#define _POSIX_C_SOURCE 200809L  /* nanosleep */

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { xdnd_version = 5, wait_seconds = 10 };

static Display *display;
static Atom xdnd_aware, xdnd_enter, xdnd_position, xdnd_status, xdnd_drop, xdnd_leave, xdnd_finished,
    xdnd_selection, xdnd_action_copy, uri_list;

/* The deepest window under the point that takes XDnD drops: Wine marks its top-level
 * windows, which sit below the root or below a window manager's frame. */
static Window aware_window_at(int x, int y, long *version) {
    Window root = DefaultRootWindow(display), window = root, child;
    int wx, wy;
    while (XTranslateCoordinates(display, root, window, x, y, &wx, &wy, &child) && child != None) {
        window = child;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = NULL;
        if (XGetWindowProperty(display, window, xdnd_aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success && data && count == 1) {
            *version = *(long *)data;
            XFree(data);
            return window;
        }
        if (data) XFree(data);
    }
    return None;
}

static void send_message(Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

/* The target may ask for the dropped paths at any time (Wine does when the drag enters), so
 * the list is served while waiting for the target's answer. */
static void serve(const XSelectionRequestEvent *request, const char *uris) {
    XEvent reply;
    memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request->requestor;
    reply.xselection.selection = request->selection;
    reply.xselection.target = request->target;
    reply.xselection.time = request->time;
    reply.xselection.property = None;
    if (request->target == uri_list) {
        const Atom property = request->property != None ? request->property : request->target;
        XChangeProperty(display, request->requestor, property, uri_list, 8, PropModeReplace,
                        (const unsigned char *)uris, (int)strlen(uris));
        reply.xselection.property = property;
    }
    XSendEvent(display, request->requestor, False, NoEventMask, &reply);
    XFlush(display);
}

/* 1 when a client message of this type came, with it in *got; 0 after wait_seconds. */
static int wait_for(Atom type, const char *uris, XEvent *got) {
    const time_t start = time(NULL);
    while (time(NULL) - start < wait_seconds) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest) {
                serve(&event.xselectionrequest, uris);
            } else if (event.type == ClientMessage && event.xclient.message_type == type) {
                *got = event;
                return 1;
            }
        }
        const struct timespec pause = {0, 5 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
    return 0;
}

/* A text/uri-list line: file:// and the path with every byte outside the unreserved set and
 * '/' escaped, as file managers write it. */
static void append_uri(char **list, size_t *length, const char *path) {
    static const char hex[] = "0123456789ABCDEF";
    *list = realloc(*list, *length + 7 + 3 * strlen(path) + 3);
    if (!*list) exit(2);
    *length += (size_t)sprintf(*list + *length, "file://");
    for (const unsigned char *c = (const unsigned char *)path; *c; ++c) {
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || strchr("/-._~", *c)) {
            (*list)[(*length)++] = (char)*c;
        } else {
            (*list)[(*length)++] = '%';
            (*list)[(*length)++] = hex[*c >> 4];
            (*list)[(*length)++] = hex[*c & 15];
        }
    }
    (*list)[(*length)++] = '\r';
    (*list)[(*length)++] = '\n';
    (*list)[*length] = '\0';
}

int main(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: xdnd_drop X Y PATH...\n");
        return 2;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]);
    char *uris = NULL;
    size_t length = 0;
    for (int i = 3; i < argc; ++i) append_uri(&uris, &length, argv[i]);

    display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xdnd_drop: cannot open the display\n");
        return 2;
    }
    xdnd_aware = XInternAtom(display, "XdndAware", False);
    xdnd_enter = XInternAtom(display, "XdndEnter", False);
    xdnd_position = XInternAtom(display, "XdndPosition", False);
    xdnd_status = XInternAtom(display, "XdndStatus", False);
    xdnd_drop = XInternAtom(display, "XdndDrop", False);
    xdnd_leave = XInternAtom(display, "XdndLeave", False);
    xdnd_finished = XInternAtom(display, "XdndFinished", False);
    xdnd_selection = XInternAtom(display, "XdndSelection", False);
    xdnd_action_copy = XInternAtom(display, "XdndActionCopy", False);
    uri_list = XInternAtom(display, "text/uri-list", False);

    /* The drag source: an unmapped window that owns the XDnD selection. */
    const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, xdnd_selection, source, CurrentTime);

    long version = 0;
    const Window target = aware_window_at(x, y, &version);
    if (target == None) {
        fprintf(stderr, "xdnd_drop: no window that takes drops at %d,%d\n", x, y);
        return 1;
    }
    if (version > xdnd_version) version = xdnd_version;
    /* Where the window lies, to tell a drop that missed its field from one that landed
     * somewhere unexpected. */
    XWindowAttributes place;
    Window ignored;
    int root_x = 0, root_y = 0;
    XGetWindowAttributes(display, target, &place);
    XTranslateCoordinates(display, target, DefaultRootWindow(display), 0, 0, &root_x, &root_y, &ignored);
    fprintf(stderr, "xdnd_drop: %d,%d lies on window 0x%lx at %d,%d, %dx%d\n", x, y, target, root_x, root_y,
            place.width, place.height);

    XEvent answer;
    send_message(target, xdnd_enter, (long)source, version << 24, (long)uri_list, None, None);
    send_message(target, xdnd_position, (long)source, 0, ((long)x << 16) | y, CurrentTime, (long)xdnd_action_copy);
    if (!wait_for(xdnd_status, uris, &answer)) {
        fprintf(stderr, "xdnd_drop: the target did not answer the drag\n");
        send_message(target, xdnd_leave, (long)source, 0, 0, 0, 0);
        return 1;
    }
    if (!(answer.xclient.data.l[1] & 1)) {
        fprintf(stderr, "xdnd_drop: the target refuses the drop\n");
        send_message(target, xdnd_leave, (long)source, 0, 0, 0, 0);
        return 1;
    }
    send_message(target, xdnd_drop, (long)source, 0, CurrentTime, 0, 0);
    if (!wait_for(xdnd_finished, uris, &answer)) {
        fprintf(stderr, "xdnd_drop: the target did not finish the drop\n");
        return 1;
    }
    XCloseDisplay(display);
    free(uris);
    return 0;
}
