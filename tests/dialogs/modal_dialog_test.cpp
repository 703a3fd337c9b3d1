// The dialog host: building from templates, the modal loop, command routing, keys and the
// calls dialogs make on their controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <climits>
#include <cstring>
#include <optional>

#include "platform/modal_dialog.h"
#include "platform/qt/widget_handle.h"
#include "res/program_resources.h"
#include "res/resource_ids.h"
#include "tests/dialogs/dialog_driver.h"

namespace {

// A dialog that records how the host calls it.
class ProbeDialog : public CModalDialog {
public:
    using CModalDialog::CModalDialog;

    BOOL OnInitDialog() override {
        ++initCalls;
        visibleAtInit = QtWidget(*this)->isVisible();
        controlsAtInit = GetDlgItem(IDCANCEL) != nullptr && GetDlgItem(IDC_MODULUS) != nullptr;
        if (endAtInit) {
            EndDialog(*endAtInit);
        }
        return FALSE;
    }

    int initCalls = 0;
    bool visibleAtInit = true;
    bool controlsAtInit = false;
    std::optional<int> endAtInit;
};

// A dialog whose own map takes IDCANCEL ahead of the base's.
class OwnCancelDialog : public CModalDialog {
public:
    using CModalDialog::CModalDialog;
    const CommandMap *GetMessageMap() const override { return &messageMap; }
    void OnOwnCancel() { EndDialog(77); }

    static const CommandMapEntry entries[];
    static const CommandMap messageMap;
};

const CommandMapEntry OwnCancelDialog::entries[] = {
    OnCommand<OwnCancelDialog>(IDCANCEL, &OwnCancelDialog::OnOwnCancel),
};
const CommandMap OwnCancelDialog::messageMap{&CModalDialog::messageMap, entries};

QLineEdit *EditOf(const CModalDialog &dialog, int id) {
    return qobject_cast<QLineEdit *>(WidgetOf(dialog.GetDlgItem(id)));
}

QCheckBox *CheckBoxOf(const CModalDialog &dialog, int id) {
    return qobject_cast<QCheckBox *>(WidgetOf(dialog.GetDlgItem(id)));
}

TEST(ModalDialog, ReturnsWhatEndDialogWasGiven) {
    for (const int result : {0, IDOK, IDCANCEL, 42, -7}) {
        CModalDialog dialog(IDD_PARAMETERS, nullptr);
        EXPECT_EQ(RunModal(dialog, {[&dialog, result] { dialog.EndDialog(result); }}), result);
    }
}

TEST(ModalDialog, UnknownTemplateFailsWithoutInitialising) {
    ProbeDialog dialog(999, nullptr);
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(dialog.initCalls, 0);
}

TEST(ModalDialog, InitialisesOnceWithAllControlsBeforeShowing) {
    ProbeDialog dialog(IDD_PARAMETERS, nullptr);
    RunModal(dialog, {PressKey(Qt::Key_Escape)});
    EXPECT_EQ(dialog.initCalls, 1);
    EXPECT_FALSE(dialog.visibleAtInit);
    EXPECT_TRUE(dialog.controlsAtInit);
}

TEST(ModalDialog, EndingDuringInitialisationNeverShows) {
    ProbeDialog dialog(IDD_PARAMETERS, nullptr);
    dialog.endAtInit = 5;
    EXPECT_EQ(dialog.DoModal(), 5);
    EXPECT_EQ(QtWidget(dialog), nullptr);
}

// How each way of closing reaches the base class's OnOK and OnCancel.
struct CloseCase {
    const char *name;
    int templateId;
    std::vector<Step> steps;
    int result;
};
void PrintTo(const CloseCase &c, std::ostream *os) {
    *os << c.name;
}

class ModalDialogClosing : public testing::TestWithParam<CloseCase> {};

TEST_P(ModalDialogClosing, SendsTheCommand) {
    CModalDialog dialog(GetParam().templateId, nullptr);
    EXPECT_EQ(RunModal(dialog, GetParam().steps), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ModalDialogClosing,
    testing::Values(
        CloseCase{"EnterInAFieldPressesTheDefaultButton",
                  IDD_PARAMETERS,
                  {FocusOn(IDC_ALPHA), PressKey(Qt::Key_Return)},
                  IDOK},
        CloseCase{"EnterOnTheDefaultButton",
                  IDD_PARAMETERS,
                  {FocusOn(IDOK), PressKey(Qt::Key_Return)},
                  IDOK},
        CloseCase{"EnterOnAnotherButtonPressesThatOne",
                  IDD_PARAMETERS,
                  {FocusOn(IDCANCEL), PressKey(Qt::Key_Return)},
                  IDCANCEL},
        CloseCase{"EnterWithNoButtonSendsOk",
                  IDD_EQUATION,
                  {FocusOn(IDC_EQUATION_SQUARES), PressKey(Qt::Key_Return)},
                  IDOK},
        CloseCase{"EscapeInAField",
                  IDD_PARAMETERS,
                  {FocusOn(IDC_RADIUS), PressKey(Qt::Key_Escape)},
                  IDCANCEL},
        CloseCase{"EscapeWithNoButton", IDD_EQUATION, {PressKey(Qt::Key_Escape)}, IDCANCEL},
        CloseCase{"SpaceOnAFocusedButton",
                  IDD_PARAMETERS,
                  {FocusOn(IDOK), PressKey(Qt::Key_Space)},
                  IDOK},
        CloseCase{"ClickOk", IDD_PARAMETERS, {Click(IDOK)}, IDOK},
        CloseCase{"ClickCancel", IDD_PARAMETERS, {Click(IDCANCEL)}, IDCANCEL},
        CloseCase{"TitleBarClose", IDD_PARAMETERS, {CloseFromTitleBar()}, IDCANCEL},
        CloseCase{"TitleBarCloseWithNoButton", IDD_EQUATION, {CloseFromTitleBar()}, IDCANCEL}),
    CaseName());

TEST(ModalDialog, DerivedMapComesBeforeTheBase) {
    OwnCancelDialog cancelled(IDD_PARAMETERS, nullptr);
    EXPECT_EQ(RunModal(cancelled, {PressKey(Qt::Key_Escape)}), 77);
    OwnCancelDialog accepted(IDD_PARAMETERS, nullptr);
    EXPECT_EQ(RunModal(accepted, {Click(IDOK)}), IDOK);
}

TEST(ModalDialog, PlainCheckBoxKeepsItsMarkWhenClicked) {
    CModalDialog dialog(IDD_EQUATION, nullptr);
    RunModal(dialog, {
                         Click(IDC_EQUATION_SINE),
                         [&] { EXPECT_FALSE(CheckBoxOf(dialog, IDC_EQUATION_SINE)->isChecked()); },
                         [&] { dialog.CheckDlgButton(IDC_EQUATION_SINE, BST_CHECKED); },
                         Click(IDC_EQUATION_SINE),
                         FocusOn(IDC_EQUATION_SINE),
                         PressKey(Qt::Key_Space),
                         [&] { EXPECT_TRUE(CheckBoxOf(dialog, IDC_EQUATION_SINE)->isChecked()); },
                         PressKey(Qt::Key_Escape),
                     });
}

TEST(ModalDialog, OwnerTakesNoInputWhileItRuns) {
    TestOwner owner;
    auto *ownerButton = new QPushButton(QStringLiteral("owner's"), QtWidget(owner));
    ownerButton->setGeometry(10, 10, 100, 30);
    ownerButton->show();
    int ownerClicks = 0;
    QObject::connect(ownerButton, &QPushButton::clicked, [&] { ++ownerClicks; });
    // Through the window system, where modality applies.
    auto clickOwner = [&] {
        QTest::mouseClick(QtWidget(owner)->windowHandle(), Qt::LeftButton, {},
                          ownerButton->geometry().center());
    };

    CModalDialog dialog(IDD_PARAMETERS, &owner);
    RunModal(dialog, {
                         [&] {
                             EXPECT_EQ(QApplication::activeModalWidget(), QtWidget(dialog));
                             EXPECT_EQ(QtWidget(dialog)->parentWidget(), QtWidget(owner));
                             clickOwner();
                             EXPECT_EQ(ownerClicks, 0);
                             // Blocked, not disabled: disabling would reach the dialog too.
                             EXPECT_TRUE(WidgetOf(dialog.GetDlgItem(IDC_RADIUS))->isEnabled());
                         },
                         TypeInto(IDC_RADIUS, "7"),
                         PressKey(Qt::Key_Escape),
                     });
    clickOwner();
    EXPECT_EQ(ownerClicks, 1);
}

// The dialog manager's base units: the rounded average width of the letters and the height.
QPoint BaseUnitsOf(const QFont &font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(width / 26 + 1) / 2, metrics.height()};
}

QRect InPixels(const DialogRect &rect, QPoint units) {
    auto scale = [](int value, int unit, int per) { return (value * unit + per / 2) / per; };
    return {scale(rect.x, units.x(), 4), scale(rect.y, units.y(), 8), scale(rect.cx, units.x(), 4),
            scale(rect.cy, units.y(), 8)};
}

TEST(ModalDialog, LaysOutTheTemplateInDialogUnitsOverTheOwner) {
    TestOwner owner;
    for (const int templateId : {IDD_PARAMETERS, IDD_EQUATION}) {
        const DialogTemplate &dialogTemplate = *FindDialogTemplate(ProgramDialogs(), templateId);
        CModalDialog dialog(templateId, &owner);
        RunModal(dialog, {
                             [&] {
                                 QWidget *window = QtWidget(dialog);
                                 EXPECT_EQ(QFontInfo(window->font()).family(), "DejaVu Sans");
                                 const QPoint units = BaseUnitsOf(window->font());
                                 const QRect frame = InPixels(dialogTemplate.rect, units);
                                 EXPECT_EQ(window->size(), frame.size());
                                 EXPECT_EQ(window->pos() - QtWidget(owner)->mapToGlobal(QPoint()),
                                           frame.topLeft());
                                 EXPECT_EQ(window->windowTitle().toStdString(),
                                           dialogTemplate.caption);
                                 for (const DialogControl &control : dialogTemplate.controls) {
                                     EXPECT_EQ(WidgetOf(dialog.GetDlgItem(control.id))->geometry(),
                                               InPixels(control.rect, units))
                                         << control.id;
                                 }
                             },
                             PressKey(Qt::Key_Escape),
                         });
    }
}

TEST(ModalDialog, TabVisitsTheTabStopsInTemplateOrder) {
    CModalDialog dialog(IDD_PARAMETERS, nullptr);
    std::vector<int> visited;
    std::vector<Step> steps{FocusOn(IDC_RESOLUTION)};
    for (int i = 0; i < 6; ++i) {
        steps.push_back([&] { visited.push_back(GetDlgCtrlID(QtWidget(dialog)->focusWidget())); });
        steps.push_back(PressKey(Qt::Key_Tab));
    }
    steps.push_back(PressKey(Qt::Key_Escape));
    RunModal(dialog, std::move(steps));
    EXPECT_EQ(visited, (std::vector<int>{IDC_RESOLUTION, IDC_RADIUS, IDC_ALPHA, IDC_MODULUS, IDOK,
                                         IDCANCEL}));
}

// The integer-field rules themselves are the number text's; these rows show that a field's
// whole text, however long, reaches them.
TEST(ModalDialog, GetDlgItemIntReadsTheFieldsWholeText) {
    const std::pair<std::string, int> cases[] = {
        {"720", 720},
        {" -5 ", -5},
        {std::string(200, ' ') + "7", 7},
        {"7" + std::string(200, ' '), 7},
        {"abc", 0},
        {"2147483648", 0},
        {"\xE2\x82\xAC"
         "7",
         0},
    };
    CModalDialog dialog(IDD_PARAMETERS, nullptr);
    RunModal(dialog, {
                         [&] {
                             for (const auto &[text, value] : cases) {
                                 EditOf(dialog, IDC_MODULUS)->setText(QString::fromStdString(text));
                                 EXPECT_EQ(dialog.GetDlgItemInt(IDC_MODULUS), value)
                                     << '"' << text << '"';
                             }
                         },
                         PressKey(Qt::Key_Escape),
                     });
}

TEST(ModalDialog, SetDlgItemIntShowsSignedDecimalText) {
    const std::pair<int, const char *> cases[] = {
        {720, "720"}, {-1, "-1"}, {INT_MIN, "-2147483648"}};
    CModalDialog dialog(IDD_PARAMETERS, nullptr);
    RunModal(dialog, {
                         [&] {
                             for (const auto &[value, text] : cases) {
                                 dialog.SetDlgItemInt(IDC_RESOLUTION, value);
                                 EXPECT_EQ(TextOf(dialog, IDC_RESOLUTION), text);
                             }
                         },
                         PressKey(Qt::Key_Escape),
                     });
}

struct TextReadCase {
    const char *typed;  // UTF-8, as the user typed it
    int limit;
    const char *read;  // null: the buffer is left alone
    int count;
};

TEST(ModalDialog, GetDlgItemTextAKeepsWithinTheLimitAndTerminates) {
    const TextReadCase cases[] = {
        {"2.718281828", 10, "2.7182818", 9},
        {"123456789012", 10, "123456789", 9},
        {"23.", 10, "23.", 3},
        {"1.23456789e+010", 28, "1.23456789e+010", 15},
        {"", 10, "", 0},
        {"abc", 1, "", 0},
        {"abc", 0, nullptr, 0},
        {"\xC3\xA9"
         "5",
         10,
         "\xE9"
         "5",
         2},  // é is one Latin-1 character
        {"\xE2\x82\xAC"
         "5",
         10, "?5", 2},  // € is outside Latin-1
    };
    CModalDialog dialog(IDD_PARAMETERS, nullptr);
    RunModal(dialog,
             {
                 [&] {
                     for (const TextReadCase &c : cases) {
                         EditOf(dialog, IDC_ALPHA)->setText(QString::fromUtf8(c.typed));
                         char buffer[28];
                         std::memset(buffer, 'x', sizeof buffer);
                         EXPECT_EQ(dialog.GetDlgItemTextA(IDC_ALPHA, buffer, c.limit), c.count)
                             << c.typed;
                         if (c.read == nullptr) {
                             EXPECT_EQ(buffer[0], 'x');
                         } else {
                             EXPECT_STREQ(buffer, c.read) << c.typed;
                         }
                     }
                 },
                 PressKey(Qt::Key_Escape),
             });
}

TEST(ModalDialog, SetDlgItemTextAShowsLatin1) {
    CModalDialog dialog(IDD_PARAMETERS, nullptr);
    RunModal(dialog, {
                         [&] {
                             dialog.SetDlgItemTextA(IDC_RADIUS, "\xE9t\xE9");
                             EXPECT_EQ(TextOf(dialog, IDC_RADIUS), "\xC3\xA9t\xC3\xA9");
                         },
                         PressKey(Qt::Key_Escape),
                     });
}

TEST(ModalDialog, MessageBoxIsOwnedByTheDialogAndShowsPlainText) {
    CModalDialog dialog(IDD_PARAMETERS, nullptr);
    int answer = 0;
    RunModal(dialog, {
                         [&] {
                             answer = dialog.MessageBoxExA("<b>not bold</b>", "ERROR",
                                                           MB_OK | MB_ICONHAND, 0);
                         },
                         [&] {
                             auto *box =
                                 qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                             ASSERT_NE(box, nullptr);
                             EXPECT_EQ(box->textFormat(), Qt::PlainText);
                         },
                         DismissError(dialog, "<b>not bold</b>"),
                         [&] { EXPECT_EQ(answer, IDOK); },
                         PressKey(Qt::Key_Escape),
                     });
}

}  // namespace
