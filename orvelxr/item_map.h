#pragma once
// For process tests that drive the window by clicks, as a person would: when ORVELXR_ITEM_MAP
// names a file, the window's named items are written there whenever the window shows a settled
// picture (no page transition or popup entry running), so a test knows where to click and what
// the window shows without guessing coordinates. Nothing happens without the variable. Only the
// test build of the program ("orvelxr-walk") has it; the shipped one does nothing here.

class QQuickWindow;

namespace orvelxr {

/// Starts writing the item map of `window` when the environment names its file.
void write_item_map_when_asked(QQuickWindow* window);

}  // namespace orvelxr
