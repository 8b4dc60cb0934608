#pragma once
// The modal "Converting" popup that one conversion and a batch share: opened once the work has
// run for a moment, centred, as wide as the layout gives it.

// Begins the popup for this frame; false while it is not shown, and then nothing of it is drawn
// (no EndPopup). popupOpen says across frames whether it was opened.
bool beginProgressPopup(float elapsedSeconds, bool& popupOpen);
