"""A GTK 3 drag source, as a file manager's: a window whose drag carries files as text/uri-list.

    drag_source.py <report file> <path>...

It shows a small window at the top left of the screen; a test drags from it with xdotool. What
the target answered and how the drag ended go to the report file, one JSON object a line:
{"event": "status", "action": "copy" | "none"} each time the target's answer changes,
{"event": "data", "target": "text/uri-list", "uris": [...]} when the target asks for the files,
{"event": "end", "succeeded": bool, "action": ...} or {"event": "failed", "result": ...} when it
is over. It never waits for ever: after TIMEOUT seconds it writes {"event": "timeout"} and exits 3.
"""

import json
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

TIMEOUT = 30
URI_LIST = "text/uri-list"


def action_name(action):
    if action & Gdk.DragAction.COPY:
        return "copy"
    if action & Gdk.DragAction.MOVE:
        return "move"
    return "none"


class DragSource:
    def __init__(self, report, paths):
        self.report = open(report, "a")
        self.uris = [GLib.filename_to_uri(path, None) for path in paths]
        self.window = Gtk.Window(title="drag-source")
        self.window.set_default_size(200, 150)
        self.window.move(0, 0)
        box = Gtk.EventBox()
        box.add(Gtk.Label(label="drag me"))
        self.window.add(box)
        box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new(URI_LIST, 0, 0)],
                            Gdk.DragAction.COPY)
        box.connect("drag-begin", self.on_begin)
        box.connect("drag-data-get", self.on_data_get)
        box.connect("drag-end", self.on_end)
        box.connect("drag-failed", self.on_failed)
        self.window.connect("destroy", Gtk.main_quit)
        self.ended = False
        GLib.timeout_add_seconds(TIMEOUT, self.on_timeout)
        self.window.show_all()

    def write(self, **record):
        self.report.write(json.dumps(record) + "\n")
        self.report.flush()

    def on_begin(self, _widget, context):
        self.write(event="begin")
        context.connect("action-changed", lambda ctx, action: self.write(event="status", action=action_name(action)))

    def on_data_get(self, _widget, _context, data, _info, _time):
        self.write(event="data", target=data.get_target().name(), uris=self.uris)
        data.set_uris(self.uris)

    def on_failed(self, _widget, _context, result):
        self.write(event="failed", result=result.value_nick)
        return True

    def on_end(self, _widget, context):
        self.write(event="end", succeeded=bool(Gdk.drag_drop_succeeded(context)),
                   action=action_name(context.get_selected_action()))
        # Let a drag-failed that follows drag-end be written too.
        GLib.timeout_add(300, Gtk.main_quit)

    def on_timeout(self):
        self.write(event="timeout")
        sys.exit(3)


if __name__ == "__main__":
    DragSource(sys.argv[1], sys.argv[2:])
    Gtk.main()
