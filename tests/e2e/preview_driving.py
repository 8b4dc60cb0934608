"""Driving the preview band: typing a source path, and reading screenshots of the window."""

from window_layout import SOURCE_FIELD

# Somewhere no window is: a click there takes the focus from the field, so its cursor stops blinking.
NOWHERE = (720, 300)


def region(shot, box, leave_out=None):
    width, _, raw = shot
    left, top, right, bottom = box
    return [raw[(y * width + x) * 3:(y * width + x) * 3 + 3] for y in range(top, bottom) for x in range(left, right)
            if not (leave_out and leave_out[0] <= x < leave_out[2] and leave_out[1] <= y < leave_out[3])]


class PreviewDriving:
    """For a test with an XSession in self.x and the program started."""

    def type_source(self, path):
        self.x.click(*SOURCE_FIELD)
        self.x.key("ctrl+a", "BackSpace")
        self.x.type_text(path)
        self.x.click(*NOWHERE)

    def shot(self, name):
        return self.x.pixels(self.x.window_shot(name))
