import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// Poly Haven's HDRIs: a search, pages of asset cards with the paging bar, and the download
// dialog for one asset. The first search runs once the page is shown.
Item {
    id: page
    objectName: "PolyHavenBrowserPage"

    readonly property alias controller: browser

    PolyHavenBrowserController { id: browser }

    Component.onCompleted: Qt.callLater(browser.performSearch)

    function showDownloadDialog(asset) {
        const dialog = downloadDialog.createObject(Overlay.overlay, { assetId: asset.id,
                                                                      assetName: asset.name })
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }

    Component {
        id: downloadDialog
        PolyHavenDownloadDialog { objectName: "downloadDialog" }
    }

    AppContainer {
        anchors.fill: parent
        title: Label {
            text: S.current.polyHavenTitle
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 24
            font.bold: true
            elide: Text.ElideRight
        }
        subtitle: Item { implicitHeight: 0 }
        actions: Component {
            BarIconButton {
                objectName: "webPageButton"
                glyph: "\u2197"
                iconColor: "white"
                onClicked: Qt.openUrlExternally(browser.siteUrl)
            }
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                // The one filter, always chosen.
                Rectangle {
                    objectName: "hdrisChip"
                    implicitWidth: chipText.implicitWidth + 28
                    implicitHeight: 32
                    radius: 8
                    color: Qt.rgba(0.6, 0.5, 1, 0.3)
                    border.color: AppColors.violet300
                    Label {
                        id: chipText
                        anchors.centerIn: parent
                        text: "✓ " + S.current.polyHavenFilterHdris
                        textFormat: Text.PlainText
                        font.bold: true
                    }
                }
                Item { Layout.fillWidth: true }
                TextField {
                    id: searchField
                    objectName: "searchField"
                    Layout.preferredWidth: page.width * 0.3
                    placeholderText: S.current.polyHavenSearchHint
                    text: browser.searchText
                    onTextChanged: browser.searchText = text
                    onAccepted: browser.performSearch()
                    rightPadding: searchButton.visible ? searchButton.width + 4 : 8
                    BarIconButton {
                        id: searchButton
                        objectName: "searchButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: searchField.text.length > 0
                        glyph: "\u2315"
                        iconColor: "white"
                        onClicked: browser.performSearch()
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Qt.rgba(1, 1, 1, 0.2)
            }

            // The body: one of progress, the error, the empty text or the grid.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                BusyIndicator {
                    objectName: "searchProgress"
                    anchors.centerIn: parent
                    visible: browser.loading
                    running: visible
                }
                ColumnLayout {
                    objectName: "searchError"
                    anchors.centerIn: parent
                    width: parent.width * 0.8
                    visible: !browser.loading && browser.error.length > 0
                    spacing: 10
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "\u26A0"
                        font.pixelSize: 36
                        color: AppColors.error
                    }
                    Label {
                        Layout.fillWidth: true
                        text: S.current.format("polyHavenDownloadError", browser.error)
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                    }
                    Label {
                        objectName: "checkedAgain"
                        Layout.fillWidth: true
                        visible: browser.checkedAgainText.length > 0
                        text: browser.checkedAgainText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        opacity: 0.8
                    }
                    PrimaryButton {
                        objectName: "checkAgainButton"
                        Layout.alignment: Qt.AlignHCenter
                        text: S.current.actionCheckAgain
                        onClicked: browser.performSearch()
                    }
                }
                Label {
                    objectName: "noAssets"
                    anchors.centerIn: parent
                    visible: !browser.loading && browser.error.length === 0 && browser.count === 0
                    text: S.current.environmentNoAssets
                    textFormat: Text.PlainText
                }
                GridView {
                    id: grid
                    objectName: "assetGrid"
                    anchors.fill: parent
                    visible: !browser.loading && browser.error.length === 0 && browser.count > 0
                    clip: true
                    readonly property int columns: Math.max(1, Math.ceil(width / 260))
                    cellWidth: width / columns
                    cellHeight: cellWidth / 0.8
                    model: browser.pageItems
                    delegate: PolyHavenAssetCard {
                        width: grid.cellWidth - 12
                        height: grid.cellHeight - 12
                        asset: modelData
                        onDownloadRequested: page.showDownloadDialog(modelData)
                    }
                    // Shown while the page holds more cards than fit, so that the count
                    // below does not seem to disagree with the cards in view.
                    ScrollBar.vertical: ScrollBar {
                        objectName: "assetScrollBar"
                        policy: grid.contentHeight > grid.height ? ScrollBar.AlwaysOn
                                                                 : ScrollBar.AsNeeded
                    }
                }
            }

            RowLayout {
                objectName: "pagingBar"
                visible: grid.visible
                Layout.fillWidth: true
                spacing: 10
                Label {
                    objectName: "showingText"
                    text: browser.showingText
                    textFormat: Text.PlainText
                }
                Item { Layout.fillWidth: true }
                Label { text: S.current.polyHavenPerPage; textFormat: Text.PlainText }
                ComboBox {
                    objectName: "perPageBox"
                    model: [12, 24, 48, 96]
                    currentIndex: [12, 24, 48, 96].indexOf(browser.perPage)
                    onActivated: (index) => browser.perPage = model[index]
                }
                BarIconButton {
                    objectName: "previousPage"
                    glyph: "\u2039"
                    iconColor: "white"
                    enabled: browser.currentPage > 1
                    onClicked: browser.previousPage()
                }
                Label {
                    objectName: "pageText"
                    text: browser.pageText
                }
                BarIconButton {
                    objectName: "nextPage"
                    glyph: "\u203A"
                    iconColor: "white"
                    enabled: browser.currentPage < browser.totalPages
                    onClicked: browser.nextPage()
                }
            }
        }
    }
}
