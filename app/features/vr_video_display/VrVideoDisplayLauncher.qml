import QtQuick
import OrvelXr

// The start of the VR-video display: its flow and the popup of its questions, in one file that
// another screen shows by that file.
Item {
    id: launcher

    /// Starts the flow for `device`.
    function open(device) { flow.open(device) }

    VrVideoDisplayFlow {
        id: flow
        onDialogRequested: function(dialog) { popup.show(dialog) }
    }
    VrVideoDisplayPopup { id: popup }
}
