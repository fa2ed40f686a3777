import QtQuick
import QtTest
import OrvelXr

// Texts bound to S.current read again when the language changes.
TestCase {
    id: testCase
    name: "Localisation"

    Component {
        id: labels
        Item {
            property alias fixed: fixedText.text
            property alias built: builtText.text
            Text { id: fixedText; text: S.current.settingsLanguage }
            Text { id: builtText; text: S.current.format("polyHavenShowingAssetsCount", 1, 24, 512) }
        }
    }

    // The other tests of the run read English.
    function cleanup() {
        S.preheat("en")
    }

    function test_switching_the_language_re_reads_bound_texts() {
        compare(S.current.localeName, "en")
        const item = createTemporaryObject(labels, testCase)
        compare(item.fixed, "Language")
        compare(item.built, "Showing 1 - 24 of 512 assets")
        S.preheat("de")
        compare(item.fixed, "Sprache")
        compare(item.built, "1 - 24 von 512 Assets")
        S.preheat("ja")
        compare(item.fixed, "言語")
        compare(item.built, "512件中 1 - 24 件を表示")
        compare(S.preferredLocale, "ja")
        compare(S.current.localeName, "ja")
    }
}
