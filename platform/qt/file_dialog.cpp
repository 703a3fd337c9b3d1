/*
 * Runs a modal Qt save dialog set up from the request and returns the chosen path, or nothing when
 * the user cancels.
 */
#include "platform/file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>

#include "platform/qt/widget_handle.h"
#include "platform/wnd.h"

std::optional<std::string> AskSaveFileName(CWnd *owner, const SaveFileRequest &request) {
    QFileDialog dialog(owner != nullptr ? QtWidget(*owner) : nullptr,
                       QString::fromUtf8(request.caption));
    // The same dialog on every desktop, and one that end-to-end tests can drive.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromUtf8(request.filter));
    dialog.setDefaultSuffix(QString::fromUtf8(request.suffix));
    // A typed name without an extension takes the chosen type's, as on Windows.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &f) {
        // Captures the first extension of the chosen filter: "Text (*.txt *.log)" gives "txt".
        // "All (*)" does not match, so the suffix set before stays.
        static const QRegularExpression kFirstExtension(R"(\(\*\.([^ )]+))");
        const QRegularExpressionMatch match = kFirstExtension.match(f);
        if (match.hasMatch())
            dialog.setDefaultSuffix(match.captured(1));
    });
    dialog.setDirectory(QDir::current());
    dialog.selectFile(QString::fromUtf8(request.proposed));
    dialog.setWindowModality(Qt::WindowModal);
    // The name is that of a child inside Qt's own dialog, so it may not be found; the focus then
    // stays where Qt puts it.
    if (auto *name = dialog.findChild<QLineEdit *>("fileNameEdit")) {
        name->setFocus();
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // The request's texts are UTF-8, but the path is returned in the encoding Qt uses for file
    // names.
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}
