import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The sign-in form: sign in, create an account, or ask for a password-reset mail, and the
// Google sign-in. The work is the account service's; the form keeps only its mode, its inputs
// and its two banners. Its texts are fixed English texts.
ColumnLayout {
    id: body

    /// The account service; the app's own unless a test gives one.
    property var auth: AuthService
    /// Whether the sheet is shown: answers that arrive after it closed change nothing.
    property bool shown: true

    property bool isSignUp: false
    property bool isForgotPassword: false
    property bool isLoading: false
    property bool obscurePassword: true
    property string errorMessage: ""
    property string successMessage: ""
    property string emailFieldError: ""
    property string passwordFieldError: ""

    signal success()

    objectName: "authViewBody"
    spacing: 10

    function reset() {
        isSignUp = false
        isForgotPassword = false
        isLoading = false
        obscurePassword = true
        errorMessage = ""
        successMessage = ""
        emailFieldError = ""
        passwordFieldError = ""
    }

    function validate(withPassword) {
        emailFieldError = SignInForm.emailError(emailField.text)
        passwordFieldError = withPassword ? SignInForm.passwordError(passwordField.text, isSignUp)
                                          : ""
        return emailFieldError.length === 0 && passwordFieldError.length === 0
    }

    // What every request does with its answer, unless the sheet has closed meanwhile.
    function finish(ok, signedIn, message) {
        if (!body.shown)
            return
        if (ok && signedIn)
            body.success()
        else if (!ok)
            errorMessage = message
        isLoading = false
    }

    function submitEmailPassword() {
        if (isLoading || !validate(true))
            return
        isLoading = true
        errorMessage = ""
        const email = SignInForm.cleanEmail(emailField.text)
        if (isSignUp)
            auth.createAccount(email, passwordField.text, body.finish)
        else
            auth.signInWithEmail(email, passwordField.text, body.finish)
    }

    function signInWithGoogle() {
        if (isLoading)
            return
        isLoading = true
        errorMessage = ""
        auth.signInWithGoogleAccount(body.finish)
    }

    function sendPasswordResetEmail() {
        if (isLoading || !validate(false))
            return
        isLoading = true
        errorMessage = ""
        successMessage = ""
        const email = SignInForm.cleanEmail(emailField.text)
        auth.sendPasswordReset(email, function(ok, signedIn, message) {
            if (!body.shown)
                return
            if (ok)
                successMessage = SignInForm.resetSentMessage(email)
            else
                errorMessage = message
            isLoading = false
        })
    }

    function switchToForgotPassword() {
        isForgotPassword = true
        errorMessage = ""
        successMessage = ""
    }

    function switchToSignIn() {
        isForgotPassword = false
        isSignUp = false
        errorMessage = ""
        successMessage = ""
    }

    function setSignUp(on) {
        isSignUp = on
        errorMessage = ""
        successMessage = ""
    }

    readonly property string modeTitle: isForgotPassword ? "Reset Password"
                                        : isSignUp ? "Create OrvelXR Account" : "Welcome Back"

    // 1. Back to sign-in, in password-reset mode only.
    ToolButton {
        objectName: "backToSignInArrow"
        visible: body.isForgotPassword
        enabled: !body.isLoading
        text: "\u2190"
        font.pixelSize: 20
        ToolTip.visible: hovered
        ToolTip.text: "Back to Sign In"
        onClicked: body.switchToSignIn()
    }

    // 2. The mode badge.
    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 56
        Layout.preferredHeight: 56
        radius: 28
        color: AppColors.violet70050
        border.color: AppColors.violet300
        Label {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            font.pixelSize: 28
            color: "white"
            text: body.isForgotPassword ? "\u2709" : body.isSignUp ? "+" : "\u2192"
        }
    }

    // 3, 4. Title and subtitle.
    Label {
        objectName: "authTitle"
        Layout.alignment: Qt.AlignHCenter
        textFormat: Text.PlainText
        font.pixelSize: 24
        font.bold: true
        color: "white"
        text: body.modeTitle
    }
    Label {
        objectName: "authSubtitle"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        opacity: 0.8
        text: body.isForgotPassword
              ? "Enter your email address and we'll send you a password reset link."
              : body.isSignUp ? "Create an account to keep your OrvelXR setup with you."
                              : "Sign in to your OrvelXR account."
    }

    // 5. The banners.
    AuthBanner {
        objectName: "errorBanner"
        visible: body.errorMessage.length > 0
        Layout.fillWidth: true
        tint: AppColors.error
        glyph: "!"
        message: body.errorMessage
    }
    AuthBanner {
        objectName: "successBanner"
        visible: body.successMessage.length > 0
        Layout.fillWidth: true
        tint: AppColors.success
        glyph: "\u2713"
        message: body.successMessage
    }

    // 6. Sign in | Create account.
    RowLayout {
        objectName: "modeSwitch"
        visible: !body.isForgotPassword
        Layout.fillWidth: true
        spacing: 0
        Repeater {
            model: [{ label: "Sign In", signUp: false }, { label: "Create Account", signUp: true }]
            delegate: AuthSheetButton {
                required property var modelData
                objectName: modelData.signUp ? "createAccountTab" : "signInTab"
                Layout.fillWidth: true
                // Both halves equal, whatever their labels.
                Layout.preferredWidth: 1
                enabled: !body.isLoading
                text: modelData.label
                highlighted: body.isSignUp === modelData.signUp
                onClicked: body.setSignUp(modelData.signUp)
            }
        }
    }

    // 7. E-mail.
    Label { text: "Email Address"; textFormat: Text.PlainText; font.pixelSize: 13 }
    TextField {
        id: emailField
        objectName: "emailField"
        Layout.fillWidth: true
        enabled: !body.isLoading
        placeholderText: "name@example.com"
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        onAccepted: if (body.isForgotPassword) body.sendPasswordResetEmail()
    }
    Label {
        objectName: "emailError"
        visible: body.emailFieldError.length > 0
        textFormat: Text.PlainText
        color: AppColors.error
        font.pixelSize: 12
        text: body.emailFieldError
    }

    // 8. Password-reset mode.
    AuthSheetButton {
        objectName: "sendResetButton"
        visible: body.isForgotPassword
        Layout.fillWidth: true
        enabled: !body.isLoading
        filled: true
        busy: body.isLoading
        text: "Send Reset Link"
        onClicked: body.sendPasswordResetEmail()
    }
    Button {
        objectName: "backToSignInButton"
        visible: body.isForgotPassword
        Layout.alignment: Qt.AlignHCenter
        flat: true
        enabled: !body.isLoading
        text: "\u2190  Back to Sign In"
        onClicked: body.switchToSignIn()
    }

    // 9. Sign-in and create-account modes.
    Label {
        visible: !body.isForgotPassword
        text: "Password"
        textFormat: Text.PlainText
        font.pixelSize: 13
    }
    RowLayout {
        visible: !body.isForgotPassword
        Layout.fillWidth: true
        TextField {
            id: passwordField
            objectName: "passwordField"
            Layout.fillWidth: true
            enabled: !body.isLoading
            echoMode: body.obscurePassword ? TextInput.Password : TextInput.Normal
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            onAccepted: body.submitEmailPassword()
        }
        ToolButton {
            objectName: "eyeButton"
            text: body.obscurePassword ? "\u25CE" : "\u25C9"
            ToolTip.visible: hovered
            ToolTip.text: body.obscurePassword ? "Show password" : "Hide password"
            onClicked: body.obscurePassword = !body.obscurePassword
        }
    }
    Label {
        objectName: "passwordError"
        visible: !body.isForgotPassword && body.passwordFieldError.length > 0
        textFormat: Text.PlainText
        color: AppColors.error
        font.pixelSize: 12
        text: body.passwordFieldError
    }
    Button {
        objectName: "forgotPasswordLink"
        visible: !body.isForgotPassword && !body.isSignUp
        Layout.alignment: Qt.AlignRight
        flat: true
        enabled: !body.isLoading
        text: "Forgot Password?"
        onClicked: body.switchToForgotPassword()
    }
    AuthSheetButton {
        objectName: "mainButton"
        visible: !body.isForgotPassword
        Layout.fillWidth: true
        enabled: !body.isLoading
        filled: true
        busy: body.isLoading
        text: body.isSignUp ? "Create Account" : "Sign In"
        onClicked: body.submitEmailPassword()
    }
    RowLayout {
        visible: !body.isForgotPassword
        Layout.fillWidth: true
        Rectangle { Layout.fillWidth: true; height: 1; color: AppColors.violet30050 }
        Label { text: "OR"; textFormat: Text.PlainText; opacity: 0.7 }
        Rectangle { Layout.fillWidth: true; height: 1; color: AppColors.violet30050 }
    }
    AuthSheetButton {
        objectName: "googleButton"
        visible: !body.isForgotPassword
        Layout.fillWidth: true
        text: "Sign in with Google"
        onClicked: body.signInWithGoogle()
    }
}
