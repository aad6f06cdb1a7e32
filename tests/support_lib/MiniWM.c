/* A minimal window manager for tests on a private X server: it lets windows map
 * and move where they ask, iconifies a window on its ICCCM iconify request
 * (unmap, WM_STATE Iconic) and de-iconifies it when the window maps itself again,
 * on _NET_ACTIVE_WINDOW, or when told "restore <window id>" on standard input, as
 * a click on a task bar entry does. No frames, no focus policy, no move loop.
 *
 * Prints "ready" once it manages the screen; exits 2 when another window manager
 * already runs. */
#include <xcb/xcb.h>

#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { WithdrawnState = 0, NormalState = 1, IconicState = 3 };

static xcb_connection_t *conn;
static xcb_window_t root;
static xcb_atom_t WM_STATE, WM_CHANGE_STATE, NET_ACTIVE_WINDOW, NET_SUPPORTED, NET_SUPPORTING_WM_CHECK, NET_WM_NAME,
    UTF8_STRING;

#define MAX_ICONIC 256
static xcb_window_t iconic[MAX_ICONIC];
static int iconicCount;

static xcb_atom_t Atom(const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

static int IsIconic(xcb_window_t w)
{
    for (int i = 0; i < iconicCount; ++i)
        if (iconic[i] == w)
            return 1;
    return 0;
}

static void SetIconic(xcb_window_t w, int on)
{
    for (int i = 0; i < iconicCount; ++i)
        if (iconic[i] == w) {
            if (!on)
                iconic[i] = iconic[--iconicCount];
            return;
        }
    if (on && iconicCount < MAX_ICONIC)
        iconic[iconicCount++] = w;
}

static void SetState(xcb_window_t w, uint32_t state)
{
    const uint32_t data[2] = {state, XCB_NONE};
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, w, WM_STATE, WM_STATE, 32, 2, data);
}

static void Iconify(xcb_window_t w)
{
    if (IsIconic(w))
        return;
    SetIconic(w, 1);
    SetState(w, IconicState);
    xcb_unmap_window(conn, w);
}

static void Restore(xcb_window_t w)
{
    SetIconic(w, 0);
    SetState(w, NormalState);
    xcb_map_window(conn, w);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(conn, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
}

static void HandleEvent(xcb_generic_event_t *ev)
{
    switch (ev->response_type & ~0x80) {
    case XCB_MAP_REQUEST: {
        xcb_map_request_event_t *e = (xcb_map_request_event_t *)ev;
        Restore(e->window);
        break;
    }
    case XCB_CONFIGURE_REQUEST: {
        xcb_configure_request_event_t *e = (xcb_configure_request_event_t *)ev;
        uint32_t values[7];
        int n = 0;
        uint16_t mask = 0;
        if (e->value_mask & XCB_CONFIG_WINDOW_X) { mask |= XCB_CONFIG_WINDOW_X; values[n++] = (uint32_t)(int32_t)e->x; }
        if (e->value_mask & XCB_CONFIG_WINDOW_Y) { mask |= XCB_CONFIG_WINDOW_Y; values[n++] = (uint32_t)(int32_t)e->y; }
        if (e->value_mask & XCB_CONFIG_WINDOW_WIDTH) { mask |= XCB_CONFIG_WINDOW_WIDTH; values[n++] = e->width; }
        if (e->value_mask & XCB_CONFIG_WINDOW_HEIGHT) { mask |= XCB_CONFIG_WINDOW_HEIGHT; values[n++] = e->height; }
        if (e->value_mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) { mask |= XCB_CONFIG_WINDOW_BORDER_WIDTH; values[n++] = e->border_width; }
        if ((e->value_mask & XCB_CONFIG_WINDOW_SIBLING) && (e->value_mask & XCB_CONFIG_WINDOW_STACK_MODE)) {
            mask |= XCB_CONFIG_WINDOW_SIBLING;
            values[n++] = e->sibling;
        }
        if (e->value_mask & XCB_CONFIG_WINDOW_STACK_MODE) { mask |= XCB_CONFIG_WINDOW_STACK_MODE; values[n++] = e->stack_mode; }
        xcb_configure_window(conn, e->window, mask, values);
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        xcb_client_message_event_t *e = (xcb_client_message_event_t *)ev;
        if (e->type == WM_CHANGE_STATE && e->data.data32[0] == IconicState)
            Iconify(e->window);
        else if (e->type == NET_ACTIVE_WINDOW && IsIconic(e->window))
            Restore(e->window);
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        xcb_unmap_notify_event_t *e = (xcb_unmap_notify_event_t *)ev;
        /* A window that unmaps itself is withdrawn; one this manager unmapped is iconic. */
        if (!IsIconic(e->window))
            SetState(e->window, WithdrawnState);
        break;
    }
    default:
        break;
    }
    free(ev);
}

static void HandleCommand(const char *line)
{
    unsigned long id = 0;
    if (sscanf(line, "restore %lu", &id) == 1)
        Restore((xcb_window_t)id);
    else if (sscanf(line, "iconify %lu", &id) == 1)
        Iconify((xcb_window_t)id);
}

int main(void)
{
    conn = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(conn)) {
        fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    root = screen->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t *err =
        xcb_request_check(conn, xcb_change_window_attributes_checked(conn, root, XCB_CW_EVENT_MASK, &mask));
    if (err) {
        fprintf(stderr, "another window manager runs\n");
        free(err);
        return 2;
    }
    WM_STATE = Atom("WM_STATE");
    WM_CHANGE_STATE = Atom("WM_CHANGE_STATE");
    NET_ACTIVE_WINDOW = Atom("_NET_ACTIVE_WINDOW");
    NET_SUPPORTED = Atom("_NET_SUPPORTED");
    NET_SUPPORTING_WM_CHECK = Atom("_NET_SUPPORTING_WM_CHECK");
    NET_WM_NAME = Atom("_NET_WM_NAME");
    UTF8_STRING = Atom("UTF8_STRING");

    /* Announce a window manager, as the toolkit looks for one. */
    const xcb_window_t check = xcb_generate_id(conn);
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, check, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, NULL);
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, check, NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 32, 1, &check);
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, root, NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 32, 1, &check);
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, check, NET_WM_NAME, UTF8_STRING, 8, 15, "korvane-test-wm");
    const xcb_atom_t supported[] = {NET_ACTIVE_WINDOW, NET_SUPPORTING_WM_CHECK};
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, root, NET_SUPPORTED, XCB_ATOM_ATOM, 32, 2, supported);
    xcb_flush(conn);
    printf("ready\n");
    fflush(stdout);

    char line[256];
    size_t used = 0;
    struct pollfd fds[2] = {{xcb_get_file_descriptor(conn), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        xcb_generic_event_t *ev;
        while ((ev = xcb_poll_for_event(conn)))
            HandleEvent(ev);
        xcb_flush(conn);
        if (xcb_connection_has_error(conn))
            return 0;
        /* A flush that has to wait for the socket reads what the server sent meanwhile
           into the connection's queue: those events are handled before the wait, which
           would otherwise sleep on them until the server sends something more. */
        if ((ev = xcb_poll_for_queued_event(conn))) {
            HandleEvent(ev);
            continue;
        }
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            const ssize_t n = read(STDIN_FILENO, line + used, sizeof line - 1 - used);
            if (n <= 0)
                return 0;   /* the test has gone */
            used += (size_t)n;
            line[used] = 0;
            char *nl;
            while ((nl = strchr(line, '\n'))) {
                *nl = 0;
                HandleCommand(line);
                memmove(line, nl + 1, used - (size_t)(nl + 1 - line) + 1);
                used -= (size_t)(nl + 1 - line);
            }
            if (used == sizeof line - 1)
                used = 0;
        }
    }
}
