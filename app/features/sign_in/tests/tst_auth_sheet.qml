import QtQuick
import QtQuick.Controls
import QtTest
import OrvelXr

Item {
    id: root
    width: 900
    height: 800

    // The account service as the sheet uses it: every request waits until the test answers it.
    QtObject {
        id: fakeAuth
        property var calls: []
        property var pending: []
        function record(name, args, done) {
            calls = calls.concat([{ name: name, args: args }])
            pending = pending.concat([done])
        }
        function signInWithEmail(email, password, done) { record("signIn", [email, password], done) }
        function createAccount(email, password, done) { record("create", [email, password], done) }
        function sendPasswordReset(email, done) { record("reset", [email], done) }
        function signInWithGoogleAccount(done) { record("google", [], done) }
        function answer(ok, signedIn, message) {
            const done = pending[0]
            pending = pending.slice(1)
            done(ok, signedIn, message)
        }
        function clear() { calls = []; pending = [] }
    }

    Component {
        id: bodyComponent
        AuthViewBody { width: 480; auth: fakeAuth }
    }

    TestCase {
        name: "AuthSheet"
        when: windowShown

        function init() { fakeAuth.clear() }

        function make() {
            const body = createTemporaryObject(bodyComponent, root)
            verify(body !== null)
            return body
        }
        function field(body, name) { return findChild(body, name) }
        function type(body, name, text) { field(body, name).text = text }

        function test_validation_runs_on_submit_and_sends_nothing_on_a_bad_field_data() {
            return [
                { tag: "empty email", email: "  ", password: "secret", signUp: false,
                  emailError: "Please enter your email.", passwordError: "" },
                { tag: "no dot", email: "ada@example", password: "secret", signUp: false,
                  emailError: "Please enter a valid email address.", passwordError: "" },
                { tag: "no password", email: "ada@example.com", password: "", signUp: false,
                  emailError: "", passwordError: "Please enter your password." },
                { tag: "short new password", email: "ada@example.com", password: "12345",
                  signUp: true, emailError: "",
                  passwordError: "Password must be at least 6 characters." },
            ]
        }
        function test_validation_runs_on_submit_and_sends_nothing_on_a_bad_field(data) {
            const body = make()
            body.setSignUp(data.signUp)
            type(body, "emailField", data.email)
            type(body, "passwordField", data.password)
            compare(field(body, "emailError").visible, false, "no validation while typing")
            mouseClick(field(body, "mainButton"))
            compare(body.emailFieldError, data.emailError)
            compare(body.passwordFieldError, data.passwordError)
            compare(fakeAuth.calls.length, 0)
        }

        function test_a_short_password_is_fine_for_signing_in_and_the_email_is_trimmed() {
            const body = make()
            type(body, "emailField", "  ada@example.com ")
            type(body, "passwordField", "12345")
            mouseClick(field(body, "mainButton"))
            compare(fakeAuth.calls.length, 1)
            compare(fakeAuth.calls[0].name, "signIn")
            compare(fakeAuth.calls[0].args, ["ada@example.com", "12345"])
        }

        function test_while_a_request_runs_only_the_eye_button_works() {
            const body = make()
            type(body, "emailField", "ada@example.com")
            type(body, "passwordField", "secret1")
            mouseClick(field(body, "mainButton"))
            verify(body.isLoading)
            for (const name of ["emailField", "passwordField", "mainButton", "forgotPasswordLink",
                                "signInTab", "createAccountTab"])
                verify(!field(body, name).enabled, name)
            mouseClick(field(body, "googleButton"))
            compare(fakeAuth.calls.length, 1, "Google sign-in waits for the running request")
            verify(field(body, "eyeButton").enabled)
            mouseClick(field(body, "eyeButton"))
            verify(!body.obscurePassword)
            fakeAuth.answer(false, false, "Incorrect email or password. Please verify your credentials.")
            waitForItemPolished(body)
            verify(!body.isLoading)
            compare(findChild(field(body, "errorBanner"), "bannerText").text,
                    "Incorrect email or password. Please verify your credentials.")
        }

        function test_a_successful_sign_in_or_new_account_calls_success() {
            const body = make()
            let succeeded = 0
            body.success.connect(() => ++succeeded)
            body.setSignUp(true)
            type(body, "emailField", "new@example.com")
            type(body, "passwordField", "secret1")
            field(body, "passwordField").forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(fakeAuth.calls[0].name, "create")
            fakeAuth.answer(true, true, "")
            compare(succeeded, 1)
            // A sign-in that comes back without a user shows nothing.
            body.setSignUp(false)
            waitForItemPolished(body)
            mouseClick(field(body, "mainButton"))
            compare(fakeAuth.calls.length, 2)
            fakeAuth.answer(true, false, "")
            compare(succeeded, 1)
            compare(body.errorMessage, "")
        }

        function test_the_reset_mode_is_reached_from_sign_in_only_and_enter_sends_there() {
            const body = make()
            body.setSignUp(true)
            verify(!field(body, "forgotPasswordLink").visible)
            body.setSignUp(false)
            waitForItemPolished(body)
            mouseClick(field(body, "forgotPasswordLink"))
            verify(body.isForgotPassword)
            compare(findChild(body, "authTitle").text, "Reset Password")
            verify(!field(body, "modeSwitch").visible)
            type(body, "emailField", " ada@example.com ")
            field(body, "emailField").forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(fakeAuth.calls[0].name, "reset")
            compare(fakeAuth.calls[0].args, ["ada@example.com"])
            fakeAuth.answer(true, false, "")
            compare(body.successMessage,
                    "A password reset link has been sent to ada@example.com. Please check your inbox.")
            verify(body.isForgotPassword, "the mode stays")
            // A later failed reset shows only the red banner.
            waitForItemPolished(body)
            mouseClick(field(body, "sendResetButton"))
            compare(fakeAuth.calls.length, 2)
            fakeAuth.answer(false, false, "No user found with this email. Please check the address or create an account.")
            verify(field(body, "errorBanner").visible)
            verify(!field(body, "successBanner").visible)
            waitForItemPolished(body)
            mouseClick(field(body, "backToSignInButton"))
            verify(!body.isForgotPassword && !body.isSignUp)
            compare(body.errorMessage, "")
        }

        function test_enter_in_the_email_field_does_nothing_outside_the_reset_mode() {
            const body = make()
            type(body, "emailField", "ada@example.com")
            field(body, "emailField").forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(fakeAuth.calls.length, 0)
        }

        function test_an_answer_after_the_sheet_closed_changes_nothing() {
            const body = make()
            type(body, "emailField", "ada@example.com")
            type(body, "passwordField", "secret1")
            mouseClick(field(body, "mainButton"))
            body.shown = false
            fakeAuth.answer(false, false, "Sign in was cancelled.")
            compare(body.errorMessage, "")
            verify(body.isLoading)
        }
    }
}
