#pragma once
// A panel used from the keyboard: Tab and Shift+Tab walk its two path fields, its combo and its
// button in the order they are drawn, across its four windows; Enter in a path field or on the
// button runs it. ImGui 1.86 tabs only inside one window, and its keyboard navigation would also
// take the arrows, Space and Escape from the whole window, so the walk is ours.

#include <imgui.h>

// The places Tab stops at, in drawing order.
enum class PanelStop { None, Source, Target, Mode, Run };

// The keys a panel reacts to in this frame.
struct PanelKeys {
    bool tab = false;
    bool backTab = false;
    bool enter = false;
    bool change = false;  // Space, Up or Down on the combo
    bool click = false;   // any mouse press: the mouse takes over again
};

// Reads this frame's keys from ImGui.
PanelKeys readPanelKeys();

// Ctrl+Tab: the Option window's Mode goes to the other panel.
bool modeSwitchPressed();

class PanelKeyboard {
public:
    // Once per frame before the panel is drawn: where Tab goes, and whether Enter runs.
    void begin(const PanelKeys& keys);
    // Around each path field: a field Tab reached takes the keyboard, and a field the user
    // clicked into becomes the place the next Tab starts from.
    void beforeField(PanelStop field);
    void afterField(PanelStop field);
    // Before Begin of the combo's and of the button's window: Tab moved the focus there.
    void beforeWindow(PanelStop stop);
    // After the combo or the button: draws the keyboard highlight around it when it has the focus.
    void highlight(PanelStop stop);

    bool runRequested() const { return run; }
    bool changeRequested() const { return change; }
    PanelStop focus() const { return stop; }
    // After a Mode switch the new panel starts at its source field.
    void focusFirst();

private:
    PanelStop stop = PanelStop::None;
    // A field Tab reached becomes active only in the next frame; until then it keeps the focus.
    bool fieldPending = false;
    bool moved = false;
    int framesToSource = 0;
    bool run = false;
    bool change = false;
};

// The next stop from `from`, forwards or backwards, wrapping around; from None the first or last.
PanelStop nextPanelStop(PanelStop from, bool backwards);
