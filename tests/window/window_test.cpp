#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <climits>
#include <functional>

#include "window_fixture.h"

using recording::Call;
using namespace std::chrono_literals;

void Window::showActive() {
    Form1->show();
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
}

int Window::runUntilQuit() {
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    deadline.start(3000);
    return QApplication::exec();
}

namespace {

const Call kInit{"LCD_Init", 112, {}};

Call print(const std::string& text) {
    return {"LCD_Print", 0, text};
}
Call pos(int address) {
    return {"LCD_Pos", address, {}};
}
Call curseur(int flag) {
    return {"LCD_Curseur", flag, {}};
}
const Call kCls{"LCD_Cls", 0, {}};

std::vector<Call> after(std::vector<Call> calls) {
    calls.insert(calls.begin(), kInit);
    return calls;
}

// What the window shows: every caption and the text box.
QStringList captions() {
    QStringList shown{Form1->windowTitle(), Form1->Label1->text(), Form1->Edit1->text()};
    for (QPushButton* button : Form1->findChildren<QPushButton*>()) {
        shown << button->text();
    }
    return shown;
}

TEST_F(Window, CreationInitialisesTheDisplayOnceBeforeTheWindowIsShown) {
    EXPECT_EQ(recording::calls(), std::vector<Call>{kInit});
    // A second form's creation is watched from the first call on.
    bool visibleAtInit = true;
    recording::onCall() = [&](const Call&) { visibleAtInit = Form1->isVisible(); };
    application->CreateForm(Form1);
    EXPECT_FALSE(visibleAtInit);
    showActive();
    QTest::qWait(50);
    EXPECT_EQ(recording::calls(), (std::vector<Call>{kInit, kInit}));
}

struct PressCase {
    const char* name;
    std::function<void()> prepare;
    std::vector<platform::TButton * TForm1::*> presses;
    std::vector<Call> calls;  // after LCD_Init
};

void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.name;
}

class Presses : public Window, public ::testing::WithParamInterface<PressCase> {};

TEST_P(Presses, MakeExactlyTheirCallsAndLeaveTheWindowAlone) {
    const PressCase& c = GetParam();
    if (c.prepare) {
        c.prepare();
    }
    const QStringList before = captions();
    for (auto button : c.presses) {
        QTest::mouseClick(Form1->*button, Qt::LeftButton);
    }
    EXPECT_EQ(recording::calls(), after(c.calls));
    EXPECT_EQ(captions(), before);
}

const std::string kLong = std::string(40000, 'x') + "end";

// Replaces the text box's text with the clipboard's, as a person's paste does.
void paste(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    Form1->Edit1->selectAll();
    Form1->Edit1->paste();
}

INSTANTIATE_TEST_SUITE_P(
    ManualCommands, Presses,
    ::testing::Values(PressCase{"Cls", {}, {&TForm1::Button2}, {kCls}},
                      PressCase{"Home", {}, {&TForm1::Button6}, {pos(0)}},
                      PressCase{"Ligne", {}, {&TForm1::Button4}, {pos(64)}},
                      PressCase{"Curseur_alternates_from_on",
                                {},
                                {&TForm1::Button5, &TForm1::Button5, &TForm1::Button5},
                                {curseur(1), curseur(0), curseur(1)}},
                      PressCase{"Curseur_is_left_alone_by_the_others",
                                {},
                                {&TForm1::Button5, &TForm1::Button2, &TForm1::Button6,
                                 &TForm1::Button3, &TForm1::Button5},
                                {curseur(1), kCls, pos(0), print("Entrez le texte"), curseur(0)}},
                      PressCase{"Envoi_sends_the_starting_text",
                                {},
                                {&TForm1::Button3},
                                {print("Entrez le texte")}},
                      PressCase{"Envoi_twice_sends_twice_without_moving",
                                {},
                                {&TForm1::Button3, &TForm1::Button3},
                                {print("Entrez le texte"), print("Entrez le texte")}},
                      PressCase{"Envoi_sends_a_long_text_whole",
                                [] { Form1->Edit1->setText(QString::fromStdString(kLong)); },
                                {&TForm1::Button3},
                                {print(kLong)}},
                      PressCase{"Envoi_sends_a_accent_as_its_code_page_byte",
                                [] { Form1->Edit1->setText(QString::fromUtf8("Déjà")); },
                                {&TForm1::Button3},
                                {print("D\xE9j\xE0")}},
                      PressCase{"Envoi_sends_what_the_code_page_lacks_as_a_question_mark",
                                [] { Form1->Edit1->setText(QString::fromUtf8("Ω€x")); },
                                {&TForm1::Button3},
                                {print("?\x80x")}},
                      PressCase{"Envoi_sends_a_pasted_NUL_as_a_question_mark",
                                [] { paste(QString::fromUtf8("abc\0def", 7)); },
                                {&TForm1::Button3},
                                {print("abc?def")}},
                      PressCase{"Envoi_with_an_empty_box_sends_an_empty_text",
                                [] { Form1->Edit1->clear(); },
                                {&TForm1::Button3},
                                {print("")}}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return info.param.name; });

TEST_F(Window, LayoutIsAsStored) {
    EXPECT_EQ(Form1->windowTitle(), "Test LCD");
    EXPECT_EQ(Form1->pos(), QPoint(208, 110));
    EXPECT_EQ(Form1->size(), QSize(234, 153));
    EXPECT_EQ(Form1->font().family(), "MS Sans Serif");
    EXPECT_EQ(Form1->font().pointSize(), 8);
    const Qt::WindowFlags flags = Form1->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    struct Placed {
        QWidget* widget;
        QRect geometry;
        QString text;
    };
    for (const Placed& p : std::initializer_list<Placed>{
             {Form1->Edit1, {16, 24, 201, 21}, "Entrez le texte"},
             {Form1->Button6, {16, 56, 57, 25}, "&Home"},
             {Form1->Button2, {88, 56, 57, 25}, "&Cls"},
             {Form1->Button3, {160, 56, 57, 25}, "&Envoi"},
             {Form1->Button4, {16, 88, 57, 25}, "&Ligne"},
             {Form1->Button5, {88, 88, 57, 25}, "C&urseur"},
             {Form1->Button1, {160, 88, 57, 25}, "&Quitte"},
             {Form1->Button7, {16, 120, 57, 25}, "Auto"},
         }) {
        EXPECT_EQ(p.widget->geometry(), p.geometry) << p.text.toStdString();
        const QString text = qobject_cast<QLineEdit*>(p.widget)
                                 ? qobject_cast<QLineEdit*>(p.widget)->text()
                                 : qobject_cast<QPushButton*>(p.widget)->text();
        EXPECT_EQ(text, p.text);
    }
    EXPECT_EQ(Form1->Label1->pos(), QPoint(16, 8));
    EXPECT_EQ(Form1->Label1->text(), QString::fromUtf8("Texte à afficher :"));
    EXPECT_GE(Form1->Label1->width(), Form1->Label1->sizeHint().width());  // not cut
    EXPECT_EQ(Form1->Edit1->maxLength(), INT_MAX);
    for (QPushButton* button : Form1->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
    }
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(Form1->Timer1->Interval(), 20000ms);
}

// Mend: a size asked from outside, by a window manager or a tool such as xdotool,
// goes no further than the screen's room; the window stays resizable within it.
TEST_F(Window, ResizesFromOutsideOnlyWithinTheScreensRoom) {
    showActive();
    const QSize room = Form1->screen()->availableGeometry().size();
    const auto resizeFromOutside = [](QSize size) {
        const QSize before = Form1->size();
        // Past the widget's own checks, as the window system's answer comes.
        Form1->windowHandle()->resize(size);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Form1->size() != before; }, 1000));
    };
    resizeFromOutside(room * 10);
    const QSize outer = Form1->frameGeometry().size();
    EXPECT_EQ(outer.boundedTo(room), outer) << outer.width() << "x" << outer.height();
    resizeFromOutside({300, 200});
    EXPECT_EQ(Form1->size(), QSize(300, 200));
}

TEST_F(Window, TabOrderRunsFromQuitteToAuto) {
    const std::vector<QWidget*> expected{Form1->Button1, Form1->Button2, Form1->Edit1,
                                         Form1->Button3, Form1->Button4, Form1->Button5,
                                         Form1->Button6, Form1->Button7, Form1->Button1};
    std::vector<QWidget*> chain{Form1->Button1};
    for (QWidget* w = Form1->Button1->nextInFocusChain(); chain.size() < expected.size();
         w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus) {
            chain.push_back(w);
        }
    }
    EXPECT_EQ(chain, expected);
}

TEST_F(Window, OpensWithQuitteFocused) {
    showActive();
    EXPECT_EQ(QApplication::focusWidget(), Form1->Button1);
}

struct MnemonicCase {
    Qt::Key key;
    std::vector<Call> calls;
};

TEST_F(Window, MnemonicsPressTheirButtonsAndLeaveTheFocusWhereItIs) {
    showActive();
    Form1->Edit1->setFocus();
    for (const MnemonicCase& c : std::initializer_list<MnemonicCase>{
             {Qt::Key_H, {pos(0)}},
             {Qt::Key_C, {kCls}},
             {Qt::Key_E, {print("Entrez le texte")}},
             {Qt::Key_L, {pos(64)}},
             {Qt::Key_U, {curseur(1)}},
         }) {
        recording::calls().clear();
        QTest::keyClick(Form1->Edit1, c.key, Qt::AltModifier);
        EXPECT_EQ(recording::calls(), c.calls) << QKeySequence(c.key).toString().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), Form1->Edit1);
    }
    EXPECT_EQ(Form1->Edit1->text(), "Entrez le texte");  // typed nothing
}

TEST_F(Window, AltQQuitsWithCodeZero) {
    showActive();
    QTest::keyClick(Form1->Edit1, Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(runUntilQuit(), 0);
    EXPECT_EQ(recording::calls(), std::vector<Call>{kInit});
}

TEST_F(Window, EnterAndSpacePressTheFocusedButton) {
    showActive();
    Form1->Button2->setFocus();
    QTest::keyClick(Form1->Button2, Qt::Key_Return);
    QTest::keyClick(Form1->Button2, Qt::Key_Enter);
    QTest::keyClick(Form1->Button2, Qt::Key_Space);
    EXPECT_EQ(recording::calls(), after({kCls, kCls, kCls}));
}

TEST_F(Window, EnterInTheTextBoxPressesNothing) {
    showActive();
    Form1->Edit1->setFocus();
    QTest::keyClick(Form1->Edit1, Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(recording::calls(), std::vector<Call>{kInit});
}

TEST_F(Window, SpaceAtOnceEndsTheProgramWithNoOtherCall) {
    showActive();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(runUntilQuit(), 0);
    EXPECT_EQ(recording::calls(), std::vector<Call>{kInit});
}

TEST_F(Window, QuittePostsAQuitRequestAndCallsNothing) {
    showActive();
    Form1->Button1->click();
    EXPECT_TRUE(Form1->isVisible());  // the request ends the loop; the window is not closed
    EXPECT_EQ(recording::calls(), std::vector<Call>{kInit});
    EXPECT_EQ(runUntilQuit(), 0);
}

TEST_F(Window, AnErrorInAHandlerIsShownInABoxAndTheProgramGoesOn) {
    recording::onCall() = [](const Call& call) {
        if (call.operation == "LCD_Cls") {
            throw std::runtime_error("the bus is on fire");
        }
    };
    struct Seen {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title, text;
        QMessageBox::StandardButtons buttons;
    } seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = {box->icon(), box->windowTitle(), box->text(), box->standardButtons()};
        box->button(QMessageBox::Ok)->click();
    });
    Form1->Button2->click();
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.title, QCoreApplication::applicationName());
    EXPECT_EQ(seen.text, "the bus is on fire");
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);

    Form1->Button6->click();
    EXPECT_EQ(recording::calls(), after({kCls, pos(0)}));
}

}  // namespace
