import QtQuick
import QtTest
import OrvelXr

Item {
    id: root
    width: 700
    height: 900

    Component { id: settings; VrLobbySettingsPanel { width: 640; height: 880 } }
    Component { id: spy; SignalSpy {} }

    TestCase {
        name: "VrLobbySettingsPanel"
        when: windowShown

        function shown(properties) {
            const panel = createTemporaryObject(settings, root, properties)
            waitForRendering(panel)
            return panel
        }

        function spyOn(target, signal) {
            return createTemporaryObject(spy, root, { target: target, signalName: signal })
        }

        function test_calibration_card_follows_the_state() {
            const panel = shown({ glassesConnected: true })
            const card = findChild(panel, "calibrationCard")
            const badge = () => findChild(panel, "calibrationBadge")
            const button = findChild(panel, "calibrationButton")
            const bar = findChild(panel, "calibrationBar")
            const cases = [
                { calibrated: false, calibrating: false, progress: 0, text: "Calibrate glasses IMU to reduce drift",
                  badge: "Uncalibrated", button: "Calibrate IMU", bar: false },
                { calibrated: false, calibrating: true, progress: 0, text: "Keep glasses still while calibrating...",
                  badge: "0%", button: "Stop Calibration", bar: true, indeterminate: true },
                { calibrated: false, calibrating: true, progress: 0.125, text: "Keep glasses still while calibrating...",
                  badge: "13%", button: "Stop Calibration", bar: true, indeterminate: false },
                { calibrated: true, calibrating: false, progress: 1, text: "Glasses IMU is calibrated",
                  badge: "Calibrated", button: "Reset Calibration", bar: false },
                // Both flags: the texts take "calibrated" first, the button "calibrating".
                { calibrated: true, calibrating: true, progress: 0.5, text: "Glasses IMU is calibrated",
                  badge: "Calibrated", button: "Stop Calibration", bar: false }]
            for (const c of cases) {
                panel.calibrated = c.calibrated
                panel.calibrating = c.calibrating
                panel.calibrationProgress = c.progress
                compare(card.description, c.text)
                compare(badge().label, c.badge)
                verify(button.text.endsWith(c.button), button.text)
                compare(bar.visible, c.bar)
                if (c.bar) compare(bar.indeterminate, c.indeterminate)
            }
        }

        function test_calibration_button_sends_the_action_of_the_state() {
            const panel = shown({ glassesConnected: true })
            const button = findChild(panel, "calibrationButton")
            const starts = spyOn(panel, "startCalibration")
            const stops = spyOn(panel, "stopCalibration")
            const resets = spyOn(panel, "resetCalibration")
            mouseClick(button)
            panel.calibrating = true
            mouseClick(button)
            panel.calibrating = false
            panel.calibrated = true
            mouseClick(button)
            compare([starts.count, stops.count, resets.count], [1, 1, 1])
        }

        function test_disconnected_glasses_disable_the_button_but_the_badge_keeps_the_state() {
            const panel = shown({ glassesConnected: false, calibrated: true })
            const button = findChild(panel, "calibrationButton")
            const resets = spyOn(panel, "resetCalibration")
            verify(!button.enabled)
            compare(findChild(panel, "calibrationCard").description, "Connect AR glasses to calibrate IMU")
            compare(findChild(panel, "calibrationBadge").label, "Calibrated")
            mouseClick(button)
            panel.calibrated = false
            panel.calibrating = true
            verify(!button.enabled)
            compare(findChild(panel, "calibrationBadge").label, "0%")
            compare(resets.count, 0)
        }

        function test_the_virtual_device_is_calibrated_and_offers_no_calibration() {
            const panel = shown({ glassesConnected: true, calibrated: true, hasImu: false })
            const button = findChild(panel, "calibrationButton")
            const resets = spyOn(panel, "resetCalibration")
            verify(!button.enabled)
            compare(findChild(panel, "calibrationCard").description, "The virtual device has no IMU to calibrate")
            compare(findChild(panel, "calibrationBadge").label, "Calibrated")
            mouseClick(button)
            compare(resets.count, 0)
        }

        function test_flat_lobby_has_no_spatial_card_and_no_recenter() {
            const panel = shown({ spatialMode: false, glassesConnected: true })
            verify(!findChild(panel, "spatialCard").visible)
            verify(!findChild(panel, "settingsRecenterButton").visible)
            panel.spatialMode = true
            verify(findChild(panel, "spatialCard").visible)
            const recenter = findChild(panel, "settingsRecenterButton")
            verify(recenter.visible)
            const recenters = spyOn(panel, "recenter")
            waitForRendering(panel)
            mouseClick(recenter)
            compare(recenters.count, 1)
        }

        function test_a_stored_fov_beyond_the_range_shows_its_value_with_the_slider_at_the_end() {
            const panel = shown({ spatialMode: true, fov: 120, distance: 1 })
            const fovRow = findChild(panel, "fovRow")
            const distanceRow = findChild(panel, "distanceRow")
            compare(findChild(fovRow, "sliderValueText").text, "120°")
            const slider = findChild(fovRow, "slider")
            compare(slider.value, 115)
            compare(slider.stepSize, 1)
            compare(findChild(distanceRow, "sliderValueText").text, "1.00x")
            fuzzyCompare(findChild(distanceRow, "slider").stepSize, 0.05, 1e-9)
            panel.distance = 1.1
            compare(findChild(distanceRow, "sliderValueText").text, "1.10x")

            // Moving the slider reports a value within the range.
            const edits = spyOn(panel, "fovEdited")
            slider.forceActiveFocus()
            keyClick(Qt.Key_Left)
            compare(edits.count, 1)
            compare(edits.signalArguments[0][0], 114)
        }

        function test_reset_buttons_report_the_defaults() {
            const panel = shown({ spatialMode: true, fov: 100, distance: 1.5 })
            const fovs = spyOn(panel, "fovEdited")
            const distances = spyOn(panel, "distanceEdited")
            mouseClick(findChild(findChild(panel, "fovRow"), "sliderReset"))
            mouseClick(findChild(findChild(panel, "distanceRow"), "sliderReset"))
            compare(fovs.signalArguments[0][0], 82)
            fuzzyCompare(distances.signalArguments[0][0], 1.1, 1e-9)
        }

        function test_switches_report_their_new_value() {
            const panel = shown({ swapAxes: false, invertPitch: true, invertYaw: false })
            const rows = [["swapAxesRow", "swapAxesEdited", true], ["invertPitchRow", "invertPitchEdited", false],
                          ["invertYawRow", "invertYawEdited", true]]
            for (const [row, signal, expected] of rows) {
                const edits = spyOn(panel, signal)
                mouseClick(findChild(findChild(panel, row), "toggle"))
                compare(edits.count, 1)
                compare(edits.signalArguments[0][0], expected)
            }
        }
    }
}
