// What the dialog host does with Qt's own windows: modality through the window system, the
// layout of a template in dialog units, and message boxes that never read markup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "platform/modal_dialog.h"
#include "platform/qt/widget_handle.h"
#include "res/program_resources.h"
#include "res/resource_ids.h"
#include "tests/dialogs/dialog_driver.h"

namespace {

// The same click is made twice, during the dialog and after it. The second must count, which shows
// that the first was stopped by modality and did not simply miss the button.
TEST(ModalDialog, OwnerTakesNoInputWhileItRuns) {
    TestOwner owner;
    auto *ownerButton = new QPushButton(QStringLiteral("owner's"), QtWidget(owner));
    ownerButton->setGeometry(10, 10, 100, 30);
    ownerButton->show();
    int ownerClicks = 0;
    QObject::connect(ownerButton, &QPushButton::clicked, [&] { ++ownerClicks; });
    // Through the window system, where modality applies.
    auto clickOwner = [&] {
        // Aimed at the owner's QWindow. The button is a direct child of the owner, so the centre
        // of its geometry is already in that window's coordinates.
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
                         PressKey(Key::kEscape),
                     });
    clickOwner();
    EXPECT_EQ(ownerClicks, 1);
}

// The dialog manager's base units: the rounded average width of the letters and the height.
QPoint BaseUnitsOf(const QFont &font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average of the 52 letters, and (n + 1) / 2 halves it,
    // rounding up. A total of 390 gives 15 and then 8, for an average of 7.5.
    return {(width / 26 + 1) / 2, metrics.height()};
}

QRect InPixels(const DialogRect &rect, QPoint units) {
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height. Adding per / 2 rounds to nearest: 5 units at a base width of 7 are (35 + 2) / 4 = 9
    // pixels, for 8.75.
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
                                 // QFontInfo tells which font is really in use, not which was
                                 // asked for. The expected pixels are then computed from the
                                 // window's own font.
                                 EXPECT_EQ(QFontInfo(window->font()).family(), "DejaVu Sans");
                                 const QPoint units = BaseUnitsOf(window->font());
                                 const QRect frame = InPixels(dialogTemplate.rect, units);
                                 EXPECT_EQ(window->size(), frame.size());
                                 // The template's position counts from the top left corner of the
                                 // owner's client area, so that corner is subtracted in screen
                                 // coordinates.
                                 EXPECT_EQ(window->pos() - QtWidget(owner)->mapToGlobal(QPoint()),
                                           frame.topLeft());
                                 EXPECT_EQ(window->windowTitle().toStdString(),
                                           dialogTemplate.caption);
                                 for (const DialogControl &control : dialogTemplate.controls) {
                                     // A control's geometry is relative to the dialog, as its
                                     // template rectangle is, so no offset is needed.
                                     EXPECT_EQ(WidgetOf(dialog.GetDlgItem(control.id))->geometry(),
                                               InPixels(control.rect, units))
                                         << control.id;
                                 }
                             },
                             PressKey(Key::kEscape),
                         });
    }
}

// The first step blocks inside the box's own loop, and the next two steps play there. It returns
// only when DismissError has clicked OK, after which the Escape closes the dialog.
TEST(ModalDialog, MessageBoxShowsPlainText) {
    CModalDialog dialog(IDD_PARAMETERS, nullptr);
    RunModal(dialog,
             {
                 [&] { dialog.MessageBoxExA("<b>not bold</b>", "ERROR", MB_OK | MB_ICONHAND, 0); },
                 [&] {
                     auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                     ASSERT_NE(box, nullptr);
                     // The text alone would not tell: QMessageBox returns the string it was given,
                     // tags included, even when it draws it as rich text.
                     EXPECT_EQ(box->textFormat(), Qt::PlainText);
                 },
                 DismissError(dialog, "<b>not bold</b>"),
                 PressKey(Key::kEscape),
             });
}

}  // namespace
