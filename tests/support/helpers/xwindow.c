/* A program with one top-level X window, for the window tests: started as
 *   kova_xwindow CLASS shown|hidden
 * it makes a window whose WM_CLASS is "kova_xwindow" / CLASS, maps it only when told "shown",
 * prints the window id in decimal and a newline once the server has the window, and stays
 * until it is killed or the display goes away. Exits 1 when the display cannot be used. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>

int main(int argc, char** argv) {
  if (argc != 3 || (strcmp(argv[2], "shown") != 0 && strcmp(argv[2], "hidden") != 0)) {
    fprintf(stderr, "usage: %s CLASS shown|hidden\n", argv[0]);
    return 2;
  }
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(NULL, &screen_number);
  if (xcb_connection_has_error(c)) {
    fprintf(stderr, "kova_xwindow: cannot open the display\n");
    return 1;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  xcb_screen_t* screen = it.data;

  xcb_window_t window = xcb_generate_id(c);
  uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 200, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

  /* WM_CLASS is "instance\0class\0". */
  const char* instance = "kova_xwindow";
  size_t size = strlen(instance) + 1 + strlen(argv[1]) + 1;
  char* wm_class = malloc(size);
  memcpy(wm_class, instance, strlen(instance) + 1);
  memcpy(wm_class + strlen(instance) + 1, argv[1], strlen(argv[1]) + 1);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      (uint32_t)size, wm_class);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      (uint32_t)strlen(argv[1]), argv[1]);
  free(wm_class);
  if (strcmp(argv[2], "shown") == 0) xcb_map_window(c, window);

  /* A round trip: the window exists on the server before anyone is told its id. */
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
  printf("%u\n", window);
  fflush(stdout);

  xcb_generic_event_t* event;
  while ((event = xcb_wait_for_event(c)) != NULL) free(event);
  xcb_disconnect(c);
  return 0;
}
