import QtQuick
import Tovana

// The source input, in the wide bar and in the filter sheet: it edits the
// state's source text and nothing else.
FilledTextField {
    id: field

    required property HomePageState pageState

    label: "来源"
    hint: "支持模糊匹配"
    leadingIcon: "apps"
    maximumLength: 100
    enterKeyType: Qt.EnterKeySearch
    text: pageState.draft.sourceText
    onTextEdited: field.pageState.draft.sourceText = field.text
}
