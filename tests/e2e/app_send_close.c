/* Asks the window titled "ZAVOV" to close the way a window manager does: a WM_DELETE_WINDOW client
   message. (Closing the X connection instead, as some tools do, is not a close.) Exit code 0 when sent. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>

static Window find_window(Display* display, Window parent, const char* title) {
    Window root_return, parent_return, *children = NULL, found = 0;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = NULL;
        if (XFetchName(display, children[i], &name) && name != NULL) {
            if (strcmp(name, title) == 0) found = children[i];
            XFree(name);
        }
        if (!found) found = find_window(display, children[i], title);
    }
    if (children != NULL) XFree(children);
    return found;
}

int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "app_send_close: no display\n");
        return 2;
    }
    Window window = find_window(display, DefaultRootWindow(display), "ZAVOV");
    if (window == 0) {
        fprintf(stderr, "app_send_close: no window titled ZAVOV\n");
        XCloseDisplay(display);
        return 1;
    }
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
