// Plays what a user does with the modal windows of a command (a file dialog, a message box)
// as each shows, from the event loop, for the in-process window tests.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

// What the user did with each modal window that showed, in order.
using QtModalStep = std::function<void(QWidget *)>;

// Plays the steps on the modal windows as they show, one step a window, from the event loop.
class QtModalScript : public QObject {
public:
    explicit QtModalScript(std::vector<QtModalStep> steps) : steps_(std::move(steps)) {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start();
    }
    size_t played() const { return next_; }

private:
    void Poll() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == last_ || !modal->isVisible() || next_ >= steps_.size()) {
            return;
        }
        last_ = modal;
        steps_[next_++](modal);
    }

    std::vector<QtModalStep> steps_;
    size_t next_ = 0;
    QPointer<QWidget> last_;
    QTimer timer_;
};

// The file dialog's answer: the name typed over the proposed one, then Save.
inline QtModalStep QtTypeNameAndSave(const std::string &name) {
    return [name](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr) << "a file dialog";
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText(QString::fromStdString(name));
        static_cast<QDialog *>(dialog)->accept();  // as its Save button does
    };
}
