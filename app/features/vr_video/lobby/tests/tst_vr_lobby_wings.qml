import QtQuick
import QtTest
import OrvelXr

Item {
    id: root
    width: 1280
    height: 760

    function entry(id, extra) {
        const e = { id: id, title: "Video " + id, subtitle: "Trips", thumbnailPath: "",
                    thumbnailUrl: "", stereo: 0, coverage: 0, formattedDuration: "",
                    formattedSize: "", watchProgress: 0 }
        for (const key in extra) e[key] = extra[key]
        return e
    }

    Component { id: navWing; VrLobbyNavWing { width: 240; height: 700 } }
    Component { id: gridWing; VrLobbyGridWing { width: 680; height: 700 } }
    Component { id: detailWing; VrLobbyDetailWing { width: 280; height: 700 } }
    Component { id: card; LobbyVideoCard { width: 200; height: 170 } }
    Component { id: stub; Rectangle { objectName: "stubPanel"; color: "red" } }
    Component { id: spy; SignalSpy {} }

    TestCase {
        name: "VrLobbyWings"
        when: windowShown

        // Made and laid out (layouts and views place their items when polished).
        function shown(component, properties) {
            const item = createTemporaryObject(component, root, properties)
            waitForRendering(item)
            return item
        }

        function spyOn(target, signal) {
            return createTemporaryObject(spy, root, { target: target, signalName: signal })
        }

        function test_filter_tiles_follow_the_filter_unless_settings_are_open() {
            const wing = createTemporaryObject(navWing, root, {
                filter: "folder", selectedFolder: "/media/v/Trips",
                folders: ["/media/v/Trips", "D:\\Videos\\Alps", "/media/v/Lake/"] })
            const trips = findChild(wing, "folderTile_0")
            verify(trips.selected)
            verify(!findChild(wing, "filterTile_all").selected)
            compare(trips.label, "Trips")
            compare(findChild(wing, "folderTile_1").label, "Alps")
            compare(findChild(wing, "folderTile_2").label, "Lake")
            verify(findChild(wing, "foldersHeading").visible)

            wing.settingsOpen = true
            verify(!trips.selected)
            verify(findChild(wing, "settingsTile").selected)

            wing.settingsOpen = false
            wing.filter = "recent"
            verify(!trips.selected)
            verify(findChild(wing, "filterTile_recent").selected)
        }

        function test_taps_report_the_filter_or_the_whole_folder_path() {
            const wing = shown(navWing, { folders: ["/media/v/Trips"] })
            const filters = spyOn(wing, "filterSelected")
            const folders = spyOn(wing, "folderSelected")
            mouseClick(findChild(wing, "filterTile_savedUrls"))
            mouseClick(findChild(wing, "folderTile_0"))
            compare(filters.count, 1)
            compare(filters.signalArguments[0][0], "savedUrls")
            compare(folders.count, 1)
            compare(folders.signalArguments[0][0], "/media/v/Trips")
        }

        function test_each_action_reports_its_own_signal() {
            const wing = shown(navWing, {})
            const cases = [["backButton", "back"], ["addFolderButton", "addFolder"],
                           ["openUrlButton", "openUrl"], ["pickFileButton", "pickFile"],
                           ["settingsTile", "openSettings"]]
            const spies = cases.map(([, signal]) => spyOn(wing, signal))
            for (const [name] of cases) mouseClick(findChild(wing, name))
            compare(spies.map(s => s.count), [1, 1, 1, 1, 1])
        }

        function test_hoverable_controls_track_the_pointer_and_show_a_click_cursor() {
            const wing = shown(navWing, { showRecenter: true })
            const grid = shown(gridWing, { x: 300, entries: [entry("a")] })
            tryVerify(() => findChild(grid, "videoCard_0") !== null)
            const controls = [findChild(wing, "filterTile_all"), findChild(wing, "recenterButton"),
                              findChild(grid, "videoCard_0")]
            for (const control of controls) {
                compare(findChild(control, "hoverArea").cursorShape, Qt.PointingHandCursor)
                verify(!control.hovered)
                mouseMove(control, control.width / 2, control.height / 2)
                tryVerify(() => control.hovered)
                mouseMove(root, 1, 1)
                tryVerify(() => !control.hovered)
            }
        }

        function test_without_folders_there_is_no_folders_heading() {
            const wing = createTemporaryObject(navWing, root, { folders: [] })
            verify(!findChild(wing, "foldersHeading").visible)
            compare(findChild(wing, "folderTile_0"), null)
        }

        function test_recenter_shows_only_when_given_and_full_screen_then_fills_the_row() {
            const wing = createTemporaryObject(navWing, root, { showRecenter: false })
            const full = findChild(wing, "fullScreenButton")
            const recenter = findChild(wing, "recenterButton")
            verify(!recenter.visible)
            compare(full.label, "Full")
            tryVerify(() => Math.abs(full.width - (wing.width - 2 * wing.margin)) < 1)
            wing.showRecenter = true
            wing.isFullScreen = true
            verify(recenter.visible)
            compare(full.label, "Window")
            tryVerify(() => Math.abs(full.width - recenter.width) < 1)
            const toggles = spyOn(wing, "toggleFullScreen")
            const recenters = spyOn(wing, "recenter")
            mouseClick(full)
            mouseClick(recenter)
            compare(toggles.count, 1)
            compare(recenters.count, 1)
        }

        function test_refresh_is_disabled_with_a_spinner_while_scanning() {
            const wing = createTemporaryObject(navWing, root, { isScanning: true })
            const refresh = findChild(wing, "refreshButton")
            const refreshes = spyOn(wing, "refresh")
            verify(!refresh.enabled)
            verify(findChild(refresh, "busySpinner").visible)
            mouseClick(refresh)
            compare(refreshes.count, 0)
            wing.isScanning = false
            mouseClick(refresh)
            compare(refreshes.count, 1)
        }

        function test_count_line_says_video_only_for_one_entry() {
            const wing = createTemporaryObject(gridWing, root, { heading: "All VR Videos" })
            const count = findChild(wing, "countLine")
            const cases = [[[], "", "0 videos"], [[entry("a")], "", "1 video"],
                           [[entry("a"), entry("b")], "", "2 videos"],
                           [[entry("a")], "Living Room", "Living Room"]]
            for (const [entries, subtitle, expected] of cases) {
                wing.entries = entries
                wing.headerSubtitle = subtitle
                compare(count.text, expected)
            }
        }

        function test_body_is_settings_then_remote_then_notice_then_grid() {
            const wing = createTemporaryObject(gridWing, root, { entries: [] })
            verify(findChild(wing, "emptyNotice").visible)
            wing.entries = [entry("a"), entry("b"), entry("c"), entry("d")]
            verify(!findChild(wing, "emptyNotice").visible)
            verify(findChild(wing, "videoGrid").visible)
            wing.remotePanel = stub
            compare(wing.bodyShown, "remote")
            verify(!findChild(wing, "videoGrid").visible)
            verify(findChild(findChild(wing, "remoteSlot"), "stubPanel") !== null)
            wing.settingsPanel = stub
            compare(wing.bodyShown, "settings")
            verify(!findChild(wing, "remoteSlot").item)
        }

        function test_grid_columns_fill_the_width_in_tiles_of_at_most_230() {
            const wing = shown(gridWing, { entries: [entry("a"), entry("b"), entry("c"), entry("d")] })
            // 680 - 2 × 18 of margin = 644 of body: three columns of (644 - 28) / 3.
            compare(wing.columns, 3)
            const tile = findChild(wing, "videoCard_0")
            tryVerify(() => tile !== null && Math.abs(tile.width - 616 / 3) < 0.01)
            fuzzyCompare(tile.width / tile.height, 1.18, 0.001)
            const next = findChild(wing, "videoCard_1")
            fuzzyCompare(next.parent.x + next.x - (tile.parent.x + tile.x + tile.width), 14, 0.01)
        }

        function test_cards_select_on_tap_and_play_on_double_tap_with_their_entry() {
            const wing = shown(gridWing, { entries: [entry("a"), entry("b")], selectedId: "b" })
            tryVerify(() => findChild(wing, "videoCard_1") !== null)
            verify(findChild(wing, "videoCard_1").selected)
            verify(!findChild(wing, "videoCard_0").selected)
            const selects = spyOn(wing, "entrySelected")
            const plays = spyOn(wing, "entryPlayed")
            mouseClick(findChild(wing, "videoCard_0"))
            compare(selects.signalArguments[0][0].id, "a")
            mouseDoubleClickSequence(findChild(wing, "videoCard_1"))
            compare(plays.count, 1)
            compare(plays.signalArguments[0][0].id, "b")
        }

        function test_search_edits_report_the_whole_text() {
            const wing = createTemporaryObject(gridWing, root, { searchText: "tr" })
            const field = findChild(wing, "searchField")
            compare(field.text, "tr")
            compare(field.placeholderText, "Search videos...")
            const edits = spyOn(wing, "searchEdited")
            field.forceActiveFocus()
            field.cursorPosition = field.text.length
            keyClick(Qt.Key_I)
            compare(edits.signalArguments[0][0], "tri")
            wing.showSearch = false
            verify(!field.visible)
        }

        function test_card_badges_and_progress_follow_the_entry() {
            const cases = [
                { e: { stereo: 2, coverage: 1, watchProgress: 0.02 }, sbs: true, cover: "180°", bar: false },
                { e: { stereo: 1, coverage: 0, watchProgress: 0.021 }, sbs: false, cover: "360°", bar: true },
                { e: { stereo: 0, coverage: 2, watchProgress: 0 }, sbs: false, cover: "", bar: false }]
            for (const c of cases) {
                const tile = createTemporaryObject(card, root, { entry: entry("x", c.e) })
                compare(findChild(tile, "sbsBadge").visible, c.sbs)
                compare(findChild(tile, "coverageBadge").visible, c.cover !== "")
                if (c.cover !== "") compare(findChild(tile, "coverageBadge").label, c.cover)
                compare(findChild(tile, "progressBar").visible, c.bar)
            }
            const timed = createTemporaryObject(card, root, {
                entry: entry("y", { formattedDuration: "05:07", subtitle: "" }) })
            verify(findChild(timed, "durationBadge").visible)
            verify(!findChild(timed, "cardSubtitle").visible)
            verify(!findChild(createTemporaryObject(card, root, { entry: entry("z") }),
                              "durationBadge").visible)
        }

        function test_a_missing_thumbnail_falls_to_the_address_then_the_fallback() {
            const gone = createTemporaryObject(card, root, {
                entry: entry("a", { thumbnailPath: "/nonexistent/thumb.jpg",
                                    thumbnailUrl: "qrc:/OrvelXr/assets/icon.png" }) })
            const image = findChild(gone, "thumbnailImage")
            compare(String(image.source), "qrc:/OrvelXr/assets/icon.png")
            tryVerify(() => image.status === Image.Ready)
            verify(!findChild(gone, "thumbnailFallback").visible)

            const broken = createTemporaryObject(card, root, {
                entry: entry("b", { thumbnailUrl: "qrc:/OrvelXr/assets/no_such.png" }) })
            tryVerify(() => findChild(broken, "thumbnailImage").status === Image.Error)
            verify(findChild(broken, "thumbnailFallback").visible)

            const none = createTemporaryObject(card, root, { entry: entry("c", { thumbnailPath: "/nonexistent/t.jpg" }) })
            compare(String(findChild(none, "thumbnailImage").source), "")
            verify(findChild(none, "thumbnailFallback").visible)
        }

        function test_detail_without_entry_shows_the_notice() {
            const wing = createTemporaryObject(detailWing, root, { entry: null })
            verify(findChild(wing, "noSelectionNotice").visible)
            wing.entry = entry("a", { subtitle: "", formattedSize: "1.5 MB" })
            verify(!findChild(wing, "noSelectionNotice").visible)
            compare(findChild(wing, "detailInfo").text, "1.5 MB")
            wing.entry = entry("a", { subtitle: "Trips", formattedSize: "1.5 MB" })
            compare(findChild(wing, "detailInfo").text, "Trips • 1.5 MB")
        }

        function test_theater_unselects_projections_and_a_projection_leaves_the_theater() {
            const wing = createTemporaryObject(detailWing, root, {
                entry: entry("a"), selectedCoverage: 1, theater: true, selectedStereo: 1 })
            for (const c of [0, 1, 2]) verify(!findChild(wing, "coveragePill_" + c).selected)
            verify(findChild(wing, "theaterPill").selected)
            // A top-bottom layout selects neither stereo choice.
            verify(!findChild(wing, "stereoPill_mono").selected)
            verify(!findChild(wing, "stereoPill_sbs").selected)

            const order = []
            wing.theaterChosen.connect(on => order.push("theater " + on))
            wing.coverageChosen.connect(c => order.push("coverage " + c))
            mouseClick(findChild(wing, "coveragePill_2"))
            compare(order, ["theater false", "coverage 2"])
            mouseClick(findChild(wing, "theaterPill"))
            compare(order[2], "theater false")

            wing.theater = false
            verify(findChild(wing, "coveragePill_1").selected)
            const stereos = spyOn(wing, "stereoChosen")
            const plays = spyOn(wing, "play")
            mouseClick(findChild(wing, "stereoPill_sbs"))
            mouseClick(findChild(wing, "playButton"))
            compare(stereos.signalArguments[0][0], 2)
            compare(plays.count, 1)
        }
    }
}
